#include "features/online_doctors/data/doctor_names.h"

namespace DoctorNames {

QString cleanDocName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Doctor");
    if (trimmed.size() >= 2 && trimmed.left(2).compare(QLatin1String("dr"), Qt::CaseInsensitive) == 0) {
        const bool ownWord = trimmed.size() == 2 || trimmed[2] == QLatin1Char('.') || trimmed[2].isSpace();
        if (ownWord) {
            int cut = 2;
            if (cut < trimmed.size() && trimmed[cut] == QLatin1Char('.')) ++cut;
            const QString rest = trimmed.mid(cut).trimmed();
            return QStringLiteral("Dr. ") + (rest.isEmpty() ? QStringLiteral("Doctor") : rest);
        }
    }
    return QStringLiteral("Dr. ") + trimmed;
}

}  // namespace DoctorNames
