// The practice summary's rules and the skills curve's geometry, and the Summary tab's period
// switch, its empty curve and a summary that could not be loaded.

#include "features/student/data/practice_summary.h"

#include "features/student/student_test_helpers.h"
#include "support/async_test.h"

#include <QPushButton>
#include <QTest>

namespace sm = PracticeSummary;

namespace {

// Sets up the replies before showing the window, so that whatever the screen loads on opening
// finds the given summary waiting. The constructor then blocks until the loading flag is down,
// which lets a test read labels straight after building one. The wait's result is dropped, so a
// load that never ends shows up in the test's own checks.
struct Summary : student_test::StudentWindow {
    explicit Summary(FakeReply summary) {
        student_test::serveLoads(env.server, {.summary = summary});
        student_test::serveEmptyRepertory(env.server);
        show(1000);
        (void)waitUntil([this] { return !screen->state().loading(); });
    }
};

}  // namespace

// QTest runs each private slot as a test; a slot ending in _data only fills the table for the slot
// it is named after, which then runs once per row. A failed QCOMPARE or QVERIFY returns from the
// slot at once.
class PracticeSummaryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodCounts_data() {
        QTest::addColumn<QString>("counts");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("accuracy");
        // No total is sent here: 3 correct and 1 wrong give 4, and 3 of 4 is 75.0%.
        QTest::newRow("total and accuracy from the counts") << R"({"correct":3,"wrong":1})" << 4 << "75.0%";
        // A total of zero must give 0.0% and not a division by zero.
        QTest::newRow("nothing evaluated") << R"({"total":0})" << 0 << "0.0%";
        // The sent accuracy wins over the counts: 9 of 10 would be 90%, yet 62.349 is kept and
        // only rounded to one decimal for display.
        QTest::newRow("a sent accuracy as sent") << R"({"correct":9,"total":10,"accuracy":62.349})" << 10 << "62.3%";
    }
    void periodCounts() {
        QFETCH(QString, counts);
        const sm::PeriodCounts c = sm::periodCounts(Json{{"week", Json::parse(counts.toStdString())}}, QStringLiteral("week"));
        QTEST(c.total, "total");
        QTEST(sm::accuracyText(c.accuracy), "accuracy");
        // The same counts asked for under a period the summary lacks give a total of 0, not an
        // error.
        QCOMPARE(sm::periodCounts(Json{{"week", Json::parse(counts.toStdString())}}, QStringLiteral("today")).total, 0);
    }

    void trends_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("improving");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("delta");
        // A false flag without a trend does not count as declining; the missing trend is taken as
        // improving.
        QTest::newRow("defaults") << R"({"is_improving":false})" << true << "Skills Improving" << "+0.0%";
        // The flag and the trend are read separately: a true flag sets improving, while the
        // headline still follows the declining trend.
        QTest::newRow("improving flag, other trend") << R"({"is_improving":true,"trend":"declining"})" << true << "Skills Decreasing" << "+0.0%";
        QTest::newRow("declining") << R"({"trend":"declining","trend_delta":"-2.1%"})" << false << "Skills Decreasing" << "-2.1%";
        QTest::newRow("the server's label") << R"({"trend":"improving","trend_label":"On a roll"})" << true << "On a roll" << "+0.0%";
    }
    void trends() {
        QFETCH(QString, summary);
        const sm::Trend t = sm::trend(Json::parse(summary.toStdString()));
        QTEST(t.improving, "improving");
        QTEST(t.headline, "headline");
        QTEST(t.delta, "delta");
    }

    void competencies() {
        // With no counts sent the ratio falls back to 0/0, and an accuracy of 0 still fills 5% of
        // the bar, so the bar keeps a visible start.
        const sm::Competency zero = sm::competency(Json{{"subject", "Materia Medica"}, {"accuracy", 0}});
        QCOMPARE(zero.barFill, 0.05);
        QCOMPARE(zero.ratio, QStringLiteral("0/0 (0%)"));
        QCOMPARE(zero.status, QStringLiteral("Practicing"));
        // The levels are decided on the raw accuracy and only the text is rounded: 84.9 reads as
        // 85% but stays below the mastered level, which begins at exactly 85.
        const sm::Competency almost = sm::competency(Json{{"accuracy", 84.9}, {"correct", 7}, {"total", 10}});
        QVERIFY(almost.strong);
        QVERIFY(!almost.mastered);
        QCOMPARE(almost.ratio, QStringLiteral("7/10 (85%)"));
        QVERIFY(sm::competency(Json{{"accuracy", 85}}).mastered);
        QVERIFY(!sm::competency(Json{{"accuracy", 69.9}}).strong);
    }

    void feedbackPasses() {
        // A score of 70 passes even when the server says the answer was not correct; 69.9 does
        // not, so the limit itself is included and nothing is rounded first.
        QVERIFY(sm::feedback(Json{{"is_correct", false}, {"score", 70}}).passed);
        QVERIFY(!sm::feedback(Json{{"is_correct", false}, {"score", 69.9}}).passed);
        QCOMPARE(sm::feedback(Json::object()).title, QStringLiteral("Clinical Evaluation"));
    }

    void theCurvesGeometry() {
        const std::vector<Json> rows = {Json{{"day", "Mon"}, {"score", 50}}, Json{{"day", "Tue"}, {"score", 120}},
                                        Json{{"day", "Wed"}, {"score", -5}}, Json{{"day", "Thu"}}};
        // The plot runs from x 32 to 332 and from y 24 down to 142. Four rows make three gaps of
        // 100, and a score lands at 142 - score / 100 * 118, so 50 gives 83.
        const sm::ChartGeometry g = sm::chartGeometry(rows, 352, 170);  // plot 300 wide, 118 high
        QCOMPARE(g.baseline, 142.0);
        QCOMPARE(g.right, 332.0);
        QCOMPARE(g.grid.size(), size_t(4));
        QCOMPARE(g.grid[2].label, QStringLiteral("70%"));
        QCOMPARE(g.grid[2].y, 142.0 - 0.7 * 118);
        QCOMPARE(g.points[0].at, QPointF(32, 142 - 59));
        QCOMPARE(g.points[1].at, QPointF(132, 24));  // 120 sits on the 100% line
        // Only the position is clamped; the label keeps the score that was sent.
        QCOMPARE(*g.points[1].valueLabel, QStringLiteral("120%"));
        QCOMPARE(g.points[2].at, QPointF(232, 142));  // -5 sits on the baseline, unlabelled
        QVERIFY(!g.points[2].valueLabel);
        // A row without a score gets no label, but it keeps its day and its place in the curve,
        // hence three segments for four rows.
        QVERIFY(!g.points[3].valueLabel);
        QCOMPARE(g.points[3].day, QStringLiteral("Thu"));
        QCOMPARE(g.segments.size(), size_t(3));
        // Both control points sit halfway between the two days, (32 + 132) / 2 = 82, the first at
        // the start's height and the second at the end's, so the curve leaves and reaches each
        // point level.
        QCOMPARE(g.segments[0].control1, QPointF(82, 142 - 59));
        QCOMPARE(g.segments[0].control2, QPointF(82, 24));
        // One row has no gap to divide the width by; it must land on the left edge with nothing to
        // join.
        const sm::ChartGeometry one = sm::chartGeometry({Json{{"day", "Sun"}, {"score", 80}}}, 400, 170);
        QCOMPARE(one.points.size(), size_t(1));
        QCOMPARE(one.points[0].at.x(), 32.0);
        QVERIFY(one.segments.empty());
    }

    void theTabSwitchesPeriodsAndDrawsOnlyTheServersPoints() {
        // The reply holds counts but no curve points, so the tab must show its empty text and
        // build no chart. Today is the period shown first.
        Summary s(FakeReply::json({{"today", {{"correct", 3}, {"wrong", 1}}}, {"week", {{"correct", 20}, {"wrong", 5}, {"accuracy", 80}}}}));
        QCOMPARE(s.label(QStringLiteral("correctCount")), QStringLiteral("3"));
        QCOMPARE(s.label(QStringLiteral("accuracyRate")), QStringLiteral("75.0%"));
        QVERIFY(!s.label(QStringLiteral("chartEmpty")).isEmpty());
        QVERIFY(!s.screen->findChild<QWidget*>(QStringLiteral("skillsChart")));
        s.screen->findChild<QPushButton*>(QStringLiteral("period_week"))->click();
        QVERIFY(waitUntil([&] { return s.label(QStringLiteral("correctCount")) == QLatin1String("20"); }));
        // The total is added up from 20 and 5, while the 80 beside them is taken as sent.
        QCOMPARE(s.label(QStringLiteral("totalEvaluated")), QStringLiteral("25"));
        QCOMPARE(s.label(QStringLiteral("accuracyRate")), QStringLiteral("80.0%"));
    }

    void aFailedSummarySaysSo() {
        // The error status alone must bring up the failure text, and no headline may be made up
        // from defaults.
        Summary s(FakeReply::json({{"detail", "down"}}, 500));
        QVERIFY(!s.label(QStringLiteral("summaryFailedText")).isEmpty());
        QVERIFY(s.label(QStringLiteral("trendHeadline")).isEmpty());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in this .cpp and
// not in a header.
QTEST_MAIN(PracticeSummaryTest)
#include "practice_summary_test.moc"
