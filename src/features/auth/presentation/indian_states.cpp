/*
 * Provides the region names for the registration forms as one shared, read-only list.
 */
#include "features/auth/presentation/indian_states.h"

const QStringList& kIndianStates() {
    // Built once, on the first call, and alive until the program ends, so callers may keep the
    // reference. The names are in alphabetical order and the entry for typing a region by hand
    // stands last. Since the chosen text itself is sent to the server, changing a spelling changes
    // the data and not just the display.
    static const QStringList kStates = {
        QStringLiteral("Andhra Pradesh"),    QStringLiteral("Arunachal Pradesh"), QStringLiteral("Assam"),
        QStringLiteral("Bihar"),             QStringLiteral("Chhattisgarh"),      QStringLiteral("Delhi (NCT)"),
        QStringLiteral("Goa"),               QStringLiteral("Gujarat"),           QStringLiteral("Haryana"),
        QStringLiteral("Himachal Pradesh"),  QStringLiteral("Jammu and Kashmir"), QStringLiteral("Jharkhand"),
        QStringLiteral("Karnataka"),         QStringLiteral("Kerala"),            QStringLiteral("Ladakh"),
        QStringLiteral("Madhya Pradesh"),    QStringLiteral("Maharashtra"),       QStringLiteral("Manipur"),
        QStringLiteral("Meghalaya"),         QStringLiteral("Mizoram"),           QStringLiteral("Nagaland"),
        QStringLiteral("Odisha"),            QStringLiteral("Puducherry"),        QStringLiteral("Punjab"),
        QStringLiteral("Rajasthan"),         QStringLiteral("Sikkim"),            QStringLiteral("Tamil Nadu"),
        QStringLiteral("Telangana"),         QStringLiteral("Tripura"),           QStringLiteral("Uttar Pradesh"),
        QStringLiteral("Uttarakhand"),       QStringLiteral("West Bengal"),
        QStringLiteral("Other State / Region (Enter Manually)"),
    };
    return kStates;
}
