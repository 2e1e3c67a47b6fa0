/*
 * Builds the sample JSON records of one clinic, its patients, visits and reports, and of the user
 * accounts that go with them. Each function returns a new value and keeps no state, so a caller
 * may change its copy without affecting later calls. The records refer to one another by plain
 * ids: the roles of clinic users are keyed by the clinic's id, and visits carry the ids and codes
 * of the patient list. Nothing checks these links, so an id changed in one function has to be
 * changed in the others too. Dates are either written out or taken from a day the caller passes
 * in.
 */
#include "support/fixtures.h"

#include "support/admin_fixtures.h"
#include "support/diet_fixtures.h"

namespace fixtures {

QString password() { return QStringLiteral("Secret#2026"); }

QString loginCode() { return QStringLiteral("204816"); }

// The id c1 is what clinicOwner(), receptionist() and clinicDoctor() use as the key in
// clinic_roles, so changing it here alone would leave those users with roles in a clinic that no
// record describes.
Json sunriseClinic() {
    return {{"id", "c1"},
            {"name", "Sunrise Homoeopathy Clinic"},
            {"address", "12 MG Road"},
            {"city", "Hyderabad"},
            {"state", "Telangana"},
            {"pin_code", "500034"},
            {"email", "desk@sunrise.in"},
            {"phone_number", "4023456789"},
            {"clinic_type", "multi_doctor"}};
}

// Several roles in one clinic are a single comma-joined string, here "owner,doctor", not an array.
// The double braces around the role matter: a list of two-element lists that each start with a
// string becomes a JSON object, while a single pair of braces would give an array of two strings.
Json clinicOwner() {
    return {{"id", "u1"},
            {"full_name", "Ananya Sharma"},
            {"email", "ananya@sunrise.in"},
            {"phone_number", "9848012345"},
            {"system_role", "clinic_user"},
            {"doctor_stream", "homeopathy"},
            {"clinic_roles", {{"c1", "owner,doctor"}}}};
}

Json receptionist() {
    return {{"id", "u4"},
            {"full_name", "Meena Iyer"},
            {"email", "meena@sunrise.in"},
            {"phone_number", "9848023456"},
            {"staff_id", "SUN-R01"},
            {"system_role", "clinic_user"},
            {"doctor_stream", "homeopathy"},
            {"clinic_roles", {{"c1", "receptionist"}}}};
}

// Carries neither clinic_roles nor doctor_stream, unlike the clinic users. This account, u3, has
// the same name and phone number as p1 in clinicPatients(), but the ids differ: one is a login
// account, the other a row in the clinic's own patient list.
Json patient() {
    return {{"id", "u3"},
            {"full_name", "Asha Rao"},
            {"email", "asha@example.in"},
            {"phone_number", "9123456780"},
            {"system_role", "patient"},
            {"referral_code", "ASHA26"}};
}

Json student() {
    return {{"id", "u5"},
            {"full_name", "Riya Sen"},
            {"email", "riya@college.edu.in"},
            {"phone_number", "9988776655"},
            {"system_role", "student"},
            {"doctor_stream", "homeopathy"},
            {"college_name", "Government Homoeopathic Medical College"},
            {"referral_code", "RIYA26"}};
}

// Students of the two other streams, whose mock papers and riddles come first for them.
Json ayurvedaStudent() {
    return {{"id", "u7"},
            {"full_name", "Dev Nair"},
            {"email", "dev@ayurveda.edu.in"},
            {"phone_number", "9988776611"},
            {"system_role", "student"},
            {"doctor_stream", "ayurveda"},
            {"college_name", "Government Ayurveda College"},
            {"referral_code", "DEV26"}};
}

Json allopathyStudent() {
    return {{"id", "u8"},
            {"full_name", "Sara Thomas"},
            {"email", "sara@medical.edu.in"},
            {"phone_number", "9988776622"},
            {"system_role", "student"},
            {"doctor_stream", "allopathy"},
            {"college_name", "Government Medical College"},
            {"referral_code", "SARA26"}};
}

// A clinic user whose clinic_roles is present but an empty object, so code that looks up a role
// finds the usual type with no entry in it rather than a missing key.
Json doctorWithoutClinic() {
    return {{"id", "u2"},
            {"full_name", "Ravi Kumar"},
            {"email", "ravi@clinic.in"},
            {"phone_number", "9700011122"},
            {"system_role", "clinic_user"},
            {"doctor_stream", "homeopathy"},
            {"clinic_roles", Json::object()}};
}

Json clinicDoctor() {
    return {{"id", "u6"},
            {"full_name", "Farhan Qureshi"},
            {"email", "farhan@sunrise.in"},
            {"phone_number", "9848034567"},
            {"staff_id", "SUN-D02"},
            {"system_role", "clinic_user"},
            {"doctor_stream", "homeopathy"},
            {"clinic_roles", {{"c1", "doctor"}}}};
}

// Starts from sunriseClinic(), so the id and basic contact fields cannot drift apart from the
// short record; the assignments below add further keys after those. Value types are mixed:
// year_established is a number, while followup_reminder_days_before is the string "1".
Json sunriseProfile() {
    Json profile = sunriseClinic();
    profile["display_name"] = "Sunrise Homoeo";
    profile["registration_number"] = "TS-HMC-2011-0458";
    profile["year_established"] = 2011;
    profile["gst_number"] = "36ABCDE1234F1Z5";
    profile["upi_id"] = "sunrisehomoeo@okaxis";
    profile["upi_name"] = "Sunrise Homoeopathy Clinic";
    profile["website"] = "https://sunrise.example.in";
    profile["address_line2"] = "Opp. City Park";
    profile["locality"] = "Banjara Hills";
    profile["district"] = "Hyderabad";
    profile["country"] = "India";
    profile["whatsapp_number"] = "9848012345";
    profile["followup_reminder_message"] = "Your follow-up visit at Sunrise Homoeopathy is due.";
    profile["followup_reminder_days_before"] = "1";
    profile["medical_system"] = "homeopathy";
    return profile;
}

// Times here are 12-hour text with AM or PM, whereas clinicWorkingHours() uses 24-hour text. The
// closed Sunday is stated twice, by is_closed_sunday and by its absence from working_days, so both
// must change together. Slots of 15 minutes divide the sessions evenly: 16 in the morning and 14
// in the evening.
Json sunriseWorkingHours() {
    return {{"working_days", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
            {"morning_start", "09:30 AM"},
            {"morning_end", "01:30 PM"},
            {"evening_start", "05:00 PM"},
            {"evening_end", "08:30 PM"},
            {"slot_duration_minutes", 15},
            {"is_closed_sunday", true},
            {"notes", "Walk-ins are seen after booked patients."}};
}

Json sunriseSupportTickets() {
    return Json::array({{{"id", "t2"},
                         {"subject", "Reports — PDF / export"},
                         {"status", "in_progress"},
                         {"contact_email", "ananya@sunrise.in"},
                         {"created_at", "2026-12-15 11:20"},
                         {"has_screenshot", true}},
                        {{"id", "t1"},
                         {"subject", "Dispensary / Billing — QR payment"},
                         {"status", "resolved"},
                         {"contact_email", "ananya@sunrise.in"},
                         {"created_at", "2026-12-02 16:05"},
                         {"has_screenshot", false}}});
}

// Gives one row for each of three statuses. Each reminder date is one day before its follow-up, in
// line with the "1" in sunriseProfile(). The dates are fixed and the status is plain text, so
// neither moves with a clock.
Json sunriseFollowUps() {
    const auto row = [](const char* name, const char* phone, const char* status, const char* date, const char* reminder,
                        const char* code, bool link) {
        Json r = {{"patient_name", name}, {"phone", phone}, {"status", status}, {"follow_up_date", date},
                  {"reminder_date", reminder}, {"prescription_code", code},
                  {"message", std::string("Dear ") + name + ", your follow-up at Sunrise Homoeopathy is due on " + date + "."}};
        // The key is left out, not set to null or empty, when there is no link. The third row
        // shows this case: its phone is an empty string, which could not form a usable link.
        if (link) r["whatsapp_link"] = std::string("https://wa.me/91") + phone + "?text=Follow-up%20reminder";
        return r;
    };
    return {{"followups",
             {row("Asha Rao", "9123456780", "overdue", "2026-12-14", "2026-12-13", "RX-1042", true),
              row("Vikram Singh", "9000011122", "due", "2026-12-18", "2026-12-17", "RX-1051", true),
              row("Lakshmi Devi", "", "upcoming", "2026-12-22", "2026-12-21", "RX-1060", false)}}};
}

// Any period other than "weekly" or "monthly" is treated as a single day, with from and to both
// equal to refDate, and the period text is still echoed back as given.
Json sunriseSalesReport(const QString& period, const QDate& refDate, bool detailed) {
    QDate from = refDate;
    QDate to = refDate;
    if (period == QLatin1String("weekly")) {
        // Qt numbers weekdays from Monday as 1 to Sunday as 7, so this steps back to Monday. For
        // Thursday the 17th, 1 - 4 = -3 gives the 14th, and six days more gives Sunday the 20th.
        from = refDate.addDays(1 - refDate.dayOfWeek());
        to = from.addDays(6);
    } else if (period == QLatin1String("monthly")) {
        from = QDate(refDate.year(), refDate.month(), 1);
        // Going to the first of the next month and back one day finds the last day whatever the
        // month's length, leap years included.
        to = from.addMonths(1).addDays(-1);
    }
    // The summary is one day's figures times this factor, which keeps its parts consistent: a
    // weekly grand_total is 2386.5 * 5 = 11932.5, and paid plus pending still add up to it.
    const int scale = period == QLatin1String("monthly") ? 18 : period == QLatin1String("weekly") ? 5 : 1;
    const std::string day = refDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    Json report = {{"period", json::toStd(period)},
                   {"from", json::toStd(from.toString(QStringLiteral("yyyy-MM-dd")))},
                   {"to", json::toStd(to.toString(QStringLiteral("yyyy-MM-dd")))},
                   {"summary",
                    {{"grand_total", 2386.5 * scale}, {"total_transactions", 3 * scale}, {"consultation_revenue", 600 * scale},
                     {"medicine_revenue", 1786.5 * scale}, {"gst_collected", 85.25 * scale}, {"discount_given", 50 * scale},
                     {"pending_total", 420 * scale}, {"paid_total", 1966.5 * scale}, {"prescription_count", 2 * scale},
                     {"direct_sale_count", scale}}}};
    if (detailed) {
        // These three rows add up to the summary at scale 1: 1180.5 + 420 + 786 = 2386.5 in total,
        // of which the unpaid 420 is pending_total. Change a row's amounts and the daily summary
        // must follow. The rows do not depend on the period, and all carry refDate as their date.
        report["transactions"] = Json::array(
            {{{"type", "prescription"}, {"invoice_number", "INV-2026-0412"}, {"total", 1180.5}, {"patient_name", "Asha Rao"},
              {"patient_phone", "9123456780"}, {"date", day}, {"time", "10:42"}, {"consultation", 300}, {"medicine", 850.5},
              {"discount", 0}, {"gst", 30}, {"paid", true}},
             {{"type", "direct_sale"}, {"invoice_number", "CS-2026-0088"}, {"total", 420}, {"patient_name", "Walk-in"},
              {"patient_phone", "9000011122"}, {"date", day}, {"time", "12:05"}, {"consultation", 0}, {"medicine", 420},
              {"discount", 0}, {"gst", 20}, {"paid", false}},
             {{"type", "prescription"}, {"invoice_number", "INV-2026-0413"}, {"total", 786}, {"patient_name", "Vikram Singh"},
              {"patient_phone", "9000011122"}, {"date", day}, {"time", "18:20"}, {"consultation", 300}, {"medicine", 516},
              {"discount", 50}, {"gst", 35.25}, {"paid", true}}});
    }
    return report;
}

// The last patient has no phone key at all, for screens that must cope without one. Ids, names,
// codes and phones are repeated by hand in clinicAppointments() and have to match it.
Json clinicPatients() {
    return Json::array({{{"id", "p1"}, {"full_name", "Asha Rao"}, {"phone", "9123456780"}, {"patient_code", "SUN-0001"}},
                        {{"id", "p2"}, {"full_name", "Vikram Patel"}, {"phone", "9000012345"}, {"patient_code", "SUN-0002"}},
                        {{"id", "p3"}, {"full_name", "Lakshmi Nair"}, {"phone", "9845098450"}, {"patient_code", "SUN-0003"}},
                        {{"id", "p4"}, {"full_name", "Farhan Qureshi"}, {"patient_code", "SUN-0004"}}});
}

// Gives eight visits on the requested day. Queue numbers follow the order of the rows, not the
// clock: a6 at 08:20 comes after a5 at 17:00, so sorting by time and by queue give different
// lists. One patient can have several visits, as p1 does with a1, a5 and a8, so only the visit id
// identifies a row.
Json clinicAppointments(const QDate& day) {
    const std::string date = day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // Fills in what the visits have in common: in person, not online, fee due after the
    // consultation. Rows that differ are changed after they are added.
    auto visit = [&date](const char* id, int queue, const char* patientId, const char* name, const char* code, const char* phone,
                         const char* time, const char* status, const char* complaint) {
        Json row = {{"id", id},
                    {"patient_id", patientId},
                    {"patient_name", name},
                    {"patient_code", code},
                    {"appointment_date", date},
                    {"appointment_time", time},
                    {"chief_complaint", complaint},
                    {"appointment_type", "IN_PERSON"},
                    {"is_online", false},
                    {"status", status},
                    {"queue_number", queue},
                    {"fee_collection_status", "after_consultation"}};
        // Tests the first character, so an empty phone leaves the key out, as for p4 in
        // clinicPatients(). The pointer itself must not be null.
        if (*phone) row["patient_phone"] = phone;
        return row;
    };
    Json rows = Json::array();
    rows.push_back(visit("a1", 1, "p1", "Asha Rao", "SUN-0001", "9123456780", "09:00", "completed", "Migraine"));
    // rows.back() is the row just added, so these extra fields must stay directly below their own
    // push_back; a row inserted in between would receive them instead.
    rows.back()["case_id"] = "case-a1";
    rows.back()["has_prev_cases"] = true;
    rows.back()["prev_case_count"] = 2;
    rows.push_back(visit("a2", 2, "p2", "Vikram Patel", "SUN-0002", "9000012345", "09:20", "in_progress", "Asthma"));
    rows.back()["case_id"] = "case-a2";
    rows.push_back(visit("a3", 3, "p3", "Lakshmi Nair", "SUN-0003", "9845098450", "10:00", "arrived", "Joint pain"));
    rows.back()["fee_collection_status"] = "collected";
    rows.push_back(visit("a4", 4, "p4", "Farhan Qureshi", "SUN-0004", "", "10:20", "waiting", "Skin rash"));
    rows.push_back(visit("a5", 5, "p1", "Asha Rao", "SUN-0001", "9123456780", "17:00", "waiting", ""));
    rows.push_back(visit("a6", 6, "p2", "Vikram Patel", "SUN-0002", "9000012345", "08:20", "no_show", "Follow-up"));
    rows.push_back(visit("a7", 7, "p3", "Lakshmi Nair", "SUN-0003", "9845098450", "08:40", "cancelled", "Cough"));
    rows.push_back(visit("a8", 8, "p1", "Asha Rao", "SUN-0001", "9123456780", "11:00", "waiting", "Video follow-up"));
    // Being online is held in two fields, and the shared defaults set both to in person, so both
    // are overridden here.
    rows.back()["is_online"] = true;
    rows.back()["appointment_type"] = "ONLINE";
    return rows;
}

// With 20-minute slots the morning has 12 and the evening 9. The visits of clinicAppointments()
// start on these slots, except a6 and a7, which lie before the 09:00 opening.
Json clinicWorkingHours() {
    return {{"morning_start", "09:00"}, {"morning_end", "13:00"}, {"evening_start", "17:00"}, {"evening_end", "20:00"},
            {"slot_duration_minutes", 20}};
}

// Only the id follows the argument; the patient, status and complaint are the same for every case
// asked for.
Json clinicCase(const QString& caseId) {
    return {{"id", json::toStd(caseId)}, {"patient_id", "p1"}, {"status", "draft"}, {"chief_complaint", "Migraine"}};
}

// Each entry pairs a readable label and a kind of login with the user record. The second text is
// not the record's system_role: the receptionist and both administrators are listed under "doctor"
// as well.
std::vector<Account> accounts() {
    return {{QStringLiteral("clinic owner and doctor"), QStringLiteral("doctor"), clinicOwner()},
            {QStringLiteral("receptionist"), QStringLiteral("doctor"), receptionist()},
            {QStringLiteral("doctor without a clinic"), QStringLiteral("doctor"), doctorWithoutClinic()},
            {QStringLiteral("patient"), QStringLiteral("patient"), patient()},
            {QStringLiteral("patient without a diet profile"), QStringLiteral("patient"), dietNewcomer()},
            {QStringLiteral("patient without tomorrow's menu"), QStringLiteral("patient"), dietPlanner()},
            {QStringLiteral("student"), QStringLiteral("student"), student()},
            {QStringLiteral("student of ayurveda"), QStringLiteral("student"), ayurvedaStudent()},
            {QStringLiteral("student of modern medicine"), QStringLiteral("student"), allopathyStudent()},
            {QStringLiteral("platform administrator"), QStringLiteral("doctor"), AdminFixtures::platformAdmin()},
            {QStringLiteral("medical store administrator"), QStringLiteral("doctor"), AdminFixtures::storeAdmin()}};
}

}  // namespace fixtures
