/*
 * Filters a list of doctors by stream and search text and returns the positions of those that
 * remain. Each doctor's record is first flattened into lower-cased SearchTexts, and the
 * comparisons then run on those strings alone. For each doctor, filtered checks the stream first
 * and then asks matches, which tries the symptom shortcuts before the field the search-by choice
 * names. Comparisons are case-sensitive, so queries, shortcut words and stream keys have to be
 * lower case by the time they meet the texts.
 */
#include "features/doctor_booking/data/doctor_directory_rules.h"

#include <cmath>

namespace DoctorDirectoryRules {

const std::vector<StreamChoice>& streamChoices() {
    static const std::vector<StreamChoice> choices{
        {"all", "All Doctors"},
        {"allopathy", "Allopathy (MBBS/MD)"},
        {"ayurveda", "Ayurveda (BAMS)"},
        {"homeopathy", "Homeopathy (BHMS)"},
    };
    return choices;
}

const QStringList& searchByChoices() {
    static const QStringList choices{"All", "Doctor name", "Degree", "Disease", "Specialization", "Language"};
    return choices;
}

namespace {

// Calls itself for list items and leaves out empty ones, so ["MBBS", null, "MD"] becomes "MBBS,
// MD" without a stray comma.
QString textOf(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_array()) {
        QStringList parts;
        for (const Json& item : value) {
            const QString part = textOf(item);
            if (!part.isEmpty()) parts << part;
        }
        return parts.join(QStringLiteral(", "));
    }
    return json::text(value);
}

struct Shortcut {
    std::vector<const char*> triggers;
    std::vector<const char*> specialisations;
    std::vector<const char*> conditions;
};

// A row applies when the query contains one of its triggers; the doctor then needs one of the
// row's specialisations or conditions. These are substrings, so "derma" also finds "dermatology".
// Keep the words lower case.
const std::vector<Shortcut>& shortcuts() {
    static const std::vector<Shortcut> table{
        {{"hair", "skin", "acne", "fall"}, {"skin", "hair", "derma"}, {"hair", "skin"}},
        {{"nose", "fever", "cough", "cold", "run"}, {"general", "ent"}, {"fever", "cough"}},
        {{"stress", "mental", "anxiety"}, {"mental", "psych"}, {"stress"}},
        {{"acidity", "digest", "gas"}, {"digest", "gastro"}, {"acid"}},
    };
    return table;
}

bool containsAny(const QString& text, const std::vector<const char*>& words) {
    for (const char* word : words)
        if (text.contains(QLatin1String(word))) return true;
    return false;
}

}  // namespace

QString field(const Json& doctor, std::string_view key) { return doctor.is_object() ? textOf(json::at(doctor, key)) : QString(); }

QString streamOf(const Json& doctor) {
    if (json::has(doctor, "stream")) return field(doctor, "stream").toLower();
    if (json::has(doctor, "medical_system")) return field(doctor, "medical_system").toLower();
    return QStringLiteral("allopathy");
}

SearchTexts searchTexts(const Json& doctor) {
    SearchTexts t;
    t.stream = streamOf(doctor);
    t.name = field(doctor, "name").toLower();
    t.qualification = field(doctor, "qualification").toLower();
    t.conditions = field(doctor, "conditions").toLower();
    t.specializations = field(doctor, "specializations").toLower();
    t.languages = field(doctor, "languages").toLower();
    // The space keeps the last word of one field from running into the first word of the next.
    t.all = QStringList{t.name, t.qualification, t.conditions, t.specializations, t.languages}.join(QLatin1Char(' '));
    return t;
}

std::vector<SearchTexts> searchTexts(const std::vector<Json>& doctors) {
    std::vector<SearchTexts> out;
    out.reserve(doctors.size());
    for (const Json& doctor : doctors) out.push_back(searchTexts(doctor));
    return out;
}

bool matches(const SearchTexts& d, const QString& query, const QString& searchBy) {
    // Shortcuts count under every search-by choice: "cold" finds a doctor specialised in "general
    // medicine" even when searching by name. A row that finds nothing falls through to the plain
    // text search.
    for (const Shortcut& shortcut : shortcuts()) {
        if (!containsAny(query, shortcut.triggers)) continue;
        if (containsAny(d.specializations, shortcut.specialisations) || containsAny(d.conditions, shortcut.conditions)) return true;
    }
    if (searchBy == QLatin1String("Doctor name")) return d.name.contains(query);
    if (searchBy == QLatin1String("Degree")) return d.qualification.contains(query);
    if (searchBy == QLatin1String("Disease")) return (d.conditions + QLatin1Char(' ') + d.specializations).contains(query);
    if (searchBy == QLatin1String("Specialization")) return d.specializations.contains(query);
    if (searchBy == QLatin1String("Language")) return d.languages.contains(query);
    // "All" ends here, as does a choice that equals none of the strings above, so those must stay
    // the same as in searchByChoices.
    return d.all.contains(query);
}

bool matches(const Json& doctor, const QString& query, const QString& searchBy) {
    return matches(searchTexts(doctor), query, searchBy);
}

std::vector<int> filtered(const std::vector<SearchTexts>& doctors, const QString& stream, const QString& searchBy,
                          const QString& query) {
    const QString q = query.trimmed().toLower();
    std::vector<int> rows;
    rows.reserve(doctors.size());
    for (int i = 0; i < int(doctors.size()); ++i) {
        const SearchTexts& doctor = doctors[size_t(i)];
        if (stream != QLatin1String("all") && doctor.stream != stream) continue;
        // An empty query skips matching and keeps the whole stream; without this test an empty
        // string would go through matches for each doctor.
        if (!q.isEmpty() && !matches(doctor, q, searchBy)) continue;
        rows.push_back(i);
    }
    return rows;
}

std::vector<int> filtered(const std::vector<Json>& doctors, const QString& stream, const QString& searchBy,
                          const QString& query) {
    // Flattens the whole list again on each call; for repeated searches over one list, keep the
    // SearchTexts and use the other overload.
    return filtered(searchTexts(doctors), stream, searchBy, query);
}

QString countText(int count) {
    return QStringLiteral("%1 %2 available").arg(count).arg(count == 1 ? QStringLiteral("doctor") : QStringLiteral("doctors"));
}

}  // namespace DoctorDirectoryRules
