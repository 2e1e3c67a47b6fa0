#pragma once

#include "core/json/json_util.h"

#include <QString>
#include <QStringList>

#include <vector>

// The directory's filter over the whole list of online doctors, worked out without widgets.
namespace DoctorDirectoryRules {

struct StreamChoice {
    QString key;
    QString label;
};
// "all" first, then the three streams, in the order of the chips.
const std::vector<StreamChoice>& streamChoices();
// "All", "Doctor name", "Degree", "Disease", "Specialization", "Language".
const QStringList& searchByChoices();

// A searched or shown key's text: absent or null is empty, a number its decimal text, a list its
// texts joined with ", ".
QString field(const Json& doctor, std::string_view key);
// "stream", else "medical_system", else "allopathy", lower-cased.
QString streamOf(const Json& doctor);

// Whether the doctor matches a trimmed, lower-cased, non-empty search text: the symptom shortcuts
// first, then the text the search-by choice names.
bool matches(const Json& doctor, const QString& query, const QString& searchBy);

// A doctor's searched texts, lower-cased once when the list loads, so a keystroke only compares.
struct SearchTexts {
    QString stream;
    QString name;
    QString qualification;
    QString conditions;
    QString specializations;
    QString languages;
    QString all;   // name, qualification, conditions, specializations and languages joined
};
SearchTexts searchTexts(const Json& doctor);
std::vector<SearchTexts> searchTexts(const std::vector<Json>& doctors);
bool matches(const SearchTexts& doctor, const QString& query, const QString& searchBy);
std::vector<int> filtered(const std::vector<SearchTexts>& doctors, const QString& stream, const QString& searchBy,
                          const QString& query);

// The indexes of the visible doctors, in the list's order.
std::vector<int> filtered(const std::vector<Json>& doctors, const QString& stream, const QString& searchBy,
                          const QString& query);

// "1 doctor available", "0 doctors available".
QString countText(int count);

}  // namespace DoctorDirectoryRules
