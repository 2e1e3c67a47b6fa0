// Scenes of the online prescription: the dialog opened from the workspace of an online case, in
// the mode "ship" with three rows, in a narrow window, and the remedy picker filtered.

#include "features/cases/presentation/case_detail_screen.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/online_doctors/presentation/medicine_row_editor.h"
#include "features/online_doctors/presentation/remedy_picker_dialog.h"
#include "scenes.h"
#include "support/clinic_fixtures.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Sets up the pictures of the prescription dialog as it opens from an online case. onlineCase()
// turns a clinic fixture case into an online one and builds its workspace;
// openOnlinePrescription() presses the workspace's button and returns the dialog, or null when
// none appeared. onPrescription() wraps a step so that it runs only on an opened dialog, and the
// steps fill rows, scroll or open the remedy picker. The narrow scene calls the opener itself,
// because the window must shrink before the dialog exists.
void doctor(TestServices& env) {
    ClinicFixtures::script(env.server);
    ClinicFixtures::signIn(env, "owner,doctor");
    env.server.on("GET", QStringLiteral("/clinics/c1/remedies/search"), FakeReply::json(Json::array()));
}

QWidget* onlineCase(TestServices& env) {
    // caseById() gives the base case, and the two keys set below make this copy an online case
    // tied to consultation oa-1.
    Json c = ClinicFixtures::caseById(QStringLiteral("k1"));
    c["appointment_id"] = "oa-1";
    c["is_online"] = true;
    return new CaseDetailScreen(env.services(), QStringLiteral("c1"), c);
}

HomeoPrescriptionDialog* openOnlinePrescription(QWidget* screen) {
    // If the button is missing nothing is clicked, the search below finds no dialog, and the
    // caller receives null.
    if (auto* open = screen->findChild<QPushButton*>(QStringLiteral("openPrescription"))) open->click();
    // The dialog is looked up only after the event loop has had time to run its opening.
    QTest::qWait(300);
    return screen->findChild<HomeoPrescriptionDialog*>();
}

// A scene's step on the prescription dialog opened from the online case; nothing when it never opened.
std::function<void(QWidget*, TestServices&)> onPrescription(std::function<void(HomeoPrescriptionDialog*)> step) {
    // The step is moved into the returned function, which is called long after onPrescription()
    // has returned; a reference to the parameter would dangle by then.
    return [step = std::move(step)](QWidget* screen, TestServices&) {
        if (HomeoPrescriptionDialog* d = openOnlinePrescription(screen)) step(d);
    };
}

void fillRow(MedicineRowEditor* row, const QString& name, const QString& potency, const QString& dosage, const QString& quantity) {
    // Writes the four text fields of a row. The code name is not among them and is set separately
    // where a scene needs it.
    row->nameField()->setText(name);
    row->potencyField()->setText(potency);
    row->dosageField()->setText(dosage);
    row->quantityField()->setText(quantity);
}

void threeShippedRows(HomeoPrescriptionDialog* d) {
    // The mode is set before the rows are added and the price is entered, so the form is already
    // laid out for shipping when it is filled.
    d->setPurchaseMode(MedicinePurchaseMode::ship);
    // The dialog opens with one row, so two additions make three. Rows 0 and 1 are filled below
    // and the third stays empty, which shows a fresh row as well.
    d->addMedicine();
    d->addMedicine();
    fillRow(d->rows().at(0), QStringLiteral("Bryonia Alba"), QStringLiteral("30C"), QStringLiteral("3 pills thrice daily"),
            QStringLiteral("1 dram (approx. 15 doses)"));
    // One row gets a code in the style of a stock label and the other below a plain phrase, so
    // both kinds of code name are drawn.
    d->rows().at(0)->setCodeName(QStringLiteral("VL-MED-1"));
    fillRow(d->rows().at(1), QStringLiteral("Pulsatilla Nigricans"), QStringLiteral("200C"), QStringLiteral("3 pills at bedtime"),
            QStringLiteral("10 doses"));
    d->rows().at(1)->setCodeName(QStringLiteral("Morning Dose"));
    d->medicinePriceField()->setText(QStringLiteral("450"));
    // Added rows make the content taller; the pause lets the scroll range grow before half of it
    // is taken.
    QTest::qWait(100);
    // The third row in view, with the instructions below it.
    if (auto* scroll = d->findChild<QScrollArea*>(QStringLiteral("prescriptionScroll")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
}

}  // namespace

VELMORA_SCENE(.name = "online_prescription_ship",
              .description = "Online prescription: the dialog in the mode ship with three medicine rows",
              .prepare = doctor,
              .build = onlineCase,
              .interact = onPrescription(threeShippedRows),
              .settleMs = 700);

VELMORA_SCENE(.name = "online_prescription_top",
              .description = "Online prescription: the dialog as it opens for an online case with a remedy from the ranking",
              .prepare = doctor,
              .build = onlineCase,
              .interact = onPrescription([](HomeoPrescriptionDialog* d) {
                  // Key presses are sent instead of setText(), because only typed input makes a
                  // line edit report an edit by the user, which suggestions such as a completer
                  // listen to. The scripted remedy search answers with an empty list, so what is
                  // offered for "arn" comes from the app's own ranking.
                  QTest::keyClicks(d->rows().first()->nameField(), QStringLiteral("arn"));
                  QTest::qWait(200);
              }));

VELMORA_SCENE(.name = "online_prescription_narrow",
              .description = "Online prescription: the full-screen form of a narrow window (render with --size 600x820)",
              .prepare = doctor,
              .build = onlineCase,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Only the width is forced; the height stays as rendered, which is why the
                      // description names a size to use.
                      screen->window()->resize(600, screen->window()->height());
                      // Lets the resize be handled first, so the dialog finds a narrow window when
                      // it opens.
                      QTest::qWait(100);
                      HomeoPrescriptionDialog* d = openOnlinePrescription(screen);
                      // This scene does not go through onPrescription(), so it has to check for a
                      // missing dialog itself.
                      if (!d) return;
                      fillRow(d->rows().at(0), QStringLiteral("Arsenicum Album"), QStringLiteral("30C"), QStringLiteral("3 pills twice daily"),
                              QStringLiteral("2 drams (approx. 30 doses)"));
                      // Goes to the very end of the form, unlike the shipping scene, which stops
                      // halfway.
                      if (auto* scroll = d->findChild<QScrollArea*>(QStringLiteral("prescriptionScroll")))
                          scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                  });

VELMORA_SCENE(.name = "online_prescription_picker",
              .description = "Online prescription: the remedy picker filtered by the name typed in a row",
              .prepare = doctor,
              .build = onlineCase,
              .interact = onPrescription([](HomeoPrescriptionDialog* d) {
                  // setText() is enough here, since the picker button is pressed afterwards and
                  // takes the text already in the row as its filter.
                  d->rows().first()->nameField()->setText(QStringLiteral("kali"));
                  d->rows().first()->pickerButton()->click();
                  QTest::qWait(300);
                  // The picker stands above the prescription; only one dialog is drawn.
                  d->hide();
                  // The picker is a window of its own, so it is searched for among the
                  // application's top-level widgets and not below the screen. The Down key goes to
                  // its filter field, to move into the filtered results from the keyboard.
                  for (QWidget* w : QApplication::topLevelWidgets())
                      if (auto* picker = qobject_cast<RemedyPickerDialog*>(w)) QTest::keyClick(picker->filterField(), Qt::Key_Down);
              }));
