#include "features/online_doctors/data/doctor_names.h"

namespace DoctorNames {

namespace {

// The text with one leading title removed, or nullopt-like flag when none leads it.
bool stripOneTitle(QString& text) {
    if (text.size() < 2 || text.left(2).compare(QStringLiteral("dr"), Qt::CaseInsensitive) != 0) return false;
    if (text.size() > 2) {
        const QChar next = text.at(2);
        if (next != QLatin1Char('.') && !next.isSpace()) return false;
    }
    qsizetype i = 2;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) ++i;
    text = text.mid(i).trimmed();
    return true;
}

}  // namespace

QString withoutTitle(const QString& name) {
    QString rest = name.trimmed();
    stripOneTitle(rest);
    return rest;
}

QString cleanDocName(const QString& name) {
    QString rest = name.trimmed();
    while (stripOneTitle(rest)) {
    }
    return rest.isEmpty() ? QStringLiteral("Doctor") : QStringLiteral("Dr. ") + rest;
}

QString greetingName(const QString& name) {
    return QStringLiteral("Dr. ") + withoutTitle(name);
}

QString profileCardName(const QString& name) {
    const QString rest = withoutTitle(name);
    return QStringLiteral("Dr. ") + (rest.isEmpty() ? QStringLiteral("Doctor") : rest);
}

QString avatarInitial(const QString& name) {
    const QString rest = withoutTitle(name);
    return (rest.isEmpty() ? QStringLiteral("Doctor") : rest).left(1).toUpper();
}

}  // namespace DoctorNames
