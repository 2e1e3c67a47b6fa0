#pragma once

#include "core/json/json_util.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Tomorrow's menu as the meal plan tab reads it, and the daily dos and don'ts, without widgets.
namespace meal_plan {

// The meal slots in the tab's order, with their labels.
QStringList slotKeys();  // "breakfast", "lunch", "evening_snack", "dinner"
QString slotLabel(const QString& key);

// A value shown as it came ("--" when absent or null).
QString shown(const Json& map, std::string_view key);

// The option a slot shows for the active choice (2 shows "option_2", anything else "option_1");
// an empty object when the slot has none.
Json option(const Json& slot, int active);
QString slotTitle(const Json& slot, const QString& defaultLabel);
QString dishName(const Json& option);  // "Nutritious Balanced Meal" when it has none
// The first of the three tip keys that is present; empty when none is.
QString digestiveTip(const Json& option);
// The message after a swap; `toOption` is the option now shown.
QString swapMessage(const Json& slot, const QString& defaultLabel, int toOption);

struct Vitals {
    bool diabetic = false;
    bool highBloodPressure = false;
    bool thyroid = false;
};
Vitals vitalsFrom(const Json& profileSummary);

enum class Stream { allopathy = 0, ayurveda = 1, homeopathy = 2 };
Stream streamOf(int index);  // anything but 0 or 1 is homeopathy
QStringList dos(Stream stream, const Vitals& vitals);
QStringList donts(Stream stream, const Vitals& vitals);

// The rotation's day: the year × 366 plus the calendar days since 1 January, so the entries change
// at midnight whatever the clocks do that night.
qint64 dayIndex(const QDate& localDate);
// The three entries shown on that day, in order.
QStringList shownToday(const QStringList& entries, qint64 dayIndex);

}  // namespace meal_plan
