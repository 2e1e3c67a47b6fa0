#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// A meal logged from a photo: the slots offered, the photo as a data URL, and the journal entry
// made from the smart journal's estimate.
namespace meal_photo {

struct Slot {
    const char* text;
    const char* emoji;
    const char* key;
};
// Breakfast, Lunch, Snacks, Dinner.
const std::vector<Slot>& slots();
// "BREAKFAST": the key with "_" as blanks, in capitals.
QString label(const QString& slotKey);

// The picture is stored in the day and sent again with every later save of it: a few phone
// photos, not a camera's raw files.
inline constexpr qint64 kMaxPhotoBytes = 5 * 1024 * 1024;

// The picture's type from its first bytes, never from its name ("photo", ".JPG"): "jpeg", "png",
// "gif" or "bmp", the types the file dialog offers; empty for anything else.
QString imageSubtype(const QByteArray& bytes);
// Why the file cannot be sent, as a sentence; none when it can.
std::optional<QString> refusal(const QByteArray& bytes);
// "data:image/<type>;base64,<bytes>", the bytes as read; only for bytes without a refusal.
QString dataUrl(const QByteArray& bytes);

// The description sent: the typed text trimmed, or "<LABEL> meal" when empty.
QString description(const QString& typed, const QString& slotKey);

// The ten-key journal entry for the photo. A reply without a `meal` estimate, or with a value that
// is not a number, throws FormatError (nothing is invented for the journal); a value that is
// absent or null within the estimate takes 700 kcal or 18/45/10 g.
Json journalEntry(const Json& logMealReply, const QString& slotKey, const QString& description, const QString& dataUrl,
                  const QDateTime& now, const QString& timeOfDay);

// The bodies of the two requests, in the server's key order.
Json logMealBody(const QString& slotKey, const QString& dataUrl, const QString& description, const QString& logDate);
Json foodLogBody(const QString& slotKey, const QString& description, const QString& dataUrl, const QString& logDate);

}  // namespace meal_photo
