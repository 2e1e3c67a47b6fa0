// The diet journal on the local platform: the fixture patient finds her completed profile, her
// two family members and today's journal; a written day is what the next page reads back, per
// member, and another patient is asked for the questionnaire.

#include "local_platform.h"

#include "features/diet/data/diet_coach.h"
#include "features/diet/presentation/diet_coach_sheet.h"
#include "features/diet/presentation/diet_intake_view.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/family_members_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/meal_plan_tab.h"
#include "support/diet_fixtures.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Runs the diet tracker page, the questionnaire, the family page and the coach's sheet against the
// local platform, and checks that what one page writes a later page or request reads back. The
// page loads and saves asynchronously, so the tests poll with settled() before they look at its
// state. It holds when nothing is loading or saving, the tabs exist and the current view is the
// widget around them, which rules out the questionnaire. The tabs are tested for null before their
// parent is asked for. Tests that build pages delete them and wait for posted events before they
// end.
bool settled(DietAndNutritionTrackerPage* page) {
    return !page->state().isLoading() && !page->state().isSaving() && page->tabs() &&
           page->currentView() == page->tabs()->parentWidget();
}

}  // namespace

class DietRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Writes 250 ml of water for the patient and 500 ml for a family member, deletes the page, and
    // reads both back through a new one. The new page has a state of its own, so the amounts can
    // only have come from the platform.
    void aWrittenDayIsReadBackPerMember() {
        TestServices env;
        // The test clock is moved to the present before the platform and the page are built, so
        // that the page opens on the real current day.
        env.clock->current = QDateTime::currentDateTimeUtc();
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        QWidget window;
        window.resize(1280, 900);
        auto* page = new DietAndNutritionTrackerPage(env.services(), &window);
        window.show();
        QVERIFY(waitUntil([&] { return settled(page); }));
        DietTrackerState& state = page->state();
        QCOMPARE(int(state.familyMembers().size()), 2);
        QCOMPARE(int(state.day().items.size()), 3);
        QCOMPARE(state.targetCalories().value_or(0), 1850);
        // The starting amount is remembered, so the later check expects this value plus 250 and
        // does not depend on what the fixture holds.
        const qint64 water = state.day().waterMl;
        QVERIFY(state.addWater(250));
        QVERIFY(waitUntil([&] { return !state.isSaving(); }));
        // Saving also ends when a save fails, so the end of the wait alone does not prove that the
        // water was stored.
        QVERIFY(!state.hasFailedSaves());

        state.selectMember(QStringLiteral("fm-101"));
        // settled() may still be true from the previous member right after the selection. Waiting
        // for the member's own target of 1600, where the patient has 1850, makes sure that the new
        // data has arrived.
        QVERIFY(waitUntil([&] { return settled(page) && state.targetCalories() == 1600; }));
        QVERIFY(state.day().items.empty());
        QVERIFY(state.addWater(500));
        QVERIFY(waitUntil([&] { return !state.isSaving(); }));
        delete page;

        auto* again = new DietAndNutritionTrackerPage(env.services(), &window);
        again->show();
        QVERIFY(waitUntil([&] { return settled(again); }));
        QCOMPARE(again->state().day().waterMl, water + 250);
        again->state().selectMember(QStringLiteral("fm-101"));
        // The amount is part of the wait, since the page can look settled while it still shows the
        // patient's day. Exactly 500 also shows that the patient's 250 was not added to the
        // member.
        QVERIFY(waitUntil([&] { return settled(again) && again->state().day().waterMl == 500; }));
        delete again;
        QVERIFY(waitForPosted());
    }

    // A patient without a diet profile gets the questionnaire in place of the tabs. Saving it must
    // bring up the tabs with an empty family and the age that was entered. The second half adds a
    // family member through the API and reloads both pages by hand, because neither of them made
    // that request.
    void aNewcomerFillsTheQuestionnaireAndKeepsAFamily() {
        TestServices env;
        env.clock->current = QDateTime::currentDateTimeUtc();
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::dietNewcomer(), "email"), QStringLiteral("patient")));
        QWidget window;
        window.resize(1280, 900);
        auto* page = new DietAndNutritionTrackerPage(env.services(), &window);
        window.show();
        ComprehensiveDietIntakeView* view = nullptr;
        // The lookup is repeated on each poll, since the view may not exist at first. It must also
        // be visible, as a hidden child would be found as well.
        QVERIFY(waitUntil([&] { return (view = page->findChild<ComprehensiveDietIntakeView*>()) && view->isVisible(); }));
        view->findChild<QLineEdit*>("intakeAge")->setText("27");
        auto* gender = view->findChild<QComboBox*>("intakeGender");
        gender->setCurrentIndex(0);
        // Qt emits activated only when a user picks an entry, not when the index is set from code,
        // so the signal is sent by hand for the view to take the choice.
        Q_EMIT gender->activated(0);
        view->findChild<QLineEdit*>("intakeWeight")->setText("58");
        // The two later steps are passed without any entry, so only age, gender and weight are
        // filled in when the questionnaire is saved.
        view->nextStep();
        view->nextStep();
        view->findChild<QPushButton*>("intakeSave")->click();
        QVERIFY(waitUntil([&] { return settled(page); }));
        QVERIFY(page->state().familyMembers().empty());
        QCOMPARE(json::integer(page->state().dietProfile(), "age"), 27);

        auto* family = new FamilyMembersPage(env.services(), &window);
        family->show();
        QVERIFY(waitUntil([&] { return !family->isLoading(); }));
        QVERIFY(family->members().empty());
        const auto added = runTask(env.api().post(QStringLiteral("/patient-portal/family-members"),
                                                  Json{{"full_name", "Kiran Pillai"}, {"relation", "Husband"}}));
        QVERIFY(added.ok());
        QVERIFY(runTask(family->load()).ok());
        QCOMPARE(int(family->members().size()), 1);
        // The tracker page was loaded when the family was still empty, so it has to fetch the
        // family again before the new member can appear in its state.
        QVERIFY(runTask(page->state().loadFamilyAndInitialData()).ok());
        QCOMPARE(page->state().familyMembers().at(0).fullName, QStringLiteral("Kiran Pillai"));
        delete family;
        delete page;
        QVERIFY(waitForPosted());
    }

    // The patient without a menu runs the coach's wizard to a generation; the tab then holds the
    // menu, the day's generation is used, and the coach answers questions about the new menu.
    void thePlannerGeneratesTomorrowsMenuOncePerDay() {
        TestServices env;
        env.clock->current = QDateTime::currentDateTimeUtc();
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::dietPlanner(), "email"), QStringLiteral("patient")));
        QWidget window;
        window.resize(1280, 900);
        auto* page = new DietAndNutritionTrackerPage(env.services(), &window);
        window.show();
        // The menu has a loading flag of its own that settled() does not look at. Without it the
        // checks below could run before the menu reply is in.
        QVERIFY(waitUntil([&] { return settled(page) && !page->state().isMenuLoading(); }));
        // Both starting conditions matter. With a menu present or the day's generation already
        // used, the checks at the end would prove nothing about this run.
        QVERIFY(!page->state().nextDayMenu().is_object());
        QVERIFY(!page->state().alreadyGeneratedToday());
        page->tabs()->setCurrentIndex(1);
        QVERIFY(waitUntil([&] { return page->mealPlanTab()->findChild<QPushButton*>("planMenuNow"); }));
        page->mealPlanTab()->findChild<QPushButton*>("planMenuNow")->click();
        AIDietPlannerChatbotSheet* sheet = nullptr;
        // The sheet is searched from the window and not from the page, and only appears some time
        // after the click.
        QVERIFY(waitUntil([&] { return (sheet = window.findChild<AIDietPlannerChatbotSheet*>()); }));
        DietCoachState& coach = sheet->state();
        QVERIFY(coach.messages().first().text.contains(QStringLiteral("• Profile: 41y Female | Teacher / Standing Job (Moderate)")));
        QVERIFY(coach.messages().first().text.contains(QStringLiteral("Diabetes: Active")));
        // The choice of three meals decides the shape of the menu, and is the reason why the
        // evening snack must be missing from it later.
        coach.selectMealFrequency(3);
        QVERIFY(waitUntil([&] { return coach.messages().last().text == diet_coach::step2Question(); }));
        // Only North Indian is toggled here, yet the finished summary reads South Indian + North
        // Indian. The toggle therefore adds to a choice that already stands and does not replace
        // it.
        coach.toggleCuisine(QStringLiteral("North Indian"));
        coach.confirmCuisineSelection();
        // The step number alone is not enough, because the last message may still be the patient's
        // own answer. The next choice is made only after the coach has replied.
        QVERIFY(waitUntil([&] { return coach.wizardStep() == 3 && coach.messages().last().isUser == false; }));
        // The second protein option is what puts Boiled Eggs into the lunch dish checked below.
        // Changing the order of the options would break that check.
        coach.selectProtein(diet_coach::proteinOptions().at(1));
        QVERIFY(waitUntil([&] { return coach.wizardStep() == 4 && coach.messages().last().isUser == false; }));
        coach.selectFocus(diet_coach::focusOptions().at(3));
        QVERIFY(waitUntil([&] { return coach.wizardStep() == 5 && coach.messages().last().isUser == false; }));
        QVERIFY(runTask(coach.generateMenu()).ok());
        QCOMPARE(coach.wizardStep(), 6);
        // This is a separate copy, so it can still be compared after the page and its state have
        // been deleted.
        const Json menu = page->state().nextDayMenu();
        QCOMPARE(json::str(menu, "cuisine_summary"), QStringLiteral("South Indian + North Indian"));
        QVERIFY(!json::has(json::at(menu, "meals"), "evening_snack"));
        QVERIFY(json::str(json::at(json::at(json::at(menu, "meals"), "lunch"), "option_2"), "name").endsWith(QStringLiteral("with Boiled Eggs")));
        QVERIFY(waitUntil([&] { return page->mealPlanTab()->findChild<QLabel*>("cuisineSummary"); }));

        const auto recipe = runTask(coach.askQuickRecipe(QStringLiteral("Rajma with Jeera Rice")));
        QVERIFY(recipe.ok());
        QVERIFY(coach.messages().last().text.startsWith(QStringLiteral("**Rajma with Jeera Rice in 3 steps**")));

        // The day's one generation is used: a second one hands back the same menu, and so does a new page.
        const auto second = runTask(env.api().post(QStringLiteral("/patient-portal/diet/generate-next-day-menu"),
                                                   Json{{"meal_frequency", 4}, {"cuisine_preference", "Chinese / Pan-Asian"},
                                                        {"protein_sources", "Vegan (Tofu, Chana, Soya)"}, {"energy_focus", "High Energy & Active Day"}}));
        // The second request asks for four meals, another cuisine and vegan proteins. Getting the
        // first menu back unchanged shows that these wishes were not used for a new one.
        QVERIFY(second.ok());
        QVERIFY(json::isTrue(*second.value, "already_generated_today"));
        QCOMPARE(json::at(*second.value, "menu"), menu);
        delete page;
        auto* again = new DietAndNutritionTrackerPage(env.services(), &window);
        again->show();
        QVERIFY(waitUntil([&] { return settled(again) && !again->state().isMenuLoading(); }));
        QVERIFY(again->state().alreadyGeneratedToday());
        QCOMPARE(again->state().nextDayMenu(), menu);
        delete again;
        QVERIFY(waitForPosted());
    }

    // Talks to the routes directly, without a page. The fixture patient starts with today's
    // generation used and the fixture menu in place, and the chat answers from the name of a meal.
    void thePatientWithTodaysMenuIsNotAskedAgain() {
        TestServices env;
        env.clock->current = QDateTime::currentDateTimeUtc();
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto reply = runTask(env.api().get(QStringLiteral("/patient-portal/diet/next-day-menu")));
        QVERIFY(reply.ok());
        QVERIFY(json::isTrue(*reply.value, "already_generated_today"));
        QCOMPARE(json::at(*reply.value, "menu"), fixtures::dietNextDayMenu());
        const auto chat = runTask(env.api().post(QStringLiteral("/patient-portal/diet/chat"),
                                                 Json{{"message", "📖 Recipe for Dinner"}, {"chat_history", Json::array()}}));
        QVERIFY(chat.ok());
        // The question names only dinner, so the dish in the reply was found by the platform and
        // not repeated from the message.
        QVERIFY(json::str(*chat.value, "reply").startsWith(QStringLiteral("**Moong Dal Khichdi with Steamed Vegetables in 3 steps**")));
        // A message made of a single space is refused, so blank text is treated as no question.
        const auto refused = runTask(env.api().post(QStringLiteral("/patient-portal/diet/chat"), Json{{"message", " "}}));
        QVERIFY(!refused.ok());
    }
};

QTEST_MAIN(DietRoutesTest)
#include "diet_routes_test.moc"
