// The patient's consultations: the page with its ready banner and both tabs, the details sheet,
// the reports dialog, and the consultation room while connecting and in progress.

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "dialog_stage.h"
#include "features/patient_portal/consultations/consultation_documents.h"
#include "features/patient_portal/consultations/consultations_page.h"
#include "features/patient_portal/consultations/patient_consultation_room_screen.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/patient_consultation_fixtures.h"
#include "support/portal_fixtures.h"

#include <QPainter>
#include <QTabWidget>
#include <QTest>

namespace {

// Sets up the pictures of a patient's consultations, from the portal page to the consultation
// room. preparePortal() fixes the clock before it scripts the server, since the fixture dates are
// derived from that clock; buildPortal() opens the portal on its consultations, and pageOf() finds
// the page inside it for the steps. The reports dialog and the room scenes need only a signed-in
// patient, because their data is passed in directly. ConnectingStage paints a room that is never
// shown, whereas the last scene returns a real one.
void preparePortal(TestServices& env) {
    env.signInAs(fixtures::patient());
    // Late in the platform's day: today's two consultations are ready, the banner shows.
    env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(14, 0), Qt::UTC);
    fixtures::scriptPortal(env.server, env.clock->todayIst());
    env.server.on("GET", QStringLiteral("/online/patient/appointments"),
                  FakeReply::json(fixtures::patientConsultations(env.clock->todayIst())));
    env.services().get<TimerIntervals>().setScale(1.0);
}

QWidget* buildPortal(TestServices& env) {
    auto* portal = new PremiumPatientPortal(env.services());
    // The page is selected before the portal is handed over, so the picture does not start on the
    // home.
    portal->select(PremiumPatientPortal::Consultations);
    return portal;
}

// Gives null when the portal holds no such page, and the callers test for it before use.
ConsultationsPage* pageOf(QWidget* widget) { return widget->findChild<ConsultationsPage*>(); }

class ReportsStage : public DialogStage {
public:
    explicit ReportsStage(TestServices& env) : DialogStage(QSize(520, 560)) {
        // The names test the list's layout: r1 is short, r2 is long enough to need eliding or
        // wrapping at a stage width of 520, and r3 has no filename at all, so the dialog must cope
        // without one.
        const Json docs = Json::array({{{"id", "r1"}, {"filename", "Thyroid profile.pdf"}, {"url", "/r1"}},
                                       {{"id", "r2"}, {"filename", "Skin rash photo, left forearm, taken in the morning.png"}, {"url", "/r2"}},
                                       {{"id", "r3"}, {"url", "/r3"}}});
        // The documents are passed in already loaded, as a list of maps, so no route has to be
        // scripted for this dialog.
        place(new ConsultationDocumentsDialog(env.services(), QStringLiteral("pc-ready"), json::listOfMaps(docs), {}, this));
    }
};

// The room drawn before it is first shown: its start (handing the link to the browser) has not
// run, so the connecting cover stands.
class ConnectingStage : public QWidget {
public:
    explicit ConnectingStage(TestServices& env)
        : room_(env.services().get<UrlLauncher>(), Json(), QStringLiteral("Meera Iyer"),
                QStringLiteral("https://meet.example.org/velmora-pc-ready")) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // The hidden room gets no resize from a layout, so it takes the stage's size at each
        // paint; otherwise it would be drawn at its own default size.
        room_.resize(size());
        QPainter painter(this);
        // render() draws a widget without showing it, and so without setting off the start that
        // would replace the connecting cover. Adding the room as a visible child would lose that
        // state.
        room_.render(&painter);
    }

private:
    PatientConsultationRoomScreen room_;
};

}  // namespace

VELMORA_SCENE(.name = "patient-consultations",
              .description = "The portal's Consultations page with the ready banner and the Upcoming / Ongoing tab",
              .prepare = preparePortal, .build = buildPortal);

VELMORA_SCENE(.name = "patient-consultations-history", .description = "The Consultations page's History tab",
              .prepare = preparePortal, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) {
                  // Index 1 is the second tab, History; the first one holds the upcoming and
                  // ongoing consultations.
                  if (ConsultationsPage* page = pageOf(widget)) page->tabs()->setCurrentIndex(1);
              });

VELMORA_SCENE(.name = "patient-consultation-details", .description = "A consultation's doctor details sheet",
              .prepare = preparePortal, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) {
                  // front() is valid only on a list with entries, so the emptiness test has to
                  // stay ahead of the call. With no upcoming consultation the page is pictured
                  // without the sheet.
                  if (ConsultationsPage* page = pageOf(widget); page && !page->upcoming().empty())
                      fireAndForget(page->showDetails(page->upcoming().front()));
                  // The sheet opens without being awaited, and this pause keeps the event loop
                  // turning while it appears.
                  QTest::qWait(400);
              });

// Signing in is all the preparation needed: the stage brings its own three documents, and the
// portal is not built.
VELMORA_SCENE(.name = "patient-consultation-reports", .description = "The reports shared with the doctor of a consultation",
              .prepare = [](TestServices& env) { env.signInAs(fixtures::patient()); },
              .build = [](TestServices& env) -> QWidget* { return new ReportsStage(env); });

VELMORA_SCENE(.name = "patient-consultation-room-connecting", .description = "The patient's consultation room while it connects",
              .prepare = [](TestServices& env) { env.signInAs(fixtures::patient()); },
              .build = [](TestServices& env) -> QWidget* {
                  return new ConnectingStage(env);
              });

VELMORA_SCENE(.name = "patient-consultation-room", .description = "The patient's consultation room once the meeting is in the browser",
              .prepare = [](TestServices& env) { env.signInAs(fixtures::patient()); },
              .build = [](TestServices& env) -> QWidget* {
                  // Takes the same arguments as the room in ConnectingStage, but is returned as
                  // the scene's own widget. It is therefore really shown, its start runs, and the
                  // link goes to the UrlLauncher of the test services.
                  return new PatientConsultationRoomScreen(env.services().get<UrlLauncher>(), Json(), QStringLiteral("Meera Iyer"),
                                                           QStringLiteral("https://meet.example.org/velmora-pc-ready"));
              });
