/*
 * Builds the forms of a doctor's name shown on screen. Each of them goes through the same title
 * stripping, so the title rule lives in one place, and they differ only in what stands in for an
 * empty rest.
 */
#include "features/online_doctors/data/doctor_names.h"

namespace DoctorNames {

QString withoutTitle(const QString& text) {
    const QString name = text.trimmed();
    // The size test must come before at(2): a text of just "Dr" has no third character to read.
    const bool titled = name.startsWith(QLatin1String("dr"), Qt::CaseInsensitive) &&
                        (name.size() == 2 || name.at(2) == QLatin1Char('.') || name.at(2).isSpace());
    if (!titled) return name;
    QString rest = name.mid(2);
    // One full stop belongs to the title and goes with it.
    if (rest.startsWith(QLatin1Char('.'))) rest.remove(0, 1);
    return rest.trimmed();
}

QString cleanDocName(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Doctor");
    const QString rest = withoutTitle(text);
    return QStringLiteral("Dr. ") + (rest.isEmpty() ? QStringLiteral("Doctor") : rest);
}

QString cleanDocName(const Json& value) { return cleanDocName(json::text(value)); }

QString greetingName(const QString& name) { return QStringLiteral("Dr. ") + withoutTitle(name); }

QString profileCardName(const QString& name) {
    const QString rest = withoutTitle(name);
    return QStringLiteral("Dr. ") + (rest.isEmpty() ? QStringLiteral("Doctor") : rest);
}

QString avatarInitial(const QString& name) {
    const QString rest = withoutTitle(name);
    return (rest.isEmpty() ? QStringLiteral("Doctor") : rest).left(1).toUpper();
}

}  // namespace DoctorNames
