/*
 * Turns a chosen picture and the reply to its meal request into the texts, request bodies and
 * journal entry the diet page needs. The bytes are meant to pass refusal() first, because
 * dataUrl() relies on imageSubtype() recognising them. The data URL and the description then go
 * into both request bodies and into journalEntry(), which adds the nutrition values from the
 * reply. No state is kept between calls beyond constant tables, and a reply without a usable
 * estimate ends in an exception instead of an entry.
 */
#include "features/diet/data/meal_photo.h"

#include "core/api/api_errors.h"
#include "core/platform/protected_file_opener.h"

namespace meal_photo {

const std::vector<Slot>& slots() {
    static const std::vector<Slot> k{{"Breakfast", "🌅", "breakfast"},
                                     {"Lunch", "☀️", "lunch"},
                                     {"Snacks", "☕", "snacks"},
                                     {"Dinner", "🌙", "dinner"}};
    return k;
}

// Works on its own copy of the key, so "evening_snack" gives "EVENING SNACK" and the caller's key
// stays as it was.
QString label(const QString& slotKey) {
    return QString(slotKey).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

QString imageSubtype(const QByteArray& bytes) {
    // JPEG and PNG as viewed files are typed; GIF and BMP are the dialog's other two.
    const QString viewable = viewableExtension(bytes);
    if (viewable == QLatin1String("jpg")) return QStringLiteral("jpeg");
    if (viewable == QLatin1String("png")) return QStringLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return QStringLiteral("gif");
    // "BM" alone starts many text files: the bitmap's own header follows at 14 with one of its
    // known sizes.
    if (bytes.size() >= 18 && bytes.startsWith("BM")) {
        // The cast to quint8 comes first because char may be signed: a byte from 0x80 up would
        // otherwise spread its sign over the higher bits. Index 17 is the last one read, hence the
        // size test of 18.
        const auto byte = [&bytes](int i) { return quint32(quint8(bytes.at(i))); };
        // Little-endian: the bytes 28 00 00 00 (hex) give 0x28, which is 40 and in the list below.
        const quint32 header = byte(14) | byte(15) << 8 | byte(16) << 16 | byte(17) << 24;
        for (quint32 known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
            if (header == known) return QStringLiteral("bmp");
        }
    }
    return {};
}

// The empty test comes first, since empty bytes have no subtype either and would get the message
// about the file type. A picture of exactly 5242880 bytes still passes.
std::optional<QString> refusal(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QStringLiteral("The chosen file is empty.");
    if (bytes.size() > kMaxPhotoBytes) return QStringLiteral("The photo is larger than 5 MB; choose a smaller picture.");
    if (imageSubtype(bytes).isEmpty()) return QStringLiteral("The file is not a JPEG, PNG, GIF or BMP picture.");
    return std::nullopt;
}

// Unrecognised bytes would give "data:image/;base64,..." with no type, which is why refusal() has
// to be asked before.
QString dataUrl(const QByteArray& bytes) {
    return QStringLiteral("data:image/") + imageSubtype(bytes) + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

QString description(const QString& typed, const QString& slotKey) {
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? label(slotKey) + QStringLiteral(" meal") : trimmed;
}

namespace {

// The reply was read, but holds nothing the journal could take: said as a sentence of its own.
class NoEstimate : public FormatError {
public:
    NoEstimate()
        : FormatError(QStringLiteral("log-meal reply without a usable meal"),
                      QStringLiteral("The server sent no nutrition estimate for this photo.")) {}
};

// Returns a reference either into the meal or to the fallback itself, so both must outlive the
// result; a temporary must not be passed as the fallback if the reference is kept.
const Json& numberOr(const Json& meal, const char* key, const Json& fallback) {
    const Json& value = json::at(meal, key);
    if (value.is_null()) return fallback;
    if (!value.is_number()) throw NoEstimate();
    return value;
}

}  // namespace

Json journalEntry(const Json& logMealReply, const QString& slotKey, const QString& description, const QString& dataUrl,
                  const QDateTime& now, const QString& timeOfDay) {
    const Json& meal = json::at(logMealReply, "meal");
    if (!meal.is_object()) throw NoEstimate();
    // Static because numberOr() may hand back a reference to one of these, and calories below
    // holds on to it.
    static const Json kCalories = 700, kProtein = 18.0, kCarbs = 45.0, kFat = 10.0;
    // Kept as Json, so a whole number stays whole in the entry, while the three gram values become
    // doubles. All four are checked before the entry is begun, so a bad value leaves nothing half
    // built.
    const Json& calories = numberOr(meal, "estimated_calories", kCalories);
    const double protein = numberOr(meal, "protein_g", kProtein).get<double>();
    const double carbs = numberOr(meal, "carbs_g", kCarbs).get<double>();
    const double fat = numberOr(meal, "fat_g", kFat).get<double>();
    Json entry = Json::object();
    // The id is the millisecond count of the given time as text; two entries made with the same
    // time would share it.
    entry["id"] = json::toStd(QString::number(now.toMSecsSinceEpoch()));
    entry["name"] = json::toStd(description);
    // Lower-cased here only; the request bodies below send the slot key as given.
    entry["meal_type"] = json::toStd(slotKey.toLower());
    entry["image_url"] = json::toStd(dataUrl);
    entry["portion"] = "1 plate";
    entry["time"] = json::toStd(timeOfDay);
    entry["calories"] = calories;
    entry["protein"] = protein;
    entry["carbs"] = carbs;
    entry["fat"] = fat;
    return entry;
}

Json logMealBody(const QString& slotKey, const QString& dataUrl, const QString& description, const QString& logDate) {
    Json body = Json::object();
    body["meal_type"] = json::toStd(slotKey);
    body["image_url"] = json::toStd(dataUrl);
    body["description"] = json::toStd(description);
    body["log_date"] = json::toStd(logDate);
    return body;
}

Json foodLogBody(const QString& slotKey, const QString& description, const QString& dataUrl, const QString& logDate) {
    Json body = Json::object();
    body["meal_type"] = json::toStd(slotKey);
    body["description"] = json::toStd(description);
    body["photo_url"] = json::toStd(dataUrl);
    body["log_date"] = json::toStd(logDate);
    return body;
}

}  // namespace meal_photo
