/*
 * Builds the cycle tracker's server replies from a start date and a few lengths. menstrualHistory
 * lists the past cycles, and menstrualRecord works out the current one and wraps it, with the
 * history and logs it is handed, into one record. The two share no state, so a caller must give
 * both the same start and cycle length for them to agree. The day is passed in as `today`, so
 * equal arguments give an equal record whenever they run.
 */
#include "support/menstrual_fixtures.h"

namespace fixtures {

QString menstrualMemberWithoutData() { return QStringLiteral("fm-101"); }

QString menstrualMaleMember() { return QStringLiteral("fm-102"); }

// Counting starts at 1, so the current cycle is left out: with a length of 28 and three cycles the
// starts lie 28, 56 and 84 days before `lastStart`. Zero cycles give an empty array.
Json menstrualHistory(const QDate& lastStart, int length, int cycles) {
    Json history = Json::array();
    // Both tables are indexed by i % 4, so they need four entries each; the first entry is used by
    // the fourth cycle.
    static const char* kFlows[] = {"Medium", "Heavy", "Light", "Medium"};
    static const char* kCramps[] = {"Mild", "Moderate", "None", "Mild"};
    for (int i = 1; i <= cycles; ++i) {
        // The dates step by `length` alone. The extra day reported for every third cycle changes
        // that figure and moves no start date.
        const QDate start = lastStart.addDays(-length * i);
        history.push_back({{"start_date", json::toStd(start.toString(Qt::ISODate))},
                           {"cycle_length", length + (i % 3 == 0 ? 1 : 0)},
                           {"period_duration", 5},
                           {"flow", kFlows[i % 4]},
                           {"cramps", kCramps[i % 4]}});
    }
    return history;
}

Json menstrualRecord(const QDate& lastStart, int cycleLength, int periodDuration, const QDate& today,
                     const Json& history, const Json& dailyLogs) {
    // A length of zero or less is raised to 1, so the next period falls after `lastStart`.
    const int length = qMax(1, cycleLength);
    // Days count from 1: the start date itself is day 1. The count does not wrap, so an overdue
    // cycle goes past its length and stays in the last phase.
    const int day = int(lastStart.daysTo(today)) + 1;
    const QDate next = lastStart.addDays(length);
    // For 28 days this gives 14, a fertile window of days 9 to 15 and low fertility from day 18 to
    // day 28.
    const int ovulation = length - 14;
    const int fertileFrom = qMax(1, ovulation - 5);
    const int fertileTo = ovulation + 1;
    QString phase;
    QString description;
    Json advice;
    // The period is tested first and wins where a short cycle overlaps: at 21 days the window
    // opens on day 2, yet days 2 to 5 of a five-day period keep this phase while is_fertile_now is
    // true.
    if (day <= periodDuration) {
        phase = QStringLiteral("Menstrual Phase (Period Flow)");
        description = QStringLiteral("Oestrogen and progesterone are low; rest and warmth help.");
        advice = Json::array({"Iron-rich foods such as spinach, dates and jaggery", "Warm, easily digested meals"});
    } else if (day < fertileFrom) {
        phase = QStringLiteral("Follicular Phase");
        description = QStringLiteral("Oestrogen is rising and energy returns.");
        advice = Json::array({"Fresh fruit and sprouted pulses", "Light, fibre-rich meals"});
    } else if (day <= fertileTo) {
        phase = QStringLiteral("Ovulation Phase (Fertile Window)");
        description = QStringLiteral("The most fertile days of the cycle.");
        advice = Json::array({"Zinc-rich seeds such as pumpkin and sesame", "Plenty of water"});
    } else {
        phase = QStringLiteral("Luteal Phase");
        description = QStringLiteral("Progesterone is high; cravings and bloating may come.");
        advice = Json::array({"Magnesium-rich foods such as bananas and nuts", "Less salt to ease bloating"});
    }
    // Turns a cycle day back into a date; the minus one is there because day 1 is `lastStart`.
    const auto dayText = [&](int n) { return lastStart.addDays(n - 1).toString(QStringLiteral("d MMM")); };
    Json cycle = {{"last_period_date", json::toStd(lastStart.toString(Qt::ISODate))},
                  {"cycle_length_days", length},
                  {"period_duration_days", periodDuration},
                  {"current_cycle_day", day},
                  {"phase_name", json::toStd(phase)},
                  {"phase_description", json::toStd(description)},
                  {"days_until_next_period", qMax(0, int(today.daysTo(next)))},
                  {"next_period_date", json::toStd(next.toString(Qt::ISODate))},
                  {"is_fertile_now", day >= fertileFrom && day <= fertileTo},
                  {"conception_guide",
                   {{"best_pregnancy_dates", json::toStd(QStringLiteral("Days %1 to %2 (%3 – %4)")
                                                              .arg(fertileFrom)
                                                              .arg(fertileTo)
                                                              .arg(dayText(fertileFrom), dayText(fertileTo)))},
                    {"pregnancy_intercourse_advice", "Intercourse every one or two days in this window gives the best chance."},
                    {"low_fertility_dates", json::toStd(QStringLiteral("Days %1 to %2").arg(fertileTo + 3).arg(length))},
                    {"avoid_pregnancy_advice", "Conception is less likely on these days, but no day is entirely safe."}}},
                  {"phase_nutrition_advice", advice}};
    // Logs that are not an object are replaced by an empty one, so a null can be passed for no
    // logs.
    return {{"eligibility", {{"is_eligible", true}, {"is_male", false}}},
            {"has_data", true},
            {"has_logged_before", true},
            {"cycle", cycle},
            {"current_symptoms", {{"flow", "Medium"}, {"cramps", "Mild"}, {"mood", "Calm & Balanced"}, {"symptoms_list", Json::array()}}},
            {"daily_logs", dailyLogs.is_object() ? dailyLogs : Json::object()},
            {"cycle_regularity", "Regular"},
            {"is_skipped", false},
            {"is_early", false},
            {"history", history}};
}

}  // namespace fixtures
