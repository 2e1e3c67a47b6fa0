// The local platform's analytics follow the journal the patient keeps, and a meal photo is kept
// for its slot of the day.

#include "local_platform.h"

#include "core/platform/platform_services.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

class DietInsightsRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theAnalyticsCountTheJournalsDays() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto week = runTask(env.api().get(QStringLiteral("/patient-portal/nutrition/analytics-report?period=7d")));
        QVERIFY(week.ok());
        const qint64 logged = json::integer(*week.value, "days_logged");
        QVERIFY(logged >= 1);
        QCOMPARE(json::listOfMapsAt(*week.value, "daily_history").size(), size_t(logged));
        QVERIFY(json::number(*week.value, "avg_calories") > 0);
        const auto member = runTask(
            env.api().get(QStringLiteral("/patient-portal/nutrition/analytics-report?period=7d&family_member_id=fm-101")));
        QCOMPARE(json::integer(*member.value, "days_logged"), 0);
    }

    void aMealPhotoIsKeptForItsSlot() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const QString today = SystemClock().todayIst().toString(Qt::ISODate);
        const auto refused = runTask(env.api().post(QStringLiteral("/diet/smart-journal/log-meal"),
                                                    Json{{"meal_type", "lunch"}, {"image_url", "https://x"}, {"log_date", today.toStdString()}}));
        QVERIFY(!refused.ok());
        const auto logged = runTask(env.api().post(
            QStringLiteral("/diet/smart-journal/log-meal"),
            Json{{"meal_type", "lunch"}, {"image_url", "data:image/png;base64,AA=="}, {"description", "Thali"}, {"log_date", today.toStdString()}}));
        QVERIFY(logged.ok());
        QVERIFY(json::number(json::mapAt(*logged.value, "meal"), "estimated_calories") > 0);
        const auto status = runTask(env.api().get(QStringLiteral("/diet/smart-journal/today-status?log_date=") + today +
                                                  QStringLiteral("&client_hour=13")));
        QCOMPARE(json::str(json::mapAt(json::mapAt(*status.value, "meals_by_slot"), "lunch"), "image_url"),
                 QStringLiteral("data:image/png;base64,AA=="));
    }
};

QTEST_MAIN(DietInsightsRoutesTest)
#include "diet_insights_routes_test.moc"
