// Scenes of the clinic's online consultations: the queue's two tabs, the documents dialog, and the
// consultation room with the call in the browser and with the workspace under the floating panel.

#include "core/app/async.h"
#include "features/online_doctors/doctor_consultation_room_screen.h"
#include "features/online_doctors/doctor_online_consultations_screen.h"
#include "scenes.h"
#include "support/clinic_fixtures.h"
#include "support/online_consultation_fixtures.h"

#include <QTabWidget>
#include <QTest>

namespace {

// Sets up the pictures of a doctor's online consultations over a scripted test server. doctor()
// scripts the clinic, signs in, adds the consultation answers and stretches the timers; queue() or
// room() builds a real screen from that same environment, and an interact step, where there is
// one, drives the screen to the state to be drawn. The steps find their widgets by object name or
// type and skip the action when nothing matches, so a renamed widget leaves the screen in its
// opening state.
void doctor(TestServices& env) {
    ClinicFixtures::script(env.server);
    ClinicFixtures::signIn(env, "owner,doctor");
    OnlineConsultationFixtures::script(env.server);
    env.services().get<TimerIntervals>().setScale(1000);  // no reloads while the picture is taken
}

QWidget* queue(TestServices& env) { return new DoctorOnlineConsultationsScreen(env.services(), QStringLiteral("c1")); }

QWidget* room(TestServices& env) {
    // The first fixture consultation is the one in the room, so reordering the fixture queue
    // changes whose call is drawn. The meeting link is handed in as a literal.
    return new DoctorConsultationRoomScreen(env.services(), QStringLiteral("c1"), OnlineConsultationFixtures::queue()[0],
                                            QStringLiteral("https://meet.example.org/velmora-oa-1"));
}

}  // namespace

VELMORA_SCENE(.name = "online_queue_upcoming",
              .description = "Online consultations: the Upcoming tab with joinable, running, later and unpaid consultations",
              .prepare = doctor,
              .build = queue);

VELMORA_SCENE(.name = "online_queue_completed",
              .description = "Online consultations: the Completed tab",
              .prepare = doctor,
              .build = queue,
              .interact = [](QWidget* screen, TestServices&) {
                  // Tab indexes count from zero, so 1 is the second tab; inserting a tab before it
                  // would picture the wrong one.
                  if (auto* tabs = screen->findChild<QTabWidget*>(QStringLiteral("consultationTabs"))) tabs->setCurrentIndex(1);
              });

VELMORA_SCENE(.name = "online_queue_documents",
              .description = "Online consultations: the patient's documents of a consultation",
              .prepare = doctor,
              .build = queue,
              .interact = [](QWidget* screen, TestServices&) {
                  // qWait keeps the event loop running, so the queue's replies can arrive before
                  // its documents are asked for.
                  QTest::qWait(200);
                  // Nothing here waits for the dialog's work to end; the longer settleMs leaves it
                  // time to load.
                  if (auto* s = qobject_cast<DoctorOnlineConsultationsScreen*>(screen)) fireAndForget(s->viewDocs(QStringLiteral("oa-1")));
              },
              .settleMs = 800);

VELMORA_SCENE(.name = "online_room_call",
              .description = "Consultation room: the call open in the browser",
              .prepare = doctor,
              .build = room);

VELMORA_SCENE(.name = "online_room_workspace",
              .description = "Consultation room: the case-taking notes under the floating call panel",
              .prepare = doctor,
              .build = room,
              .interact = [](QWidget* screen, TestServices&) {
                  if (auto* r = qobject_cast<DoctorConsultationRoomScreen*>(screen)) {
                      // The workspace is brought up first, so that the panel is moved over the
                      // form it has to clear.
                      r->setWorkspaceShown(true);
                      r->dragPanel(QPoint(900, 430));  // to the lower right, clear of the form's fields
                  }
              },
              .settleMs = 900);
