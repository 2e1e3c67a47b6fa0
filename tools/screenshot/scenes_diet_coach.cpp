// The diet coach over the meal plan tab: mid-wizard with three cuisines chosen, and on the menu
// made today with one meal swapped, after a recipe answer and after a refused question.

#include "core/app/async.h"
#include "features/diet/presentation/diet_coach_sheet.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/meal_plan_tab.h"
#include "scenes.h"
#include "support/diet_fixtures.h"
#include "support/fixtures.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

// Each scene scripts the fake server, builds the diet page, opens the coach sheet over the page's
// second tab and drives the sheet into the state to be drawn. The prepare step signs the patient
// in and registers the replies, since the page and the coach ask the server for their data. The
// interact step receives the widget that buildDiet made and reaches the sheet through openCoach.
// Three scenes act once on a settled sheet through onSettledCoach, while the wizard scene needs
// pauses between its own steps and so calls openCoach itself.
void prepareCoach(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptDiet(env.server, env.clock->todayIst());
    // Every chat question gets this same text, whatever was asked. The title stands between double
    // asterisks on a line of its own, which is what the recipe scene needs for its bold title.
    env.server.on("POST", QStringLiteral("/patient-portal/diet/chat"),
                  FakeReply::json({{"reply", "**Two Phulkas, Dal Tadka & Cucumber Raita in 3 steps**\n1. Soak the toor dal for 20 minutes and "
                                             "pressure-cook it with turmeric.\n2. Temper ghee with cumin, garlic and red chilli; pour over the "
                                             "dal.\n3. Knead whole-wheat dough, rest it 10 minutes and cook thin phulkas on an open flame."}}));
}

QWidget* buildDiet(TestServices& env) { return new DietAndNutritionTrackerPage(env.services(), nullptr); }

// Returns null when the widget is not the diet page, when the page has no tabs, or when no sheet
// turned up in time, so callers test the result before using it.
AIDietPlannerChatbotSheet* openCoach(QWidget* widget) {
    auto* page = qobject_cast<DietAndNutritionTrackerPage*>(widget);
    if (!page || !page->tabs()) return nullptr;
    page->tabs()->setCurrentIndex(1);
    // The call is not awaited; the wait below keeps the event loop running so that the opening can
    // go on and the sheet can be created.
    fireAndForget(page->mealPlanTab()->openDietChatbot());
    QTest::qWait(300);
    // The search starts at the window and not at the page, so a sheet attached elsewhere in the
    // same window is found too.
    return widget->window()->findChild<AIDietPlannerChatbotSheet*>();
}

// Opens the coach and lets its greeting settle, then `act`s on it and waits `drawMs` for what
// follows to be drawn.
std::function<void(QWidget*, TestServices&)> onSettledCoach(std::function<void(AIDietPlannerChatbotSheet*)> act, int drawMs) {
    // The returned function runs long after this call has ended, so it holds its own copies of
    // `act` and `drawMs`; references to the parameters would dangle.
    return [act = std::move(act), drawMs](QWidget* widget, TestServices&) {
        AIDietPlannerChatbotSheet* sheet = openCoach(widget);
        if (!sheet) return;
        // This comes on top of the 300 ms in openCoach, so `act` runs at least 600 ms after the
        // opening began.
        QTest::qWait(300);
        act(sheet);
        QTest::qWait(drawMs);
    };
}

}  // namespace

VELMORA_SCENE(.name = "diet-coach-wizard", .description = "The diet coach mid-wizard: 4 meals chosen, three cuisines selected",
              .prepare =
                  [](TestServices& env) {
                      prepareCoach(env);
                      // A null menu together with the false flag leaves no menu for today, so the
                      // coach has a wizard to show instead of a menu.
                      env.server.on("GET", QStringLiteral("/patient-portal/diet/next-day-menu"),
                                    FakeReply::json({{"menu", nullptr}, {"already_generated_today", false},
                                                     {"profile_summary", fixtures::dietProfileSummary()}}));
                  },
              .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      AIDietPlannerChatbotSheet* sheet = openCoach(widget);
                      if (!sheet) return;
                      // The meal count is set on the state directly, without a click; the pause
                      // after it gives the sheet time to put up the cuisine chips looked up next.
                      sheet->state().selectMealFrequency(4);
                      QTest::qWait(200);
                      // A chip's object name is "cuisine_" followed by its label, so a changed
                      // label must be changed here too; a chip that is not found is skipped
                      // without an error.
                      for (const char* name : {"cuisine_North Indian", "cuisine_Chinese / Pan-Asian"}) {
                          if (auto* chip = sheet->findChild<QPushButton*>(QString::fromUtf8(name))) chip->click();
                      }
                      QTest::qWait(400);
                  });

VELMORA_SCENE(.name = "diet-coach-menu", .description = "The diet coach on today's menu: its preview, lunch swapped to option 2",
              .prepare = prepareCoach, .build = buildDiet,
              .interact = onSettledCoach(
                  [](AIDietPlannerChatbotSheet* sheet) {
                      // The swap buttons share one object name, so the `slotKey` property picks
                      // out the one for lunch.
                      for (QPushButton* swap : sheet->findChildren<QPushButton*>(QStringLiteral("previewSwap"))) {
                          if (swap->property("slotKey").toString() == QLatin1String("lunch")) swap->click();
                      }
                  },
                  600));

VELMORA_SCENE(.name = "diet-coach-recipe", .description = "The diet coach after a recipe question: the answer's bold title",
              .prepare = prepareCoach, .build = buildDiet,
              .interact = onSettledCoach(
                  [](AIDietPlannerChatbotSheet* sheet) {
                      // The dish named here is the one in the title of the scripted reply, so
                      // question and answer agree in the picture.
                      fireAndForget(sheet->state().askQuickRecipe(QStringLiteral("Two Phulkas, Dal Tadka & Cucumber Raita")));
                  },
                  800));

VELMORA_SCENE(.name = "diet-coach-failed-question", .description = "The diet coach after a question the server refused: the notice and Ask again",
              .prepare =
                  [](TestServices& env) {
                      prepareCoach(env);
                      // Registered after prepareCoach, because this 503 has to take the place of
                      // the good chat reply set there for the same path.
                      env.server.on("POST", QStringLiteral("/patient-portal/diet/chat"),
                                    FakeReply::json({{"detail", "The diet coach is busy right now."}}, 503));
                  },
              .build = buildDiet,
              .interact = onSettledCoach(
                  [](AIDietPlannerChatbotSheet* sheet) {
                      fireAndForget(sheet->state().sendPrompt(QStringLiteral("Can I replace rice with millets at dinner?")));
                  },
                  800));
