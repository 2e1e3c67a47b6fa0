// The diet page of the fixture patient: the daily tracker with a logged day, the same day after a
// failed save, the food logger in catalogue and custom mode, and the serving dialog.

#include "core/app/async.h"
#include "features/diet/presentation/daily_tracker_tab.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/food_logger.h"
#include "scenes.h"
#include "support/diet_fixtures.h"
#include "support/fixtures.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

void prepareDiet(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptDiet(env.server, env.clock->todayIst());
}

QWidget* buildDiet(TestServices& env) { return new DietAndNutritionTrackerPage(env.services(), nullptr); }

DietAndNutritionTrackerPage* pageOf(QWidget* widget) { return qobject_cast<DietAndNutritionTrackerPage*>(widget); }

void openLogger(QWidget* widget, const QString& meal) {
    if (auto* page = pageOf(widget)) fireAndForget(page->trackerTab()->openAddFoodModal(meal));
    QTest::qWait(400);
}

}  // namespace

VELMORA_SCENE(.name = "diet-tracker",
              .description = "The diet page's Daily Tracker with today's logged meals and two family members",
              .prepare = prepareDiet, .build = buildDiet);

VELMORA_SCENE(.name = "diet-tracker-meals",
              .description = "The Daily Tracker scrolled to its meal cards",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      if (auto* scroll = widget->findChild<QScrollArea*>()) {
                          scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * 2 / 3);
                      }
                  });

VELMORA_SCENE(.name = "diet-tracker-save-failed",
              .description = "The Daily Tracker after a write of the day failed: the retry card and the unsaved status",
              .prepare =
                  [](TestServices& env) {
                      prepareDiet(env);
                      env.server.on("POST", QStringLiteral("/patient-portal/nutrition/daily-log"),
                                    FakeReply::json({{"detail", "Service unavailable"}}, 503));
                  },
              .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      if (auto* page = pageOf(widget)) page->state().addWater(250);
                      QTest::qWait(400);
                  });

VELMORA_SCENE(.name = "diet-logger", .description = "The food logger's catalogue searched for dal, opened for Lunch",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      openLogger(widget, QStringLiteral("Lunch"));
                      if (auto* search = widget->window()->findChild<QLineEdit*>(QStringLiteral("foodSearch"))) {
                          QTest::keyClicks(search, QStringLiteral("dal"));
                      }
                  });

VELMORA_SCENE(.name = "diet-logger-custom",
              .description = "The food logger's custom form with a name, a quick portion and the estimate filled in",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      openLogger(widget, QStringLiteral("Snacks"));
                      QWidget* window = widget->window();
                      if (auto* mode = window->findChild<QPushButton*>(QStringLiteral("foodLoggerMode"))) mode->click();
                      if (auto* name = window->findChild<QLineEdit*>(QStringLiteral("customName"))) {
                          QTest::keyClicks(name, QStringLiteral("Ragi Dosa"));
                      }
                      if (auto* quick = window->findChild<QPushButton*>(QStringLiteral("quick_2 Rotis / Pieces"))) quick->click();
                  });

VELMORA_SCENE(.name = "diet-serving", .description = "The serving dialog of a catalogue food at 1.5x for Breakfast",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      openLogger(widget, QStringLiteral("Breakfast"));
                      if (auto* logger = widget->window()->findChild<FoodSearchAndLogModal*>(QStringLiteral("foodLogger"))) {
                          fireAndForget(logger->showServingDialog(0));
                      }
                      QTest::qWait(300);
                      for (QWidget* top : QApplication::topLevelWidgets()) {
                          if (auto* chip = top->findChild<QPushButton*>(QStringLiteral("serving_1.5x"))) chip->click();
                      }
                  });
