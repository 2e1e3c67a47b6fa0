#include "support/portal_fixtures.h"

#include "support/fake_api_server.h"

namespace fixtures {

Json patientWallet() { return {{"balance", 120}, {"balance_coins", 120}, {"currency", "coins"}}; }

Json patientAppointments(const QDate& today) {
    const auto day = [](const QDate& d) { return json::toStd(d.toString(QStringLiteral("yyyy-MM-dd"))); };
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

Json onlineDoctors() {
    return Json::array({
        {{"id", "d10"}, {"full_name", "Meera Iyer"}, {"doctor_stream", "homeopathy"}, {"qualification", "BHMS, MD"},
         {"specializations", {"Dermatology", "Allergy"}}, {"experience_years", 12}, {"consultation_fee", 400}},
        {{"id", "d11"}, {"full_name", "Kabir Shah"}, {"doctor_stream", "ayurveda"}, {"qualification", "BAMS"},
         {"specializations", {"Digestive care"}}, {"experience_years", 8}, {"consultation_fee", 350}},
    });
}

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

Json patientReferralInfo() {
    return {{"referral_code", "ASHA26"}, {"total_referred", 3}, {"total_referral_coins_earned", 150}};
}

Json patientPrescriptions() {
    return Json::array({{{"id", "rx1"}, {"appointment_id", "oa3"}, {"doctor_name", "Dr. Meera Iyer"},
                         {"diagnosis", "Atopic dermatitis"}, {"medicine_purchase_mode", "ship"}}});
}

Json patientBillings() {
    return Json::array({{{"id", "inv1"}, {"appointment_id", "oa3"}, {"doctor_name", "Dr. Meera Iyer"},
                         {"amount", 400}, {"payment_status", "paid"}}});
}

void scriptPortal(FakeApiServer& server, const QDate& today) {
    server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(patientWallet()));
    server.on("GET", QStringLiteral("/online/patient/appointments"), FakeReply::json(patientAppointments(today)));
    server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(onlineDoctors()));
    server.on("GET", QStringLiteral("/online/patient/profile"), FakeReply::json(patientProfile()));
    server.on("GET", QStringLiteral("/rewards/referral/info"), FakeReply::json(patientReferralInfo()));
    server.on("GET", QStringLiteral("/online/patient/prescriptions"), FakeReply::json(patientPrescriptions()));
    server.on("GET", QStringLiteral("/online/patient/billings"), FakeReply::json(patientBillings()));
}

}  // namespace fixtures
