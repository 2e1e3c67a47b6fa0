#pragma once

#include "core/json/json_util.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The cycle tracker's rules that depend only on the server's record and the calendar. The server
// computes the cycle; these decide what the page shows of it and how it writes dates.
namespace menstrual {

inline constexpr const char* kAccent = "#BE185D";
inline constexpr const char* kDefaultMood = "Calm & Balanced";

// Option lists, in the order the controls show them.
const QStringList& onboardingFlows();      // Light, Medium, Heavy, Spotting
const QStringList& crampsLevels();         // None, Mild, Moderate, Severe
const QStringList& onboardingSymptoms();
const QStringList& dayFlows();             // Spotting … None / Ended
const QStringList& dayCramps();            // None … Unbearable
const QStringList& moods();
const QStringList& physicalSymptoms();
const QStringList& regularities();
const QList<int>& pastCycleLengths();      // 21, 24, 26, 28, 30, 32, 35, 40, 45
const QStringList& pastFlows();            // Spotting, Light, Medium, Heavy

// Who may see the tab: anyone not flagged male, and a person flagged male only when the server
// holds or held cycle data for them. The server's own is_eligible takes no part.
bool isEligible(const Json& record);

// The tab shows its cycle view only when the person has logged before or has data, the record
// has a cycle, and a start date is known; else the onboarding form.
bool showsCycleView(const Json& record, const std::optional<QDate>& lastPeriodDate);

// "Today, 5 Mar 2025", "Yesterday, 28 Feb 2025" or "Wed, 5 Mar 2025".
QString formatDate(const QDate& date, const QDate& today);

// A YYYY-MM-DD text as a date; anything else gives none.
std::optional<QDate> parseDate(const Json& value);
QString isoDate(const QDate& date);

// The dates of the five period-day chips: the cycle's last_period_date when it parses, else
// today, and the four days after it.
std::array<QDate, 5> dayChipDates(const Json& record, const QDate& today);
// "7/3": day of month and month number without leading zeros.
QString chipDateText(const QDate& date);

// The progress bar's fill: the cycle day over the cycle length (28 when absent), clamped to 0..1;
// empty when the server gave no cycle day.
double progressFill(const Json& cycle);
// The filled width of a bar `width` pixels wide.
int fillWidth(int width, double fill);

// A stored mood text split at its commas, trimmed, empty pieces dropped.
QStringList splitMoods(const QString& text);

// What the start-date picker offers: from 1 January two years back to today, opening on the
// known start date (or 14 days back) kept inside that range.
struct PickerRange {
    QDate earliest;
    QDate initial;
    QDate latest;
};
PickerRange startDatePicker(const QDate& today, const std::optional<QDate>& current);
// The past-period picker: the last 365 days.
PickerRange pastPeriodPicker(const QDate& today, const QDate& current);

}  // namespace menstrual
