// Scenes of the patient register and case taking, over the clinic world of ClinicFixtures.

#include "features/cases/presentation/add_case_screen.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "features/cases/presentation/narrative_notes_form.h"
#include "features/cases/presentation/searchable_dropdown_field.h"
#include "features/patients/presentation/add_patient_screen.h"
#include "features/patients/presentation/patient_detail_screen.h"
#include "features/patients/presentation/patient_case_history_sheet.h"
#include "features/patients/presentation/patient_search_screen.h"
#include "features/patients/presentation/record_widgets.h"
#include "features/patients/presentation/unified_patient_records_screen.h"
#include "core/app/async.h"
#include "scenes.h"
#include "support/clinic_fixtures.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Sets up the pictures of patient records and case taking over one scripted clinic, c1. doctor()
// and receptionist() script the same clinic and differ in the role signed in; patientDetail() and
// caseWorkspace() return build functions bound to one patient or case. A scene of a failed load
// runs doctor() first and then registers an error reply for a single route, so the rest of the
// page still loads. The interact steps press keys, click or call the widgets directly, with waits
// where something must first open or load.
void doctor(TestServices& env) {
    ClinicFixtures::script(env.server);
    ClinicFixtures::signIn(env, "owner,doctor");
}

void receptionist(TestServices& env) {
    ClinicFixtures::script(env.server);
    // Without the owner and doctor roles the same pages are drawn as the front desk sees them.
    ClinicFixtures::signIn(env, "receptionist");
}

QWidget* unifiedRecords(TestServices& env) { return new UnifiedPatientRecordsScreen(env.services(), QStringLiteral("c1")); }

// The detail page of one patient of the clinic.
std::function<QWidget*(TestServices&)> patientDetail(QString patientId) {
    // The id is captured by value, because the returned function runs later, when the scene is
    // built, and the parameter is gone by then.
    return [patientId](TestServices& env) -> QWidget* { return new PatientDetailScreen(env.services(), QStringLiteral("c1"), patientId); };
}

// The workspace of one of the clinic's fixture cases.
std::function<QWidget*(TestServices&)> caseWorkspace(QString caseId) {
    return [caseId](TestServices& env) -> QWidget* {
        // The case is looked up inside the lambda, so the fixture is read when the scene is built
        // and not when the scene is declared.
        return new CaseDetailScreen(env.services(), QStringLiteral("c1"), ClinicFixtures::caseById(caseId));
    };
}

// Opens Meera's case history over the records and lets it load.
void openMeerasHistory(QWidget* screen, TestServices& env) {
    // The final false goes with an offline record such as p1; the error scene passes true for the
    // online record op1. show() is not awaited, since it belongs to a sheet that has to stay open
    // for the picture.
    fireAndForget(PatientCaseHistorySheet::show(screen, env.services(), QStringLiteral("c1"), QStringLiteral("p1"),
                                                QStringLiteral("Meera Iyer"), QStringLiteral("VL-OFF-1001"), false));
    // The sheet and its reply both need the event loop, and a caller that goes on to use the list
    // relies on this pause.
    QTest::qWait(400);
}

}  // namespace

VELMORA_SCENE(.name = "patient_list",
              .description = "The clinic's patient list",
              .prepare = doctor,
              .build = [](TestServices& env) -> QWidget* { return new PatientSearchScreen(env.services(), QStringLiteral("c1")); });

VELMORA_SCENE(.name = "patient_list_search",
              .description = "The patient list narrowed by a typed search",
              .prepare = doctor,
              .build = [](TestServices& env) -> QWidget* { return new PatientSearchScreen(env.services(), QStringLiteral("c1")); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Typed as key presses, so the search reacts as it does to a user. The field
                      // is used without a test, so its object name must stay as it is here.
                      QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField")), "an");
                  });

VELMORA_SCENE(.name = "patient_list_keyboard",
              .description = "The patient list reached by Tab from its search: its current row is outlined",
              .prepare = doctor,
              .build = [](TestServices& env) -> QWidget* { return new PatientSearchScreen(env.services(), QStringLiteral("c1")); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // A widget gets keyboard focus only in an active window, so the window is
                      // activated and given a moment before the focus is set.
                      screen->window()->activateWindow();
                      QTest::qWait(50);
                      auto* search = screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField"));
                      // The Tab reason marks this as keyboard navigation, which a style may draw
                      // differently from focus by mouse.
                      search->setFocus(Qt::TabFocusReason);
                      // Tab moves the focus on from the search, so the list must be next in the
                      // tab order for its current row to be outlined.
                      QTest::keyClick(search, Qt::Key_Tab);
                  });

VELMORA_SCENE(.name = "add_patient",
              .description = "The clinic's registration form for a new patient",
              .prepare = doctor,
              .build = [](TestServices& env) -> QWidget* { return new AddPatientScreen(env.services(), QStringLiteral("c1")); });

VELMORA_SCENE(.name = "patient_detail_doctor",
              .description = "A patient's page as a doctor sees it: particulars, family and cases",
              .prepare = doctor,
              .build = patientDetail(QStringLiteral("p1")));

VELMORA_SCENE(.name = "patient_detail_cases_keyboard",
              .description = "A patient's page with the keyboard on the second case",
              .prepare = doctor,
              .build = patientDetail(QStringLiteral("p1")),
              .interact =
                  [](QWidget* screen, TestServices&) {
                      auto* list = screen->findChild<QListView*>(QStringLiteral("caseList"));
                      // Focus comes first, so that the list shows its current row as reached by
                      // keyboard when the Down key arrives.
                      list->setFocus(Qt::TabFocusReason);
                      // One press moves from the first case to the second, so the patient of this
                      // scene needs at least two.
                      QTest::keyClick(list, Qt::Key_Down);
                  });

// Patient p3 is used here for having neither family nor cases, so this scene shows the empty
// sections together with the receptionist's view.
VELMORA_SCENE(.name = "patient_detail_receptionist",
              .description = "A patient without family or cases as a receptionist sees it",
              .prepare = receptionist,
              .build = patientDetail(QStringLiteral("p3")));

VELMORA_SCENE(.name = "patient_detail_cases_failed",
              .description = "A patient's page whose cases could not be loaded: the reason and \"Try Again\" in the case section",
              .prepare =
                  [](TestServices& env) {
                      // The normal script goes first and the failing route after it, so the
                      // clinic's own answers cannot replace the error.
                      doctor(env);
                      // Only the cases of p1 fail, with 503 and a reason in "detail"; the
                      // particulars still load, which puts the error inside the case section and
                      // not over the whole page.
                      env.server.on("GET", QStringLiteral("/clinics/c1/patients/p1/cases"),
                                    FakeReply::json({{"detail", "Database busy"}}, 503));
                  },
              .build = patientDetail(QStringLiteral("p1")));

VELMORA_SCENE(.name = "add_case",
              .description = "The new-case form",
              .prepare = doctor,
              .build = [](TestServices& env) -> QWidget* {
                  // The form is opened for patient p1 directly, without passing through that
                  // patient's page.
                  return new AddCaseScreen(env.services(), QStringLiteral("c1"), QStringLiteral("p1"));
              });

VELMORA_SCENE(.name = "unified_records",
              .description = "The clinic's offline and online patient records",
              .prepare = doctor,
              .build = unifiedRecords);

VELMORA_SCENE(.name = "unified_records_error",
              .description = "The unified records after a failed load",
              .prepare =
                  [](TestServices& env) {
                      doctor(env);
                      // This route supplies the records page itself, so a 403 here leaves the page
                      // with nothing but its error to show.
                      env.server.on("GET", QStringLiteral("/clinics/c1/patients/unified-records"),
                                    FakeReply::json({{"detail", "Access denied"}}, 403));
                  },
              .build = unifiedRecords);

VELMORA_SCENE(.name = "case_history_sheet",
              .description = "A patient's case history over the unified records",
              .prepare = doctor,
              .build = unifiedRecords,
              .interact =
                  [](QWidget* screen, TestServices& env) {
                      // The records stay behind the sheet, as the sheet is opened from the screen
                      // that this step receives.
                      openMeerasHistory(screen, env);
                  });

VELMORA_SCENE(.name = "case_history_sheet_keyboard",
              .description = "The case history with the second case opened from the keyboard",
              .prepare = doctor,
              .build = unifiedRecords,
              .interact =
                  [](QWidget* screen, TestServices& env) {
                      // The helper's wait has to be over before the keys are sent, as they need a
                      // loaded list.
                      openMeerasHistory(screen, env);
                      // Searched from the window, because the sheet lies over the screen and need
                      // not be among its children.
                      auto* list = screen->window()->findChild<QListView*>(QStringLiteral("historyList"));
                      list->setFocus();
                      // The history opens with its first case unfolded and Return toggles the
                      // current one. The three keys thus close row 0, move to row 1 and open it;
                      // without the first press both cases would be open.
                      QTest::keyClick(list, Qt::Key_Return);  // closes the first
                      QTest::keyClick(list, Qt::Key_Down);
                      QTest::keyClick(list, Qt::Key_Return);
                      // Lets the unfolded row be laid out before the picture.
                      QTest::qWait(100);
                  });

VELMORA_SCENE(.name = "case_history_sheet_error",
              .description = "The case history after a failed load, with its retry",
              .prepare =
                  [](TestServices& env) {
                      doctor(env);
                      // The route carries the id op1, so it must name the same patient as the
                      // show() call in this scene's step. The records page behind the sheet uses
                      // another route and loads normally.
                      env.server.on("GET", QStringLiteral("/clinics/c1/appointments/patients/op1/history"),
                                    FakeReply::json({{"detail", "Not your patient"}}, 403));
                  },
              .build = unifiedRecords,
              .interact =
                  [](QWidget* screen, TestServices& env) {
                      // This scene calls show() itself and not openMeerasHistory(), since it needs
                      // the online patient op1 and true as the last argument.
                      fireAndForget(PatientCaseHistorySheet::show(screen, env.services(), QStringLiteral("c1"), QStringLiteral("op1"),
                                                                  QStringLiteral("Nikhil Verma"), QStringLiteral("VL-ON-2044"), true));
                      QTest::qWait(400);
                  });

// Case k1 is the draft, also used by the narrative scenes, while k2 in the later scenes is the
// finalised one; each keeps its own state of the workspace.
VELMORA_SCENE(.name = "case_workspace_draft",
              .description = "The draft case workspace on its case-taking tab",
              .prepare = doctor,
              .build = caseWorkspace(QStringLiteral("k1")));

VELMORA_SCENE(.name = "narrative_form_filled",
              .description = "The narrative form with a complaint chosen, server suggestions and the details open",
              .prepare = doctor,
              .build = caseWorkspace(QStringLiteral("k1")),
              .interact =
                  [](QWidget* screen, TestServices&) {
                      auto* form = screen->findChild<NarrativeNotesForm*>();
                      // The complaint is chosen first, as the server's suggestions depend on it.
                      // choose() sets a value without opening the picker sheet.
                      form->choose(NarrativeNotesForm::Complaint, QStringLiteral("Migraine"));
                      // The option is given by its full text, including the part in brackets, so
                      // it must be kept in step with the wording of the form's list.
                      form->choose(NarrativeNotesForm::Intensity, QStringLiteral("Moderate (Uncomfortable, requires effort to ignore)"));
                      form->choose(NarrativeNotesForm::Duration, QStringLiteral("2 years"));
                      // The header is a card, so its clicked signal is raised directly to unfold
                      // the details; no mouse position has to be worked out.
                      Q_EMIT screen->findChild<ClickCard*>(QStringLiteral("detailsHeader"))->clicked();
                      // Unfolding makes the page taller, and scrolling before the layout has
                      // settled would be cut off at the old range.
                      QTest::qWait(300);
                      // A fixed offset of 260 pixels brings the chosen fields and the details into
                      // view; a scroll bar limits the value to its range, so a shorter page just
                      // stops at its end.
                      if (auto* scroll = screen->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(260);
                  });

VELMORA_SCENE(.name = "narrative_picker",
              .description = "The complaint picker sheet with a search typed",
              .prepare = doctor,
              .build = caseWorkspace(QStringLiteral("k1")),
              .interact =
                  [](QWidget* screen, TestServices&) {
                      auto* form = screen->findChild<NarrativeNotesForm*>();
                      // Clicking the field opens the real picker sheet, in contrast to choose() in
                      // the scene before.
                      form->field(NarrativeNotesForm::Complaint)->click();
                      QTest::qWait(200);
                      // The sheet's search is looked up from the window, since the sheet is laid
                      // over the screen. If it is not found nothing is typed and the picture shows
                      // whatever is open.
                      if (auto* search = screen->window()->findChild<QLineEdit*>(QStringLiteral("pickerSearch"))) QTest::keyClicks(search, "pain");
                  });

VELMORA_SCENE(.name = "case_finalised",
              .description = "A finalised case with its prescriptions",
              .prepare = doctor,
              .build = caseWorkspace(QStringLiteral("k2")));

VELMORA_SCENE(.name = "case_finalised_prescriptions_failed",
              .description = "A finalised case whose prescriptions could not be loaded, with \"Try Again\"",
              .prepare =
                  [](TestServices& env) {
                      doctor(env);
                      // Only the prescriptions of k2 fail, here with 504, so the finalised case
                      // itself stays readable and the retry is drawn in its prescriptions.
                      env.server.on("GET", QStringLiteral("/clinics/c1/cases/k2/prescriptions"), FakeReply::json({{"detail", "Timeout"}}, 504));
                  },
              .build = caseWorkspace(QStringLiteral("k2")));

VELMORA_SCENE(.name = "family_member_dialog",
              .description = "The add family member dialog over a patient's page",
              .prepare = doctor,
              .build = patientDetail(QStringLiteral("p1")),
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // The dialog is reached through the page's own button, so this scene needs a
                      // role that is offered it; doctor() signs in as owner and doctor.
                      screen->findChild<QPushButton*>(QStringLiteral("addFamilyMember"))->click();
                      // Leaves time for the dialog to open and be laid out over the page.
                      QTest::qWait(300);
                  });
