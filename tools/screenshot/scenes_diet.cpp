// The diet page of the fixture patient: the daily tracker with a logged day, the same day after a
// failed save, the food logger in catalogue and custom mode, the serving dialog, the questionnaire's
// steps with the multi-select sheet, and the family page with the member dialog.

#include "core/app/async.h"
#include "core/widgets/multi_select_sheet.h"
#include "features/diet/presentation/daily_tracker_tab.h"
#include "features/diet/presentation/diet_intake_view.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/family_members_page.h"
#include "features/diet/presentation/food_logger.h"
#include "features/diet/presentation/insights_tab.h"
#include "features/diet/presentation/meal_photo_flow.h"
#include "features/diet/presentation/meal_plan_tab.h"
#include "features/diet/presentation/steps_rewards_tab.h"
#include "features/diet/data/journal_day.h"
#include "core/platform/platform_services.h"
#include "support/fakes.h"
#include "scenes.h"
#include "support/diet_fixtures.h"
#include "support/fixtures.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

namespace {

// The base set-up of the diet, questionnaire and family scenes. The fixtures are scripted for the
// day given by the test clock, not the machine's date, so the logged day is the one the page
// treats as today. Scenes that need other replies register them after this call.
void prepareDiet(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptDiet(env.server, env.clock->todayIst());
}

QWidget* buildDiet(TestServices& env) { return new DietAndNutritionTrackerPage(env.services(), nullptr); }

// Gives null when the scene's root is some other widget, such as the questionnaire or the family
// page, so callers test the result before using it.
DietAndNutritionTrackerPage* pageOf(QWidget* widget) { return qobject_cast<DietAndNutritionTrackerPage*>(widget); }

// Opening the modal is asynchronous. It is started without waiting for its result, and the 400 ms
// of event loop then give it time to appear, so callers can look up its fields as soon as this
// returns.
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
                      // Takes the first scroll area found under the page, since no object name is
                      // given.
                      if (auto* scroll = widget->findChild<QScrollArea*>()) {
                          // Evaluated from left to right: a maximum of 900 gives 1800 / 3 = 600.
                          // Writing 2 / 3 first would give 0 in whole numbers and leave the page
                          // at the top.
                          scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * 2 / 3);
                      }
                  });

VELMORA_SCENE(.name = "diet-tracker-save-failed",
              .description = "The Daily Tracker after a write of the day failed: the retry card and the unsaved status",
              .prepare =
                  [](TestServices& env) {
                      // The fixtures come first and the failing POST is added to them. The day's
                      // GET replies stay as they were, so the page loads normally and the write is
                      // what fails.
                      prepareDiet(env);
                      env.server.on("POST", QStringLiteral("/patient-portal/nutrition/daily-log"),
                                    FakeReply::json({{"detail", "Service unavailable"}}, 503));
                  },
              .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      // Adding 250 ml changes the day and so sets off the write that the server
                      // refuses. The wait below leaves time for the refusal to come back and the
                      // retry card to show.
                      if (auto* page = pageOf(widget)) page->state().addWater(250);
                      QTest::qWait(400);
                  });

VELMORA_SCENE(.name = "diet-logger", .description = "The food logger's catalogue searched for dal, opened for Lunch",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      openLogger(widget, QStringLiteral("Lunch"));
                      // The lookup starts at the top-level window, not at the page, so the field
                      // is found wherever in that window the logger is attached.
                      if (auto* search = widget->window()->findChild<QLineEdit*>(QStringLiteral("foodSearch"))) {
                          // Sends real key events, so the field behaves as if someone typed.
                          // Calling setText would not emit textEdited.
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
                      // The logger opens on its catalogue, so the mode button is clicked before
                      // the fields of the custom form are used.
                      if (auto* mode = window->findChild<QPushButton*>(QStringLiteral("foodLoggerMode"))) mode->click();
                      if (auto* name = window->findChild<QLineEdit*>(QStringLiteral("customName"))) {
                          QTest::keyClicks(name, QStringLiteral("Ragi Dosa"));
                      }
                      // The object name holds the whole portion text, spaces and slash included,
                      // and must match it exactly. If it does not, the click is skipped and the
                      // form is shown without a portion.
                      if (auto* quick = window->findChild<QPushButton*>(QStringLiteral("quick_2 Rotis / Pieces"))) quick->click();
                  });

VELMORA_SCENE(.name = "diet-serving", .description = "The serving dialog of a catalogue food at 1.5x for Breakfast",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      openLogger(widget, QStringLiteral("Breakfast"));
                      if (auto* logger = widget->window()->findChild<FoodSearchAndLogModal*>(QStringLiteral("foodLogger"))) {
                          // Index 0 picks the first food in the list, with no search typed. The
                          // dialog is started without waiting for its result, because the chip has
                          // to be clicked while it is still open.
                          fireAndForget(logger->showServingDialog(0));
                      }
                      QTest::qWait(300);
                      // A dialog can be a top-level window of its own, outside the page's window,
                      // so all of the application's top-level widgets are searched for the chip.
                      for (QWidget* top : QApplication::topLevelWidgets()) {
                          if (auto* chip = top->findChild<QPushButton*>(QStringLiteral("serving_1.5x"))) chip->click();
                      }
                  });

// ---- the questionnaire and the family page

namespace {

// The profile is taken by value and moved into the view, so a scene can alter its own copy of the
// fixture first. The empty lambda is a callback that does nothing, as no scene here follows the
// questionnaire to its end.
QWidget* buildIntake(TestServices& env, Json profile) {
    return new ComprehensiveDietIntakeView(env.services(), std::move(profile), [] {}, nullptr);
}

// The questionnaire's counterpart of pageOf, null for any other widget.
ComprehensiveDietIntakeView* intakeOf(QWidget* widget) { return qobject_cast<ComprehensiveDietIntakeView*>(widget); }

}  // namespace

// A default Json is null, not an empty object, so the view has no stored answers at all to start
// from.
VELMORA_SCENE(.name = "diet-intake-vitals",
              .description = "The questionnaire's first step for a patient whose profile holds no age, gender or weight",
              .prepare = prepareDiet, .build = [](TestServices& env) { return buildIntake(env, Json()); });

VELMORA_SCENE(.name = "diet-intake-vitals-stored",
              .description = "The questionnaire's first step prefilled from a stored profile, with deficiency and condition cards",
              .prepare = prepareDiet,
              .build =
                  [](TestServices& env) {
                      Json profile = fixtures::dietProfile();
                      profile["existing_diseases"] = Json::array({"PCOS / PCOD"});
                      // The details are keyed by the disease's name. The key has to repeat the
                      // entry in existing_diseases letter for letter, or the condition's card
                      // would have no severity and duration to show.
                      profile["disease_details"] = {{"PCOS / PCOD", {{"severity", "Mild / Initial"}, {"duration", "1 - 3 Years"}}}};
                      return buildIntake(env, profile);
                  },
              .interact =
                  [](QWidget* widget, TestServices&) {
                      // A fixed offset in pixels. A scroll bar clamps values to its range, so a
                      // shorter form simply ends up at its bottom.
                      if (auto* scroll = widget->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(700);
                  });

// The view starts on its first step, so a single nextStep reaches the routine.
VELMORA_SCENE(.name = "diet-intake-routine", .description = "The questionnaire's second step for a gym-goer",
              .prepare = prepareDiet, .build = [](TestServices& env) { return buildIntake(env, fixtures::dietProfile()); },
              .interact = [](QWidget* widget, TestServices&) { if (auto* v = intakeOf(widget)) v->nextStep(); });

VELMORA_SCENE(.name = "diet-intake-habits",
              .description = "The questionnaire's last step with non-veg days and both habit questions shown",
              .prepare = prepareDiet,
              .build =
                  [](TestServices& env) {
                      Json profile = fixtures::dietProfile();
                      profile["food_preference"] = "Non-Vegetarian";
                      // The days belong with the preference set just above: the step shows them
                      // for a patient who eats meat.
                      profile["non_veg_days"] = Json::array({"Wednesday", "Sunday"});
                      profile["smokes"] = true;
                      // With both habits set to true, the follow-up questions for each of them are
                      // shown.
                      profile["consumes_alcohol"] = true;
                      profile["living_situation"] = "Paying Guest (PG) / Hostel";
                      return buildIntake(env, profile);
                  },
              .interact =
                  [](QWidget* widget, TestServices&) {
                      if (auto* v = intakeOf(widget)) {
                          // Two calls lead from the first step past the routine to the last one.
                          v->nextStep();
                          v->nextStep();
                      }
                  });

VELMORA_SCENE(.name = "diet-multi-select",
              .description = "The deficiencies' multi-select sheet with two chosen",
              .prepare = prepareDiet, .build = [](TestServices& env) { return buildIntake(env, fixtures::dietProfile()); },
              .interact =
                  [](QWidget* widget, TestServices&) {
                      if (auto* field = widget->findChild<MultiSelectField*>(QStringLiteral("intakeVitamins"))) {
                          // The choice is set before the click so that the sheet opens with these
                          // two already ticked.
                          field->setChosen({QStringLiteral("Vitamin D3"), QStringLiteral("Vitamin B12")});
                          field->click();
                      }
                      // Gives the sheet time to open, and is outside the check, so it runs even
                      // when the field is not found.
                      QTest::qWait(400);
                  });

VELMORA_SCENE(.name = "family", .description = "The portal's family page with two members",
              .prepare = prepareDiet, .build = [](TestServices& env) { return new FamilyMembersPage(env.services(), nullptr); });

VELMORA_SCENE(.name = "family-dialog", .description = "The member dialog editing the first member",
              .prepare = prepareDiet, .build = [](TestServices& env) { return new FamilyMembersPage(env.services(), nullptr); },
              .interact =
                  [](QWidget* widget, TestServices&) {
                      // The members come from the server, so the list may still be empty. Checking
                      // for that guards the front() call below, which is undefined on an empty
                      // container.
                      if (auto* page = qobject_cast<FamilyMembersPage*>(widget); page && !page->members().empty()) {
                          // Passing an existing member opens the dialog for editing. It is not
                          // awaited, since it has to stay open for the picture.
                          fireAndForget(page->addOrEdit(page->members().front()));
                      }
                      QTest::qWait(300);
                  });

namespace {

void prepareInsights(TestServices& env) {
    prepareDiet(env);
    // The figures are literals and are not worked out from the rows: the two days average 1732.5
    // calories, while avg_calories says 1742. The dates are literals too and do not follow the
    // test clock, unlike those of the month below.
    env.server.on("GET", QStringLiteral("/patient-portal/nutrition/analytics-report"), FakeReply::json(Json::parse(R"({
      "days_logged": 6, "avg_calories": 1742, "avg_protein_g": 58.4, "avg_carbs_g": 231.6, "avg_fat_g": 47.2,
      "avg_fiber_g": 21.9, "avg_steps": 6830,
      "health_improvements": [{"title": "Regular breakfasts", "detail": "Breakfast was logged on six of seven days."}],
      "diet_deteriorations": [{"title": "Little fibre", "detail": "Whole grains and vegetables bring fibre up towards 30 g."}],
      "daily_history": [{"log_date": "2026-12-16", "total_calories": 1810, "water_ml": 2250, "steps_count": 7420,
                         "total_protein_g": 61.2, "energy_level": "High"},
                        {"log_date": "2026-12-15", "total_calories": 1655, "water_ml": 1900, "steps_count": 5120,
                         "total_protein_g": 52.8, "energy_level": "Medium"}]})")));
}

// Adds nothing to the base replies; it gives the two rewards scenes a set-up of their own.
void prepareRewards(TestServices& env) {
    // The fixture milestones: the walking quest's coins to claim, the meal journal a photo short.
    prepareDiet(env);
}

// A month of logged days, as the 30-day analysis lists them.
void prepareInsightsMonth(TestServices& env) {
    // Runs first because it registers a reply for the same analytics path. The month's reply is
    // registered at the end of this function, after the shorter one.
    prepareInsights(env);
    Json history = Json::array();
    const QDate today = env.clock->todayIst();
    for (const auto& [day, log] : fixtures::dietJournalMonth(today)) {
        // Calories and protein are summed from the day's own items, so each row agrees with the
        // journal it stands for. Water, steps and energy level are copied from the log.
        const journal::Totals totals = journal::totals(json::listOfMapsAt(log, "items"));
        // Each day goes in at the front, which reverses the journal's order: days A, B, C end up
        // as C, B, A.
        history.insert(history.begin(), Json{{"log_date", json::toStd(day)},
                                             {"total_calories", totals.calories},
                                             {"water_ml", json::at(log, "water_ml")},
                                             {"steps_count", json::at(log, "steps_count")},
                                             {"total_protein_g", totals.protein},
                                             {"energy_level", json::at(log, "energy_level")}});
    }
    // The averages and the count of 30 are literals, not computed from the history, so a change to
    // the journal fixture has to be carried over here by hand.
    env.server.on("GET", QStringLiteral("/patient-portal/nutrition/analytics-report"),
                  FakeReply::json({{"days_logged", 30}, {"avg_calories", 1688}, {"avg_protein_g", 49.6}, {"avg_carbs_g", 244.2},
                                   {"avg_fat_g", 41.8}, {"avg_fiber_g", 18.3}, {"avg_steps", 5480}, {"daily_history", history}}));
}

// The scenes use index 1 for the meal plan, 2 for the insights and 3 for steps and rewards, so
// reordering the page's tabs means changing these numbers. Nothing happens when the page or its
// tab widget is missing.
void showTab(QWidget* widget, int index) {
    if (auto* page = pageOf(widget)) {
        if (page->tabs()) page->tabs()->setCurrentIndex(index);
    }
}

// The Insights tab, scrolled so the named part of it is in sight.
void showInsightsAt(QWidget* widget, const QString& part) {
    showTab(widget, 2);
    // The tab's parts get their final positions only after it has been shown and its data has
    // arrived, so the wait comes before anything is looked up or measured.
    QTest::qWait(300);
    auto* page = pageOf(widget);
    if (!page || !page->insightsTab()) return;
    auto* scroll = page->insightsTab()->findChild<QScrollArea*>(QStringLiteral("insightsScroll"));
    // The target is searched for inside the scroll area, which ensures that the mapping below
    // starts from a descendant of the scrolled content.
    QWidget* target = scroll ? scroll->findChild<QWidget*>(part) : nullptr;
    if (!scroll || !target) return;
    // Mapping to the scrolled content rather than to the viewport gives a position that does not
    // depend on the current scroll. The 12 pixels leave a gap above: a part at y 840 scrolls to
    // 828, and one at y 5 gives -7, which the bar clamps to 0.
    scroll->verticalScrollBar()->setValue(target->mapTo(scroll->widget(), QPoint(0, 0)).y() - 12);
}

// A plate photographed from above, for the confirmation's preview.
QByteArray mealPhotoBytes() {
    // A format without transparency, since JPEG cannot store an alpha channel.
    QImage image(960, 640, QImage::Format_RGB32);
    image.fill(QColor(0x8D6E63));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF5F5F4));
    // The plate, centred with a radius of 280, covers x 200 to 760 and y 40 to 600 of the 960 by
    // 640 picture. The food is painted after it and therefore lies on top.
    painter.drawEllipse(QPoint(480, 320), 280, 280);
    painter.setBrush(QColor(0xFBBF24));
    painter.drawEllipse(QPoint(400, 250), 90, 90);
    painter.setBrush(QColor(0x65A30D));
    painter.drawEllipse(QPoint(570, 260), 80, 80);
    painter.setBrush(QColor(0xFFFBEB));
    painter.drawEllipse(QPoint(470, 420), 110, 80);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as JPEG to match the .jpg name under which the scene offers the picture.
    image.save(&buffer, "JPG", 85);
    return bytes;
}

}  // namespace

VELMORA_SCENE(.name = "diet-insights", .description = "The Insights tab with a week's analysis, the BMI card and two logged days",
              .prepare = prepareInsights, .build = buildDiet,
              .interact = [](QWidget* widget, TestServices&) { showTab(widget, 2); });

VELMORA_SCENE(.name = "diet-rewards", .description = "The Steps & rewards tab with one reward to claim",
              .prepare = prepareRewards, .build = buildDiet,
              .interact = [](QWidget* widget, TestServices&) { showTab(widget, 3); });

VELMORA_SCENE(.name = "diet-rewards-milestones", .description = "The Steps & rewards tab scrolled to the milestone cards",
              .prepare = prepareRewards, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      showTab(widget, 3);
                      // The section's position is read further down, so the tab must be laid out
                      // first.
                      QTest::qWait(300);
                      auto* page = pageOf(widget);
                      if (!page || !page->stepsRewardsTab()) return;
                      if (auto* scroll = page->stepsRewardsTab()->findChild<QScrollArea*>()) {
                          // Scrolls 120 pixels past the section's top so that the cards fill the
                          // view: a section at y 600 leads to 720.
                          if (QWidget* section = scroll->findChild<QWidget*>(QStringLiteral("milestoneSection")))
                              scroll->verticalScrollBar()->setValue(section->mapTo(scroll->widget(), QPoint(0, 0)).y() + 120);
                      }
                  });

VELMORA_SCENE(.name = "diet-insights-bmi", .description = "The Insights tab at the macronutrients and the BMI card",
              .prepare = prepareInsights, .build = buildDiet,
              .interact = [](QWidget* widget, TestServices&) { showInsightsAt(widget, QStringLiteral("macroCard")); });

// Differs from the other insights scenes in its set-up, which supplies a row for each day of the
// journal month instead of two.
VELMORA_SCENE(.name = "diet-insights-history", .description = "The Insights tab at a month of logged days, painted cards with Open Day",
              .prepare = prepareInsightsMonth, .build = buildDiet,
              .interact = [](QWidget* widget, TestServices&) { showInsightsAt(widget, QStringLiteral("historyList")); });

VELMORA_SCENE(.name = "diet-insights-failed", .description = "The Insights tab when the month's analysis could not be loaded",
              .prepare = prepareInsights, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices& env) {
                      // Replaced here and not in the prepare step, so the page is built while the
                      // week's analysis is still being answered. It must be in place before the
                      // period is chosen below, because that choice is what asks for the month.
                      env.server.on("GET", QStringLiteral("/patient-portal/nutrition/analytics-report"),
                                    FakeReply::json({{"detail", "The analysis service is busy. Try again in a minute."}}, 503));
                      showTab(widget, 2);
                      if (auto* page = pageOf(widget)) page->state().chooseAnalyticsPeriod(QStringLiteral("30d"));
                      QTest::qWait(400);
                  });

VELMORA_SCENE(.name = "diet-photo-confirm", .description = "The meal photo's confirmation: the picked picture and its description",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices& env) {
                      auto* page = pageOf(widget);
                      if (!page) return;
                      // Queues the file that the fake picker hands back, so no real file dialog is
                      // needed. It has to be queued before the capture starts. The path is empty
                      // and the picture travels as bytes.
                      env.files->picks.push_back({PickedFile{QStringLiteral("lunch-plate.jpg"), QString(), mealPhotoBytes()}});
                      // The meal is given in lower case here and in swapMealOption, while the food
                      // logger is opened with "Lunch". The flow is not awaited, because its
                      // confirmation has to stay open for the picture.
                      fireAndForget(MealPhotoFlow::capture(page, page->state(), env.services().get<FileDialogs>(), QStringLiteral("lunch")));
                      QTest::qWait(300);
                  });
VELMORA_SCENE(.name = "diet-meal-plan", .description = "The Meal plan tab with today's generated menu, one meal swapped",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      if (auto* page = pageOf(widget)) {
                          page->tabs()->setCurrentIndex(1);
                          // Swaps today's lunch for another of its options, so the tab shows one
                          // changed meal among the generated ones.
                          page->state().swapMealOption(QStringLiteral("lunch"));
                      }
                  });

VELMORA_SCENE(.name = "diet-meal-plan-rules", .description = "The Meal plan tab scrolled to the dos and don'ts, Ayurveda chosen",
              .prepare = prepareDiet, .build = buildDiet,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      if (auto* page = pageOf(widget)) {
                          page->tabs()->setCurrentIndex(1);
                          page->state().setDietStreamIndex(1);
                          // Choosing another stream changes the tab's content and with it the
                          // scroll range. Reading the maximum before the layout has settled could
                          // stop short of the rules at the bottom.
                          QTest::qWait(400);
                          if (auto* scroll = page->mealPlanTab()->findChild<QScrollArea*>())
                              scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                      }
                  });
