#pragma once

#include "core/json/json_util.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

// One day of one member's food journal as the page holds it: read whole from the server and
// written back whole after every change.
struct JournalDay {
    std::vector<Json> items;
    qint64 waterMl = 0;
    qint64 stepsCount = 0;
    // None when the day holds no reading: written back as null, never as an invented value.
    std::optional<double> weightKg;
    std::optional<QString> energyLevel;
    QString notes;
};

namespace journal {

inline constexpr qint64 kMaxWaterMl = 8000;
inline constexpr int kDaysBack = 365;

// The day on the wire: YYYY-MM-DD, zero-padded.
QString dayIso(const QDate& day);

// The meal slot of an entry: "Breakfast", "Lunch", "Snacks", "Dinner", or a slot of its own
// (a custom "Pre-Workout", a server "Brunch") with its first letter in capitals.
QString mealSlot(const Json& entry);
// Whether the slot is one of the four meal cards.
bool isCardSlot(const QString& slot);

// Fills "meal_type", "meal", "meal_name" and "portion_size" where they are absent or null; the
// slot is taken before anything is filled.
Json filledIn(Json entry);

// Reads a day reply. A reply that is not an object with values of the right types is a failed
// load: it throws FormatError, so nothing of the previous day is taken for this one.
JournalDay readDay(const Json& reply);

// The whole-day body of the write, keys in the server's order.
Json snapshot(const QDate& day, const std::optional<QString>& memberId, const JournalDay& journal);
// "<log_date>:<family_member_id>", the member part "null" for the patient's own journal.
QString snapshotKey(const Json& snapshot);

struct Totals {
    qint64 calories = 0;
    double protein = 0;
    double carbs = 0;
    double fat = 0;
    double fiber = 0;
};
// The day's totals: calories by their integer part, grams from "<x>_grams" unless it is absent
// or null, then from "<x>".
Totals totals(const std::vector<Json>& items);

// What a meal card's row shows.
QString entryTitle(const Json& entry);
QString entrySubtitle(const Json& entry);

}  // namespace journal
