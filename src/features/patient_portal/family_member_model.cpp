/*
 * Reads one family member from the server's JSON into a plain struct, with wholeYears() sorting
 * out the age.
 */
#include "features/patient_portal/family_member_model.h"

namespace {

// Null gives no age and an integer is taken as it is. Other values go through their text: "42"
// gives 42, while "42.5" or "unknown" fails toInt() and gives none.
std::optional<int> wholeYears(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number_integer()) return static_cast<int>(value.get<qint64>());
    bool ok = false;
    const int parsed = json::text(value).toInt(&ok);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

}  // namespace

FamilyMemberModel FamilyMemberModel::fromJson(const Json& map) {
    FamilyMemberModel m;
    m.id = json::str(map, "id");
    m.fullName = json::str(map, "full_name");
    m.relation = json::str(map, "relation", QStringLiteral("Family"));
    m.gender = json::optStr(map, "gender");
    m.age = wholeYears(json::at(map, "age"));
    m.height = json::optStr(map, "height");
    m.weight = json::optStr(map, "weight");
    m.bloodGroup = json::optStr(map, "blood_group");
    m.diabetes = json::optStr(map, "diabetes");
    m.bloodPressure = json::optStr(map, "blood_pressure");
    m.thyroid = json::optStr(map, "thyroid");
    m.cholesterol = json::optStr(map, "cholesterol");
    m.allergies = json::optStr(map, "allergies");
    return m;
}
