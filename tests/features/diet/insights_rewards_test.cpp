// The diet page's Insights and Steps & rewards tabs against the loopback fake server: the
// analytics by period and member, the figures' texts, the BMI card, opening a logged day, the
// milestones, the one-time claim and its refusals, and what a family member's journal hides.

#include "core/app/async.h"
#include "core/navigation/navigator.h"
#include "core/widgets/fit_list_view.h"
#include "core/platform/platform_services.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/message_bar.h"
#include "features/diet/diet_test_helpers.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/insights_history.h"
#include "features/diet/presentation/insights_tab.h"
#include "features/diet/presentation/steps_rewards_tab.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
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
// Today, as far as the page knows. The history dates and the step tests count from this day, so
// changing it means changing them too.
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);

// The text is spliced around one value, so only the first badge's claimed state varies. The second
// badge is locked and has neither a name nor a progress text, and the streak of 12.7 shows how a
// fraction is displayed.
Json badges(bool claimed) {
    return Json::parse(std::string(R"({"current_streak_days": 12.7, "badges": [
      {"id": "walk_3000_30", "name": "30-Day Walking Quest", "progress": "30 / 30 days", "unlocked": true,
       "reward_coins": 50, "reward_claimed": )") + (claimed ? "true" : "false") + R"(},
      {"id": "meal_journal_7", "description": "Log a meal for 7 days", "unlocked": false}]})");
}

// Outlives the page's harness, so a load answered while it closes still finds what it reads.
struct InsightsReplies {
    // Read each time the daily log is asked for, so a test can set it after the harness is built
    // and it holds from the next load on.
    int storedSteps = 0;
    // Fractions are there to tell cutting from rounding: 1804.6 kcal shows as 1804, while 64.26 g
    // shows as 64.3. The second history day has an unreadable date and no figures, to test the
    // fallbacks of a card.
    std::function<FakeReply(const RecordedRequest&)> analytics = [](const RecordedRequest&) {
        return FakeReply::json(Json::parse(R"({"days_logged": 5.9, "avg_calories": 1804.6, "avg_protein_g": 64.26,
          "avg_carbs_g": 250, "avg_fat_g": 40.04, "avg_fiber_g": 0, "avg_steps": 7421.9,
          "health_improvements": [{"title": "Steadier breakfasts", "detail": "Five of seven days."}],
          "daily_history": [{"log_date": "2026-12-15", "total_calories": 1750, "water_ml": 2200, "steps_count": 8100,
                             "total_protein_g": 61.6, "energy_level": "Medium"},
                            {"log_date": "someday"}]})"));
    };
};

// The order of the bases matters. They are built left to right and destroyed right to left, so the
// replies exist before the page harness and go after it. Swapping them would leave the handlers
// below reading destroyed members.
struct Harness : InsightsReplies, DietPageHarness {
    explicit Harness(Json members = Json::array(), Json plan = Json{{"target_calories_int", 1900},
                                                                    {"bmi_assessment", {{"score", 23}, {"category", "Balanced"}}}})
        : DietPageHarness(kNow) {
        answerStartUp(members, plan);
        env.server.on("GET", QStringLiteral("/patient-portal/nutrition/daily-log"),
                      [this](const RecordedRequest&) { return FakeReply::json({{"items", Json::array()}, {"water_ml", 0}, {"steps_count", storedSteps}}); });
        env.server.on("GET", kChallenges, FakeReply::json(badges(false)));
        // The handler looks up analytics on each request, so a test changes the server's behaviour
        // by assigning a new function, without registering the path again.
        env.server.on("GET", kAnalytics, [this](const RecordedRequest& r) { return analytics(r); });
        answerEmpty({"/patient-portal/menstrual-tracker", "/diet/smart-journal/today-status", "/rewards/story-share/active",
                     "/patient-portal/diet/next-day-menu", "/patient-portal/diet/next-day-preference"});
    }

    // A failed check inside the base open() ends only that function, not the test. Asking for the
    // failure here keeps the next line from using a page that may not have come up. Tab 0 is the
    // tracker, 2 the insights and 3 the steps and rewards.
    void open(int tab) {
        DietPageHarness::open();
        if (QTest::currentTestFailed()) return;
        page->tabs()->setCurrentIndex(tab);
    }
    // A missing label gives a marker text instead of a null pointer. A wait can therefore keep
    // polling while the tab is being rebuilt, and a failed comparison names the label it did not
    // find.
    QString text(const QString& name) {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    FitListView* history() { return find<FitListView>(QStringLiteral("historyList")); }
    // A click on the "Open Day" button a history card paints.
    void clickOpenDay(int row) {
        // The button is painted and not a widget, so its place is worked out from the row's
        // rectangle with the delegate's own geometry. The click goes to the viewport because
        // visualRect gives viewport coordinates.
        FitListView* list = history();
        const QPoint at = HistoryDayDelegate::buttonRect(list->visualRect(list->model()->index(row, 0))).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

}  // namespace

// Each page test builds its own Harness, opens a tab and waits for two things together, the
// state's loading flag and a widget or text on the tab. The flag speaks for the data and the
// widget for the view drawn from it, and either can be ready first. After that the tests compare
// the labels, the state and the recorded requests.
class InsightsRewardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void macroAndBmiTexts_data() {
        QTest::addColumn<double>("average");
        QTest::addColumn<double>("reference");
        QTest::addColumn<QString>("text");
        // 64.26 of 75 is 85.68 percent and shows as 86; the average keeps one decimal and the
        // reference none.
        QTest::newRow("protein") << 64.26 << 75.0 << "64.3g / 75g (86%)";
        QTest::newRow("carbs") << 180.5 << 220.0 << "180.5g / 220g (82%)";
        // 250 of 220 would be 113 percent. The percentage stops at 100 while the grams still show
        // the real average.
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

    // The colour follows a word found inside the category, so "Obese Class I" is red. The match
    // depends on case, and text with no known word gets the green.
    void bmiColours() {
        QCOMPARE(insights::bmiColor(QStringLiteral("Obese Class I")), QColor(0xDC2626));
        QCOMPARE(insights::bmiColor(QStringLiteral("Overweight")), QColor(0xD97706));
        QCOMPARE(insights::bmiColor(QStringLiteral("Underweight")), QColor(0x2563EB));
        QCOMPARE(insights::bmiColor(QStringLiteral("obese")), QColor(0x16A34A));  // the case as written
        QCOMPARE(insights::bmiScoreText(23), QStringLiteral("23.0"));
        // One decimal is the least shown, not a limit: 23 gains ".0", but 22.85 keeps both of its
        // digits.
        QCOMPARE(insights::bmiScoreText(22.85), QStringLiteral("22.85"));
        QCOMPARE(insights::periodHeading(QStringLiteral("365d")), QStringLiteral("1-Year Clinical AI Analysis"));
        // An unknown period falls back to the weekly heading instead of an empty one.
        QCOMPARE(insights::periodHeading(QStringLiteral("weird")), QStringLiteral("7-Day Weekly AI Analysis"));
    }

    void theInsightsShowTheServersFigures() {
        Harness h;
        h.open(2);
        QVERIFY(waitUntil([&] { return h.find<QLabel>("insightsDaysLogged") && !h.state().isLoadingAnalytics(); }));
        // The first report is asked for 7 days, and the patient's own journal sends no member
        // parameter.
        QCOMPARE(h.env.server.requests("GET", kAnalytics).first().target,
                 QByteArray("/patient-portal/nutrition/analytics-report?period=7d"));
        QCOMPARE(h.text("insightsHeading"), QStringLiteral("7-Day Weekly AI Analysis"));
        QCOMPARE(h.text("insightsDaysLogged"), QStringLiteral("5 Logged Days"));
        // Calories, steps and days are cut and not rounded: 1804.6 gives 1804, 7421.9 gives 7421
        // and 5.9 gives 5.
        QCOMPARE(h.text("metricCaloriesValue"), QStringLiteral("1804"));
        QCOMPARE(h.text("metricStepsValue"), QStringLiteral("7421"));
        QCOMPARE(h.text("metricProteinValue"), QStringLiteral("64.3g"));
        // The streak comes with the challenges reply and not with the report, so it may arrive
        // later and has its own wait. 12.7 is cut to 12.
        QVERIFY(waitUntil([&] { return h.text("metricStreakValue") == QStringLiteral("12"); }));
        QCOMPARE(h.text("macro_Protein"), QStringLiteral("64.3g / 75g (86%)"));
        // 250 g against a reference of 220 g fills the bar, which goes no further than 100.
        QCOMPARE(h.find<QProgressBar>("macroBar_Carbs")->value(), 100);
        QCOMPARE(h.text("improvementsTitle"), QStringLiteral("Steadier breakfasts"));
        QCOMPARE(h.text("deteriorationsEmpty"),
                 QStringLiteral("No critical dietary deteriorations detected. You are maintaining excellent balance!"));
        // The BMI figures are those of the diet plan given to the harness. That plan has no ideal
        // range, hence the dashes below.
        QCOMPARE(h.text("bmiScore"), QStringLiteral("23.0"));
        QCOMPARE(h.text("bmiCategory"), QStringLiteral("Balanced"));
        QCOMPARE(h.text("bmiIdealRange"), QStringLiteral("--"));
        // This counts the entries of the history, the one with the unreadable date included. It is
        // separate from the logged days, which the server reports as a figure of its own.
        QCOMPARE(h.text("historyCount"), QStringLiteral("2 Days Recorded"));
        QVERIFY(h.history());
        const QAbstractItemModel* days = h.history()->model();
        QCOMPARE(days->rowCount(), 2);
        // On a card the protein is rounded to whole grams, so 61.6 becomes 62, unlike the one
        // decimal of the metric above.
        QCOMPARE(days->index(0, 0).data(HistoryDayModel::FiguresRole).toString(),
                 QStringLiteral("🔥 1750 kcal   💧 2200 ml   👟 8100 steps   🥩 62g Prot"));
        QCOMPARE(days->index(0, 0).data(HistoryDayModel::EnergyRole).toString(), QStringLiteral("⚡ Medium"));
        // The second day carries no energy level and shows "High", and its missing figures count
        // as 0.
        QCOMPARE(days->index(1, 0).data(HistoryDayModel::EnergyRole).toString(), QStringLiteral("⚡ High"));
        QCOMPARE(days->index(1, 0).data(HistoryDayModel::FiguresRole).toString(),
                 QStringLiteral("🔥 0 kcal   💧 0 ml   👟 0 steps   🥩 0g Prot"));

        // A logged day opens in the tracker; a card whose date cannot be read does nothing.
        h.clickOpenDay(1);
        QCOMPARE(h.page->tabs()->currentIndex(), 2);
        // The readable day comes second because opening it switches to tab 0, away from the list.
        h.clickOpenDay(0);
        QCOMPARE(h.page->tabs()->currentIndex(), 0);
        QCOMPARE(h.state().selectedDay(), QDate(2026, 12, 15));
    }

    void eachPeriodAsksForItsReportUnderItsHeading_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("heading");
        QTest::newRow("week") << "7d" << "7-Day Weekly AI Analysis";
        QTest::newRow("month") << "30d" << "30-Day Monthly AI Analysis";
        QTest::newRow("year") << "365d" << "1-Year Clinical AI Analysis";
    }
    void eachPeriodAsksForItsReportUnderItsHeading() {
        QFETCH(QString, period);
        QFETCH(QString, heading);
        Harness h;
        // Each period answers with its own number of days, so figures left over from another
        // period would show up as the wrong count. The 40 g of fibre lie above the reference of
        // 35, and the carbs are missing on purpose.
        h.analytics = [](const RecordedRequest& r) {
            const QString asked = r.query.queryItemValue(QStringLiteral("period"));
            return FakeReply::json({{"days_logged", asked == QStringLiteral("365d") ? 200 : asked == QStringLiteral("30d") ? 24 : 6},
                                    {"avg_fiber_g", 40}});
        };
        h.open(2);
        QVERIFY(waitUntil([&] { return h.find<QPushButton>(QStringLiteral("period_") + period) && !h.state().isLoadingAnalytics(); }));
        h.find<QPushButton>(QStringLiteral("period_") + period)->click();
        QVERIFY(waitUntil([&] { return !h.state().isLoadingAnalytics() && h.text("insightsHeading") == heading; }));
        // The heading could change without a new report, so the last request is checked for the
        // period as well.
        QCOMPARE(h.env.server.requests("GET", kAnalytics).last().query.queryItemValue(QStringLiteral("period")), period);
        const QString days = period == QStringLiteral("365d") ? "200" : period == QStringLiteral("30d") ? "24" : "6";
        QCOMPARE(h.text("insightsDaysLogged"), days + QStringLiteral(" Logged Days"));
        QVERIFY(h.find<QPushButton>(QStringLiteral("period_") + period)->isChecked());
        // Every macro row against its reference, a full bar above it.
        QCOMPARE(h.text("macro_Fiber"), QStringLiteral("40.0g / 35g (100%)"));
        // A macro that the report leaves out counts as 0 and still gets its row.
        QCOMPARE(h.text("macro_Carbs"), QStringLiteral("0.0g / 220g (0%)"));
        QCOMPARE(h.find<QProgressBar>("macroBar_Fiber")->value(), 100);
    }

    void aLoggedDayOpensFromTheKeyboard() {
        Harness h;
        h.open(2);
        QVERIFY(waitUntil([&] { return h.history() && !h.state().isLoadingAnalytics(); }));
        FitListView* list = h.history();
        // The mask tests one bit, so a wider policy that includes Tab focus, such as
        // Qt::StrongFocus, passes too.
        QCOMPARE(list->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        list->setFocus();
        // Return acts on the current row, so a row has to be made current before the key is sent.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(h.page->tabs()->currentIndex(), 0);
        QCOMPARE(h.state().selectedDay(), QDate(2026, 12, 15));
    }

    void aYearOfDaysIsOneListOfPaintedCards() {
        Harness h;
        h.analytics = [](const RecordedRequest&) {
            Json history = Json::array();
            // Day 0 is 17 December 2026 and the days run backwards, so row 364 is 18 December
            // 2025. Each row's index is thus its distance from today.
            for (int back = 0; back < 365; ++back) {
                history.push_back({{"log_date", QDate(2026, 12, 17).addDays(-back).toString(Qt::ISODate).toStdString()},
                                   {"total_calories", 1500 + back}});
            }
            return FakeReply::json({{"days_logged", 365}, {"daily_history", history}});
        };
        h.open(2);
        QVERIFY(waitUntil([&] { return h.history() && !h.state().isLoadingAnalytics(); }));
        QCOMPARE(h.history()->model()->rowCount(), 365);
        QCOMPARE(h.text("historyCount"), QStringLiteral("365 Days Recorded"));
        // No widget per day: the cards are painted.
        QVERIFY(h.navigator.findChildren<QPushButton*>().size() < 40);
        // The last row must open its own day, which shows that the row under the click is used
        // even at the far end of the list.
        h.clickOpenDay(364);
        QCOMPARE(h.state().selectedDay(), QDate(2026, 12, 17).addDays(-364));
    }

    void theBmiCard_data() {
        QTest::addColumn<QString>("assessment");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("ideal");
        QTest::addColumn<QColor>("colour");
        // "null" stands for a plan without the assessment key, while "{}" puts an empty one there.
        // Both must give dashes and the grey, not the green of an unmatched category.
        QTest::newRow("no assessment") << "null" << "--" << "--" << "--" << QColor(0x64748B);
        QTest::newRow("an empty assessment") << "{}" << "--" << "--" << "--" << QColor(0x64748B);
        QTest::newRow("a whole score, no band word")
            << R"({"score": 23, "category": "Balanced", "ideal_weight_range": "55 - 64 kg"})" << "23.0" << "Balanced" << "55 - 64 kg"
            << QColor(0x16A34A);
        QTest::newRow("obese anywhere") << R"({"score": 31.4, "category": "Obese Class I"})" << "31.4" << "Obese Class I" << "--"
                                        << QColor(0xDC2626);
        QTest::newRow("overweight") << R"({"score": 27.2, "category": "Overweight"})" << "27.2" << "Overweight" << "--" << QColor(0xD97706);
        QTest::newRow("underweight") << R"({"score": 17.9, "category": "Underweight"})" << "17.9" << "Underweight" << "--"
                                     << QColor(0x2563EB);
        // The score of 32 has no say in the colour. Only the word counts, and in small letters it
        // does not match.
        QTest::newRow("the case as written") << R"({"score": 32, "category": "obese"})" << "32.0" << "obese" << "--" << QColor(0x16A34A);
    }
    void theBmiCard() {
        QFETCH(QString, assessment);
        QFETCH(QString, score);
        QFETCH(QString, category);
        QFETCH(QString, ideal);
        QFETCH(QColor, colour);
        Json plan = {{"target_calories_int", 1900}};
        const Json parsed = Json::parse(assessment.toStdString());
        // The null row leaves the key out altogether, so the card is tested against a plan that
        // lacks it.
        if (!parsed.is_null()) plan["bmi_assessment"] = parsed;
        Harness h(Json::array(), plan);
        h.open(2);
        // The plan comes by a request of its own, so the wait asks for it besides the report;
        // otherwise the dashes of a card without a plan could be read too early.
        QVERIFY(waitUntil([&] { return h.find<QLabel>("bmiScore") && !h.state().isLoadingAnalytics() && h.state().dietPlan().is_object(); }));
        QVERIFY(waitUntil([&] { return h.text("bmiScore") == score; }));
        QCOMPARE(h.text("bmiCategory"), category);
        QCOMPARE(h.text("bmiIdealRange"), ideal);
        QCOMPARE(insights::bmiColor(json::mapAt(h.state().dietPlan(), "bmi_assessment")), colour);
        // QColor::name() gives "#rrggbb" in small letters, so the style sheet has to write the
        // colour in that form.
        QVERIFY(h.find<QLabel>("bmiScore")->styleSheet().contains(colour.name()));
    }

    void aFailedPeriodSaysSoWithRetryAndAFailedReloadKeepsTheReport() {
        Harness h(Json::parse(R"([{"id":"f 1","full_name":"Lakshmi Rao","relation":"Mother"}])"));
        h.open(2);
        QVERIFY(waitUntil([&] { return h.find<QPushButton>("period_30d") && !h.state().isLoadingAnalytics(); }));
        // The same period and journal again: a failure keeps the figures on show.
        h.analytics = [](const RecordedRequest&) { return FakeReply::json(Json{{"detail", "busy"}}, 503); };
        // The 7-day button is already the chosen one, and pressing it asks the server again. The
        // wait below counts that second request.
        h.find<QPushButton>("period_7d")->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kAnalytics) >= 2 && !h.state().isLoadingAnalytics(); }));
        // The label is looked up afresh because the tab may have been rebuilt after the failure.
        QVERIFY(waitUntil([&] { return h.find<QLabel>("metricProteinValue") != nullptr; }));
        QCOMPARE(h.text("metricProteinValue"), QStringLiteral("64.3g"));
        QVERIFY(!h.find<QWidget>("insightsFailure"));

        // Another period: its failure is said, never the 7-day figures under the 30-day heading.
        h.find<QPushButton>("period_30d")->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kAnalytics) >= 3 && !h.state().isLoadingAnalytics(); }));
        QVERIFY(waitUntil([&] { return h.find<QWidget>("insightsFailure") != nullptr; }));
        QCOMPARE(h.text("insightsFailureText"), QStringLiteral("busy"));
        // The label must be gone and not just changed, since any protein figure here would belong
        // to the 7-day report.
        QVERIFY(!h.find<QLabel>("metricProteinValue"));
        QCOMPARE(h.env.server.requests("GET", kAnalytics).last().target,
                 QByteArray("/patient-portal/nutrition/analytics-report?period=30d"));
        QVERIFY(h.find<QPushButton>("period_30d")->isChecked());

        // Retry asks for the same period again.
        h.analytics = [](const RecordedRequest&) { return FakeReply::json({{"days_logged", 21}}); };
        // The chosen period outlives the failure, so Retry needs no new choice and sends 30d
        // again.
        h.find<QPushButton>("insightsFailureRetry")->click();
        QVERIFY(waitUntil([&] { return h.text("insightsDaysLogged") == QStringLiteral("21 Logged Days"); }));
        QCOMPARE(h.text("insightsHeading"), QStringLiteral("30-Day Monthly AI Analysis"));
        QCOMPARE(h.env.server.requests("GET", kAnalytics).last().target,
                 QByteArray("/patient-portal/nutrition/analytics-report?period=30d"));

        // Another member whose report fails: not the patient's figures under her name.
        h.analytics = [](const RecordedRequest&) { return FakeReply::json(Json::array()); };
        // The reply now is a list with a success status, and a report that is not an object counts
        // as a failure as well. The change of member also clears the report held before, which the
        // next checks rely on.
        h.state().selectMember(QStringLiteral("f 1"));
        QVERIFY(waitUntil([&] { return !h.state().isLoadingAnalytics() && h.find<QWidget>("insightsFailure") != nullptr; }));
        QVERIFY(!h.state().hasAnalyticsReport());
        QVERIFY(!h.find<QLabel>("insightsDaysLogged"));

        // An empty object is a valid report, unlike the list before it. It reads as 0 logged days
        // and an empty history.
        h.analytics = [](const RecordedRequest&) { return FakeReply::json(Json::object()); };
        h.find<QPushButton>("insightsFailureRetry")->click();
        // The member joins the query after the period with the space in the id escaped, and the 30
        // days chosen earlier still hold.
        QVERIFY(waitUntil([&] {
            return h.env.server.requests("GET", kAnalytics).last().target ==
                   QByteArray("/patient-portal/nutrition/analytics-report?period=30d&family_member_id=f%201");
        }));
        QVERIFY(waitUntil([&] { return !h.state().isLoadingAnalytics() && h.text("insightsDaysLogged") == QStringLiteral("0 Logged Days"); }));
        QVERIFY(h.find<QWidget>("historyEmpty"));
        QVERIFY(!h.history());
    }

    void aLateReplyForAnEarlierMemberIsDropped() {
        Harness h(Json::parse(R"([{"id":"f 1","full_name":"Lakshmi Rao","relation":"Mother"}])"));
        h.open(2);
        QVERIFY(waitUntil([&] { return h.find<QLabel>("insightsDaysLogged") && !h.state().isLoadingAnalytics(); }));
        // The patient's own reload answers late, after her mother's report has come in.
        h.analytics = [](const RecordedRequest& r) {
            // The two answers differ in their days and only the late one has calories, so a mix of
            // both would show. The delay of 150 ms makes the patient's reply come after the
            // member's.
            if (r.query.hasQueryItem(QStringLiteral("family_member_id"))) return FakeReply::json({{"days_logged", 2}});
            FakeReply late = FakeReply::json({{"days_logged", 6}, {"avg_calories", 2100}});
            late.delayMs = 150;
            return late;
        };
        h.find<QPushButton>("period_7d")->click();
        // The member is changed only once the server has the patient's request. Otherwise that
        // request might not be on its way yet, and there would be no late reply to drop.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kAnalytics) >= 2; }));
        h.state().selectMember(QStringLiteral("f 1"));
        // Lets the slow reply arrive before anything is checked; without this the test could pass
        // simply because the reply was still outstanding.
        QVERIFY(h.env.waitForReplies());
        QVERIFY(waitUntil([&] { return h.text("insightsDaysLogged") == QStringLiteral("2 Logged Days"); }));
        QCOMPARE(json::integer(h.state().analyticsReport(), "days_logged"), 2);
        // The member's report has no calories, so 0 is right here, and 2100 would mean that the
        // late reply was taken.
        QCOMPARE(h.text("metricCaloriesValue"), QStringLiteral("0"));
    }

    void milestonesClaimOnceAndSayWhatCame() {
        Harness h;
        // The reply carries the badges already marked as claimed together with the coins, and the
        // message takes its 50 from it.
        h.env.server.on("POST", kClaim, FakeReply::json(Json{{"badges", badges(true)["badges"]}, {"coins_awarded", 50}}));
        h.open(3);
        QVERIFY(waitUntil([&] { return h.navigator.findChildren<AchievementCard*>().size() == 2 && !h.state().isLoadingBadges(); }));
        QVERIFY(h.find<QWidget>("dietStepTracker"));
        AchievementCard* first = h.navigator.findChildren<AchievementCard*>().first();
        QVERIFY(first->claimButton() && first->claimButton()->isEnabled());
        first->claimButton()->click();
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("50 CareCoins added to your wallet."); }));
        QCOMPARE(h.env.server.count("POST", kClaim), 1);
        // The body names no badge, so the page does not tell the server which reward it wants.
        QCOMPARE(h.env.server.requests("POST", kClaim).first().json(), Json::object());
        // This time the reply leaves out coins_awarded, which is read as nothing new credited and
        // gives the other message.
        h.env.server.on("POST", kClaim, FakeReply::json(Json{{"badges", badges(true)["badges"]}}));
        runTask(h.state().claimAchievements());
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Your completed rewards are already up to date."); }));
    }

    void aRefusedClaimAndAnUnreadableLoad() {
        Harness h;
        // A list in place of an object cannot tell whether coins were credited, so the page must
        // not announce a reward.
        h.env.server.on("POST", kClaim, FakeReply::json(Json::array()));
        h.open(3);
        QVERIFY(waitUntil([&] { return h.navigator.findChildren<AchievementCard*>().size() == 2 && !h.state().isLoadingBadges(); }));
        runTask(h.state().claimAchievements());
        QCOMPARE(h.message(), QStringLiteral("Could not confirm the reward. Refresh and try again; rewards are credited only once."));
        // The reply that could not be read must not wipe the badges loaded earlier.
        QCOMPARE(h.state().badges().size(), size_t(2));

        // Here the object is fine but its badges are a text and not a list, which makes the load
        // fail with an error of its own.
        h.env.server.on("GET", kChallenges, FakeReply::json(Json{{"badges", "none"}}));
        h.find<QToolButton>("refreshAchievements")->click();
        QVERIFY(waitUntil([&] { return h.state().badgesError().has_value() && !h.state().isLoadingBadges(); }));
        QVERIFY(waitUntil([&] { return h.find<QLabel>("milestonesError") != nullptr; }));
        QCOMPARE(h.text("milestonesError"), QStringLiteral("Achievements could not be refreshed. Your saved journal is safe."));
        // The earlier milestones stay, and nothing can be claimed on them.
        QVERIFY(waitUntil([&] { return h.navigator.findChildren<AchievementCard*>().size() == 2; }));
        AchievementCard* first = h.navigator.findChildren<AchievementCard*>().first();
        // The button is still there but disabled, since the milestones on show may be out of date.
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
        // Calls the state directly, past the disabled button. With no POST recorded, the refusal
        // lies in the state itself and not only in the view.
        runTask(h.state().claimAchievements());
        QCOMPARE(h.env.server.count("POST", kClaim), 0);
    }

    void aLowerPhoneCountNeverLowersTheDaysSteps() {
        Harness h;
        // Has to be set before the page opens, as the first load of the day reads it.
        h.storedSteps = 5200;
        h.env.server.on("POST", QStringLiteral("/patient-portal/nutrition/daily-log"), FakeReply::json({{"status", "saved"}}));
        h.open(3);
        QVERIFY(waitUntil([&] { return !h.state().isLoading() && h.state().day().stepsCount == 5200; }));
        // A computer without a step sensor reports 0; a reinstalled phone starts low again.
        h.state().updateStepsFromTracker(0);
        h.state().updateStepsFromTracker(3100);
        // The larger count wins: neither 0 nor 3100 replaces the 5200 that the server had stored.
        QCOMPARE(h.state().day().stepsCount, 5200);
        // Adding water saves the day's log, and the steps go along with it. If the phone's low
        // count had got into the day, this save would write it over the stored 5200.
        QVERIFY(h.state().addWater(250));
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", QStringLiteral("/patient-portal/nutrition/daily-log")) == 1; }));
        QCOMPARE(h.env.server.requests("POST", QStringLiteral("/patient-portal/nutrition/daily-log")).first().json()["steps_count"],
                 Json(5200));
        // A higher count is taken at once, so the rule only stops the figure from falling.
        h.state().updateStepsFromTracker(6400);
        QCOMPARE(h.state().day().stepsCount, 6400);
        // A count reported while the day reloads still holds once the reload has brought less.
        h.state().updateStepsFromTracker(7000);
        // The server still answers 5200, so the day shows 7000 afterwards only if the reload keeps
        // the larger of the two. The load is started without waiting, and the flag tells when it
        // has ended.
        fireAndForget(h.state().loadDay(h.state().selectedDay()));
        QVERIFY(waitUntil([&] { return !h.state().isDayLoading(); }));
        QCOMPARE(h.state().day().stepsCount, 7000);
    }

    void stepUpdatesFollowTheTodayOfTheOwnJournal() {
        Harness h;
        h.open(3);
        QVERIFY(waitUntil([&] { return !h.state().isLoading(); }));
        h.state().updateStepsFromTracker(4321);
        QCOMPARE(h.state().day().stepsCount, 4321);
        // Goes back to 16 December. The step tracker leaves the tab, because the phone's count
        // belongs to today only.
        QVERIFY(h.state().changeDate(-1));
        QVERIFY(waitUntil([&] { return !h.state().isLoading(); }));
        QVERIFY(waitUntil([&] { return !h.find<QWidget>("dietStepTracker"); }));
        // The count is sent to the state directly, so the check does not depend on the tracker
        // being hidden. The day before must not take on steps counted today.
        h.state().updateStepsFromTracker(99);
        QVERIFY(h.state().day().stepsCount != 99);
    }
};

// QTEST_MAIN sets up a full QApplication, which the widgets of these tabs need before the first
// test builds them.
QTEST_MAIN(InsightsRewardsTest)
#include "insights_rewards_test.moc"
