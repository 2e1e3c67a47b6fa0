// The diet page against the loopback fake server: the start-up loads, members, the journal day
// and its moves, overlapping day loads, whole-day writes in queue order with kept failures and
// Retry, Undo, water, goals, the profile and plan mends, and the food logger driven by keyboard.

#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/message_bar.h"
#include "features/diet/diet_test_helpers.h"
#include "features/diet/presentation/daily_tracker_tab.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/food_logger.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Used for both directions: GET with a log_date query loads a day, POST writes one, so the
// counters below tell the two apart by method.
const QString kDayLog = QStringLiteral("/patient-portal/nutrition/daily-log");
const QString kFamily = QStringLiteral("/patient-portal/family-members");
const QString kProfile = QStringLiteral("/patient-portal/diet/profile");
const QString kPlan = QStringLiteral("/patient-portal/diet-plan");
// 14:30 of 2026-12-17 on the journal's clock (UTC+05:30).
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);

// Compares JSON as text, which makes the order of the fields part of the check and shows both
// texts when they differ.
QString dump(const Json& j) { return QString::fromStdString(j.dump()); }

// The id holds a space on purpose, so a query that forgets to encode it shows up: "f 1" has to
// reach the server as "f%201".
Json oneMember() { return Json::parse(R"J([{"id":"f 1","full_name":"Lakshmi Rao","relation":"Mother"}])J"); }

// Outlives the page's harness, so a day load answered while it closes still finds its days.
struct StoredDays {
    // Reply bodies by day, keyed as log_date is sent, for instance "2026-12-16". A day without a
    // key is answered as an empty one with no water.
    std::map<QString, Json> days;
};

// The order of the bases matters. Bases are destroyed last to first, so the server inside
// DietPageHarness goes before the map its day route reads; swapped, a late request could read a
// destroyed map.
struct DietHarness : StoredDays, DietPageHarness {
    // By default the family list is empty, which keeps the member selector hidden, and the clock
    // stands at kNow. Tests about members pass oneMember(), tests about the day limit pass another
    // time.
    explicit DietHarness(Json members = Json::array(), QDateTime now = kNow) : DietPageHarness(now) {
        // The plan's 1900 kcal is the figure the goals dialog starts from and the one the member
        // tests look for to tell that the patient's own plan is on show.
        answerStartUp(members, {{"target_calories_int", 1900}});
        // The day is looked up when the request comes in, not when the route is set, so a test may
        // fill days after building the harness as long as it does so before the load.
        env.server.on("GET", kDayLog, [this](const RecordedRequest& r) {
            const QString day = r.query.queryItemValue(QStringLiteral("log_date"));
            auto it = days.find(day);
            return FakeReply::json(it != days.end() ? it->second : Json{{"items", Json::array()}, {"water_ml", 0}});
        });
        // Accepts each write but stores nothing in days: loading a day again gives what the test
        // put there, not what was posted. Tests that want a refusal queue one in front of this
        // standing reply.
        env.server.on("POST", kDayLog, FakeReply::json({{"saved", true}}));
        answerEmpty({"/patient-portal/nutrition/analytics-report", "/patient-portal/menstrual-tracker",
                     "/diet/smart-journal/today-status?log_date=2026-12-17", "/patient-portal/nutrition/challenges",
                     "/rewards/story-share/active", "/patient-portal/diet/next-day-menu",
                     "/patient-portal/diet/next-day-preference"});
        // Counts such as dayLoads() start from zero here, so the load made by opening the page is
        // number one in every test that counts them.
        env.server.clearLog();
    }

    DailyTrackerTab* tab() { return page->trackerTab(); }
    QList<RecordedRequest> posts() const { return env.server.requests("POST", kDayLog); }
    // Counts the loads of all days and members together. Tests wait for the next total, such as 2
    // after one move from the start-up day.
    int dayLoads() const { return env.server.count("GET", kDayLog); }
    // Says that nothing is running at this moment, not that an expected request was ever made.
    // After an action, pair it with a request count, or the wait may end before the action has
    // started its work.
    bool settled() { return !state().isLoading() && !state().isSaving(); }
};

// The id is made from the name, as in "id-Idli", so two entries of one name in the same day would
// share an id.
Json entry(const char* name, const char* meal, int calories) {
    return {{"id", std::string("id-") + name}, {"name", name}, {"meal_type", meal}, {"calories", calories}};
}

}  // namespace

// Each test builds its own DietHarness, with its own server, clock and page, so no test depends on
// what another left behind. The slots ending in _data only fill the rows for the test of the same
// name.
class DietTrackerPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sorts the request log into what was asked independently of the family list and what had to
    // wait for it, then checks both groups. The 150 ms delay is what makes the gap between the
    // groups visible.
    void startUpLoadsTheFamilyThenTheNineLoads() {
        DietHarness h;
        // The family list answers late: everything but the next-day loads waits for it.
        h.env.server.enqueue("GET", kFamily, [] { FakeReply r = FakeReply::json(Json::array()); r.delayMs = 150; return r; }());
        h.open();
        // Twelve is the family list, the two next-day loads that do not wait for it and the nine
        // that do.
        QVERIFY(waitUntil([&] { return h.env.server.requests().size() >= 12; }));
        const QList<RecordedRequest> all = h.env.server.requests();
        QStringList before;
        QStringList after;
        bool familySeen = false;
        for (const RecordedRequest& r : all) {
            if (r.path == kFamily) {
                familySeen = true;
                continue;
            }
            QString target = QString::fromLatin1(r.target);
            // The photo status asks with the computer's hour of the day, whatever it is now.
            if (target.startsWith(QLatin1String("/diet/smart-journal/today-status?"))) target = target.section(QLatin1String("&client_hour="), 0, 0);
            (familySeen && before.size() >= 2 ? after : before) << target;
        }
        QVERIFY(familySeen);
        // Compared as sets because requests sent side by side may arrive in any order.
        QCOMPARE(QSet<QString>(before.begin(), before.end()),
                 QSet<QString>({"/patient-portal/diet/next-day-preference", "/patient-portal/diet/next-day-menu"}));
        QCOMPARE(QSet<QString>(after.begin(), after.end()),
                 QSet<QString>({"/patient-portal/diet/profile", "/patient-portal/diet-plan?day_number=0",
                                "/patient-portal/nutrition/daily-log?log_date=2026-12-17",
                                "/patient-portal/nutrition/analytics-report?period=7d", "/patient-portal/menstrual-tracker",
                                "/diet/smart-journal/today-status?log_date=2026-12-17", "/patient-portal/nutrition/challenges",
                                "/rewards/story-share/active", "/patient-portal/diet/next-day-menu"}));
        // A set would hide a request sent twice, so the number is checked as well. The next-day
        // menu is in both groups because it is asked for once early and once more after the family
        // list.
        QCOMPARE(after.size(), 9);
        QCOMPARE(h.page->tabs()->count(), 5);
        QCOMPARE(h.page->tabs()->tabText(0), QStringLiteral("Daily Tracker"));
        QVERIFY(!h.find("memberSelector")->isVisible());
    }

    // The two rows are the last minute of one journal day and the first of the next: 18:29 UTC is
    // 23:59 at UTC+05:30, and 18:30 UTC is 00:00 on 9 March.
    void journalDayFollowsIndiaStandardTime_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("day");
        QTest::newRow("18:29 UTC") << QDateTime(QDate(2026, 3, 8), QTime(18, 29), Qt::UTC) << "2026-03-08";
        QTest::newRow("18:30 UTC") << QDateTime(QDate(2026, 3, 8), QTime(18, 30), Qt::UTC) << "2026-03-09";
    }
    void journalDayFollowsIndiaStandardTime() {
        QFETCH(QDateTime, now);
        DietHarness h(Json::array(), now);
        h.open();
        QVERIFY(waitUntil([&] { return h.dayLoads() == 1; }));
        QTEST(h.env.server.requests("GET", kDayLog).first().query.queryItemValue("log_date"), "day");
        // Holds for both rows: "Today" means the journal's day, even when that is already one
        // ahead of the UTC date.
        QCOMPARE(h.find<QPushButton>("calendarButton")->text(), QStringLiteral("Today"));
    }

    // A change of member reloads just what belongs to a person: plan, cycle tracker, report and
    // day. The profile, the challenges and the next-day loads are not asked for again, which the
    // exact count of four proves.
    void memberChangeSendsFourRequestsWithEncodedIds() {
        DietHarness h(oneMember());
        h.open();
        QVERIFY(waitUntil([&] { return h.settled() && h.find("memberSelector")->isVisible(); }));
        QList<QPushButton*> chips = h.find("memberSelector")->findChildren<QPushButton*>("memberChip");
        // One chip is the patient, who comes first and is chosen at the start; the other is the
        // single member of the list.
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[1]->text(), QStringLiteral("Mother: Lakshmi Rao"));
        QVERIFY(chips[0]->isChecked());
        // Drops the start-up requests, so that the count and the targets below belong to the click
        // alone.
        h.env.server.clearLog();
        QTest::mouseClick(chips[1], Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.env.server.requests().size() == 4 && h.settled(); }));
        QStringList targets;
        for (const RecordedRequest& r : h.env.server.requests()) targets << QString::fromLatin1(r.target);
        // The four may arrive in any order, so they are sorted and the expected list is written in
        // sorted order. The raw target is compared, because a decoded query would no longer show
        // the %20.
        targets.sort();
        QCOMPARE(targets, QStringList({"/patient-portal/diet-plan?family_member_id=f%201&day_number=0",
                                       "/patient-portal/menstrual-tracker?family_member_id=f%201",
                                       "/patient-portal/nutrition/analytics-report?period=7d&family_member_id=f%201",
                                       "/patient-portal/nutrition/daily-log?log_date=2026-12-17&family_member_id=f%201"}));
        // Fetched anew instead of reusing the earlier pointers, so the check does not depend on
        // the selector keeping the same buttons after a change.
        chips = h.find("memberSelector")->findChildren<QPushButton*>("memberChip");
        QVERIFY(chips[1]->isChecked() && !chips[0]->isChecked());
        // The chosen chip again asks for nothing.
        h.env.server.clearLog();
        QTest::mouseClick(chips[1], Qt::LeftButton);
        // There is no event to wait for when nothing should happen. The pause gives a wrongly sent
        // request time to go out before the log is checked.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.requests().size(), 0);
    }

    // Walks to both ends of the allowed span, today and one year back, by arrow, calendar and
    // Today button. Each move has to cause exactly one more day load, so the totals run from 1 to
    // 4.
    void dayMovesAndTheCalendarStayInsideTheYear() {
        DietHarness h;
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        auto* next = h.find<QToolButton>("nextDay");
        QVERIFY(!next->isEnabled());
        // changeDate answers false for a refused move. It is called directly because the disabled
        // arrow could not show that the state itself keeps the limit.
        QVERIFY(!h.state().changeDate(1));
        QTest::mouseClick(h.find<QToolButton>("previousDay"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.dayLoads() == 2 && h.settled(); }));
        QCOMPARE(h.env.server.requests("GET", kDayLog).last().query.queryItemValue("log_date"), QStringLiteral("2026-12-16"));
        QCOMPARE(h.find<QPushButton>("calendarButton")->text(), QStringLiteral("2026-12-16"));
        QVERIFY(h.find<QPushButton>("todayButton")->isVisible());
        QVERIFY(next->isEnabled());

        // Started without waiting for its end, since the test itself has to answer the dialog it
        // opens.
        fireAndForget(h.tab()->pickDateFromCalendar());
        QDialog* picker = nullptr;
        // The dialog is looked for from the window and may not exist yet, so the pointer is set
        // inside the condition and tested before use.
        QVERIFY(waitUntil([&] { return (picker = h.navigator.window()->findChild<QDialog*>("dayPicker")) && picker->isVisible(); }));
        auto* calendar = picker->findChild<QCalendarWidget*>("dayCalendar");
        QCOMPARE(calendar->maximumDate(), QDate(2026, 12, 17));
        QCOMPARE(calendar->minimumDate(), QDate(2025, 12, 17));
        // The earliest selectable day is chosen, so the next step back is the first one past the
        // limit.
        calendar->setSelectedDate(QDate(2025, 12, 17));
        QTest::mouseClick(picker->findChild<QPushButton*>("dayPickerChoose"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.dayLoads() == 3 && h.settled(); }));
        QCOMPARE(h.state().selectedDay(), QDate(2025, 12, 17));
        // A year back is the limit.
        QVERIFY(!h.state().changeDate(-1));
        QTest::mouseClick(h.find<QPushButton>("todayButton"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.dayLoads() == 4 && h.settled(); }));
        QCOMPARE(h.state().selectedDay(), QDate(2026, 12, 17));
    }

    void theCalendarEndsAtTheJournalDayNotTheComputersToday() {
        // At 20:00 UTC the journal is already on the next day, wherever this computer is.
        DietHarness h(Json::array(), QDateTime(QDate(2026, 12, 17), QTime(20, 0), Qt::UTC));
        // 20:00 UTC on the 17th is 01:30 on the 18th at UTC+05:30, so the calendar has to reach
        // the 18th.
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        fireAndForget(h.tab()->pickDateFromCalendar());
        QDialog* picker = nullptr;
        QVERIFY(waitUntil([&] { return (picker = h.navigator.window()->findChild<QDialog*>("dayPicker")) && picker->isVisible(); }));
        QCOMPARE(picker->findChild<QCalendarWidget*>("dayCalendar")->maximumDate(), QDate(2026, 12, 18));
        // Ends the dialog without a choice, so none is left open when the harness is taken down.
        picker->reject();
    }

    // Two day loads overlap and the older one answers last. Its entries must be dropped, or Idli
    // from the 17th would stand under the 16th.
    void onlyTheLatestOfOverlappingDayLoadsApplies() {
        DietHarness h;
        h.days["2026-12-16"] = {{"items", Json::array({entry("Poha", "Breakfast", 250)})}};
        // The start-up's day answers last, after the day the user moved to.
        FakeReply late = FakeReply::json({{"items", Json::array({entry("Idli", "Breakfast", 140)})}});
        late.delayMs = 300;
        // The queued reply is used up by the first day load, the start-up's. The load after it
        // falls back to the standing route and gets Poha at once.
        h.env.server.enqueue("GET", kDayLog, late);
        // The page is put up by hand instead of with open(), which waits for the tabs. Here the
        // day has to change while the first load is still unanswered.
        h.navigator.resize(1280, 900);
        h.page = new DietAndNutritionTrackerPage(h.env.services(), nullptr);
        h.navigator.setRoot(h.page);
        h.navigator.show();
        QVERIFY(waitUntil([&] { return h.dayLoads() == 1; }));
        QVERIFY(h.state().changeDate(-1));
        // The day counts as loaded as soon as the latest request is answered, although the first
        // one may still be held back by its 300 ms.
        QVERIFY(waitUntil([&] { return h.dayLoads() == 2 && !h.state().isDayLoading(); }));
        QCOMPARE(json::str(h.state().day().items.at(0), "name"), QStringLiteral("Poha"));
        // The late reply of the earlier load changes nothing when it lands.
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(int(h.state().day().items.size()), 1);
        QCOMPARE(json::str(h.state().day().items.at(0), "name"), QStringLiteral("Poha"));
        QVERIFY(!h.state().dayLoadError());
    }

    // Two changes in a row make two writes, each carrying the whole day, and the second is sent
    // only after the first is answered. The stored day has fields the tracker does not change
    // here, to show that they are sent back unharmed.
    void writesGoWholeAndInQueueOrder() {
        DietHarness h;
        h.days["2026-12-17"] = {{"items", Json::array()}, {"water_ml", 500}, {"steps_count", 1200},
                                {"weight_kg", 61.5},      {"energy_level", "Low"}, {"notes", "ok"}};
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        FakeReply slow = FakeReply::json({{"saved", true}});
        slow.delayMs = 200;
        h.env.server.enqueue("POST", kDayLog, slow);
        // How many journal writes are unanswered as each write reaches the server: a write sent
        // before the slow one's reply was written finds two, however long the machine stalls.
        QList<int> unansweredAtArrival;
        int arrived = 0;
        int answered = 0;
        // Taken on arrival as writes received less writes answered. In order this gives 1 - 0 = 1,
        // then 2 - 1 = 1; if the second did not wait it would give 2 - 0 = 2.
        QObject::connect(&h.env.server, &FakeApiServer::requestReceived, &h.env.server, [&](const RecordedRequest& r) {
            if (r.method == "POST" && r.path == kDayLog) unansweredAtArrival.append(++arrived - answered);
        });
        QObject::connect(&h.env.server, &FakeApiServer::replyWritten, &h.env.server,
                         [&](const QByteArray& method, const QString& path) {
                             if (method == "POST" && path == kDayLog) ++answered;
                         });
        // The second change builds on the first without waiting for its reply: 500 + 250 = 750,
        // then 750 + 150 = 900.
        QVERIFY(h.state().addWater(250));
        QVERIFY(h.state().addWater(150));
        // Checked right after the calls, before any reply can be handled: saving is already on,
        // and the day cannot be changed until it is over.
        QVERIFY(h.state().isSaving());
        QCOMPARE(h.find<QLabel>("saveStatus")->text(), QStringLiteral("Saving your changes…"));
        QVERIFY(!h.find<QToolButton>("previousDay")->isEnabled());
        // The second write waits for the first.
        QVERIFY(waitUntil([&] { return h.posts().size() == 2 && h.settled(); }));
        QCOMPARE(unansweredAtArrival, QList<int>({1, 1}));
        // The whole body is compared as text, so a lost field fails here. The patient is sent as a
        // null family_member_id, not by leaving the field out.
        QCOMPARE(dump(h.posts().at(0).json()),
                 QStringLiteral(R"J({"log_date":"2026-12-17","family_member_id":null,"items":[],"water_ml":750,"steps_count":1200,"weight_kg":61.5,"energy_level":"Low","notes":"ok"})J"));
        QCOMPARE(json::integer(h.posts().at(1).json(), "water_ml"), 900);
        QCOMPARE(h.find<QLabel>("saveStatus")->text(), QStringLiteral("Changes save automatically"));
        // Every successful write reloads the milestones.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", "/patient-portal/nutrition/challenges") >= 3; }));
    }

    void aFailedWriteIsKeptAndRetried() {
        DietHarness h(oneMember());
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        // Both writes are refused, one queued reply each. The third write, the one Retry makes,
        // meets the standing reply and succeeds.
        h.env.server.enqueue("POST", kDayLog, FakeReply::json({{"detail", "down"}}, 500));
        h.env.server.enqueue("POST", kDayLog, FakeReply::json({{"detail", "down"}}, 500));
        QVERIFY(h.state().addWater(250));
        QVERIFY(h.state().addWater(250));
        QVERIFY(waitUntil([&] { return h.posts().size() == 2 && h.settled(); }));
        // Two failures of one day and member leave the newer one.
        QCOMPARE(int(h.state().failedSnapshots().size()), 1);
        // The second change was made on top of the first, so the newer snapshot already holds
        // both: 250 + 250 = 500. Sending the older one as well would add nothing.
        QCOMPARE(json::integer(h.state().failedSnapshots().at(0), "water_ml"), 500);
        QVERIFY(h.find("saveError")->isVisible());
        QCOMPARE(h.find<QLabel>("saveErrorText")->text(),
                 QStringLiteral("Some journal changes have not saved. Retry before leaving the tracker."));
        QCOMPARE(h.find<QLabel>("saveStatus")->text(), QStringLiteral("Unsaved changes"));
        QTest::mouseClick(h.find<QPushButton>("saveErrorButton"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.posts().size() == 3 && h.settled(); }));
        // Retry sends the kept snapshot in a single write. Once it is accepted, the failure and
        // its banner are gone.
        QCOMPARE(json::integer(h.posts().at(2).json(), "water_ml"), 500);
        QVERIFY(!h.state().hasFailedSaves());
        QVERIFY(!h.find("saveError")->isVisible());
    }

    // Undo works as a further write of the whole day, so each removal and each successful Undo
    // shows up as one POST.
    void undoPutsTheEntryBackOnlyOnTheSameDay() {
        DietHarness h;
        h.days["2026-12-17"] = {{"items", Json::array({entry("Idli", "Breakfast", 140), entry("Dal", "Lunch", 160)})}};
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        auto* breakfast = h.find("mealCard_Breakfast");
        QTest::mouseClick(breakfast->findChild<QToolButton*>("removeFood"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.posts().size() == 1 && h.settled(); }));
        QCOMPARE(h.message(), QStringLiteral("Food removed."));
        QCOMPARE(int(h.posts().at(0).json()["items"].size()), 1);
        // The button is taken from the bar on show now; every removal needs its own lookup,
        // because the message belongs to that removal.
        auto* undo = MessageBar::current(h.page)->findChild<QPushButton*>();
        QCOMPARE(undo->text(), QStringLiteral("Undo"));
        QTest::mouseClick(undo, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.posts().size() == 2 && h.settled(); }));
        const Json items = h.posts().at(1).json()["items"];
        // The restored entry goes to the end, not back to its old place: Idli, Dal becomes Dal
        // after the removal and Dal, Idli after Undo.
        QCOMPARE(json::str(items[1], "name"), QStringLiteral("Idli"));

        // Removed, then another day: Undo restores nothing.
        QTest::mouseClick(h.find("mealCard_Lunch")->findChild<QToolButton*>("removeFood"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.posts().size() == 3 && h.settled(); }));
        undo = MessageBar::current(h.page)->findChild<QPushButton*>();
        // Undo is fetched before the move and pressed after it, so the click belongs to a removal
        // from a day no longer on show.
        QVERIFY(h.state().changeDate(-1));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QTest::mouseClick(undo, Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        // Still three writes, and the 16th stays empty: Dal from the 17th must not be put into it.
        QCOMPARE(h.posts().size(), 3);
        QVERIFY(h.state().day().items.empty());
    }

    void waterStaysWithinItsBounds_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("amount");
        QTest::addColumn<bool>("removeEnabled");
        QTest::addColumn<int>("after");
        // The rows sit at the edges of the rules. 249 is one short of the 250 ml that removal
        // takes, 250 - 250 reaches 0, and 7800 + 500 = 8300 is cut to the 8000 limit.
        QTest::newRow("249 cannot remove") << 249 << 150 << false << 399;
        QTest::newRow("250 can remove") << 250 << -250 << true << 0;
        QTest::newRow("300 less 250") << 300 << -250 << true << 50;
        QTest::newRow("7800 plus 500") << 7800 << 500 << true << 8000;
    }
    void waterStaysWithinItsBounds() {
        QFETCH(int, start);
        QFETCH(int, amount);
        DietHarness h;
        h.days["2026-12-17"] = {{"items", Json::array()}, {"water_ml", start}};
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        // 3000 ml is the goal before anything is set, since the harness gives none.
        QCOMPARE(h.find<WellnessAction>("addWaterAction")->subtitle(), QStringLiteral("%1 / 3000 ml").arg(start));
        QTest::mouseClick(h.find<WellnessAction>("addWaterAction"), Qt::LeftButton);
        QPushButton* button = nullptr;
        // The sheet's buttons are named after the signed amount, as in "water_500" and
        // "water_-250", so the row's number finds its button.
        QVERIFY(waitUntil([&] { return (button = h.find<QPushButton>(QStringLiteral("water_%1").arg(amount))) && button->isVisible(); }));
        // QTEST compares with the column of that name in the current row. Whether removal is
        // offered is checked in every row, including the ones that add water.
        QTEST(h.find<QPushButton>("water_-250")->isEnabled(), "removeEnabled");
        if (!button->isEnabled()) {
            BottomSheet::close(button);
            button = h.find<QPushButton>(QStringLiteral("water_%1").arg(amount));
            QVERIFY(waitUntil([&] { return !h.find("waterSheet"); }));
            QTest::mouseClick(h.find<WellnessAction>("addWaterAction"), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return (button = h.find<QPushButton>(QStringLiteral("water_%1").arg(amount))) && button->isVisible(); }));
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.posts().size() == 1 && h.settled(); }));
        QTEST(int(json::integer(h.posts().at(0).json(), "water_ml")), "after");
    }

    // Out-of-range goals are moved to the nearest limit instead of being refused, so the dialog
    // still reports success.
    void goalsDialogKeepsTheRanges() {
        DietHarness h;
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QCOMPARE(h.find<QLabel>("calorieTarget")->text(),
                 QStringLiteral("Food energy target: 1900 kcal. Estimates depend on your logged portions."));
        QTest::mouseClick(h.find<QPushButton>("editGoals"), Qt::LeftButton);
        QDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = h.navigator.window()->findChild<QDialog*>("goalsDialog")) && dialog->isVisible(); }));
        QCOMPARE(dialog->findChild<QLineEdit*>("goalCalories")->text(), QStringLiteral("1900"));
        // One value for each case: calories of 100 are kept as typed, 9000 ml of water comes down
        // to 8000, and " 200 " steps loses its spaces and goes up to 1000.
        dialog->findChild<QLineEdit*>("goalCalories")->setText("100");
        dialog->findChild<QLineEdit*>("goalWater")->setText("9000");
        dialog->findChild<QLineEdit*>("goalSteps")->setText(" 200 ");
        QTest::mouseClick(dialog->findChild<QPushButton*>("goalsSave"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Daily goals updated successfully!"); }));
        QCOMPARE(h.state().waterGoalMl(), 8000);
        QCOMPARE(h.state().stepsGoal(), 1000);
        QCOMPARE(h.state().targetCalories().value_or(0), 100);
        // The new goal reaches the water tile at once, without a reload.
        QCOMPARE(h.find<WellnessAction>("addWaterAction")->subtitle(), QStringLiteral("0 / 8000 ml"));
        // Goals are never sent.
        QCOMPARE(h.posts().size(), 0);
    }

    void aFailedProfileLoadOffersRetryNotTheQuestionnaire() {
        DietHarness h;
        // Fails one time only, so Retry gets the completed profile of the standing route. The page
        // is then put up by hand, because open() would wait for tabs that a failed profile keeps
        // back.
        h.env.server.enqueue("GET", kProfile, FakeReply::json({{"detail", "Profile service is down"}}, 503));
        h.navigator.resize(1280, 900);
        h.page = new DietAndNutritionTrackerPage(h.env.services(), nullptr);
        h.navigator.setRoot(h.page);
        h.navigator.show();
        QPushButton* retry = nullptr;
        QVERIFY(waitUntil([&] { return (retry = h.find<QPushButton>("dietProfileFailureRetry")) && retry->isVisible(); }));
        QCOMPARE(h.find<QLabel>("dietProfileFailureText")->text(), QStringLiteral("Profile service is down"));
        // A failed load says nothing about whether the questionnaire was filled in, so a patient
        // who completed it must not be asked to do it again.
        QVERIFY(!h.find("dietIntakeView"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.page->currentView() == h.page->tabs()->parentWidget(); }));
    }

    // Just the JSON value true counts as completed. A missing field, the text "true" and the
    // number 1 all lead to the questionnaire.
    void intakeNotCompletedShowsTheQuestionnaire_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("absent") << R"J({"profile":null})J";
        QTest::newRow("text true") << R"J({"intake_completed":"true"})J";
        QTest::newRow("number 1") << R"J({"intake_completed":1})J";
    }
    void intakeNotCompletedShowsTheQuestionnaire() {
        QFETCH(QString, reply);
        DietHarness h;
        h.env.server.on("GET", kProfile, FakeReply::json(Json::parse(reply.toStdString())));
        h.navigator.resize(1280, 900);
        h.page = new DietAndNutritionTrackerPage(h.env.services(), nullptr);
        h.navigator.setRoot(h.page);
        h.navigator.show();
        // The view may not exist yet, so it is looked up and tested for null before its visibility
        // is read.
        QVERIFY(waitUntil([&] { return h.find("dietIntakeView") && h.find("dietIntakeView")->isVisible(); }));
    }

    void settingsBringsTheQuestionnaireBack() {
        DietHarness h;
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        // The harness profile is completed, so the questionnaire appears here because of the
        // button and not because the answers are missing.
        QTest::mouseClick(h.find<QPushButton>("dietSettings"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.find("dietIntakeView") && h.find("dietIntakeView")->isVisible(); }));
    }

    // Follows the calorie target through three switches: to a member whose plan fails, back to the
    // patient, and quickly there and back with the member's reply arriving last. The total of plan
    // requests marks each stage: 2, 3 and 5.
    void aPlanNeverShowsUnderAnotherMember() {
        DietHarness h(oneMember());
        h.open();
        QVERIFY(waitUntil([&] { return h.settled() && h.state().targetCalories(); }));
        // The member's plan fails: the patient's target must not stay on show for her.
        h.env.server.enqueue("GET", kPlan, FakeReply::json({{"detail", "no plan"}}, 404));
        h.state().selectMember(QStringLiteral("f 1"));
        // Waits for the target to be empty, not for another number: with no plan for the member
        // there is no figure to show, and the label falls back to its general text.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kPlan) == 2 && h.settled() && !h.state().targetCalories(); }));
        QCOMPARE(h.find<QLabel>("calorieTarget")->text(), QStringLiteral("Nutrition estimates from the food and portions you log."));

        h.state().selectMember(QStringLiteral("f 1"));  // already selected: nothing
        h.state().selectMember(std::nullopt);
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kPlan) == 3 && h.settled() && h.state().targetCalories(); }));
        // A slow plan for the member lands after the switch back to the patient: dropped.
        FakeReply slow = FakeReply::json({{"target_calories_int", 1500}});
        slow.delayMs = 250;
        h.env.server.enqueue("GET", kPlan, slow);
        // Both switches happen before any reply can be handled. The member's request goes first
        // and takes the queued 1500, the patient's gets the standing 1900.
        h.state().selectMember(QStringLiteral("f 1"));
        h.state().selectMember(std::nullopt);
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kPlan) == 5 && h.settled(); }));
        // Without this the check could run before the slow reply has landed, and would pass
        // without proving that it was dropped.
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.state().targetCalories().value_or(0), 1900);
    }

    // Three of the four rows answer with status 200, so success by status is not enough: the body
    // must also be an object whose fields have the right types.
    void aDayThatFailsToLoadRefusesChanges_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("empty reply") << QByteArray() << 200;
        QTest::newRow("a list") << QByteArray("[]") << 200;
        QTest::newRow("wrong type") << QByteArray(R"J({"water_ml":"lots"})J") << 200;
        QTest::newRow("server error") << QByteArray(R"J({"detail":"x"})J") << 500;
    }
    void aDayThatFailsToLoadRefusesChanges() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        DietHarness h;
        h.days["2026-12-17"] = {{"items", Json::array({entry("Idli", "Breakfast", 140)})}, {"water_ml", 500}};
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        // Queued after the start-up day has loaded, so it hits the 16th while the entries of the
        // 17th are still in the state.
        h.env.server.enqueue("GET", kDayLog, FakeReply::raw(status, body));
        QVERIFY(h.state().changeDate(-1));
        QVERIFY(waitUntil([&] { return h.settled() && h.state().dayLoadError(); }));
        QVERIFY(h.find("dayLoadError")->isVisible());
        QCOMPARE(h.find<QLabel>("dayLoadErrorText")->text(), QStringLiteral("Could not load this day. Reload before making changes."));
        // The entries on show stay, but nothing may write them under this day.
        QCOMPARE(int(h.state().day().items.size()), 1);
        // Writes carry the whole day. A change accepted now would store the 17th's Idli and 500 ml
        // under the 16th, so the state refuses it and the buttons are disabled too.
        QVERIFY(!h.state().addWater(250));
        QVERIFY(!h.state().addItem(entry("Tea", "Snacks", 75)));
        QVERIFY(!h.find<WellnessAction>("addWaterAction")->isEnabled());
        QVERIFY(!h.find<QPushButton>("saveNote")->isEnabled());
        QVERIFY(!h.find("mealCard_Breakfast")->findChild<QToolButton*>("addFood")->isEnabled());
        QCOMPARE(h.posts().size(), 0);
        QTest::mouseClick(h.find<QPushButton>("dayLoadErrorButton"), Qt::LeftButton);
        // The reload meets the standing route, which knows no entries for the 16th. The empty list
        // shows that the entries held over from the 17th have been replaced.
        QVERIFY(waitUntil([&] { return h.settled() && !h.state().dayLoadError(); }));
        QVERIFY(h.state().day().items.empty());
    }

    void changesWaitForTheDayLoad() {
        DietHarness h;
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        FakeReply slow = FakeReply::json({{"items", Json::array()}});
        slow.delayMs = 200;
        h.env.server.enqueue("GET", kDayLog, slow);
        QVERIFY(h.state().changeDate(-1));
        // Asked directly after the move, with the load still open, so the change is refused
        // instead of being queued for later.
        QVERIFY(!h.state().addWater(250));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QVERIFY(h.state().addWater(250));
        QVERIFY(waitUntil([&] { return h.posts().size() == 1 && h.settled(); }));
        // Once the day has loaded the same change is accepted, and it is written under the day
        // moved to.
        QCOMPARE(json::str(h.posts().at(0).json(), "log_date"), QStringLiteral("2026-12-16"));
    }

    // Covers meal types outside the four standing cards, including one in lower case: "brunch"
    // gets a card titled "Brunch". These cards come after the standing four.
    void entriesOfOtherSlotsShowInACardOfTheirOwn() {
        DietHarness h;
        h.days["2026-12-17"] = {{"items", Json::array({entry("Idli", "Breakfast", 140), entry("Banana", "Pre-Workout", 95),
                                                       entry("Eggs Benedict", "brunch", 400)})}};
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QCOMPARE(h.tab()->mealCardTitles(), QStringList({"Breakfast", "Lunch", "Snacks", "Dinner", "Pre-Workout", "Brunch"}));
        // 140 + 95 + 400 = 635, so entries of the extra slots count towards the day's energy as
        // well.
        QCOMPARE(h.find<QLabel>("metricValue")->text(), QStringLiteral("635 kcal"));
        QTest::mouseClick(h.find("mealCard_Brunch")->findChild<QToolButton*>("removeFood"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.posts().size() == 1 && h.settled(); }));
        QCOMPARE(int(h.posts().at(0).json()["items"].size()), 2);
        // The extra card goes away with its last entry, while Lunch, Snacks and Dinner stay
        // although they are empty.
        QCOMPARE(h.tab()->mealCardTitles(), QStringList({"Breakfast", "Lunch", "Snacks", "Dinner", "Pre-Workout"}));
    }

    void saveNoteConfirmsOnlyAfterTheWrite() {
        DietHarness h;
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        // The note field is folded away at first; its header has to be pressed before the field
        // can be seen and typed into.
        QTest::mouseClick(h.find<QToolButton>("notesHeader"), Qt::LeftButton);
        auto* notes = h.find<QPlainTextEdit>("dayNotes");
        QVERIFY(waitUntil([&] { return notes->isVisible(); }));
        notes->setFocus();
        QTest::keyClicks(notes, "  Felt light  ");
        // Typing alone writes nothing; the note is sent when Save is pressed.
        QCOMPARE(h.posts().size(), 0);
        h.env.server.enqueue("POST", kDayLog, FakeReply::json({{"detail", "no"}}, 500));
        QTest::mouseClick(h.find<QPushButton>("saveNote"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.posts().size() == 1 && h.settled(); }));
        // The failed write has ended by now, so a confirmation tied to the click instead of the
        // reply would be on show here.
        QVERIFY(h.message() != QStringLiteral("Journal saved."));
        QTest::mouseClick(h.find<QPushButton>("saveNote"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Journal saved."); }));
        // The second write carries the note without the spaces around it, and its success also
        // clears the failure kept from the first.
        QCOMPARE(json::str(h.posts().at(1).json(), "notes"), QStringLiteral("Felt light"));
        QVERIFY(!h.state().hasFailedSaves());
    }

    // Goes from a meal card through search, category filter and serving dialog to the saved entry,
    // with Down and Return choosing the food and Return confirming the serving.
    void theLoggerByKeyboardLogsACatalogueServing() {
        DietHarness h;
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QTest::mouseClick(h.find("mealCard_Snacks")->findChild<QToolButton*>("addFood"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "foodSearch"; }));
        auto* logger = h.find<FoodSearchAndLogModal>("foodLogger");
        QTest::keyClicks(QApplication::focusWidget(), "dal");
        // These are row numbers in the full catalogue, not positions in the filtered list, so they
        // depend on the catalogue's order and have to be updated when it changes.
        QCOMPARE(logger->filter()->sourceRows(), QList<int>({8, 30, 31, 74, 75, 76}));
        QTest::mouseClick(h.find<QPushButton>("category_Dinner"), Qt::LeftButton);
        // The category narrows the search instead of replacing it: of the six rows matching "dal"
        // three are left. Alcohol leaves none, which brings up the no-match message.
        QCOMPARE(logger->filter()->sourceRows(), QList<int>({74, 75, 76}));
        QTest::mouseClick(h.find<QPushButton>("category_Alcohol"), Qt::LeftButton);
        QVERIFY(h.find("foodNoMatch")->isVisible());
        QTest::mouseClick(h.find<QPushButton>("category_All"), Qt::LeftButton);
        h.find<QLineEdit>("foodSearch")->setFocus();
        // The keys go to the search field, which keeps the focus while the list below is steered
        // from it.
        QTest::keyClick(h.find<QLineEdit>("foodSearch"), Qt::Key_Down);
        QTest::keyClick(h.find<QLineEdit>("foodSearch"), Qt::Key_Return);
        QDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = h.navigator.window()->findChild<QDialog*>("servingDialog")) && dialog->isVisible(); }));
        QCOMPARE(dialog->findChild<QLabel*>("servingTitle")->text(), QStringLiteral("Yellow Moong/Toor Dal Tadka"));
        // The slot comes from the card whose add button opened the logger.
        QVERIFY(dialog->findChild<QPushButton*>("slot_Snacks")->isChecked());
        QTest::mouseClick(dialog->findChild<QPushButton*>("serving_2.0x"), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel*>("servingEnergy")->text(), QStringLiteral("320 kcal"));
        // Return is sent once the dialog is the active window, so it meets the dialog in the state
        // a user would find it in.
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.posts().size() == 1 && h.settled(); }));
        // The logger closes by itself after a successful log; no further key is needed.
        QVERIFY(waitUntil([&] { return !h.find("foodLogger"); }));
        const Json item = h.posts().at(0).json()["items"][0];
        QCOMPARE(json::str(item, "name"), QStringLiteral("Yellow Moong/Toor Dal Tadka (2.0x)"));
        QCOMPARE(json::str(item, "meal_type"), QStringLiteral("Snacks"));
        // The slot is written under two keys, meal_type and meal, and both must carry the same
        // value.
        QCOMPARE(json::str(item, "meal"), QStringLiteral("Snacks"));
        QCOMPARE(h.message(), QStringLiteral("Added \"Yellow Moong/Toor Dal Tadka (2.0x)\" (+320 kcal) to Snacks! 🍽️"));
        QCOMPARE(h.tab()->mealCardTitles().at(2), QStringLiteral("Snacks"));
        QCOMPARE(h.find("mealCard_Snacks")->findChild<QLabel*>("entryTitle")->text(), QStringLiteral("Yellow Moong/Toor Dal Tadka (2.0x)"));
    }

    void theCustomFormEstimatesAndLogs() {
        DietHarness h;
        h.env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        fireAndForget(h.tab()->openAddFoodModal(QStringLiteral("Dinner")));
        FoodSearchAndLogModal* logger = nullptr;
        QVERIFY(waitUntil([&] { return (logger = h.find<FoodSearchAndLogModal>("foodLogger")) && logger->isVisible(); }));
        // Typed so that the text can be looked for again after the form has been switched back and
        // forth.
        QTest::keyClicks(h.find<QLineEdit>("foodSearch"), "roti");
        QTest::mouseClick(h.find<QPushButton>("foodLoggerMode"), Qt::LeftButton);
        QCOMPARE(h.find<QPushButton>("foodLoggerMode")->text(), QStringLiteral("Search Catalog"));
        // Switching to the form puts the cursor in the name field, which is why the next key can
        // go to whichever widget has the focus.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == h.find<QLineEdit>("customName"); }));
        // Saving without a name is refused with the warning.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The warning is shown on the logger itself, so it is looked up there and not on the page.
        QCOMPARE(MessageBar::current(logger)->text(), QStringLiteral("Please enter food item name."));
        QTest::keyClicks(h.find<QLineEdit>("customName"), "Jowar Roti");
        // One press fills the portion and also the estimates, 230 kcal and 7.0 for protein, which
        // are then logged as they stand.
        QTest::mouseClick(h.find<QPushButton>("quick_2 Rotis / Pieces"), Qt::LeftButton);
        QCOMPARE(h.find<QLineEdit>("customPortion")->text(), QStringLiteral("2 Rotis / Pieces"));
        QCOMPARE(h.find<QLineEdit>("customCalories")->text(), QStringLiteral("230"));
        QCOMPARE(h.find<QLineEdit>("customProtein")->text(), QStringLiteral("7.0"));
        // Toggling keeps what was typed.
        QTest::mouseClick(h.find<QPushButton>("foodLoggerMode"), Qt::LeftButton);
        QCOMPARE(h.find<QLineEdit>("foodSearch")->text(), QStringLiteral("roti"));
        QTest::mouseClick(h.find<QPushButton>("foodLoggerMode"), Qt::LeftButton);
        QCOMPARE(h.find<QLineEdit>("customName")->text(), QStringLiteral("Jowar Roti"));
        // The logger was opened for Dinner; the timing chosen here takes its place, so the entry
        // is logged as Pre-Workout and gets a card after the standing four.
        QTest::mouseClick(h.find<QPushButton>("timing_Pre-Workout"), Qt::LeftButton);
        h.find<QLineEdit>("customName")->setFocus();
        QTest::keyClick(h.find<QLineEdit>("customName"), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.posts().size() == 1 && h.settled(); }));
        const Json item = h.posts().at(0).json()["items"][0];
        QCOMPARE(json::str(item, "meal_type"), QStringLiteral("Pre-Workout"));
        QCOMPARE(json::integer(item, "calories"), 230);
        // The time text ends with the slot in brackets. Just the ending is checked, leaving the
        // format of the time itself free.
        QVERIFY(json::str(item, "time").endsWith(QStringLiteral(" (Pre-Workout)")));
        QCOMPARE(h.tab()->mealCardTitles().last(), QStringLiteral("Pre-Workout"));
    }

    void escapeClosesTheLoggerWithoutLogging() {
        DietHarness h;
        h.open();
        QVERIFY(waitUntil([&] { return h.settled(); }));
        fireAndForget(h.tab()->openAddFoodModal(QStringLiteral("Lunch")));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "foodSearch"; }));
        // Escape goes to the search field, as it would for a user who has just opened the logger,
        // and has to close the whole logger from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !h.find("foodLogger"); }));
        QVERIFY(h.state().day().items.empty());
        QCOMPARE(h.posts().size(), 0);
    }
};

// Creates the QApplication the widgets need and runs the slots in the order they are declared. The
// include below it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(DietTrackerPageTest)
#include "diet_tracker_page_test.moc"
