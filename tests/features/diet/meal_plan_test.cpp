// The meal plan tab: the rotation of the dos and don'ts by date and by vitals, the menu's
// defaults for missing keys, option swaps, and the tab against the fake server (its loads, the
// menu card, an empty reply, and a menu handed back by the coach).

#include "core/widgets/message_bar.h"
#include "features/diet/data/meal_plan.h"
#include "features/diet/meal_plan_test_helpers.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/test_services.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace mp = meal_plan;

namespace {

// The same constant scripts the fake server's reply and counts the requests, so it has to match
// the path the page asks for exactly.
const QString kMenu = QStringLiteral("/patient-portal/diet/next-day-menu");

// The gaps in this menu are what the tests read. Two of the five macros have no key, option 2 of
// breakfast is named by dish_name instead of name, lunch has meal_name instead of slot_title, and
// dinner has neither title nor a second option. Filling a gap here removes the case that covers
// its default.
Json menu() {
    return Json::parse(R"J({"cuisine_summary":"South Indian Light","focus_tag":"High Fiber",
        "daily_macros_target":{"calories":1750,"protein_g":80,"fiber_g":30},
        "meals":{"breakfast":{"slot_title":"Sunrise Breakfast","recommended_time":"8:00 AM",
                              "option_1":{"name":"Ragi Dosa","calories":220,"protein_g":7,"carbs_g":38,"fat_g":4,"digestive_tip":"Chew well"},
                              "option_2":{"dish_name":"Millet Upma","calories":240}},
                 "lunch":{"meal_name":"Lunch Plate","option_1":{"name":"Dal & Rice"}},
                 "dinner":{"option_1":{"name":"Khichdi","fiber_g":6}}},
        "pre_bed_ritual":{"timing":"9:30 PM"}})J");
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for its
// namesake, which then runs once per row. The two tab tests each build their own services and
// window, so scripted replies, request counts and swapped options don't carry over.
class MealPlanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The three entries are consecutive and wrap after the fifth, as in 5, 1, 2. The start moves
    // on by one from 31 December 2024 (5) to 1 January 2025 (1). It isn't a plain running count of
    // days, though: the two New Year's Days lie 365 days apart, a multiple of five, yet start at 1
    // and 2.
    void rotationByDate_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QList<int>>("entries");  // counted from 1
        QTest::newRow("16 December 2026") << QDate(2026, 12, 16) << QList<int>{1, 2, 3};
        QTest::newRow("1 January 2026") << QDate(2026, 1, 1) << QList<int>{2, 3, 4};
        QTest::newRow("31 December 2024") << QDate(2024, 12, 31) << QList<int>{5, 1, 2};
        QTest::newRow("1 January 2025") << QDate(2025, 1, 1) << QList<int>{1, 2, 3};
    }
    void rotationByDate() {
        QFETCH(QDate, date);
        QFETCH(QList<int>, entries);
        const QStringList all = mp::dos(mp::Stream::ayurveda, {});
        QStringList expected;
        // The table counts from 1 and the list from 0, so the row 5, 1, 2 expects the items at 4,
        // 0 and 1. The comparison is by position, so the order counts too.
        for (int e : entries) expected << all.at(e - 1);
        QCOMPARE(mp::shownToday(all, mp::dayIndex(date)), expected);
    }

    // Blood pressure is judged from its text whatever the case: "Hypertension Stage 1" and "HIGH"
    // count as high, while "Low / Hypotension" doesn't, although it resembles the first. The flags
    // need a real JSON boolean, so the text "true" leaves diabetic unset. The "null" row parses to
    // a JSON null, not an empty object, and must yield no vitals.
    void vitals_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("diabetic");
        QTest::addColumn<bool>("high");
        QTest::addColumn<bool>("thyroid");
        QTest::newRow("none") << "null" << false << false << false;
        QTest::newRow("stage 1") << R"J({"blood_pressure":"Hypertension Stage 1"})J" << false << true << false;
        QTest::newRow("upper-case HIGH") << R"J({"blood_pressure":"HIGH"})J" << false << true << false;
        QTest::newRow("low") << R"J({"blood_pressure":"Low / Hypotension"})J" << false << false << false;
        QTest::newRow("diabetic as text") << R"J({"is_diabetic":"true","has_thyroid":true})J" << false << false << true;
        QTest::newRow("diabetic") << R"J({"is_diabetic":true})J" << true << false << false;
    }
    void vitals() {
        QFETCH(QString, summary);
        const mp::Vitals v = mp::vitalsFrom(Json::parse(summary.toStdString()));
        // QTEST compares the value with the current row's column of that name, so these strings
        // must match the names given to addColumn.
        QTEST(v.diabetic, "diabetic");
        QTEST(v.highBloodPressure, "high");
        QTEST(v.thyroid, "thyroid");
    }

    // Each vital replaces the wording at a fixed position instead of adding an entry, so positions
    // 0, 1 and 2 can be compared between the two lists. The flags are passed by position;
    // reordering them in Vitals would still compile but change what these cases cover.
    void allopathyWordingsFollowTheVitals() {
        const QStringList plain = mp::dos(mp::Stream::allopathy, {});
        QVERIFY(plain.at(0).startsWith(QStringLiteral("Maintain steady protein pacing")));
        QVERIFY(plain.at(1).startsWith(QStringLiteral("Target 30-35ml")));
        QVERIFY(plain.at(2).startsWith(QStringLiteral("Incorporate omega-3")));
        const QStringList all = mp::dos(mp::Stream::allopathy, {true, true, true});
        QVERIFY(all.at(0).startsWith(QStringLiteral("Preload fiber")));
        QVERIFY(all.at(1).startsWith(QStringLiteral("Boost cellular potassium")));
        QVERIFY(all.at(2).startsWith(QStringLiteral("Always steam cruciferous")));
        QVERIFY(mp::donts(mp::Stream::allopathy, {}).at(3).startsWith(QStringLiteral("Do not sleep immediately")));
        QVERIFY(mp::donts(mp::Stream::allopathy, {true, true, false}).at(2).startsWith(QStringLiteral("Strictly avoid added table salt")));
        // An index past the stream buttons' range falls back to homeopathy, the stream that
        // stream_2 selects in the last test.
        QCOMPARE(mp::streamOf(7), mp::Stream::homeopathy);
    }

    // Titles are looked up in steps: the slot's own title, then meal_name as for lunch, then the
    // name passed by the caller as for dinner. An absent option must still be usable, giving a
    // general dish name and "--" for its numbers.
    void missingKeysHaveTheirDefaults() {
        const Json m = menu();
        const Json& dinner = m["meals"]["dinner"];
        QCOMPARE(mp::slotTitle(dinner, "Dinner"), QStringLiteral("Dinner"));
        QCOMPARE(mp::slotTitle(m["meals"]["lunch"], "Lunch"), QStringLiteral("Lunch Plate"));
        QCOMPARE(mp::dishName(mp::option(m["meals"]["breakfast"], 2)), QStringLiteral("Millet Upma"));
        QCOMPARE(mp::dishName(mp::option(dinner, 2)), QStringLiteral("Nutritious Balanced Meal"));
        QCOMPARE(mp::shown(mp::option(dinner, 2), "calories"), QStringLiteral("--"));
        QCOMPARE(mp::digestiveTip(mp::option(m["meals"]["breakfast"], 1)), QStringLiteral("Chew well"));
        // The message has its own fallback, "Substitute Option", which differs from the card's
        // "Nutritious Balanced Meal" for the same absent dish.
        QCOMPARE(mp::swapMessage(dinner, "Dinner", 2), QStringLiteral("Substituted Dinner with Option 2: Substitute Option"));
        QCOMPARE(mp::swapMessage(m["meals"]["breakfast"], "Breakfast", 1),
                 QStringLiteral("Switched Sunrise Breakfast back to Option 1: Ragi Dosa"));
    }

    void theTabShowsTheMenuAndSwaps() {
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("GET", kMenu, FakeReply::json({{"menu", menu()}, {"already_generated_today", true},
                                                     {"profile_summary", {{"is_diabetic", true}}}}));
        env.server.on("GET", "/patient-portal/diet/profile", FakeReply::json({{"intake_completed", true}}));
        env.server.on("GET", "/patient-portal/nutrition/daily-log", FakeReply::json({{"items", Json::array()}}));
        // Signing in may leave requests in the log, so it is cleared before the window is built
        // and the counts below cover the page's own loads only.
        env.server.clearLog();
        MealPlanWindow w(env);
        auto* page = w.page;
        QVERIFY(w.loaded());
        QCOMPARE(env.server.count("GET", kMenu), 2);
        QCOMPARE(env.server.count("GET", "/patient-portal/diet/next-day-preference"), 1);
        MealPlanTab* tab = w.showMealPlan();
        QVERIFY(waitUntil([&] { return tab->findChild<QLabel*>("cuisineSummary"); }));
        QCOMPARE(tab->findChild<QLabel*>("plannerLine")->text(),
                 QStringLiteral("Your personalized 2-option menu for tomorrow is active and locked (1x daily limit)."));
        QStringList macros;
        for (QLabel* l : tab->findChildren<QLabel*>("macroValue")) macros << l->text();
        // A missing macro keeps its unit, so the two without a key read "--g". The labels come
        // back in child order, which makes this a check of the layout order as well.
        QCOMPARE(macros, QStringList({"1750 kcal", "80g", "--g", "--g", "30g"}));
        QStringList slots;
        for (QLabel* l : tab->findChildren<QLabel*>("slotTitle")) slots << l->text();
        QCOMPARE(slots, QStringList({"Sunrise Breakfast", "Lunch Plate", "Dinner"}));
        QCOMPARE(tab->findChild<QLabel*>("ritualDrink")->text(), QStringLiteral("Warm Spiced Almond or Golden Herbal Infusion"));
        // Diabetic: the first allopathy wording of do 1 is among today's three or not, by the day; the
        // rotation itself is tested above, here the vitals reach the card.
        const QStringList all = mp::dos(mp::Stream::allopathy, {true, false, false});
        for (const QString& d : tab->shownDos()) QVERIFY(all.contains(d));

        QWidget* breakfast = tab->findChild<QWidget*>("mealSlot_breakfast");
        breakfast->findChild<QPushButton*>("swapOption")->click();
        // The slot is looked up afresh on every poll, so the wait holds whether the swap rebuilds
        // the slot or changes it in place; the earlier breakfast pointer isn't used after the
        // click.
        QVERIFY(waitUntil([&] {
            QWidget* b = tab->findChild<QWidget*>("mealSlot_breakfast");
            return b && b->findChild<QLabel*>("dishName")->text() == QStringLiteral("Millet Upma");
        }));
        // The dish has only dish_name, which the card shows as "Millet Upma", while the message
        // goes by name and so falls back to "Substitute Option".
        QCOMPARE(MessageBar::current(tab)->text(), QStringLiteral("Substituted Sunrise Breakfast with Option 2: Substitute Option"));
        QCOMPARE(tab->findChild<QWidget*>("mealSlot_breakfast")->findChild<QLabel*>("optionBadge")->text(), QStringLiteral("Option 2 (Swapped)"));

        // An empty reply keeps the menu; a menu from the coach replaces it without a request.
        env.server.on("GET", kMenu, FakeReply::empty(200));
        QVERIFY(runTask(page->state().loadNextDayMenu()).ok());
        QVERIFY(page->state().nextDayMenu().is_object());
        // Taken after the empty reload, so that the comparison at the end covers only what
        // setNextDayMenu causes.
        const int requests = env.server.requests().size();
        // This menu has no focus_tag and no meals, so the card falls back to "Balanced" and drops
        // the breakfast slot. Passing false also lifts the daily lock that the first reply had
        // set, which is why the status offers a generation again.
        page->state().setNextDayMenu(Json{{"cuisine_summary", "Coastal"}, {"meals", Json::object()}}, false);
        QVERIFY(waitUntil([&] { return tab->findChild<QLabel*>("cuisineSummary") && tab->findChild<QLabel*>("cuisineSummary")->text() == "Coastal"; }));
        QVERIFY(!tab->findChild<QWidget*>("mealSlot_breakfast"));
        QCOMPARE(tab->findChild<QLabel*>("focusTag")->text(), QStringLiteral("Balanced"));
        QCOMPARE(tab->findChild<QLabel*>("plannerStatus")->text(), QStringLiteral("1 Generation Available Today for Tomorrow's Menu."));
        QCOMPARE(env.server.requests().size(), requests);
    }

    void withoutAMenuTheTabOffersThePlanner() {
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("GET", kMenu, FakeReply::json({{"menu", nullptr}, {"already_generated_today", false}}));
        env.server.on("GET", "/patient-portal/diet/profile", FakeReply::json({{"intake_completed", true}}));
        env.server.on("GET", "/patient-portal/nutrition/daily-log", FakeReply::json({{"items", Json::array()}}));
        MealPlanWindow w(env);
        QVERIFY(w.loaded());
        MealPlanTab* tab = w.showMealPlan();
        QVERIFY(waitUntil([&] { return tab->findChild<QWidget*>("noMenuCard"); }));
        QCOMPARE(tab->findChild<QPushButton*>("plannerButton")->text(), QStringLiteral("Plan Tomorrow's Meals with AI Diet Coach"));
        QCOMPARE(tab->shownDos().size(), 3);
        tab->findChild<QPushButton*>("stream_2")->click();
        const QStringList homeo = mp::dos(mp::Stream::homeopathy, {});
        // The dos are read straight after the click with no wait, so the tab has to switch streams
        // before click() returns. The size check above was made on the stream shown first.
        for (const QString& d : tab->shownDos()) QVERIFY(homeo.contains(d));
    }
};

QTEST_MAIN(MealPlanTest)
#include "meal_plan_test.moc"
