// The local platform's analytics follow the journal the patient keeps (a month of it for the
// fixture patient), a meal photo is kept for its slot of the day, and the photo of today completes
// her 30-day meal journal: its food log grants the reward once.

#include "local_platform.h"

#include "core/platform/platform_services.h"
#include "core/theme/wellness_widgets.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

// Checks the diet analytics, challenges, food log and meal photo routes by the replies the API
// client gets back. Each test builds its own TestServices, starts a LocalPlatform on that
// environment's server and signs the fixture patient in before it sends a request. Two tests only
// read the journal and compare figures for several periods. The other two write a meal through a
// POST and then read a different route, so that the write is judged by what a later request sees
// and not only by its own reply.
class DietInsightsRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected day count is not written down here. It is taken from the reply and must match
    // the length of the daily history in the same reply. The last request asks for a family member
    // and expects zero, which shows that the patient's own days are not counted for her.
    void theAnalyticsCountTheJournalsDays() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto week = runTask(env.api().get(QStringLiteral("/patient-portal/nutrition/analytics-report?period=7d")));
        QVERIFY(week.ok());
        const qint64 logged = json::integer(*week.value, "days_logged");
        // Without this lower bound a reply with zero days and an empty history would pass the size
        // comparison below.
        QVERIFY(logged >= 1);
        QCOMPARE(json::listOfMapsAt(*week.value, "daily_history").size(), size_t(logged));
        QVERIFY(json::number(*week.value, "avg_calories") > 0);
        const auto member = runTask(
            env.api().get(QStringLiteral("/patient-portal/nutrition/analytics-report?period=7d&family_member_id=fm-101")));
        QCOMPARE(json::integer(*member.value, "days_logged"), 0);
    }

    // Three periods are asked of one journal. The 30-day period is filled completely, the 365-day
    // period still gives 30 because the journal holds no more days, and the 7-day period cuts the
    // same journal down to 7.
    void aMonthOfJournalDaysIsAnalysed() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto month = runTask(env.api().get(QStringLiteral("/patient-portal/nutrition/analytics-report?period=30d")));
        QVERIFY(month.ok());
        QCOMPARE(json::integer(*month.value, "days_logged"), 30);
        QCOMPARE(json::listOfMapsAt(*month.value, "daily_history").size(), size_t(30));
        const auto year = runTask(env.api().get(QStringLiteral("/patient-portal/nutrition/analytics-report?period=365d")));
        QCOMPARE(json::integer(*year.value, "days_logged"), 30);
        const auto week = runTask(env.api().get(QStringLiteral("/patient-portal/nutrition/analytics-report?period=7d")));
        QCOMPARE(json::integer(*week.value, "days_logged"), 7);
    }

    // Follows the streak from 29 to 30 with one lunch logged for today, then sends the same body
    // again. The streak is read from the challenges route before and after, and the reward flag
    // from the two food log replies.
    void todaysPhotoCompletesTheMealJournalOnce() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto before = runTask(env.api().get(QStringLiteral("/patient-portal/nutrition/challenges")));
        QVERIFY(before.ok());
        QCOMPARE(json::integer(*before.value, "current_streak_days"), 29);
        int claimable = 0;
        // A true flag adds 1, so the sum is the number of badges that would show a claim button.
        // Exactly one is expected before today's meal is logged.
        for (const Json& badge : json::listOfMapsAt(*before.value, "badges")) claimable += AchievementView::fromJson(badge).showsClaimButton;
        QCOMPARE(claimable, 1);

        // The day has to be the IST calendar day. At 20:00 UTC it is already 01:30 of the next day
        // there, so a date taken from UTC could name yesterday and leave the streak at 29.
        const std::string today = SystemClock().todayIst().toString(Qt::ISODate).toStdString();
        const Json body{{"meal_type", "lunch"}, {"description", "Thali"}, {"photo_url", "data:image/png;base64,AA=="}, {"log_date", today}};
        const auto first = runTask(env.api().post(QStringLiteral("/patient-portal/diet/food-log"), body));
        QVERIFY(first.ok());
        QCOMPARE(json::isTrue(*first.value, "reward_granted"), true);
        QCOMPARE(json::integer(*first.value, "current_streak"), 30);
        // The body is sent unchanged, with the same slot and the same date, and the reply must no
        // longer report a granted reward.
        const auto again = runTask(env.api().post(QStringLiteral("/patient-portal/diet/food-log"), body));
        QCOMPARE(json::isTrue(*again.value, "reward_granted"), false);

        const auto after = runTask(env.api().get(QStringLiteral("/patient-portal/nutrition/challenges")));
        QCOMPARE(json::integer(*after.value, "current_streak_days"), 30);
        // Starts as false so that a badge list without the 30-day journal fails the check, just as
        // a badge that is still locked or unclaimed does.
        bool credited = false;
        for (const Json& badge : json::listOfMapsAt(*after.value, "badges")) {
            if (json::str(badge, "id") != QLatin1String("meal_journal_30")) continue;
            credited = json::isTrue(badge, "unlocked") && json::isTrue(badge, "reward_claimed");
        }
        QVERIFY(credited);
    }

    void aMealPhotoIsKeptForItsSlot() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const QString today = SystemClock().todayIst().toString(Qt::ISODate);
        // A web address in image_url makes the request fail. The accepted request below carries
        // the picture itself as a data URL.
        const auto refused = runTask(env.api().post(QStringLiteral("/diet/smart-journal/log-meal"),
                                                    Json{{"meal_type", "lunch"}, {"image_url", "https://x"}, {"log_date", today.toStdString()}}));
        QVERIFY(!refused.ok());
        const auto logged = runTask(env.api().post(
            QStringLiteral("/diet/smart-journal/log-meal"),
            Json{{"meal_type", "lunch"}, {"image_url", "data:image/png;base64,AA=="}, {"description", "Thali"}, {"log_date", today.toStdString()}}));
        QVERIFY(logged.ok());
        // The request sends no calories, so a positive number here is an estimate added by the
        // platform.
        QVERIFY(json::number(json::mapAt(*logged.value, "meal"), "estimated_calories") > 0);
        // The status is asked for the same date the meal was logged under. The picture must come
        // back unchanged under the lunch slot.
        const auto status = runTask(env.api().get(QStringLiteral("/diet/smart-journal/today-status?log_date=") + today +
                                                  QStringLiteral("&client_hour=13")));
        QCOMPARE(json::str(json::mapAt(json::mapAt(*status.value, "meals_by_slot"), "lunch"), "image_url"),
                 QStringLiteral("data:image/png;base64,AA=="));
    }
};

QTEST_MAIN(DietInsightsRoutesTest)
#include "diet_insights_routes_test.moc"
