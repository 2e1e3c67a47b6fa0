// Finding a doctor and booking: the portal's directory and one doctor's page with a slot chosen.

#include "features/doctor_booking/presentation/doctor_detail_screen.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "scenes.h"
#include "support/doctor_booking_fixtures.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"

#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Signs a patient in, scripts the portal and a slot reply computed for each request, then shows
// either the portal's directory or one doctor's page. The doctor scene depends on the slots having
// arrived, because it clicks a slot button that exists only once they are drawn, and applies the
// coupon after that.
void prepareBooking(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptPortal(env.server, env.clock->todayIst());
    const QDate today = env.clock->todayIst();
    // The handler runs on later requests, after this function has returned, so it keeps `today` by
    // value. The wildcard accepts any doctor, yet the slots always carry the same doctor id.
    env.server.on("GET", QStringLiteral("/online/doctors/*"), [today](const RecordedRequest& request) {
        // Reads the day out of the request's query: a target ending in "?date=2026-12-18" gives 18
        // December 2026. A missing or malformed date gives an invalid QDate, which is passed on to
        // the fixture.
        const QDate day = QDate::fromString(QUrlQuery(QUrl(QString::fromLatin1(request.target)).query()).queryItemValue("date"),
                                            Qt::ISODate);
        return FakeReply::json(fixtures::doctorSlots(QStringLiteral("d12"), today, day));
    });
    env.services().get<TimerIntervals>().setScale(1.0);
}

}  // namespace

VELMORA_SCENE(.name = "doctor-directory",
              .description = "The portal's Find Doctor page with the fixture doctors (try --size 800x820)",
              .prepare = prepareBooking,
              .build = [](TestServices& env) -> QWidget* { return new PremiumPatientPortal(env.services()); },
              .interact =
                  [](QWidget* widget, TestServices&) {
                      if (auto* portal = qobject_cast<PremiumPatientPortal*>(widget)) portal->select(PremiumPatientPortal::FindDoctor);
                      QTest::qWait(300);
                  });

VELMORA_SCENE(.name = "doctor-detail", .description = "A doctor's page with a slot chosen, coins on and the price card",
              .prepare = prepareBooking,
              .build =
                  [](TestServices& env) -> QWidget* {
                      return new DoctorDetailScreen(env.services(), fixtures::onlineDoctors()[2], nullptr);
                  },
              .interact =
                  [](QWidget* widget, TestServices&) {
                      // Slot buttons are named by their time, so the lookup below needs the slots
                      // to be loaded first; without an 11:00 slot nothing is chosen.
                      QTest::qWait(300);
                      if (auto* slot = widget->findChild<QPushButton*>(QStringLiteral("slot_11:00"))) slot->click();
                      if (auto* screen = qobject_cast<DoctorDetailScreen*>(widget)) screen->applyCoupon(QStringLiteral("OTGROW63"));
                      QTest::qWait(200);
                  });
