#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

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

// "data:image/<extension>;base64,<bytes>": the extension as the file name has it (after its last
// "."; the whole name when it has none), the bytes as read.
QString dataUrl(const QString& fileName, const QByteArray& bytes);

// The description sent: the typed text trimmed, or "<LABEL> meal" when empty.
QString description(const QString& typed, const QString& slotKey);

// The ten-key journal entry for the photo (700 kcal and 18/45/10 g when the estimate is missing).
Json journalEntry(const Json& logMealReply, const QString& slotKey, const QString& description, const QString& dataUrl,
                  const QDateTime& now, const QString& timeOfDay);

// The bodies of the two requests, in the server's key order.
Json logMealBody(const QString& slotKey, const QString& dataUrl, const QString& description, const QString& logDate);
Json foodLogBody(const QString& slotKey, const QString& description, const QString& dataUrl, const QString& logDate);

}  // namespace meal_photo
