// The diet page's Insights and Steps & rewards tabs against the loopback fake server: the
// analytics by period and member, the figures' texts, the BMI card, opening a logged day, the
// milestones, the one-time claim and its refusals, and what a family member's journal hides.

#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/message_bar.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/insights_tab.h"
#include "features/diet/presentation/steps_rewards_tab.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/test_services.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

const QString kAnalytics = QStringLiteral("/patient-portal/nutrition/analytics-report");
const QString kChallenges = QStringLiteral("/patient-portal/nutrition/challenges");
const QString kClaim = QStringLiteral("/patient-portal/nutrition/challenges/claim");
const QString kPlan = QStringLiteral("/patient-portal/diet-plan");
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);

Json badges(bool claimed) {
    return Json::parse(std::string(R"({"current_streak_days": 12.7, "badges": [
      {"id": "walk_3000_30", "name": "30-Day Walking Quest", "progress": "30 / 30 days", "unlocked": true,
       "reward_coins": 50, "reward_claimed": )") + (claimed ? "true" : "false") + R"(},
      {"id": "meal_journal_7", "description": "Log a meal for 7 days", "unlocked": false}]})");
}

struct Harness {
    explicit Harness(Json members = Json::array()) {
        env.signInAs(fixtures::patient());
        env.clock->current = kNow;
        env.server.on("GET", QStringLiteral("/patient-portal/family-members"), FakeReply::json(members));
        env.server.on("GET", QStringLiteral("/patient-portal/diet/profile"),
                      FakeReply::json({{"intake_completed", true}, {"profile", {{"age", 31}}}}));
        env.server.on("GET", kPlan, FakeReply::json({{"target_calories_int", 1900}, {"bmi_assessment", {{"score", 23}, {"category", "Balanced"}}}}));
        env.server.on("GET", QStringLiteral("/patient-portal/nutrition/daily-log"),
                      FakeReply::json({{"items", Json::array()}, {"water_ml", 0}}));
        env.server.on("GET", kChallenges, FakeReply::json(badges(false)));
        env.server.on("GET", kAnalytics, [this](const RecordedRequest& r) { return analytics(r); });
        for (const char* path : {"/patient-portal/menstrual-tracker", "/diet/smart-journal/today-status",
                                 "/rewards/story-share/active", "/patient-portal/diet/next-day-menu",
                                 "/patient-portal/diet/next-day-preference"}) {
            env.server.on("GET", QString::fromLatin1(path), FakeReply::json(Json::object()));
        }
    }
    ~Harness() {
        MessageBar::dismissIn(&navigator);
        QApplication::processEvents();
    }
    std::function<FakeReply(const RecordedRequest&)> analytics = [](const RecordedRequest&) {
        return FakeReply::json(Json::parse(R"({"days_logged": 5.9, "avg_calories": 1804.6, "avg_protein_g": 64.26,
          "avg_carbs_g": 250, "avg_fat_g": 40.04, "avg_fiber_g": 0, "avg_steps": 7421.9,
          "health_improvements": [{"title": "Steadier breakfasts", "detail": "Five of seven days."}],
          "daily_history": [{"log_date": "2026-12-15", "total_calories": 1750, "water_ml": 2200, "steps_count": 8100,
                             "total_protein_g": 61.6, "energy_level": "Medium"},
                            {"log_date": "someday"}]})"));
    };

    void open(int tab) {
        navigator.resize(1280, 900);
        page = new DietAndNutritionTrackerPage(env.services(), nullptr);
        navigator.setRoot(page);
        navigator.show();
        QVERIFY(waitUntil([&] { return page->tabs() && page->currentView() == page->tabs()->parentWidget(); }));
        page->tabs()->setCurrentIndex(tab);
    }
    template <typename T = QWidget>
    T* find(const QString& name) {
        return navigator.findChild<T*>(name);
    }
    QString text(const QString& name) {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    QString message() const {
        MessageBar* bar = MessageBar::current(page);
        return bar ? bar->text() : QString();
    }
    DietTrackerState& state() { return page->state(); }

    TestServices env;
    Navigator navigator;
    DietAndNutritionTrackerPage* page = nullptr;
};

}  // namespace

class InsightsRewardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void macroAndBmiTexts_data() {
        QTest::addColumn<double>("average");
        QTest::addColumn<double>("reference");
        QTest::addColumn<QString>("text");
        QTest::newRow("protein") << 64.26 << 75.0 << "64.3g / 75g (86%)";
        QTest::newRow("carbs") << 180.5 << 220.0 << "180.5g / 220g (82%)";
        QTest::newRow("above the reference") << 250.0 << 220.0 << "250.0g / 220g (100%)";
        QTest::newRow("nothing") << 0.0 << 35.0 << "0.0g / 35g (0%)";
        QTest::newRow("a half rounds away from zero") << 17.5 << 35.0 << "17.5g / 35g (50%)";
    }
    void macroAndBmiTexts() {
        QFETCH(double, average);
        QFETCH(double, reference);
        QFETCH(QString, text);
        QCOMPARE(insights::macroText(average, reference), text);
    }

    void bmiColours() {
        QCOMPARE(insights::bmiColor(QStringLiteral("Obese Class I")), QColor(0xDC2626));
        QCOMPARE(insights::bmiColor(QStringLiteral("Overweight")), QColor(0xD97706));
        QCOMPARE(insights::bmiColor(QStringLiteral("Underweight")), QColor(0x2563EB));
        QCOMPARE(insights::bmiColor(QStringLiteral("obese")), QColor(0x16A34A));  // the case as written
        QCOMPARE(insights::bmiScoreText(23), QStringLiteral("23.0"));
        QCOMPARE(insights::bmiScoreText(22.85), QStringLiteral("22.85"));
        QCOMPARE(insights::periodHeading(QStringLiteral("365d")), QStringLiteral("1-Year Clinical AI Analysis"));
        QCOMPARE(insights::periodHeading(QStringLiteral("weird")), QStringLiteral("7-Day Weekly AI Analysis"));
    }

    void theInsightsShowTheServersFigures() {
        Harness h;
        h.open(2);
        QVERIFY(waitUntil([&] { return h.find<QLabel>("insightsDaysLogged") && !h.state().isLoadingAnalytics(); }));
        QCOMPARE(h.env.server.requests("GET", kAnalytics).first().target,
                 QByteArray("/patient-portal/nutrition/analytics-report?period=7d"));
        QCOMPARE(h.text("insightsHeading"), QStringLiteral("7-Day Weekly AI Analysis"));
        QCOMPARE(h.text("insightsDaysLogged"), QStringLiteral("5 Logged Days"));
        QCOMPARE(h.text("metricCaloriesValue"), QStringLiteral("1804"));
        QCOMPARE(h.text("metricStepsValue"), QStringLiteral("7421"));
        QCOMPARE(h.text("metricProteinValue"), QStringLiteral("64.3g"));
        QVERIFY(waitUntil([&] { return h.text("metricStreakValue") == QStringLiteral("12"); }));
        QCOMPARE(h.text("macro_Protein"), QStringLiteral("64.3g / 75g (86%)"));
        QCOMPARE(h.find<QProgressBar>("macroBar_Carbs")->value(), 100);
        QCOMPARE(h.text("improvementsTitle"), QStringLiteral("Steadier breakfasts"));
        QCOMPARE(h.text("deteriorationsEmpty"),
                 QStringLiteral("No critical dietary deteriorations detected. You are maintaining excellent balance!"));
        QCOMPARE(h.text("bmiScore"), QStringLiteral("23.0"));
        QCOMPARE(h.text("bmiCategory"), QStringLiteral("Balanced"));
        QCOMPARE(h.text("bmiIdealRange"), QStringLiteral("58 - 68 kg"));
        QCOMPARE(h.text("historyCount"), QStringLiteral("2 Days Recorded"));
        QCOMPARE(h.navigator.findChildren<QLabel*>("historyFigures").first()->text(),
                 QStringLiteral("🔥 1750 kcal   💧 2200 ml   👟 8100 steps   🥩 62g Prot"));

        // A logged day opens in the tracker; a card whose date cannot be read does nothing.
        h.find<QPushButton>("openDay1")->click();
        QCOMPARE(h.page->tabs()->currentIndex(), 2);
        h.find<QPushButton>("openDay0")->click();
        QCOMPARE(h.page->tabs()->currentIndex(), 0);
        QCOMPARE(h.state().selectedDay(), QDate(2026, 12, 15));
    }

    void aPeriodButtonLoadsItsPeriodAndAFailureKeepsTheReport() {
        Harness h(Json::parse(R"([{"id":"f 1","full_name":"Lakshmi Rao","relation":"Mother"}])"));
        h.open(2);
        QVERIFY(waitUntil([&] { return h.find<QPushButton>("period_30d") && !h.state().isLoadingAnalytics(); }));
        h.analytics = [](const RecordedRequest&) { return FakeReply::json(Json{{"detail", "busy"}}, 503); };
        h.find<QPushButton>("period_30d")->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kAnalytics) >= 2 && !h.state().isLoadingAnalytics(); }));
        QVERIFY(waitUntil([&] { return h.text("insightsHeading") == QStringLiteral("30-Day Monthly AI Analysis"); }));
        QCOMPARE(h.text("metricProteinValue"), QStringLiteral("64.3g"));
        QCOMPARE(h.env.server.requests("GET", kAnalytics).last().target,
                 QByteArray("/patient-portal/nutrition/analytics-report?period=30d"));
        h.analytics = [](const RecordedRequest&) { return FakeReply::json(Json::object()); };
        h.state().selectMember(QStringLiteral("f 1"));
        QVERIFY(waitUntil([&] {
            return h.env.server.requests("GET", kAnalytics).last().target ==
                   QByteArray("/patient-portal/nutrition/analytics-report?period=30d&family_member_id=f%201");
        }));
        QVERIFY(waitUntil([&] { return !h.state().isLoadingAnalytics() && h.text("insightsDaysLogged") == QStringLiteral("0 Logged Days"); }));
        QVERIFY(h.find<QWidget>("historyEmpty"));
    }

    void milestonesClaimOnceAndSayWhatCame() {
        Harness h;
        h.env.server.on("POST", kClaim, FakeReply::json(Json{{"badges", badges(true)["badges"]}, {"coins_awarded", 50}}));
        h.open(3);
        QVERIFY(waitUntil([&] { return h.navigator.findChildren<AchievementCard*>().size() == 2 && !h.state().isLoadingBadges(); }));
        QVERIFY(h.find<QWidget>("dietStepTracker"));
        AchievementCard* first = h.navigator.findChildren<AchievementCard*>().first();
        QVERIFY(first->claimButton() && first->claimButton()->isEnabled());
        first->claimButton()->click();
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("50 CareCoins added to your wallet."); }));
        QCOMPARE(h.env.server.count("POST", kClaim), 1);
        QCOMPARE(h.env.server.requests("POST", kClaim).first().json(), Json::object());
        h.env.server.on("POST", kClaim, FakeReply::json(Json{{"badges", badges(true)["badges"]}}));
        runTask(h.state().claimAchievements());
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Your completed rewards are already up to date."); }));
    }

    void aRefusedClaimAndAnUnreadableLoad() {
        Harness h;
        h.env.server.on("POST", kClaim, FakeReply::json(Json::array()));
        h.open(3);
        QVERIFY(waitUntil([&] { return h.navigator.findChildren<AchievementCard*>().size() == 2 && !h.state().isLoadingBadges(); }));
        runTask(h.state().claimAchievements());
        QCOMPARE(h.message(), QStringLiteral("Could not confirm the reward. Refresh and try again; rewards are credited only once."));
        QCOMPARE(h.state().badges().size(), size_t(2));

        h.env.server.on("GET", kChallenges, FakeReply::json(Json{{"badges", "none"}}));
        h.find<QToolButton>("refreshAchievements")->click();
        QVERIFY(waitUntil([&] { return h.state().badgesError().has_value() && !h.state().isLoadingBadges(); }));
        QVERIFY(waitUntil([&] { return h.find<QLabel>("milestonesError") != nullptr; }));
        QCOMPARE(h.text("milestonesError"), QStringLiteral("Achievements could not be refreshed. Your saved journal is safe."));
        // The earlier milestones stay, and nothing can be claimed on them.
        QVERIFY(waitUntil([&] { return h.navigator.findChildren<AchievementCard*>().size() == 2; }));
        AchievementCard* first = h.navigator.findChildren<AchievementCard*>().first();
        QVERIFY(first->claimButton() && !first->claimButton()->isEnabled());
    }

    void aFamilyMembersJournalHidesTheStepsAndTheClaim() {
        Harness h(Json::parse(R"([{"id":"f 1","full_name":"Lakshmi Rao","relation":"Mother"}])"));
        h.open(3);
        QVERIFY(waitUntil([&] { return !h.state().isLoadingBadges() && h.navigator.findChildren<AchievementCard*>().size() == 2; }));
        h.state().selectMember(QStringLiteral("f 1"));
        QVERIFY(waitUntil([&] { return h.find<QLabel>("ownJournalNote") != nullptr; }));
        QVERIFY(waitUntil([&] { return !h.find<QWidget>("dietStepTracker"); }));
        AchievementCard* first = h.navigator.findChildren<AchievementCard*>().first();
        QVERIFY(first->claimButton() && !first->claimButton()->isEnabled());
        runTask(h.state().claimAchievements());
        QCOMPARE(h.env.server.count("POST", kClaim), 0);
    }

    void stepUpdatesFollowTheTodayOfTheOwnJournal() {
        Harness h;
        h.open(3);
        QVERIFY(waitUntil([&] { return !h.state().isLoading(); }));
        h.state().updateStepsFromTracker(4321);
        QCOMPARE(h.state().day().stepsCount, 4321);
        QVERIFY(h.state().changeDate(-1));
        QVERIFY(waitUntil([&] { return !h.state().isLoading(); }));
        QVERIFY(waitUntil([&] { return !h.find<QWidget>("dietStepTracker"); }));
        h.state().updateStepsFromTracker(99);
        QVERIFY(h.state().day().stepsCount != 99);
    }
};

QTEST_MAIN(InsightsRewardsTest)
#include "insights_rewards_test.moc"
