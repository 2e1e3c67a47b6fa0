#pragma once

#include "core/json/json_util.h"

#include <QString>

#include <optional>

// One family member of a patient, as the server returns it for the portal's family page and for
// a clinic patient's family. Read-only: the add/edit dialog writes members.
struct FamilyMemberModel {
    QString id;
    QString fullName;
    QString relation;
    std::optional<QString> gender;
    std::optional<int> age;
    std::optional<QString> height;
    std::optional<QString> weight;
    std::optional<QString> bloodGroup;
    std::optional<QString> diabetes;
    std::optional<QString> bloodPressure;
    std::optional<QString> thyroid;
    std::optional<QString> cholesterol;
    std::optional<QString> allergies;

    // Missing or null keys never fail: "id" and "full_name" become empty, "relation" "Family";
    // every value is taken in its text form; an age that is not a whole number is none.
    static FamilyMemberModel fromJson(const Json& map);
};
