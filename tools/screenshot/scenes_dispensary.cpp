// Scenes of the dispensary: the queue, the order history, billing of a prescription, a counter
// sale with its history and its stock search, the inventory, and the failed loads of each.

#include "features/dispensary/presentation/direct_sale_screen.h"
#include "features/dispensary/presentation/pos_billing_screen.h"
#include "features/inventory/presentation/inventory_screen.h"
#include "features/staff/presentation/dispensary_screen.h"
#include "scenes.h"
#include "support/dispensary_fixtures.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Each scene gives the fake server a full set of dispensary replies, builds one screen for the
// clinic and, where needed, moves it to the tab, form or dialog to be drawn. The clinic id in
// these paths has to equal the id handed to the screens, or their requests would miss the replies.
// Scenes of a failed load start from the same set and then register a 503 for a single path, so
// the rest of the screen still loads. The interact steps find widgets by object name and tabs by
// position, which ties them to the names and tab order of the screens.
void dispensaryServer(TestServices& env) {
    env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/pending-dispensary"), FakeReply::json(fixtures::pendingPrescriptions()));
    env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/history"), FakeReply::json(fixtures::prescriptionHistory()));
    env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json(fixtures::counterSales()));
    env.server.on("GET", QStringLiteral("/clinics/c1/inventory"), FakeReply::json(fixtures::inventoryItems()));
    env.server.on("GET", QStringLiteral("/clinics/c1/inventory/transactions"), FakeReply::json(fixtures::inventoryTransactions()));
}

// Returns its own Json, so the caller does not depend on the array the fixture builds for this
// call. The fixture has to hold at least one prescription.
Json firstPending() { return fixtures::pendingPrescriptions()[0]; }

}  // namespace

// There is no interact step, so the picture shows the tab the screen opens on.
VELMORA_SCENE(.name = "dispensary_queue", .description = "Dispensary: prescriptions waiting for their medicines",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* { return new DispensaryScreen(env.services(), QStringLiteral("c1")); });

VELMORA_SCENE(.name = "dispensary_orders", .description = "Dispensary: billed prescriptions and counter sales",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* { return new DispensaryScreen(env.services(), QStringLiteral("c1")); },
              .interact = [](QWidget* screen, TestServices&) {
                  // Index 1 is the second tab. The tab widget is used without a test, so the
                  // screen must have one under this name.
                  screen->findChild<QTabWidget*>(QStringLiteral("dispensaryTabs"))->setCurrentIndex(1);
              });

VELMORA_SCENE(.name = "pos_billing", .description = "Billing of a prescription with fee, discount, GST and a part payment",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* {
                  // The billing screen takes a callback as its last argument; a still picture has
                  // nothing to do afterwards, so an empty one is passed.
                  return new PosBillingScreen(env.services(), QStringLiteral("c1"), firstPending(), [] {});
              },
              .interact = [](QWidget* screen, TestServices&) {
                  // Setting the text from code emits textChanged but not textEdited, so totals
                  // that are to follow these values must be driven by textChanged or by reading
                  // the fields.
                  screen->findChild<QLineEdit*>(QStringLiteral("discountPercent"))->setText(QStringLiteral("10"));
                  screen->findChild<QLineEdit*>(QStringLiteral("amountPaid"))->setText(QStringLiteral("400"));
              });

VELMORA_SCENE(.name = "counter_sale", .description = "A counter sale with an inventory liquid and a manual item",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* {
                  // The lines are added through addSaleLine during the build, so the add-item
                  // dialog is not needed and the sale already has its items when the interact step
                  // fills in the form.
                  auto* screen = new DirectSaleScreen(env.services(), QStringLiteral("c1"));
                  DirectSaleScreen::NewLine liquid;
                  liquid.description = QStringLiteral("Mother tincture Q");
                  liquid.quantity = 25;
                  liquid.unit = QStringLiteral("ml");
                  // Prices are whole paise, which avoids fractions of a rupee: 60000 is Rs 600.00,
                  // and the 4550 of the manual item is Rs 45.50.
                  liquid.unitPaise = 60000;
                  // The stock equals the quantity, 25 of 25, so this line sits exactly at the
                  // limit of what is available; a larger quantity would exceed it.
                  liquid.availableStock = 25;
                  liquid.inventoryItemId = QStringLiteral("i4");
                  screen->addSaleLine(liquid);
                  // A manual item leaves `availableStock` and `inventoryItemId` at their defaults,
                  // since no inventory item stands behind it.
                  DirectSaleScreen::NewLine manual;
                  manual.description = QStringLiteral("Cotton roll");
                  manual.quantity = 2;
                  manual.unit = QStringLiteral("unit");
                  manual.unitPaise = 4550;
                  screen->addSaleLine(manual);
                  return screen;
              },
              .interact = [](QWidget* screen, TestServices&) {
                  screen->findChild<QLineEdit*>(QStringLiteral("customerName"))->setText(QStringLiteral("Kiran Rao"));
                  // Discount and GST are entered as text, just as at the counter, so they pass
                  // through the screen's own reading of the fields.
                  screen->findChild<QLineEdit*>(QStringLiteral("saleDiscount"))->setText(QStringLiteral("10"));
                  screen->findChild<QLineEdit*>(QStringLiteral("saleGst"))->setText(QStringLiteral("12"));
              });

VELMORA_SCENE(.name = "counter_sale_history", .description = "The clinic's counter sales",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* { return new DirectSaleScreen(env.services(), QStringLiteral("c1")); },
              .interact = [](QWidget* screen, TestServices&) {
                  // The history is reached by clicking its segment button, so the screen's own
                  // handler does the switching; the sales come from the direct-sales reply of
                  // dispensaryServer.
                  screen->findChild<QPushButton*>(QStringLiteral("historySegment"))->click();
              });

VELMORA_SCENE(.name = "inventory_overview", .description = "Inventory: metrics and the first items",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* { return new InventoryScreen(env.services(), QStringLiteral("c1")); });

VELMORA_SCENE(.name = "inventory_stock", .description = "Inventory: the stock table, a row's Edit button reached by Tab",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* { return new InventoryScreen(env.services(), QStringLiteral("c1")); },
              .interact = [](QWidget* screen, TestServices&) {
                  screen->findChild<QTabBar*>(QStringLiteral("inventoryTabs"))->setCurrentIndex(1);
                  // The pause lets pending events run after the tab change, so that the table's
                  // row buttons can exist before they are collected.
                  QTest::qWait(50);
                  const auto edits = screen->findChildren<QToolButton*>(QStringLiteral("editItemButton"));
                  // Takes the second Edit button, and only if there are at least two. The Tab
                  // reason marks the focus as coming from the keyboard, so a style that draws its
                  // focus frame for keyboard use alone draws it here as well.
                  if (edits.size() > 1) edits[1]->setFocus(Qt::TabFocusReason);
              });

VELMORA_SCENE(.name = "inventory_item_dialog", .description = "Inventory: the item dialog opened from the stock list, fitted to the screen",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* { return new InventoryScreen(env.services(), QStringLiteral("c1")); },
              .interact = [](QWidget* screen, TestServices&) {
                  // findChild returns hidden children too, so the stock tab need not be in front.
                  // Without such a button the scene goes on and shows the screen as it opened.
                  if (auto* edit = screen->findChild<QToolButton*>(QStringLiteral("editItemButton"))) edit->click();
                  // Gives the dialog time to open and be laid out before the picture is taken.
                  QTest::qWait(200);
              });

VELMORA_SCENE(.name = "inventory_alerts", .description = "Inventory: low, out-of-stock and expiring items",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* { return new InventoryScreen(env.services(), QStringLiteral("c1")); },
              .interact = [](QWidget* screen, TestServices&) {
                  // The tab is chosen by position, so inserting or moving a tab in the inventory
                  // screen changes what this scene and the ledger scene show.
                  screen->findChild<QTabBar*>(QStringLiteral("inventoryTabs"))->setCurrentIndex(2);
              });

VELMORA_SCENE(.name = "inventory_ledger", .description = "Inventory: the stock ledger",
              .prepare = dispensaryServer,
              .build = [](TestServices& env) -> QWidget* { return new InventoryScreen(env.services(), QStringLiteral("c1")); },
              .interact = [](QWidget* screen, TestServices&) {
                  screen->findChild<QTabBar*>(QStringLiteral("inventoryTabs"))->setCurrentIndex(3);
              });

VELMORA_SCENE(.name = "dispensary_queue_failed", .description = "Dispensary: a queue that could not be loaded, with \"Try Again\"",
              .prepare =
                  [](TestServices& env) {
                      dispensaryServer(env);
                      // Comes after dispensaryServer, because it has to replace the good queue
                      // reply registered there; in the reverse order the queue would load.
                      env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/pending-dispensary"),
                                    FakeReply::json({{"detail", "Database busy"}}, 503));
                  },
              .build = [](TestServices& env) -> QWidget* { return new DispensaryScreen(env.services(), QStringLiteral("c1")); });

VELMORA_SCENE(.name = "counter_sale_search_failed",
              .description = "The add-item dialog of a counter sale whose stock search failed, with \"Try Again\"",
              .prepare =
                  [](TestServices& env) {
                      dispensaryServer(env);
                      // The shared set has no reply for the stock search, so this path is scripted
                      // only here; the inventory itself still loads.
                      env.server.on("GET", QStringLiteral("/clinics/c1/inventory/search"),
                                    FakeReply::json({{"detail", "Stock search is unavailable"}}, 503));
                  },
              .build = [](TestServices& env) -> QWidget* { return new DirectSaleScreen(env.services(), QStringLiteral("c1")); },
              .interact = [](QWidget* screen, TestServices&) {
                  screen->findChild<QPushButton*>(QStringLiteral("addSaleItemButton"))->click();
                  // The dialog is looked up only after this pause, which lets the click take
                  // effect. If it is still not there, the typing below is skipped.
                  QTest::qWait(50);
                  auto* dialog = screen->findChild<QDialog*>(QStringLiteral("addSaleItemDialog"));
                  // Entering text in the search field is what makes the dialog ask the server, and
                  // the scripted 503 then brings up the failure.
                  if (dialog) dialog->findChild<QLineEdit*>(QStringLiteral("saleSearch"))->setText(QStringLiteral("arn"));
              });

VELMORA_SCENE(.name = "inventory_failed_load", .description = "Inventory: a ledger that could not be loaded, with \"Try Again\"",
              .prepare =
                  [](TestServices& env) {
                      dispensaryServer(env);
                      // Only the transactions fail; the inventory items keep their good reply, so
                      // the picture shows a partly loaded screen.
                      env.server.on("GET", QStringLiteral("/clinics/c1/inventory/transactions"),
                                    FakeReply::json({{"detail", "Database busy"}}, 503));
                  },
              .build = [](TestServices& env) -> QWidget* { return new InventoryScreen(env.services(), QStringLiteral("c1")); });
