#pragma once

#include "core/api/api_errors.h"

#include <QList>
#include <QMap>
#include <QString>

// A doctor's availability window that could not be read or makes no sense. The client raises it
// itself, so its text is "Exception: " and the message, which the doctor reads as it stands.
class ShiftFormatError : public FormatError {
public:
  explicit ShiftFormatError(const QString& message) : FormatError(message, QStringLiteral("Exception: ") + message) {}
};

// Minutes after midnight (0..1440) of a clock time typed as "H:MM"/"HH:MM" (24-hour, "24:00"
// allowed) or "H:MM AM"/"HH:MM PM" (12-hour). Throws ShiftFormatError for anything else.
int shiftTimeMinutes(const QString& text);

// Checks the daily windows (maps with "start" and "end"; other keys are ignored) and returns them
// as sorted, non-overlapping windows in 24-hour "HH:MM" form. A window that runs past midnight
// comes back as a single window whose end is earlier than its start. Throws ShiftFormatError.
QList<QMap<QString, QString>> normalizeDoctorShifts(const QList<QMap<QString, QString>>& windows);
