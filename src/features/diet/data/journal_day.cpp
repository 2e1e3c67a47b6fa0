/*
 * Converts between the server's JSON for one day of the food journal and a JournalDay, and derives
 * what is shown from its entries. readDay checks a reply and passes each entry through filledIn,
 * which adds missing keys with the help of mealSlot; snapshot goes the other way and writes the
 * whole day as a request body. totals, entryTitle and entrySubtitle read single entries and cope
 * with absent keys themselves. The functions keep no state between calls, and readDay throws
 * FormatError on fields it cannot interpret.
 */
#include "features/diet/data/journal_day.h"

#include "core/api/api_errors.h"

#include <cmath>

namespace journal {

// Pads with zeros to four, two and two digits, so March is written "03".
QString dayIso(const QDate& day) {
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

namespace {

// Expects text already in lower case. The order of the tests decides mixed wordings: "night snack"
// is Snacks because snack is tested before night, while "afternoon snack" is Lunch.
std::optional<QString> slotByWords(const QString& lower) {
    auto any = [&lower](std::initializer_list<const char*> words) {
        for (const char* w : words) {
            if (lower.contains(QLatin1String(w))) return true;
        }
        return false;
    };
    if (any({"breakfast", "morning"})) return QStringLiteral("Breakfast");
    if (any({"lunch", "afternoon"})) return QStringLiteral("Lunch");
    if (any({"snack", "evening"})) return QStringLiteral("Snacks");
    if (any({"dinner", "night", "supper"})) return QStringLiteral("Dinner");
    return std::nullopt;
}

// Returns a reference into entry, so entry has to outlive the result. The null is static because a
// local one would be gone on return.
const Json& firstPresent(const Json& entry, std::initializer_list<const char*> keys) {
    static const Json none;
    for (const char* key : keys) {
        if (json::has(entry, key)) return json::at(entry, key);
    }
    return none;
}

}  // namespace

// An explicit meal name wins over the time text. An unknown name is kept with its first letter
// raised, so "brunch" gives "Brunch"; if neither source yields a slot, the entry falls under
// Lunch.
QString mealSlot(const Json& entry) {
    const QString named = json::text(firstPresent(entry, {"meal_type", "meal"})).trimmed();
    if (!named.isEmpty()) {
        if (auto slot = slotByWords(named.toLower())) return *slot;
        return named.left(1).toUpper() + named.mid(1);
    }
    const QString time = json::text(json::at(entry, "time")).toLower();
    return slotByWords(time).value_or(QStringLiteral("Lunch"));
}

// Compares whole names and ignores case: "snacks" is a card slot, "Snack" and "Brunch" are not.
bool isCardSlot(const QString& slot) {
    return slot.compare(QLatin1String("Breakfast"), Qt::CaseInsensitive) == 0 ||
           slot.compare(QLatin1String("Lunch"), Qt::CaseInsensitive) == 0 ||
           slot.compare(QLatin1String("Snacks"), Qt::CaseInsensitive) == 0 ||
           slot.compare(QLatin1String("Dinner"), Qt::CaseInsensitive) == 0;
}

Json filledIn(Json entry) {
    // Worked out before either key is added. Existing values are not normalised: an entry with
    // only meal_type "evening snack" keeps it and gains meal "Snacks".
    const QString slot = mealSlot(entry);
    if (!json::has(entry, "meal_type")) entry["meal_type"] = json::toStd(slot);
    if (!json::has(entry, "meal")) entry["meal"] = json::toStd(slot);
    if (!json::has(entry, "meal_name")) {
        const Json& name = firstPresent(entry, {"name", "description"});
        // The conditional yields a copy, made before the new key is inserted, so the reference
        // into entry is not read after entry changes.
        entry["meal_name"] = name.is_null() ? Json("Meal") : name;
    }
    if (!json::has(entry, "portion_size")) {
        const Json& portion = firstPresent(entry, {"portion", "quantity"});
        entry["portion_size"] = portion.is_null() ? Json("1 serving") : portion;
    }
    return entry;
}

namespace {

[[noreturn]] void unreadable(const char* what) {
    throw FormatError(QStringLiteral("The day's %1 is not of the expected type.").arg(QLatin1String(what)));
}

qint64 wholeNumber(const Json& reply, const char* key) {
    const Json& v = json::at(reply, key);
    if (v.is_null()) return 0;
    if (!v.is_number()) unreadable(key);
    // Fractions are cut toward zero, not rounded: 1250.9 becomes 1250.
    return v.is_number_float() ? static_cast<qint64>(std::trunc(v.get<double>())) : v.get<qint64>();
}

}  // namespace

JournalDay readDay(const Json& reply) {
    // An empty reply (or a list) says nothing about the day asked for; taking it as an empty day
    // would leave the previous day's entries on show to be written under this one.
    if (!reply.is_object()) throw FormatError(QStringLiteral("The day reply is not an object."));
    JournalDay day;
    const Json& items = json::at(reply, "items");
    if (items.is_array()) {
        for (const Json& item : items) {
            // Elements that are not objects are skipped, and the rest of the day is still read.
            if (item.is_object()) day.items.push_back(filledIn(item));
        }
    }
    day.waterMl = wholeNumber(reply, "water_ml");
    day.stepsCount = wholeNumber(reply, "steps_count");
    const Json& weight = json::at(reply, "weight_kg");
    // Null leaves the weight unset, which snapshot writes back as null; a value of another type
    // rejects the whole reply.
    if (!weight.is_null()) {
        if (!weight.is_number()) unreadable("weight");
        day.weightKg = weight.get<double>();
    }
    const Json& energy = json::at(reply, "energy_level");
    if (!energy.is_null()) {
        if (!energy.is_string()) unreadable("energy level");
        day.energyLevel = json::toQString(energy.get<std::string>());
    }
    const Json& notes = json::at(reply, "notes");
    if (!notes.is_null()) {
        if (!notes.is_string()) unreadable("notes");
        day.notes = json::toQString(notes.get<std::string>());
    }
    return day;
}

// Keys without a value are sent as explicit nulls instead of being left out.
Json snapshot(const QDate& day, const std::optional<QString>& memberId, const JournalDay& journal) {
    Json body = Json::object();
    body["log_date"] = json::toStd(dayIso(day));
    body["family_member_id"] = memberId ? Json(json::toStd(*memberId)) : Json(nullptr);
    Json items = Json::array();
    for (const Json& item : journal.items) items.push_back(item);
    body["items"] = std::move(items);
    body["water_ml"] = journal.waterMl;
    body["steps_count"] = journal.stepsCount;
    body["weight_kg"] = journal.weightKg ? Json(*journal.weightKg) : Json(nullptr);
    body["energy_level"] = journal.energyLevel ? Json(json::toStd(*journal.energyLevel)) : Json(nullptr);
    body["notes"] = json::toStd(journal.notes.trimmed());
    return body;
}

// Identifies the day and member, not the content: two snapshots of the same day with different
// items share a key. Without a member the part after the colon is "null".
QString snapshotKey(const Json& snapshot) {
    const Json& member = json::at(snapshot, "family_member_id");
    return json::str(snapshot, "log_date") + QLatin1Char(':') +
           (member.is_null() ? QStringLiteral("null") : json::text(member));
}

namespace {

// Takes one key of the pair, never the sum, so an entry with both protein_grams 5 and protein 5
// counts 5. A 0 under the first key is a value and does not fall back to the second.
double grams(const Json& entry, const char* gramsKey, const char* key) {
    const Json& g = json::at(entry, gramsKey);
    if (!g.is_null()) return json::toNumber(g, 0.0);
    return json::toNumber(json::at(entry, key), 0.0);
}

}  // namespace

Totals totals(const std::vector<Json>& items) {
    Totals t;
    for (const Json& entry : items) {
        t.calories += json::integer(entry, "calories", 0);
        t.protein += grams(entry, "protein_grams", "protein");
        t.carbs += grams(entry, "carbs_grams", "carbs");
        t.fat += grams(entry, "fat_grams", "fat");
        t.fiber += grams(entry, "fiber_grams", "fiber");
    }
    return t;
}

QString entryTitle(const Json& entry) {
    const Json& v = firstPresent(entry, {"meal_name", "name", "description"});
    return v.is_null() ? QStringLiteral("Meal") : json::text(v);
}

// Gives "1 cup (150g) · 165 kcal" for a full entry and "1 serving · 0 kcal" when both values are
// absent.
QString entrySubtitle(const Json& entry) {
    const Json& portion = firstPresent(entry, {"portion_size", "portion", "quantity"});
    const Json& calories = json::at(entry, "calories");
    return (portion.is_null() ? QStringLiteral("1 serving") : json::text(portion)) + QStringLiteral(" · ") +
           (calories.is_null() ? QStringLiteral("0") : json::text(calories)) + QStringLiteral(" kcal");
}

}  // namespace journal
