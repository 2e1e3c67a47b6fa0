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

bool matches(const Json& doctor, const QString& query, const QString& searchBy) {
    const QString spec = field(doctor, "specializations").toLower();
    const QString cond = field(doctor, "conditions").toLower();
    for (const Shortcut& shortcut : shortcuts()) {
        if (!containsAny(query, shortcut.triggers)) continue;
        if (containsAny(spec, shortcut.specialisations) || containsAny(cond, shortcut.conditions)) return true;
    }
    const QString name = field(doctor, "name").toLower();
    const QString qual = field(doctor, "qualification").toLower();
    const QString lang = field(doctor, "languages").toLower();
    QString searched;
    if (searchBy == QLatin1String("Doctor name")) searched = name;
    else if (searchBy == QLatin1String("Degree")) searched = qual;
    else if (searchBy == QLatin1String("Disease")) searched = cond + QLatin1Char(' ') + spec;
    else if (searchBy == QLatin1String("Specialization")) searched = spec;
    else if (searchBy == QLatin1String("Language")) searched = lang;
    else searched = QStringList{name, qual, cond, spec, lang}.join(QLatin1Char(' '));
    return searched.contains(query);
}

std::vector<int> filtered(const std::vector<Json>& doctors, const QString& stream, const QString& searchBy,
                          const QString& query) {
    const QString q = query.trimmed().toLower();
    std::vector<int> rows;
    rows.reserve(doctors.size());
    for (int i = 0; i < int(doctors.size()); ++i) {
        const Json& doctor = doctors[size_t(i)];
        if (stream != QLatin1String("all") && streamOf(doctor) != stream) continue;
        if (!q.isEmpty() && !matches(doctor, q, searchBy)) continue;
        rows.push_back(i);
    }
    return rows;
}

QString countText(int count) {
    return QStringLiteral("%1 %2 available").arg(count).arg(count == 1 ? QStringLiteral("doctor") : QStringLiteral("doctors"));
}

}  // namespace DoctorDirectoryRules
