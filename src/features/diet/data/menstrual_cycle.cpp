/*
 * Supplies the cycle tracker's option lists and decides from the server's record what the page
 * shows. isEligible() settles whether the tab appears at all, and showsCycleView() then chooses
 * between the cycle view and the onboarding form. The date helpers turn record texts into dates
 * and dates into labels, and take today as a parameter instead of reading the clock. Each option
 * list is built on its first use and handed out as a reference to that one constant copy.
 */
#include "features/diet/data/menstrual_cycle.h"

#include <algorithm>

namespace menstrual {

namespace {

QStringList list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

}  // namespace

const QStringList& onboardingFlows() {
    static const QStringList k = list({"Light", "Medium", "Heavy", "Spotting"});
    return k;
}

const QStringList& crampsLevels() {
    static const QStringList k = list({"None", "Mild", "Moderate", "Severe"});
    return k;
}

const QStringList& onboardingSymptoms() {
    static const QStringList k = list({"Bloating", "Mood Swings", "Fatigue", "Headache", "Acne / Breakouts",
                                       "Breast Tenderness", "Back Pain", "Cravings"});
    return k;
}

const QStringList& dayFlows() {
    static const QStringList k = list({"Spotting", "Light", "Medium", "Heavy", "None / Ended"});
    return k;
}

const QStringList& dayCramps() {
    static const QStringList k = list({"None", "Mild", "Moderate", "Severe", "Unbearable"});
    return k;
}

// No label may contain a comma, because splitMoods() cuts a stored text at commas and would break
// such a label in two.
const QStringList& moods() {
    static const QStringList k = list({"Calm & Balanced", "Happy & Energetic", "Sensitive / Emotional", "Moody / Irritable",
                                       "Anxious / Restless", "Fatigued / Low Energy", "Brain Fog / Confused",
                                       "Stressed / Overwhelmed"});
    return k;
}

const QStringList& physicalSymptoms() {
    static const QStringList k =
        list({"Bloating / Water Retention", "Tender Breasts", "Headache / Migraine", "Lower Backache",
              "Pelvic Pressure / Cramps", "Acne / Breakouts", "Food Cravings / Hunger", "Nausea / Upset Stomach",
              "Hot Flashes / Chills", "Insomnia / Sleep Disturbance", "Digestive Changes / Gas"});
    return k;
}

const QStringList& regularities() {
    static const QStringList k = list({"Regular", "Irregular / Fluctuating", "Skipped Month (PCOS / Stress)",
                                       "Early Arrival (Medication / Hormones)", "Menopause / Post-Menopausal"});
    return k;
}

const QList<int>& pastCycleLengths() {
    static const QList<int> k{21, 24, 26, 28, 30, 32, 35, 40, 45};
    return k;
}

const QStringList& pastFlows() {
    static const QStringList k = list({"Spotting", "Light", "Medium", "Heavy"});
    return k;
}

// The tests run from the cheapest ground to the last: no male flag, then either history flag, then
// a cycle object with something in it. An empty cycle object counts as no data.
bool isEligible(const Json& record) {
    const Json eligibility = json::mapAt(record, "eligibility");
    if (!json::isTrue(eligibility, "is_male")) return true;
    if (json::isTrue(record, "has_data") || json::isTrue(record, "has_logged_before")) return true;
    const Json& cycle = json::at(record, "cycle");
    return cycle.is_object() && !cycle.empty();
}

bool showsCycleView(const Json& record, const std::optional<QDate>& lastPeriodDate) {
    // Stricter than isEligible(): a filled cycle alone can open the tab, but without one of these
    // two flags it still leads to the onboarding form.
    if (!json::isTrue(record, "has_logged_before") && !json::isTrue(record, "has_data")) return false;
    const Json cycle = json::mapAt(record, "cycle");
    return lastPeriodDate.has_value() && !cycle.empty();
}

QString formatDate(const QDate& date, const QDate& today) {
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Has to come before the tables are indexed: an invalid date has month 0, which would read
    // before the start of kMonths.
    if (!date.isValid()) return {};
    const QString body = QStringLiteral("%1 %2 %3").arg(date.day()).arg(QLatin1String(kMonths[date.month() - 1])).arg(date.year());
    if (date == today) return QStringLiteral("Today, ") + body;
    if (date == today.addDays(-1)) return QStringLiteral("Yesterday, ") + body;
    // Qt counts weekdays from 1 for Monday, hence the minus one: Wednesday is 3 and reads
    // kDays[2]. Future dates take this form too, as only today and yesterday have words of their
    // own.
    return QStringLiteral("%1, %2").arg(QLatin1String(kDays[date.dayOfWeek() - 1]), body);
}

std::optional<QDate> parseDate(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QString text = json::toQString(value.get<std::string>()).trimmed();
    // A date-time keeps its date part.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    // Guards against a longer text whose first ten characters merely look like a date:
    // "2025-03-05T08:00" passes, "2025-03-051" does not. What follows the separator is not
    // checked.
    if (!date.isValid() || (text.size() > 10 && text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' '))) {
        return std::nullopt;
    }
    return date;
}

QString isoDate(const QDate& date) {
    return date.toString(Qt::ISODate);
}

std::array<QDate, 5> dayChipDates(const Json& record, const QDate& today) {
    const std::optional<QDate> start = parseDate(json::at(json::mapAt(record, "cycle"), "last_period_date"));
    const QDate base = start.value_or(today);
    // Calendar arithmetic carries over month ends: a start on 26 February 2025 gives 26, 27 and 28
    // February, then 1 and 2 March.
    return {base, base.addDays(1), base.addDays(2), base.addDays(3), base.addDays(4)};
}

QString chipDateText(const QDate& date) {
    return QStringLiteral("%1/%2").arg(date.day()).arg(date.month());
}

double progressFill(const Json& cycle) {
    // A cycle day the server did not give is shown as not available, so the bar stays empty.
    if (!json::has(cycle, "current_cycle_day")) return 0.0;
    const double day = json::number(cycle, "current_cycle_day", 0);
    const double length = json::has(cycle, "cycle_length_days") ? json::number(cycle, "cycle_length_days", 28) : 28.0;
    // Keeps a zero or negative length out of the division; the bar is then shown full.
    if (length <= 0) return 1.0;
    // Day 14 of 28 gives 0.5. Day 35 of 28 would give 1.25 and is held at 1, so a late cycle fills
    // the bar without overrunning it.
    return std::clamp(day / length, 0.0, 1.0);
}

int fillWidth(int width, double fill) {
    if (width <= 0) return 0;
    // The fill is clamped again because any value may be passed in, which keeps the result between
    // 0 and the width. Halves round up: 0.5 of 121 pixels is 60.5 and gives 61.
    return static_cast<int>(std::lround(std::clamp(fill, 0.0, 1.0) * width));
}

QStringList splitMoods(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        // Tested after trimming, so a piece of blanks between two commas is dropped as well.
        if (!trimmed.isEmpty()) out << trimmed;
    }
    return out;
}

PickerRange startDatePicker(const QDate& today, const std::optional<QDate>& current) {
    const QDate earliest(today.year() - 2, 1, 1);
    // The clamp needs earliest to be no later than today, which two years back guarantees. For 5
    // March 2025 the range starts on 1 January 2023 and opens on 19 February 2025 if no date is
    // known; a known date in the future is drawn back to today.
    const QDate initial = std::clamp(current.value_or(today.addDays(-14)), earliest, today);
    return {earliest, initial, today};
}

PickerRange pastPeriodPicker(const QDate& today, const QDate& current) {
    const QDate earliest = today.addDays(-365);
    // A date older than 365 days opens the picker on its first day, a later one than today on the
    // last.
    return {earliest, std::clamp(current, earliest, today), today};
}

}  // namespace menstrual
