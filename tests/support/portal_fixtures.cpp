/*
 * Holds the records behind a patient's portal and puts them on a fake server. Each function builds
 * a fresh value, and scriptPortal binds each one to the path its loader reads. The records refer
 * to each other by id: prescriptions and invoices name the appointments oa1 to oa3. Only the
 * appointments move with the given day; the dates of prescriptions and invoices are fixed, so the
 * link between them is the id and not the date.
 */
#include "support/portal_fixtures.h"

#include "support/fake_api_server.h"

namespace fixtures {

// The balance appears under two keys with the same figure; change both together, or readers of
// different keys will show different amounts.
Json patientWallet() { return {{"balance", 120}, {"balance_coins", 120}, {"currency", "coins"}}; }

// Dates are offsets from `today`: one day ahead, two days ahead, yesterday and the day itself. The
// entry for today comes last, so the list is not in date order.
Json patientAppointments(const QDate& today) {
    const auto day = [](const QDate& d) { return json::toStd(d.toString(QStringLiteral("yyyy-MM-dd"))); };
    // oa4 is set to the last minute of the day, so it does not slip into the past while a run
    // lasts. oa2 and oa3 leave can_join out altogether, whereas oa1 states it as false, so a
    // reader meets both the absent and the false form.
    return Json::array({
        {{"id", "oa1"}, {"status", "confirmed"}, {"payment_status", "paid"}, {"date", day(today.addDays(1))},
         {"time", "10:30"}, {"doctor_name", "Dr. Meera Iyer"}, {"doctor_specialization", "Dermatology"},
         {"consultation_fee", 400}, {"can_join", false}},
        {{"id", "oa2"}, {"status", "pending"}, {"payment_status", "pending"}, {"date", day(today.addDays(2))},
         {"time", "04:00 PM"}, {"doctor_name", "Dr. Kabir Shah"}, {"consultation_fee", 350}},
        {{"id", "oa3"}, {"status", "completed"}, {"payment_status", "paid"}, {"date", day(today.addDays(-1))},
         {"time", "11:00"}, {"doctor_name", "Dr. Meera Iyer"}, {"has_prescription", true}},
        {{"id", "oa4"}, {"status", "confirmed"}, {"payment_status", "paid"}, {"date", day(today)},
         {"time", "11:59 PM"}, {"doctor_name", "Dr. Kabir Shah"}, {"doctor_degrees", "BAMS, MD (Ayu)"},
         {"doctor_stream", "ayurveda"}, {"consultation_fee", 350}, {"can_join", true}, {"doctor_started", true}},
    });
}

// The three doctors differ in shape on purpose of coverage: d11 has no online_enabled key, d12
// gives its specialisations as one comma-separated string where d10 has a list, and d10 carries
// the title in "name" but not in "full_name". Evening out these differences would narrow what the
// directory is tried with.
Json onlineDoctors() {
    // "name", "stream" and the rest are what the directory and the doctor's page read; the
    // "full_name" and "doctor_stream" forms stay for the readers that take them.
    return Json::array({
        {{"id", "d10"}, {"full_name", "Meera Iyer"}, {"name", "Dr. Meera Iyer"}, {"doctor_stream", "homeopathy"},
         {"stream", "homeopathy"}, {"qualification", "BHMS, MD"}, {"specializations", {"Dermatology", "Allergy"}},
         {"conditions", "Eczema, hair fall, acne"}, {"languages", "English, Tamil"}, {"experience_years", 12},
         {"consultation_fee", 400}, {"online_enabled", true}, {"photo_url", "/local/photos/d10.png"}},
        {{"id", "d11"}, {"full_name", "Kabir Shah"}, {"name", "Kabir Shah"}, {"doctor_stream", "ayurveda"},
         {"stream", "ayurveda"}, {"qualification", "BAMS"}, {"specializations", {"Digestive care"}},
         {"conditions", "Acidity, gas"}, {"languages", "Hindi, Gujarati"}, {"experience_years", 8},
         {"consultation_fee", 350}, {"photo_url", "/local/photos/d11.png"}},
        {{"id", "d12"}, {"full_name", "Drishti Nair"}, {"name", "Drishti Nair"}, {"doctor_stream", "allopathy"},
         {"stream", "allopathy"}, {"qualification", "MBBS, MD (General Medicine)"},
         {"specializations", "General physician, ENT"}, {"conditions", "Fever, cough, cold"},
         {"languages", "English, Malayalam"}, {"experience_years", 15}, {"consultation_fee", 900},
         {"online_enabled", true}, {"photo_url", "/local/photos/d12.png"}},
    });
}

// The three null health fields are present but unanswered, which differs from a missing key.
// Height and weight are strings, not numbers, and the address is a nested object holding only a
// city and a pincode.
Json patientProfile() {
    return {{"full_name", "Asha Rao"},
            {"phone", "9123456780"},
            {"email", "asha@example.in"},
            {"email_verified", true},
            {"gender", "Female"},
            {"emergency_contact", "9000011111"},
            {"preferred_language", "Kannada"},
            {"address", {{"city", "Bengaluru"}, {"pincode", "560001"}}},
            {"date_of_birth", "1991-06-14"},
            {"height", "162"},
            {"weight", "58"},
            {"blood_group", "B+"},
            {"diabetes", nullptr},
            {"blood_pressure", "Normal"},
            {"cholesterol", nullptr},
            {"thyroid", nullptr}};
}

// The coins earned are a running total apart from the wallet: 150 here against a balance of 120,
// so a screen that mixed up the two sources would show it.
Json patientReferralInfo() {
    return {{"referral_code", "ASHA26"}, {"total_referred", 3}, {"total_referral_coins_earned", 150}};
}

// The three take different paths through payment. rx1 has a total still to pay, rx2 is paid and
// has a carrier and tracking number, and rx3 was bought offline, so it has neither a total nor a
// payment status.
Json patientPrescriptions() {
    // The path of rx3 has no leading slash, unlike the other two, so code that joins it to a base
    // address meets both forms. Only rx1 carries a diagnosis.
    return Json::array({
        {{"id", "rx1"}, {"appointment_id", "oa3"}, {"doctor_name", "Dr. Meera Iyer"}, {"stream", "homeopathy"},
         {"qualification", "BHMS, MD (Hom)"}, {"date", "2026-12-17"}, {"time", "10:30"},
         {"diagnosis", "Atopic dermatitis"}, {"pdf_url", "/online/patient/prescriptions/rx1/pdf"},
         {"medicine_purchase_mode", "ship"}, {"payment_status", "pending"}, {"total_payable", 640}},
        {{"id", "rx2"}, {"appointment_id", "oa2"}, {"doctor_name", "Meera Iyer"}, {"stream", "homeopathy"},
         {"qualification", "BHMS"}, {"date", "2026-11-28"}, {"time", "16:00"},
         {"pdf_url", "/online/patient/prescriptions/rx2/pdf"}, {"medicine_purchase_mode", "ship"},
         {"payment_status", "paid"}, {"total_payable", 520}, {"carrier_name", "BlueDart"},
         {"tracking_number", "BD7781204"}},
        {{"id", "rx3"}, {"appointment_id", "oa1"}, {"doctor_name", "Dr. Kabir Sen"}, {"stream", "homeopathy"},
         {"qualification", "BHMS"}, {"date", "2026-10-02"}, {"time", "11:15"},
         {"pdf_url", "online/patient/prescriptions/rx3/pdf"}, {"medicine_purchase_mode", "offline"}},
    });
}

// Each invoice shares its appointment id and date with the prescription in the same position, so
// inv1 goes with rx1; keep the pairs in step when editing either list.
Json patientBillings() {
    // inv2 has a fractional amount, and the unpaid inv3 has no PDF path, so there is nothing to
    // download for it.
    return Json::array({{{"id", "inv1"}, {"appointment_id", "oa3"}, {"doctor_name", "Dr. Meera Iyer"}, {"date", "2026-12-17"},
                         {"amount", 400}, {"payment_status", "paid"}, {"pdf_url", "/online/appointments/oa3/invoice/pdf"}},
                        {{"id", "inv2"}, {"appointment_id", "oa2"}, {"doctor_name", "Kabir Sen"}, {"date", "2026-11-28"},
                         {"amount", 499.5}, {"payment_status", "paid"}, {"pdf_url", "/online/appointments/oa2/invoice/pdf"}},
                        {{"id", "inv3"}, {"appointment_id", "oa1"}, {"doctor_name", "Dr. Kabir Sen"}, {"date", "2026-10-02"},
                         {"amount", 350}, {"payment_status", "pending"}}});
}

// Exactly one entry is marked as default and it is not the first, so a reader that took the first
// entry would pick the office instead of the home.
Json patientAddresses() {
    return Json::array({{{"id", "ad1"}, {"label", "Office"}, {"recipient_name", "Asha Rao"}, {"flat_no", "4th Floor"},
                         {"street", "12 MG Road"}, {"city", "Bengaluru"}, {"state", "Karnataka"}, {"pincode", "560001"},
                         {"is_default", false}},
                        {{"id", "ad2"}, {"label", "Home"}, {"recipient_name", "Asha Rao"}, {"flat_no", "B-204"},
                         {"street", "Lake View Apartments, Indiranagar"}, {"city", "Bengaluru"}, {"state", "Karnataka"},
                         {"pincode", "560038"}, {"is_default", true}}});
}

// The records are built during this call, and `today` reaches the appointments alone. Only GET
// replies are set here; a test that saves or pays has to script those requests itself.
void scriptPortal(FakeApiServer& server, const QDate& today) {
    server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(patientWallet()));
    server.on("GET", QStringLiteral("/online/patient/appointments"), FakeReply::json(patientAppointments(today)));
    server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(onlineDoctors()));
    server.on("GET", QStringLiteral("/online/patient/profile"), FakeReply::json(patientProfile()));
    server.on("GET", QStringLiteral("/rewards/referral/info"), FakeReply::json(patientReferralInfo()));
    server.on("GET", QStringLiteral("/online/patient/prescriptions"), FakeReply::json(patientPrescriptions()));
    server.on("GET", QStringLiteral("/online/patient/billings"), FakeReply::json(patientBillings()));
    server.on("GET", QStringLiteral("/online/patient/addresses"), FakeReply::json(patientAddresses()));
}

}  // namespace fixtures
