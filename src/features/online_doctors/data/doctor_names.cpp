#include "features/online_doctors/data/doctor_names.h"

namespace DoctorNames {

QString cleanDocName(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty()) return QStringLiteral("Doctor");
    const bool titled = name.startsWith(QLatin1String("dr"), Qt::CaseInsensitive) &&
                        (name.size() == 2 || name.at(2) == QLatin1Char('.') || name.at(2).isSpace());
    if (!titled) return QStringLiteral("Dr. ") + name;
    QString rest = name.mid(2);
    if (rest.startsWith(QLatin1Char('.'))) rest.remove(0, 1);
    rest = rest.trimmed();
    return QStringLiteral("Dr. ") + (rest.isEmpty() ? QStringLiteral("Doctor") : rest);
}

QString cleanDocName(const Json& value) { return cleanDocName(json::text(value)); }

}  // namespace DoctorNames
