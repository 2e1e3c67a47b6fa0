// Scenes of the front desk: the appointments list for an owner and a receptionist, its empty
// state, a failed load, the booking and rescheduling dialogs and the appointments report.

#include "core/platform/platform_services.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/appointments/presentation/appointments_report_dialog.h"
#include "features/appointments/presentation/appointments_screen.h"
#include "features/appointments/presentation/new_appointment_dialog.h"
#include "features/appointments/presentation/reschedule_dialog.h"
#include "features/patients/data/patient_repository.h"
#include "scenes.h"
#include "support/async_test.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The day of the fake clock in the local time zone. The two can differ: at 20:00 UTC a machine at
// UTC+5:30 is already at 01:30 on the next day. Fixtures and report dates take their day from here
// so that they agree with one another.
QDate sceneDay(TestServices& env) { return env.clock->nowUtc().toLocalTime().date(); }

// Scripts the front desk of clinic c1 and signs in the given user. The rows become the body of the
// list reply, so an empty array gives the empty state. A scene that wants another reply for one of
// these paths registers it after this call.
void frontDesk(TestServices& env, const Json& user, const Json& rows) {
    env.server.on("GET", QStringLiteral("/clinics/c1/appointments/list"), FakeReply::json(rows));
    env.server.on("GET", QStringLiteral("/clinics/c1/appointments/reception-notices"), FakeReply::json(Json::array()));
    // Three slots are taken: 10:00, 10:20 and 17:00. The scenes that choose a slot click 11:00 or
    // 17:40, which must stay out of this list.
    env.server.on("GET", QStringLiteral("/clinics/c1/appointments/booked-slots"),
                  FakeReply::json({{"booked_slots", Json::array({{{"time", "10:00"}}, {{"time", "10:20"}}, {{"time", "17:00"}}})},
                                   {"working_hours", fixtures::clinicWorkingHours()}}));
    // The same patients come back whatever is typed in the search field.
    env.server.on("POST", QStringLiteral("/clinics/c1/appointments/search-patient"), FakeReply::json(fixtures::clinicPatients()));
    env.signInAs(user);
}

// The repositories of a dialog shown alone; they live as long as the scene's services.
struct DialogRepos {
    // Owned here while the dialogs are handed the object itself, so it has to outlive the dialog
    // that uses it.
    std::unique_ptr<AppointmentRepository> appointments;
    std::unique_ptr<PatientRepository> patients;
};
// The static keeps the repositories alive after build has returned, while the dialog goes on
// loading from them. Each call makes a new pair on this scene's API and destroys the former one,
// so a scene calls it once and keeps the reference.
DialogRepos& repos(TestServices& env) {
    static DialogRepos r;
    r.appointments = std::make_unique<AppointmentRepository>(env.api());
    r.patients = std::make_unique<PatientRepository>(env.api());
    return r;
}

// A dialog drawn in place over a dimmed backdrop, as it stands over the window.
QWidget* overBackdrop(QDialog* dialog, int maxWidth, int maxHeight) {
    // Created without a parent and returned to the caller of build. The dialog becomes its child
    // and is deleted along with it.
    auto* backdrop = new QWidget();
    backdrop->setObjectName(QStringLiteral("sceneBackdrop"));
    backdrop->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the backdrop by its objectName, so the grey does not spread to the dialog
    // and the widgets inside it.
    backdrop->setStyleSheet(QStringLiteral("#sceneBackdrop { background: #6B7280; }"));
    dialog->setParent(backdrop);
    // Turns the dialog from a window of its own into a plain child, so that it is drawn inside the
    // backdrop and captured with it.
    dialog->setWindowFlags(Qt::Widget);
    // A child widget does not fill its background by default, and the grey would show through the
    // dialog.
    dialog->setAutoFillBackground(true);
    dialog->setMaximumSize(maxWidth, maxHeight);
    // qMin keeps the minimum from exceeding the maximum. A limit of 580 by 1000 gives a minimum of
    // 380 by 720; with 650 by 720 the two heights meet and the dialog is exactly 720 tall.
    dialog->setMinimumSize(qMin(maxWidth, 380), qMin(maxHeight, 720));
    dialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* grid = new QGridLayout(backdrop);
    grid->setContentsMargins(12, 16, 12, 16);
    // The alignment leaves the dialog at its preferred size in the middle of the cell instead of
    // stretching it over the whole backdrop.
    grid->addWidget(dialog, 0, 0, Qt::AlignCenter);
    // Changing the parent and the window flags hides a widget, so the dialog has to be shown
    // explicitly.
    dialog->show();
    return backdrop;
}

// The day's in-person appointments as the report lists them.
void reportDay(TestServices& env) {
    // The list behind the report stays empty; the day's appointments go into the report reply
    // alone.
    frontDesk(env, fixtures::clinicOwner(), Json::array());
    Json rows = Json::array();
    for (const Json& a : fixtures::clinicAppointments(sceneDay(env))) {
        // Online appointments are left out, so the total below counts in-person ones only.
        if (json::isTrue(a, "is_online")) continue;
        // The report uses shorter keys than the list, date for appointment_date and time for
        // appointment_time. Only a completed appointment carries a fee, 350; any other status has
        // 0.
        rows.push_back({{"patient_code", a["patient_code"]},
                        {"date", a["appointment_date"]},
                        {"time", a["appointment_time"]},
                        {"status", a["status"]},
                        {"fee", json::str(a, "status") == "completed" ? 350.0 : 0.0},
                        {"fee_collection_status", a["fee_collection_status"]}});
    }
    // One string serves as both ends of the range, so the report covers a single day. The total is
    // taken from rows and cannot disagree with the entries sent.
    const std::string day = sceneDay(env).toString(Qt::ISODate).toStdString();
    env.server.on("GET", QStringLiteral("/clinics/c1/appointments/report"),
                  FakeReply::json({{"total", rows.size()}, {"from_date", day}, {"to_date", day}, {"appointments", rows}}));
}

// Builds the booking dialog for clinic c1 on fresh repositories and places it on the backdrop. Its
// callback does nothing, since no list stands behind it to be refreshed.
QWidget* bookingDialog(TestServices& env) {
    DialogRepos& r = repos(env);
    auto* dialog = new NewAppointmentDialog(*r.appointments, *r.patients, env.services().get<Clock>(), QStringLiteral("c1"),
                                            [](const QString&, bool) {});
    return overBackdrop(dialog, 580, 1000);
}

}  // namespace

// The designated names must follow the order of the fields in Scene. Those left out keep their
// defaults: no interact step and 600 ms to settle.
VELMORA_SCENE(.name = "appointments_owner_today",
              .description = "Today's appointments of an owner who is also a doctor, in several statuses",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::clinicOwner(), fixtures::clinicAppointments(sceneDay(env))); },
              .build = [](TestServices& env) -> QWidget* { return new AppointmentsScreen(env.services(), QStringLiteral("c1")); });

VELMORA_SCENE(.name = "appointments_receptionist_history",
              .description = "The six-month history of a receptionist, searched and filtered to one day",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::receptionist(), fixtures::clinicAppointments(sceneDay(env))); },
              .build = [](TestServices& env) -> QWidget* { return new AppointmentsScreen(env.services(), QStringLiteral("c1")); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // The scope is switched before the search, so the search applies to the six
                      // months and not to today.
                      screen->findChild<QPushButton*>(QStringLiteral("scope_history6m"))->click();
                      auto* search = screen->findChild<QLineEdit*>(QStringLiteral("appointmentSearch"));
                      search->setText(QStringLiteral("Asha"));
                      // setText sends no key events, so Return is pressed as a user would to make
                      // the search.
                      QTest::keyClick(search, Qt::Key_Return);
                      QTest::qWait(300);
                  });

// Differs from the filled lists only in the empty array that frontDesk gets.
VELMORA_SCENE(.name = "appointments_empty_receptionist",
              .description = "An empty day on a receptionist's desk, with the way to book",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::receptionist(), Json::array()); },
              .build = [](TestServices& env) -> QWidget* { return new AppointmentsScreen(env.services(), QStringLiteral("c1")); });

VELMORA_SCENE(.name = "appointments_failed_load",
              .description = "A day that could not be loaded: the reason and \"Try Again\" in the list's place",
              .prepare =
                  [](TestServices& env) {
                      frontDesk(env, fixtures::receptionist(), Json::array());
                      // Registered after frontDesk, which scripts a normal reply for the same
                      // path; in the other order the normal reply would come last.
                      env.server.on("GET", QStringLiteral("/clinics/c1/appointments/list"),
                                    FakeReply::json({{"detail", "Database busy"}}, 503));
                  },
              .build = [](TestServices& env) -> QWidget* { return new AppointmentsScreen(env.services(), QStringLiteral("c1")); });

VELMORA_SCENE(.name = "appointment_booking_search",
              .description = "New appointment: searching an existing patient, today's slots with booked ones struck through",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::receptionist(), Json::array()); },
              .build = [](TestServices& env) -> QWidget* { return bookingDialog(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Two letters are typed key by key, so the field reacts as it does to a
                      // user.
                      QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("patientSearch")), QStringLiteral("As"));
                      // Leaves time for the search reply to arrive and the matches to be listed.
                      QTest::qWait(300);
                  });

VELMORA_SCENE(.name = "appointment_booking_new_patient",
              .description = "New appointment for a new patient with a slot chosen",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::receptionist(), Json::array()); },
              .build = [](TestServices& env) -> QWidget* { return bookingDialog(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // The mode is switched first, because the fields filled next belong to the
                      // new patient's form.
                      screen->findChild<QPushButton*>(QStringLiteral("newPatientMode"))->click();
                      screen->findChild<QLineEdit*>(QStringLiteral("newPatientName"))->setText(QStringLiteral("Kiran Das"));
                      screen->findChild<QLineEdit*>(QStringLiteral("newPatientPhone"))->setText(QStringLiteral("9876543210"));
                      screen->findChild<QLineEdit*>(QStringLiteral("newPatientAge"))->setText(QStringLiteral("34"));
                      // Slots are made from a loaded reply, so this button may be absent; the
                      // dialog is then still captured, without a chosen slot. 17:40 is not among
                      // the booked times.
                      if (auto* slot = screen->findChild<QPushButton*>(QStringLiteral("slot_17:40"))) slot->click();
                      QTest::qWait(100);
                  });

VELMORA_SCENE(.name = "appointment_booking_slots_failed",
              .description = "New appointment whose slots could not be loaded: the reason and \"Try Again\" in the slots' place",
              .prepare =
                  [](TestServices& env) {
                      frontDesk(env, fixtures::receptionist(), Json::array());
                      // Replaces the slots reply alone, so the rest of the dialog behaves as usual
                      // around the failure.
                      env.server.on("GET", QStringLiteral("/clinics/c1/appointments/booked-slots"),
                                    FakeReply::json({{"detail", "Schedule service unavailable"}}, 503));
                  },
              .build = [](TestServices& env) -> QWidget* { return bookingDialog(env); });

VELMORA_SCENE(.name = "appointment_reschedule",
              .description = "Rescheduling a waiting appointment to a free slot",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::receptionist(), Json::array()); },
              .build =
                  [](TestServices& env) -> QWidget* {
                      // The fourth appointment of the fixture is the waiting one this scene
                      // describes. A change in the fixture's order would bring another status
                      // here.
                      const Json row = fixtures::clinicAppointments(sceneDay(env))[3];
                      // Only the appointment repository is needed, and repos is called just once,
                      // so the reference stays valid for the dialog.
                      auto* dialog = new RescheduleDialog(*repos(env).appointments, env.services().get<Clock>(), QStringLiteral("c1"), row,
                                                          [](const QString&, bool) {});
                      return overBackdrop(dialog, 560, 760);
                  },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // 11:00 is free in the scripted reply; a missing slot is passed over.
                      if (auto* slot = screen->findChild<QPushButton*>(QStringLiteral("slot_11:00"))) slot->click();
                      QTest::qWait(100);
                  });

// The list drawn wide, then the window narrowed to 400 pixels: the cards grow taller and never
// overlap.
VELMORA_SCENE(.name = "appointments_narrowed",
              .description = "Today's appointments after the window was narrowed to 400 pixels",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::clinicOwner(), fixtures::clinicAppointments(sceneDay(env))); },
              .build = [](TestServices& env) -> QWidget* { return new AppointmentsScreen(env.services(), QStringLiteral("c1")); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Resizes the window and not the screen, because the screen takes its size
                      // from the window around it. The height is kept, so only the width forces
                      // the cards to change.
                      screen->window()->resize(400, screen->window()->height());
                      QTest::qWait(300);
                  });

// The booking dialog opened a second time from the list, cancelled once in between: its choices
// show their state as on the first opening.
VELMORA_SCENE(.name = "appointments_booking_second_opening",
              .description = "The booking dialog opened a second time, with its mode switch and fee choice",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::receptionist(), Json::array()); },
              .build = [](TestServices& env) -> QWidget* { return new AppointmentsScreen(env.services(), QStringLiteral("c1")); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Looked up once and used in both rounds, since the button belongs to the
                      // screen and not to the dialog that closes in between.
                      auto* open = screen->findChild<QPushButton*>(QStringLiteral("newAppointmentButton"));
                      // Round 0 opens the dialog and cancels it; round 1 opens it again and leaves
                      // the loop, so the dialog stays up for the capture.
                      for (int round = 0; round < 2; ++round) {
                          if (open) open->click();
                          // Reached only if the click returns while the dialog is open, so the
                          // screen must open it without blocking.
                          QTest::qWait(300);
                          if (round == 1) break;
                          for (QWidget* top : QApplication::topLevelWidgets()) {
                              // The list of top-level widgets also holds hidden ones, so only a
                              // visible dialog is cancelled.
                              if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
                          }
                          // Lets the closing finish before the button is pressed again.
                          QTest::qWait(200);
                      }
                  });

// The date picker of the booking dialog, with the chosen day marked.
VELMORA_SCENE(.name = "appointments_date_picker",
              .description = "The booking dialog's date picker with today chosen",
              .prepare = [](TestServices& env) { frontDesk(env, fixtures::receptionist(), Json::array()); },
              .build = [](TestServices& env) -> QWidget* { return new AppointmentsScreen(env.services(), QStringLiteral("c1")); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      if (auto* open = screen->findChild<QPushButton*>(QStringLiteral("newAppointmentButton"))) open->click();
                      QTest::qWait(300);
                      for (QWidget* top : QApplication::topLevelWidgets()) {
                          // The dialog is a window of its own, so it is sought among the top-level
                          // widgets. The visibility test passes over a window that is not shown.
                          if (auto* date = top->findChild<QPushButton*>(QStringLiteral("appointmentDateButton")); date && top->isVisible()) {
                              date->click();
                              // Stops at the first match, so no second picker is opened.
                              break;
                          }
                      }
                      // The picker has to be up before the booking dialog is hidden below.
                      QTest::qWait(300);
                      // Only the picker is drawn over the window.
                      for (QWidget* top : QApplication::topLevelWidgets())
                          if (top->objectName() == QStringLiteral("newAppointmentDialog")) top->setVisible(false);
                  });

// The report as a window of its own, opened from the list's "Report" button; rendered at
// 1440x900 it shows that the dialog, taller once loaded, still fits the screen.
VELMORA_SCENE(.name = "appointments_report_window",
              .description = "The appointments report opened from the list, fitted to the screen",
              .prepare = [](TestServices& env) { reportDay(env); },
              .build = [](TestServices& env) -> QWidget* { return new AppointmentsScreen(env.services(), QStringLiteral("c1")); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      if (auto* report = screen->findChild<QPushButton*>(QStringLiteral("reportButton"))) report->click();
                      // Waits for the report to load, since the dialog reaches its full height
                      // only then.
                      QTest::qWait(600);
                  });

VELMORA_SCENE(.name = "appointments_report",
              .description = "The appointments report of one day with its tallies and log",
              .prepare = [](TestServices& env) { reportDay(env); },
              .build =
                  [](TestServices& env) -> QWidget* {
                      // Made without a parent because overBackdrop gives it one. The day is the
                      // same ISO date that reportDay put in the reply.
                      QDialog* dialog = createAppointmentsReportDialog(nullptr, *repos(env).appointments, QStringLiteral("c1"),
                                                                       sceneDay(env).toString(Qt::ISODate));
                      return overBackdrop(dialog, 650, 720);
                  });
