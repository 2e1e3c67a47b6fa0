// Scenes of the cycle tracker: the onboarding form, the cycle view with a logged day, and the
// past-period dialog over it.

#include "core/platform/platform_services.h"
#include "dialog_stage.h"
#include "features/diet/presentation/menstrual_cycle_tab.h"
#include "features/diet/presentation/menstrual_tracker_state.h"
#include "scenes.h"
#include "support/menstrual_fixtures.h"

#include <QPushButton>

namespace {

// Scripts a single path of the fake server with or without cycle data and shows the cycle tab over
// it. Dates are counted back from the test clock, so the cycle day stays the same whenever the
// pictures are made. The dialog scene uses the data of the cycle scene and opens the dialog on
// top.
const QString kPath = QStringLiteral("/patient-portal/menstrual-tracker");

void patient(TestServices& env) {
    env.signInAs({{"id", "u3"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}});
}

// The host is the parent of both state and view, so deleting it frees them together. The view
// keeps to the state it is given by reference, and setMember comes last so that the view is
// already there when the state changes.
QWidget* tab(TestServices& env) {
    auto* host = new QWidget;
    auto* state = new MenstrualTrackerState(MenstrualRepository(env.services()), env.services().get<Clock>(), host);
    auto* view = new MenstrualCycleTab(*state, host);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    state->setMember(std::nullopt);
    return host;
}

Json cycle(TestServices& env) {
    const QDate today = env.clock->todayIst();
    // A period that began two days ago makes today day 3, as the first day counts as day 1: from
    // the 16th to the 18th is 1, 2, 3. The log's key "1" is therefore the entry for the 16th.
    return fixtures::menstrualRecord(today.addDays(-2), 28, 5, today, fixtures::menstrualHistory(today.addDays(-2), 28, 3),
                                     Json::parse(R"({"1": {"flow": "Heavy", "mood": "Sensitive / Emotional"}})"));
}

}  // namespace

VELMORA_SCENE("menstrual-onboarding", "The cycle tracker's first form, before any cycle data",
              [](TestServices& env) {
                  patient(env);
                  env.server.on("GET", kPath, FakeReply::json({{"has_data", false}, {"has_logged_before", false}}));
              },
              tab, nullptr);

VELMORA_SCENE("menstrual-cycle", "The cycle view on day 3 with day 1 logged",
              [](TestServices& env) {
                  patient(env);
                  env.server.on("GET", kPath, FakeReply::json(cycle(env)));
              },
              tab, nullptr);

VELMORA_SCENE("menstrual-past-period", "The past-period dialog over the cycle view",
              [](TestServices& env) {
                  patient(env);
                  env.server.on("GET", kPath, FakeReply::json(cycle(env)));
              },
              tab,
              [](QWidget* w, TestServices&) {
                  // The tab is a child of the host widget, so it is looked up by type.
                  if (auto* view = w->findChild<MenstrualCycleTab*>()) view->openPastPeriodDialog();
              });
