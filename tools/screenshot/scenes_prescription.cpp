// Scenes of prescribing: the editor with a cart, the add-medicine dialog, the history, the code
// look-up and the invoice dialog.

#include "features/prescription/presentation/prescription_history_list.h"
#include "features/prescription/presentation/prescription_screen.h"
#include "scenes.h"
#include "support/prescription_fixtures.h"
#include "support/repertory_fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

namespace {

// Registers scenes of the prescription editor opened on one scripted case, and brings up each view
// by typing, switching tabs or emitting a signal. prescribing installs the account and the replies
// before editor builds the screen. The c1 and k1 in this path prefix must match the ids that
// editor passes, or the screen's requests miss their replies. A remedy handed to editor brings up
// the add-medicine dialog without further input.
const char* kCase = "/clinics/c1/cases/k1";

// Signs in a user whose roles are keyed by clinic id, with both roles for c1 in one
// comma-separated string, then scripts the replies the screen asks for.
void prescribing(TestServices& env) {
    env.signInAs({{"id", "u1"}, {"full_name", "Ananya Sharma"}, {"system_role", "clinic_user"}, {"clinic_roles", {{"c1", "owner,doctor"}}}});
    const QString base = QString::fromLatin1(kCase);
    env.server.on("GET", base + "/cart", FakeReply::json(fixtures::sampleCart()));
    env.server.on("GET", base + "/prescriptions", FakeReply::json(fixtures::sampleHistory()));
    // Only rx2 has a billing reply, so the invoice scene depends on its request resolving to that
    // prescription.
    env.server.on("GET", base + "/prescriptions/rx2/billing", FakeReply::json(fixtures::sampleBillingSheet()));
    env.server.on("GET", "/clinics/c1/remedies/search", FakeReply::json(fixtures::remedies()));
    // The reply is fixed and carries the code in capitals, while the look-up scene types it as
    // b-7k2a.
    env.server.on("GET", "/clinics/c1/remedies/lookup-code",
                  FakeReply::json({{"remedy_code", "B-7K2A"}, {"name", "Sepia officinalis"}, {"abbreviation", "Sep."}}));
}

// Without a remedy the screen opens on the cart alone. The optional is taken by value and moved
// on, so the caller's JSON is not copied again here.
QWidget* editor(TestServices& env, std::optional<Json> remedy = std::nullopt) {
    return new PrescriptionScreen(env.services(), QStringLiteral("c1"), QStringLiteral("k1"), QStringLiteral("Recurring migraine"), std::move(remedy));
}

// Changing the bar's index lets the screen switch pages through its own handling of the tab
// change. The tab bar must exist, as the lookup is not checked.
void openTab(QWidget* screen, int tab) { screen->findChild<QTabBar*>(QStringLiteral("prescriptionTabs"))->setCurrentIndex(tab); }

}  // namespace

VELMORA_SCENE(.name = "prescription_cart",
              .description = "Prescription: a cart of three lines with remedy search results and the checkout footer",
              .prepare = prescribing,
              .build = [](TestServices& env) { return editor(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Two letters are typed to bring up search results; the single wait at the
                      // end covers both fields and the search reply.
                      QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("remedySearch")), QStringLiteral("na"));
                      QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("followUpDays")), QStringLiteral("14"));
                      QTest::qWait(300);
                  });

// Has no interact step: the dialog opens by itself from the remedy, and the longer settle time
// gives it room to appear.
VELMORA_SCENE(.name = "prescription_add",
              .description = "Prescription: the add-medicine dialog for a remedy handed over from the ranking",
              .prepare = prescribing,
              .build = [](TestServices& env) { return editor(env, Json{{"id", "rm11"}, {"name", "Sepia officinalis"}, {"abbreviation", "Sep."}, {"potency", "200C"}}); },
              .settleMs = 900);

// Three times of day chosen: the chips wrap onto a second line and the dialog grows for them.
VELMORA_SCENE(.name = "prescription_add_three_times",
              .description = "Prescription: the add-medicine dialog with the morning, evening and night chips on",
              .prepare = prescribing,
              .build = [](TestServices& env) { return editor(env, Json{{"id", "rm11"}, {"name", "Sepia officinalis"}, {"abbreviation", "Sep."}, {"potency", "200C"}}); },
              .interact =
                  [](QWidget*, TestServices&) {
                      // The dialog is a window of its own, so it is looked for among the
                      // application's top-level widgets and the screen argument goes unused. If
                      // none matches, the loop does nothing and the picture is still taken.
                      for (QWidget* top : QApplication::topLevelWidgets()) {
                          if (top->objectName() != QStringLiteral("addMedicineDialog") || !top->isVisible()) continue;
                          for (const char* chip : {"timeChipAfternoon", "timeChipEvening", "timeChipNight"}) {
                              // A click flips a chip, so one that is already on is left alone;
                              // clicking it would turn it off.
                              if (auto* b = top->findChild<QAbstractButton*>(QString::fromLatin1(chip)); b && !b->isChecked()) b->click();
                          }
                      }
                      QTest::qWait(200);
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "prescription_history",
              .description = "Prescription: the history of the case",
              .prepare = prescribing,
              .build = [](TestServices& env) { return editor(env); },
              .interact = [](QWidget* screen, TestServices&) { openTab(screen, PrescriptionScreen::HistoryTab); });

VELMORA_SCENE(.name = "prescription_lookup",
              .description = "Prescription: a remedy found by its printed code",
              .prepare = prescribing,
              .build = [](TestServices& env) { return editor(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      openTab(screen, PrescriptionScreen::LookupTab);
                      // setText replaces the content in one go and raises textChanged but not
                      // textEdited, unlike the key clicks in the cart scene.
                      screen->findChild<QLineEdit*>(QStringLiteral("lookupCode"))->setText(QStringLiteral("b-7k2a"));
                      screen->findChild<QAbstractButton*>(QStringLiteral("lookupButton"))->click();
                      QTest::qWait(300);
                  });

VELMORA_SCENE(.name = "prescription_invoice",
              .description = "Prescription: the invoice dialog of a billed prescription with long names and large amounts",
              .prepare = prescribing,
              .build = [](TestServices& env) { return editor(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      openTab(screen, PrescriptionScreen::HistoryTab);
                      // The history has to arrive before an invoice can be requested from it.
                      QTest::qWait(200);
                      auto* list = screen->findChild<PrescriptionHistoryView*>(QStringLiteral("historyList"));
                      // Qt signals are public functions, so the scene can emit the list's own
                      // request with argument 0 and needs no button on a row. The wait after it
                      // covers the billing reply and the dialog.
                      Q_EMIT list->billingRequested(0);
                      QTest::qWait(500);
                  });

VELMORA_SCENE(.name = "prescription_cart_failed_load",
              .description = "Prescription: a cart that could not be loaded, with \"Try Again\"",
              .prepare =
                  [](TestServices& env) {
                      prescribing(env);
                      // Registered after prescribing so that the 503 takes over from the sample
                      // cart on the same path; the other replies stay as they were.
                      env.server.on("GET", QString::fromLatin1(kCase) + "/cart", FakeReply::json({{"detail", "Cart service down"}}, 503));
                  },
              .build = [](TestServices& env) { return editor(env); });
