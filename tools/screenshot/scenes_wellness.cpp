// Scenes of the patient's wellness tools: the calorie, BMI and step goal sheets, the breathing
// circle during an inhale, the step card with tracking off and with a count, and the achievements
// dialog with one reward to claim.

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/services/auto_step_tracker_service.h"
#include "core/storage/preference_store.h"
#include "dialog_stage.h"
#include "features/patient_portal/wellness/breathwork_sheet.h"
#include "features/patient_portal/wellness/daily_steps_target_sheet.h"
#include "features/patient_portal/wellness/health_calculator_sheets.h"
#include "features/patient_portal/wellness/step_tracker_view.h"
#include "features/patient_portal/wellness/wellness_rewards_dialog.h"
#include "scenes.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Signs the fake user in. Some scenes pass it straight to .prepare and others call it first in
// their own lambda; either way render() runs it before it creates the window, so the app starts
// with the session in place.
void patient(TestServices& env) {
    env.signInAs({{"id", "p1"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}});
}

// The pale page a sheet slides over.
QWidget* page(TestServices&) {
    auto* w = new QWidget();
    w->setObjectName(QStringLiteral("wellnessScenePage"));
    // The selector names this one widget by its object name. A bare background rule would also be
    // inherited by child widgets and tint them.
    w->setStyleSheet(QStringLiteral("QWidget#wellnessScenePage { background: #EEF4F1; }"));
    return w;
}

// Seeds the step count by writing the preferences file directly instead of going through a
// service. Its callers run it in .prepare, before the window and the card are built.
void storeSteps(TestServices& env, int steps, bool enabled) {
    QSettings s(env.preferencesDir.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    // The day comes from the environment's clock, through the same expression that stepCardPage()
    // passes to the card, so the stored count and the card agree on the date whatever the
    // machine's own clock says.
    s.setValue("auto_steps_tracker_date", AutoStepTrackerService::dayIso(env.clock->current));
    s.setValue("auto_steps_tracker_steps_today", steps);
    s.setValue("auto_steps_tracker_enabled", enabled);
    // Writes the values to disk at once, so that code opening the same file after this call finds
    // them.
    s.sync();
}

QWidget* stepCardPage(TestServices& env) {
    auto* scroll = new QScrollArea();
    // Lets the inner widget grow to the viewport. Without it the widget would keep its preferred
    // size, and the stretches below would have no room to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget();
    inner->setObjectName(QStringLiteral("wellnessScenePage"));
    inner->setStyleSheet(QStringLiteral("QWidget#wellnessScenePage { background: #EEF4F1; }"));
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* card = new GamifiedStepTrackerView(env.services().get<AutoStepTrackerService>(), env.api(),
                                             env.services().get<TimerIntervals>(), 10000,
                                             AutoStepTrackerService::dayIso(env.clock->current),
                                             [](int, double, double, const QString&) {}, inner);
    // A fixed width between two equal stretches centres the card. In a viewport 1000 wide, the
    // margins leave 952 and the card takes 560, so about 196 remains on either side.
    card->setFixedWidth(560);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    layout->addLayout(row);
    // Takes up the spare height, which keeps the card at the top.
    layout->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// One entry for each reward state: unlocked and unclaimed, still in progress (12 of 30 days is 40
// percent), and already claimed. Only the first is both unlocked and unclaimed, which gives the
// single reward to claim; changing those flags changes what both achievements scenes show.
Json milestones() {
    return Json::parse(R"([
      {"id": "meal_journal_30", "name": "30-Day Meal Journal", "description": "Log at least one meal every day for 30 days.",
       "progress": "30 / 30 days", "progress_percent": 100, "unlocked": true, "reward_coins": 50, "reward_claimed": false},
      {"id": "walk_3000_30", "name": "30-Day Walking Quest", "description": "Walk 3,000 steps a day for 30 days in a row.",
       "progress": "12 / 30 days", "progress_percent": 40, "unlocked": false, "reward_coins": 50, "reward_claimed": false},
      {"id": "water_7", "name": "Hydration Week", "description": "Reach your water goal for 7 days.",
       "progress": "7 / 7 days", "progress_percent": 100, "unlocked": true, "reward_coins": 20, "reward_claimed": true}
    ])");
}

// Wraps the dialog in a widget that .build can return as the screen. The stage takes its size from
// the dialog's own maximum constants, so it follows if they change.
class RewardsStage : public DialogStage {
public:
    explicit RewardsStage(TestServices& env)
        : DialogStage({StoryAndSmartwatchRewardsDialog::kMaxWidth, StoryAndSmartwatchRewardsDialog::kMaxHeight}) {
        dialog = new StoryAndSmartwatchRewardsDialog(env.services(), this);
        place(dialog);
    }
    // Public so that a scene's .interact can reach the dialog's tabs.
    StoryAndSmartwatchRewardsDialog* dialog;
};

}  // namespace

// The designated fields must stay in the order the Scene struct declares them. The name is also
// the PNG's file name under --all, so a duplicate would overwrite another scene's picture.
VELMORA_SCENE(.name = "wellness_calorie_sheet",
              .description = "The calorie and macronutrient estimator at its start values",
              .prepare = patient,
              .build = page,
              .interact = [](QWidget* screen, TestServices&) {
                  // The result of show() is not awaited, so the scene carries on and the picture
                  // is taken while the sheet is open.
                  fireAndForget(CalorieMacroSheet::show(screen));
                  // qWait keeps the event loop running, so the sheet can open and lay itself out.
                  // render() adds another 200 ms after .interact.
                  QTest::qWait(400);
              });

VELMORA_SCENE(.name = "wellness_calorie_fat_loss",
              .description = "The calorie estimator with the fat-loss goal at 82 kg",
              .prepare = patient,
              .build = page,
              .interact = [](QWidget* screen, TestServices&) {
                  fireAndForget(CalorieMacroSheet::show(screen));
                  QTest::qWait(300);
                  // The search starts at the window and covers all its descendants, so the sheet
                  // need not be a child of the page. It must exist by now, hence the wait after
                  // show().
                  auto* sheet = screen->window()->findChild<CalorieMacroSheet*>();
                  sheet->setGoal(QStringLiteral("Fat Loss (-20%)"));
                  // No wait is needed after the setters, because the 200 ms in render() lets the
                  // new values paint.
                  sheet->setWeightKg(82);
              });

VELMORA_SCENE(.name = "wellness_bmi_sheet",
              .description = "The BMI and ideal-weight calculator at its start values",
              .prepare = patient,
              .build = page,
              .interact = [](QWidget* screen, TestServices&) {
                  fireAndForget(BmiCalculatorSheet::show(screen, {}));
                  QTest::qWait(400);
              });

VELMORA_SCENE(.name = "wellness_bmi_obesity",
              .description = "The BMI calculator at 200 cm and 120 kg: exactly 30.0, obesity",
              .prepare = patient,
              .build = page,
              .interact = [](QWidget* screen, TestServices&) {
                  fireAndForget(BmiCalculatorSheet::show(screen, {}));
                  QTest::qWait(300);
                  auto* sheet = screen->window()->findChild<BmiCalculatorSheet*>();
                  // At 2.00 m and 120 kg the index is 120 / (2.00 * 2.00) = 30.0, the lowest value
                  // of the obesity class. At 119 kg it would be 29.75, still overweight.
                  sheet->setHeightCm(200);
                  sheet->setWeightKg(120);
              });

VELMORA_SCENE(.name = "wellness_step_target_sheet",
              .description = "The daily step goal sheet with no goal stored yet",
              .prepare = patient,
              .build = page,
              .interact = [](QWidget* screen, TestServices& env) {
                  // The scene's .prepare only signs in and writes no goal, which is what leaves
                  // the sheet without a stored one.
                  fireAndForget(DailyStepsTargetSheet::show(screen, env.services().get<PreferenceStore>()));
                  QTest::qWait(400);
              });

VELMORA_SCENE(.name = "wellness_breathing_inhale",
              .description = "The breathing circle growing during the first inhale",
              .prepare = patient,
              .build = page,
              .interact = [](QWidget* screen, TestServices& env) {
                  // Runs the timers at scale 1.0 so that the waits below match the breathing pace.
                  // It is set before the sheet opens and the session starts, and each render has
                  // its own TestServices, so other scenes are unaffected.
                  env.services().get<TimerIntervals>().setScale(1.0);
                  fireAndForget(GuidedBreathworkStudioSheet::show(screen, env.services().get<TimerIntervals>()));
                  QTest::qWait(300);
                  auto* sheet = screen->window()->findChild<GuidedBreathworkStudioSheet*>();
                  sheet->startSession();
                  // Picks the moment of the picture: 1700 ms here plus 200 ms in render() puts it
                  // about 1.9 s after the start. The scene's settleMs passes before .interact and
                  // does not count towards this.
                  QTest::qWait(1700);
              },
              .settleMs = 100);

VELMORA_SCENE(.name = "wellness_breathing_ready",
              .description = "The breathing sheet before the routine starts",
              .prepare = patient,
              .build = page,
              .interact = [](QWidget* screen, TestServices& env) {
                  fireAndForget(GuidedBreathworkStudioSheet::show(screen, env.services().get<TimerIntervals>()));
                  QTest::qWait(400);
              });

VELMORA_SCENE(.name = "wellness_step_card_off",
              .description = "The step tracker card with tracking switched off and no steps",
              .prepare = [](TestServices& env) {
                  patient(env);
                  storeSteps(env, 0, false);
              },
              .build = stepCardPage,
              .settleMs = 900);

VELMORA_SCENE(.name = "wellness_step_card_count",
              .description = "The step tracker card with tracking on and 6,420 steps on a desktop without a step sensor",
              .prepare = [](TestServices& env) {
                  patient(env);
                  storeSteps(env, 6420, true);
              },
              .build = [](TestServices& env) -> QWidget* {
                  // Set before stepCardPage() constructs the card, so the card is built with the
                  // service already in this state.
                  env.services().get<AutoStepTrackerService>().setHasStepSource(false);
                  return stepCardPage(env);
              },
              .settleMs = 900);

VELMORA_SCENE(.name = "wellness_achievements",
              .description = "The achievements dialog with one reward to claim",
              .prepare = [](TestServices& env) {
                  patient(env);
                  // The reply is registered in .prepare, ahead of .build, so it is ready before
                  // the dialog exists to ask for it.
                  env.server.on("GET", QStringLiteral("/patient-portal/nutrition/challenges"),
                                FakeReply::json({{"badges", milestones()}}));
              },
              .build = [](TestServices& env) -> QWidget* { return new RewardsStage(env); },
              .settleMs = 900);

VELMORA_SCENE(.name = "wellness_achievements_phone_steps",
              .description = "The achievements dialog on its phone steps tab",
              .prepare = [](TestServices& env) {
                  patient(env);
                  storeSteps(env, 2480, false);
                  env.server.on("GET", QStringLiteral("/patient-portal/nutrition/challenges"),
                                FakeReply::json({{"badges", milestones()}}));
              },
              .build = [](TestServices& env) -> QWidget* { return new RewardsStage(env); },
              .interact = [](QWidget* screen, TestServices&) {
                  // The cast holds because this scene's .build returns a RewardsStage. The class
                  // has no Q_OBJECT macro, so qobject_cast is not an option. Tabs count from 0, so
                  // 1 is the second.
                  static_cast<RewardsStage*>(screen)->dialog->tabs()->setCurrentIndex(1);
              },
              .settleMs = 900);
