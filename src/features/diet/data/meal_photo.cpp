#include "features/diet/data/meal_photo.h"

namespace meal_photo {

const std::vector<Slot>& slots() {
    static const std::vector<Slot> k{{"Breakfast", "🌅", "breakfast"},
                                     {"Lunch", "☀️", "lunch"},
                                     {"Snacks", "☕", "snacks"},
                                     {"Dinner", "🌙", "dinner"}};
    return k;
}

QString label(const QString& slotKey) {
    return QString(slotKey).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

QString dataUrl(const QString& fileName, const QByteArray& bytes) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? fileName.mid(dot + 1) : fileName;
    return QStringLiteral("data:image/") + extension + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

QString description(const QString& typed, const QString& slotKey) {
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? label(slotKey) + QStringLiteral(" meal") : trimmed;
}

namespace {

Json decimalOr(const Json& meal, const char* key, double fallback) {
    const Json& value = json::at(meal, key);
    if (value.is_null()) return fallback;
    return json::toNumber(value, fallback);
}

}  // namespace

Json journalEntry(const Json& logMealReply, const QString& slotKey, const QString& description, const QString& dataUrl,
                  const QDateTime& now, const QString& timeOfDay) {
    const Json meal = logMealReply.is_object() ? json::mapAt(logMealReply, "meal") : Json::object();
    Json entry = Json::object();
    entry["id"] = json::toStd(QString::number(now.toMSecsSinceEpoch()));
    entry["name"] = json::toStd(description);
    entry["meal_type"] = json::toStd(slotKey.toLower());
    entry["image_url"] = json::toStd(dataUrl);
    entry["portion"] = "1 plate";
    entry["time"] = json::toStd(timeOfDay);
    const Json& calories = json::at(meal, "estimated_calories");
    entry["calories"] = calories.is_null() ? Json(700) : calories;
    entry["protein"] = decimalOr(meal, "protein_g", 18.0);
    entry["carbs"] = decimalOr(meal, "carbs_g", 45.0);
    entry["fat"] = decimalOr(meal, "fat_g", 10.0);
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
