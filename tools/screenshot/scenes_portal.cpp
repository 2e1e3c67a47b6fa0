// The patient portal of the fixture patient: its rail on a wide window, the bottom bar with the
// More sheet on a narrow one, and the profile and referral pages.

#include "features/patient_portal/premium_patient_portal.h"
#include "scene_input.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"

#include <QTest>
#include <QToolButton>

namespace {

void preparePortal(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptPortal(env.server, env.clock->todayIst());
    // The shot is of one moment: no poll ticks while it settles.
    env.services().get<TimerIntervals>().setScale(1.0);
}

QWidget* buildPortal(TestServices& env) { return new PremiumPatientPortal(env.services()); }

void selectPage(QWidget* widget, int page) {
    if (auto* portal = qobject_cast<PremiumPatientPortal*>(widget)) portal->select(page);
}

}  // namespace

VELMORA_SCENE(.name = "portal",
              .description = "The patient portal's home under its top bar, with the rail (wide) or bottom bar (narrow)",
              .prepare = preparePortal, .build = buildPortal);

VELMORA_SCENE(.name = "portal-more",
              .description = "The portal on a narrow window with the More sheet open (use --size 800x820)",
              .prepare = preparePortal, .build = buildPortal,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      if (auto* more = widget->findChild<QToolButton*>(QStringLiteral("portalBottom4"))) more->click();
                      QTest::qWait(400);
                  });

VELMORA_SCENE(.name = "portal-profile", .description = "The portal's profile page, loaded",
              .prepare = preparePortal, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { selectPage(widget, PremiumPatientPortal::Profile); });

VELMORA_SCENE(.name = "portal-referral", .description = "The portal's Refer & Earn page",
              .prepare = preparePortal, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { selectPage(widget, PremiumPatientPortal::Referral); });
