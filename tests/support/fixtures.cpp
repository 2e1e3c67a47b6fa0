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

std::vector<Account> accounts() {
    return {{QStringLiteral("clinic owner and doctor"), QStringLiteral("doctor"), clinicOwner()},
            {QStringLiteral("receptionist"), QStringLiteral("doctor"), receptionist()},
            {QStringLiteral("doctor without a clinic"), QStringLiteral("doctor"), doctorWithoutClinic()},
            {QStringLiteral("patient"), QStringLiteral("patient"), patient()},
            {QStringLiteral("student"), QStringLiteral("student"), student()}};
}

}  // namespace fixtures
