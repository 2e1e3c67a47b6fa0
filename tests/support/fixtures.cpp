#include "support/fixtures.h"

namespace fixtures {

QString password() { return QStringLiteral("Secret#2026"); }

QString loginCode() { return QStringLiteral("204816"); }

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

Json doctorWithoutClinic() {
    return {{"id", "u2"},
            {"full_name", "Ravi Kumar"},
            {"email", "ravi@clinic.in"},
            {"phone_number", "9700011122"},
            {"system_role", "clinic_user"},
            {"doctor_stream", "homeopathy"},
            {"clinic_roles", Json::object()}};
}

Json clinicPatients() {
    return Json::array({{{"id", "p1"}, {"full_name", "Asha Rao"}, {"phone", "9123456780"}, {"patient_code", "SUN-0001"}},
                        {{"id", "p2"}, {"full_name", "Vikram Patel"}, {"phone", "9000012345"}, {"patient_code", "SUN-0002"}},
                        {{"id", "p3"}, {"full_name", "Lakshmi Nair"}, {"phone", "9845098450"}, {"patient_code", "SUN-0003"}},
                        {{"id", "p4"}, {"full_name", "Farhan Qureshi"}, {"patient_code", "SUN-0004"}}});
}

Json clinicAppointments(const QDate& day) {
    const std::string date = day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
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
        if (*phone) row["patient_phone"] = phone;
        return row;
    };
    Json rows = Json::array();
    rows.push_back(visit("a1", 1, "p1", "Asha Rao", "SUN-0001", "9123456780", "09:00", "completed", "Migraine"));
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
    rows.back()["is_online"] = true;
    rows.back()["appointment_type"] = "ONLINE";
    return rows;
}

Json clinicWorkingHours() {
    return {{"morning_start", "09:00"}, {"morning_end", "13:00"}, {"evening_start", "17:00"}, {"evening_end", "20:00"},
            {"slot_duration_minutes", 20}};
}

Json clinicCase(const QString& caseId) {
    return {{"id", json::toStd(caseId)}, {"patient_id", "p1"}, {"status", "draft"}, {"chief_complaint", "Migraine"}};
}

std::vector<Account> accounts() {
    return {{QStringLiteral("clinic owner and doctor"), QStringLiteral("doctor"), clinicOwner()},
            {QStringLiteral("receptionist"), QStringLiteral("doctor"), receptionist()},
            {QStringLiteral("doctor without a clinic"), QStringLiteral("doctor"), doctorWithoutClinic()},
            {QStringLiteral("patient"), QStringLiteral("patient"), patient()},
            {QStringLiteral("student"), QStringLiteral("student"), student()}};
}

}  // namespace fixtures
