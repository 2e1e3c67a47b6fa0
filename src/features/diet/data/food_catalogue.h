#pragma once

#include "core/json/json_util.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One food of the built-in catalogue; every value describes the stated portion.
struct FoodEntry {
    QString name;
    QString category;
    QString portion;
    qint64 calories = 0;
    double carbs = 0;
    double protein = 0;
    double fat = 0;
    double fiber = 0;

    // The catalogue's eight keys, in the catalogue's order.
    Json toJson() const;
};

namespace food_catalogue {

// The 124 foods in their listing order.
const std::vector<FoodEntry>& entries();

QStringList categories();        // "All" first
QStringList mealSlots();         // the four meal cards' slots
QString slotSign(const QString& slot);
QList<double> servingMultipliers();
QStringList quickPortions();
QStringList mealTimings();

// Whether an entry passes the search and the category: the query is not trimmed and searches
// the name alone, case-insensitively; "All" lets every category through.
bool matches(const FoodEntry& entry, const QString& query, const QString& category);

// The figures of a serving at multiplier m: energy rounded half away from zero, the grams as
// texts with one decimal.
struct Serving {
    qint64 calories = 0;
    QString carbs;
    QString protein;
    QString fat;
    QString fiber;
};
Serving serving(const FoodEntry& entry, double multiplier);
// "1.5x" and the like.
QString multiplierText(double multiplier);

// The journal entry that the serving dialog logs for slot.
Json servingItem(const FoodEntry& entry, double multiplier, const QString& slot, const QDateTime& nowUtc);

// What the custom form holds when it is saved.
struct CustomFood {
    QString name;       // trimmed, not empty
    QString portion;    // as typed
    QString calories;
    QString protein;
    QString carbs;
    QString fat;
    QString fiber;
    QString mealTiming;
};

struct CustomResult {
    Json item;
    // Set when the calories were missing and the estimator filled them in.
    std::optional<qint64> estimatedCalories;
};
// `timeOfDay` is the clock time shown in the entry's "time", such as "7:45 PM".
CustomResult customItem(const CustomFood& food, const QString& timeOfDay, const QDateTime& nowUtc);

// The meal timing that the custom form starts on for the meal the logger was opened for.
QString customTimingFor(const QString& mealName);

}  // namespace food_catalogue
