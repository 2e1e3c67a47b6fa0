// The patient home of the fixture patient: a programme's detail sheet over it, and the lower
// sections scrolled into view.

#include "features/patient_portal/home/patient_home.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "scene_input.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Sets up two pictures of the patient home inside the real portal, which opens on it without a
// page being selected. prepareHome() signs the fixture patient in and scripts the portal for the
// test clock's current day; each step then waits for the home to fill, finds it through homeOf()
// and either taps a programme or scrolls. A home that is not found leaves the portal as it opened.
void prepareHome(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptPortal(env.server, env.clock->todayIst());
    env.services().get<TimerIntervals>().setScale(1.0);
}

QWidget* buildPortal(TestServices& env) { return new PremiumPatientPortal(env.services()); }

PatientHome* homeOf(QWidget* widget) { return widget->findChild<PatientHome*>(); }

}  // namespace

VELMORA_SCENE(.name = "portal-home-program",
              .description = "The home with the Women's health programme sheet open",
              .prepare = prepareHome, .build = buildPortal,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      // The sections appear once their replies have been handled, so looking for
                      // the tap targets at once could find none.
                      QTest::qWait(300);
                      if (PatientHome* home = homeOf(widget)) {
                          // findChildren() returns a finished list, so widgets that a tap creates
                          // are not visited by this loop.
                          for (HomeTap* tap : home->findChildren<HomeTap*>())
                              if (tap->accessibleName() == QLatin1String("Women's Health & Hormones")) tap->tap();
                      }
                      QTest::qWait(500);
                  });

VELMORA_SCENE(.name = "portal-home-lower",
              .description = "The home scrolled to its programmes, calculators and chips",
              .prepare = prepareHome, .build = buildPortal,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      QTest::qWait(300);
                      if (PatientHome* home = homeOf(widget)) {
                          // The value is computed in whole numbers, multiplying before dividing: a
                          // maximum of 1000 gives 550. Writing 55 / 100 first would give 0 and
                          // leave the page at the top.
                          if (auto* scroll = home->findChild<QScrollArea*>(QStringLiteral("homeScroll")))
                              scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * 55 / 100);
                      }
                      // Gives sections that have just come into view time to paint.
                      QTest::qWait(200);
                  });
