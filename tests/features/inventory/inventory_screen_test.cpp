// The inventory screen: counts and alerts from the loaded items, the ledger, creating and
// editing items, stock movements, failed loads with their retry, and replies of an earlier search.

#include "features/dispensary/dispensary_test_helpers.h"

#include "features/dispensary/presentation/card_list.h"
#include "features/inventory/presentation/inventory_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

namespace {

// Searches the whole tree under the widget for a matching type and object name, and gives null
// when there is none. The tests use the result directly, so the object names set by the screen are
// part of what they rely on.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Sets the standing replies for the two lists the screen loads. It has to run before Inventory is
// built, because opening the screen sends these requests. Calling it again puts the good replies
// back over a failing route.
void script(TestServices& env) {
    env.server.on("GET", QStringLiteral("/clinics/c1/inventory"), FakeReply::json(fixtures::inventoryItems()));
    env.server.on("GET", QStringLiteral("/clinics/c1/inventory/transactions"), FakeReply::json(fixtures::inventoryTransactions()));
}

// Opens the screen in a window and returns once its items are loaded, so a test can start from a
// filled screen. The item route must give at least one item, since the wait is for a list that is
// not empty.
struct Inventory {
    explicit Inventory(TestServices& env) : win(env) {
        screen = win.push(new InventoryScreen(env.services(), QStringLiteral("c1")));
        // This counts the ledger's request and not its rows, so a ledger that fails on opening
        // gets past the wait too.
        waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/inventory/transactions")) >= 1 && !screen->items().empty(); });
        (void)env.waitForReplies();
    }
    ScreenWindow win;
    InventoryScreen* screen = nullptr;
};

}  // namespace

// The tests set up the fake server first, then open the screen, work its widgets and look at what
// the server received or the screen shows. TestServices is declared before Inventory each time, so
// the window is destroyed before the services it was built with.
class InventoryScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The clock stands at 2026-12-17: Calendula (out, expiring) counts twice in the tab, once in
    // the list; Nux vomica (low, expiring in 24 days) shows "LOW".
    void countsAlertsAndLedger() {
        TestServices env;
        script(env);
        Inventory inv(env);
        auto* tabs = child<QTabBar>(inv.screen, "inventoryTabs");
        QCOMPARE(tabs->tabText(1), QStringLiteral("Stock (4)"));
        // The tab adds up the three metrics checked below: 1 low, 1 out and 2 expiring make 4. The
        // two items behind them are each both short of stock and expiring, so the list has only 2
        // rows.
        QCOMPARE(tabs->tabText(2), QStringLiteral("Alerts (4)"));
        QCOMPARE(child<QLabel>(inv.screen, "metricLow")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLabel>(inv.screen, "metricOut")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLabel>(inv.screen, "metricExpiry")->text(), QStringLiteral("2"));
        auto* alerts = child<CardListView>(inv.screen, "alertList")->cards();
        QCOMPARE(alerts->rowCount(), 2);
        QCOMPARE(alerts->row(0).trailing, QStringLiteral("LOW"));
        // Both alert items also expire soon, but the stock state takes precedence in the label.
        QCOMPARE(alerts->row(1).trailing, QStringLiteral("OUT"));
        auto* ledger = child<CardListView>(inv.screen, "ledgerList")->cards();
        // The ledger's reply may still be on its way when the items are in (a loaded machine).
        QVERIFY(waitUntil([&] { return ledger->rowCount() == 3; }));
        QCOMPARE(ledger->row(0).trailing, QStringLiteral("+500"));
        QCOMPARE(ledger->row(1).trailing, QStringLiteral("-50"));
        auto* table = child<QTableView>(inv.screen, "stockTable");
        // Rows and columns count from zero, so this is the third row. The cells are read from the
        // model, which works without bringing the stock tab to the front.
        QCOMPARE(table->model()->index(2, 5).data().toString(), QStringLiteral("₹120.00"));
        QCOMPARE(table->model()->index(3, 6).data().toString(), QStringLiteral("—"));
    }

    void createItem() {
        TestServices env;
        script(env);
        env.server.on("POST", QStringLiteral("/clinics/c1/inventory"), FakeReply::json({{"id", "i9"}}, 201));
        Inventory inv(env);
        child<QPushButton>(inv.screen, "newItemButton")->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("itemDialog")) != nullptr; }));
        // The pointer turns null when the dialog is deleted, which is how the test sees that
        // saving has closed it.
        QPointer<QDialog> dialog = openDialogNamed(QStringLiteral("itemDialog"));
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("saveItemButton"));
        save->click();  // no name: nothing happens
        // There is no event to wait for when nothing should happen. The pause and the wait for
        // replies give a wrongly sent request time to be recorded before the count is checked.
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics/c1/inventory")), 0);
        dialog->findChild<QLineEdit*>(QStringLiteral("itemName"))->setText(QStringLiteral(" Rhus tox "));
        dialog->findChild<QLineEdit*>(QStringLiteral("itemPotency"))->setText(QStringLiteral("200C"));
        dialog->findChild<QLineEdit*>(QStringLiteral("itemStock"))->setText(QStringLiteral("40"));
        dialog->findChild<QLineEdit*>(QStringLiteral("itemSelling"))->setText(QStringLiteral("9.50"));
        // The price caption follows the chosen unit, so it is read only after the unit has
        // changed.
        dialog->findChild<QComboBox*>(QStringLiteral("itemUnit"))->setCurrentText(QStringLiteral("units"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("itemSellingCaption"))->text(), QStringLiteral("Selling price ₹ / units"));
        // Taken before saving, so that the check at the end sees the reload caused by the save and
        // not the load on opening.
        const int loads = env.server.count("GET", QStringLiteral("/clinics/c1/inventory/transactions"));
        save->click();
        QVERIFY(waitUntil([&] { return dialog.isNull(); }));
        // The name is trimmed and "9.50" becomes the number 9.5. The empty brand goes out as null,
        // the SKU and unit cost are absent, and the category, form and threshold hold values the
        // test never entered.
        QCOMPARE_JSON(env.server.requests("POST", QStringLiteral("/clinics/c1/inventory")).first().json(),
                      (Json{{"name", "Rhus tox"}, {"brand_name", nullptr}, {"potency", "200C"}, {"category", "Homeopathic Medicine"},
                            {"form", "liquid"}, {"unit", "units"}, {"quantity", 40}, {"low_stock_threshold", 10},
                            {"selling_price", 9.5}}));
        // A saved item also makes the screen fetch the ledger again, exactly once more than
        // before.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/inventory/transactions")) == loads + 1; }));
    }

    // Editing never sends the stock; a refusal keeps the dialog open with its message.
    void editItem() {
        TestServices env;
        script(env);
        // The queued refusal is used up by the first save; the second save then gets the standing
        // reply below.
        env.server.enqueue("PATCH", QStringLiteral("/clinics/c1/inventory/i2"), FakeReply::json({{"detail", "Duplicate SKU"}}, 400));
        env.server.on("PATCH", QStringLiteral("/clinics/c1/inventory/i2"), FakeReply::json({{"id", "i2"}}));
        Inventory inv(env);
        // The task is started without waiting for it, because the test has to work the dialog
        // while it is open.
        fireAndForget(inv.screen->showItemDialog(fixtures::inventoryItems()[1]));
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("itemDialog")) != nullptr; }));
        QPointer<QDialog> dialog = openDialogNamed(QStringLiteral("itemDialog"));
        auto* stock = dialog->findChild<QLineEdit*>(QStringLiteral("itemStock"));
        QCOMPARE(stock->text(), QStringLiteral("6"));
        // The stock is changed from 6 to 99 so that a body without a quantity proves the field is
        // ignored, not merely unchanged.
        stock->setText(QStringLiteral("99"));
        dialog->findChild<QPushButton*>(QStringLiteral("saveItemButton"))->click();
        QVERIFY(waitUntil([&] { return dialog->findChild<QLabel*>(QStringLiteral("itemError"))->isVisible(); }));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("itemError"))->text(), QStringLiteral("Could not save: Duplicate SKU"));
        // The second save goes out from the same dialog without anything being typed again.
        dialog->findChild<QPushButton*>(QStringLiteral("saveItemButton"))->click();
        QVERIFY(waitUntil([&] { return dialog.isNull(); }));
        // The last request is the accepted one. The batch number was not touched in the dialog, so
        // it must have been carried over from the item.
        const Json body = env.server.requests("PATCH", QStringLiteral("/clinics/c1/inventory/i2")).last().json();
        QVERIFY(!body.contains("quantity"));
        QCOMPARE(json::str(body, "batch_number"), QStringLiteral("NV-118"));
        // Comparing the dumped text also requires a JSON number here; the price as a quoted string
        // would not match.
        QCOMPARE_JSON(body["selling_price"], Json(60.0));
    }

    // Each row offers two real buttons, "Stock movement" and "Edit", which Tab reaches from the
    // table in row order; Space presses them, and the focused button's row is the current row.
    void theRowButtonsWorkFromTheKeyboard() {
        TestServices env;
        script(env);
        Inventory inv(env);
        auto* tabs = child<QTabBar>(inv.screen, "inventoryTabs");
        // The table has to be visible before it can take the focus, so the stock tab is opened and
        // waited for first.
        tabs->setCurrentIndex(1);
        auto* table = child<QTableView>(inv.screen, "stockTable");
        QVERIFY(waitUntil([&] { return table->isVisible(); }));
        const QList<QToolButton*> moves = table->findChildren<QToolButton*>(QStringLiteral("stockMovementButton"));
        const QList<QToolButton*> edits = table->findChildren<QToolButton*>(QStringLiteral("editItemButton"));
        QCOMPARE(moves.size(), 4);
        QCOMPARE(edits.size(), 4);
        QCOMPARE(moves.first()->toolTip(), QStringLiteral("Stock movement"));
        QCOMPARE(edits.first()->toolTip(), QStringLiteral("Edit"));
        // Keyboard focus is only given to a widget in the active window.
        inv.win.window->activateWindow();
        table->setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return table->hasFocus(); }));
        // The path from the table is row 0 movement, row 0 edit, row 1 movement, row 1 edit. Four
        // Tabs therefore end on the edit button of the second row.
        QTest::keyClick(table, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused->objectName(), QStringLiteral("stockMovementButton"));
        QCOMPARE(table->currentIndex().row(), 0);
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        QCOMPARE(focused->objectName(), QStringLiteral("editItemButton"));
        QTest::keyClick(focused, Qt::Key_Tab);
        // Sent to whichever widget has the focus now, since the Tab before has already moved it on
        // to the second row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focused = QApplication::focusWidget();
        QCOMPARE(focused->objectName(), QStringLiteral("editItemButton"));
        QCOMPARE(table->currentIndex().row(), 1);
        // The name in the dialog is compared with the second item, which shows that the button
        // acts on its own row.
        QTest::keyClick(focused, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("itemDialog")) != nullptr; }));
        QPointer<QDialog> dialog = openDialogNamed(QStringLiteral("itemDialog"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("itemName"))->text(), json::str(fixtures::inventoryItems()[1], "name"));
        dialog->reject();
        // A rejected dialog may be deleted or just hidden, and either is enough to go on.
        QVERIFY(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));

        // The focus is set directly on the second movement button, so this part checks Space alone
        // and not the Tab order again.
        moves.value(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(moves.value(1), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("adjustDialog")) != nullptr; }));
        openDialogNamed(QStringLiteral("adjustDialog"))->reject();
    }

    // The user types a plain 4 and the chosen type makes it a removal, so -4 is what goes out.
    void stockMovement() {
        TestServices env;
        script(env);
        env.server.on("PATCH", QStringLiteral("/clinics/c1/inventory/i1/stock"), FakeReply::json({{"id", "i1"}}));
        Inventory inv(env);
        fireAndForget(inv.screen->adjust(fixtures::inventoryItems()[0]));
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("adjustDialog")) != nullptr; }));
        QPointer<QDialog> dialog = openDialogNamed(QStringLiteral("adjustDialog"));
        dialog->findChild<QComboBox*>(QStringLiteral("movementType"))->setCurrentIndex(1);  // Manual Adjustment
        auto* update = dialog->findChild<QPushButton*>(QStringLiteral("updateStockButton"));
        update->click();  // empty quantity: nothing
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        // The wildcard counts a stock change sent for whichever item, not just the one being
        // adjusted.
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/clinics/c1/inventory/*")), 0);
        dialog->findChild<QLineEdit*>(QStringLiteral("movementQuantity"))->setText(QStringLiteral("4"));
        update->click();
        QVERIFY(waitUntil([&] { return dialog.isNull(); }));
        QCOMPARE_JSON(env.server.requests("PATCH", QStringLiteral("/clinics/c1/inventory/i1/stock")).first().json(),
                      (Json{{"transaction_type", "adjustment"}, {"quantity_change", -4}}));
    }

    // A slow reply for "ar" arrives after the reply for "arn" and is dropped.
    void earlierSearchRepliesAreDropped() {
        TestServices env;
        script(env);
        Inventory inv(env);
        // Set only after the screen has opened, so the first load still gets the full list. From
        // here "ar" finds two items after 300 ms and another search finds one at once, so the size
        // of the list tells which reply was applied.
        env.server.on("GET", QStringLiteral("/clinics/c1/inventory"), [](const RecordedRequest& r) {
            const QString q = r.query.queryItemValue(QStringLiteral("q"));
            Json items = fixtures::inventoryItems();
            FakeReply reply = FakeReply::json(q == QLatin1String("ar") ? Json::array({items[0], items[1]}) : Json::array({items[0]}));
            if (q == QLatin1String("ar")) reply.delayMs = 300;
            return reply;
        });
        auto* search = child<QLineEdit>(inv.screen, "inventorySearch");
        search->setText(QStringLiteral("ar"));
        search->setText(QStringLiteral("arn"));
        QVERIFY(waitUntil([&] { return inv.screen->items().size() == 1; }));
        // When the single item shows, the slow reply may still be on its way. Waiting for it is
        // what gives the checks below their meaning: had it been applied, the list would hold 2
        // items.
        QVERIFY(env.waitForReplies());
        QCOMPARE(inv.screen->items().size(), size_t(1));
        QCOMPARE(child<QTabBar>(inv.screen, "inventoryTabs")->tabText(1), QStringLiteral("Stock (1)"));
    }

    // A failed load says why in place and "Try Again" sends the same request again: the ledger on
    // opening, or the stock list of a chosen filter (whose retry keeps the filter).
    void failedLoadOffersTryAgain_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ledger on opening") << "/clinics/c1/inventory/transactions" << false
                                           << "Could not load the stock ledger: Stock offline";
        QTest::newRow("stock of a filter") << "/clinics/c1/inventory" << false << "Could not load the stock: Stock offline";
        // Only the start of the message is fixed for a refused connection, so this row is compared
        // by prefix and the other two in full.
        QTest::newRow("stock of a filter, refused") << "/clinics/c1/inventory" << true << "Could not load the stock: ";
    }
    void failedLoadOffersTryAgain() {
        QFETCH(QString, failing);
        QFETCH(bool, refused);
        QFETCH(QString, reason);
        const bool onOpening = failing.endsWith(QLatin1String("/transactions"));
        TestServices env;
        script(env);
        // A refused connection outlasts the client's own resends only as a standing route.
        auto fail = [&] {
            if (refused) env.server.on("GET", failing, FakeReply::drop());
            else env.server.enqueue("GET", failing, FakeReply::json({{"detail", "Stock offline"}}, 500));
        };
        // A ledger failure has to be in place before the screen opens. A stock failure must come
        // later, or the opening load would meet it and Inventory would wait for items that do not
        // arrive.
        if (onOpening) fail();
        Inventory inv(env);
        if (!onOpening) {
            fail();
            child<QTabBar>(inv.screen, "inventoryTabs")->setCurrentIndex(1);
            // Choosing the second entry sends the request with status_filter=low, which then meets
            // the failure.
            child<QComboBox>(inv.screen, "statusFilter")->setCurrentIndex(1);
        }
        auto* text = child<QLabel>(inv.screen, "inventoryFailureText");
        QVERIFY(waitUntil([&] { return text->isVisible(); }));
        QVERIFY2(refused ? text->text().startsWith(reason) : text->text() == reason, qPrintable(text->text()));
        auto* retry = child<QPushButton>(inv.screen, "inventoryFailureRetry");
        QCOMPARE(retry->text(), QStringLiteral("Try Again"));
        // The button takes the focus by itself, so the retry is at hand for the keyboard.
        QVERIFY(waitUntil([&] { return retry->hasFocus(); }));
        // Counted only once the failure shows, because the client's own resends of a refused
        // connection are in the number too. The retry must then add exactly one.
        const int sent = env.server.count("GET", failing);
        const QByteArray failed = env.server.requests("GET", failing).last().target;
        QCOMPARE(failed, onOpening ? QByteArray("/clinics/c1/inventory/transactions") : QByteArray("/clinics/c1/inventory?status_filter=low"));
        // The dropped route would go on failing, so the good replies are put back before the
        // retry. The queued 500 needs no such step, as it was used up by the failed load.
        if (refused) script(env);
        QTest::mouseClick(retry, Qt::LeftButton);
        auto* table = child<QTableView>(inv.screen, onOpening ? "overviewTable" : "stockTable");
        QVERIFY(waitUntil([&] { return table->isVisible(); }));
        QVERIFY(!child<QWidget>(inv.screen, "inventoryFailure")->isVisible());
        QCOMPARE(env.server.count("GET", failing), sent + 1);
        // The whole target is compared, query included, so a retry that lost the filter would fail
        // here.
        QCOMPARE(env.server.requests("GET", failing).last().target, failed);
        // The fake server gives the full list whatever the filter, so the item count is that of
        // the fixture even with "low" chosen.
        QCOMPARE(inv.screen->items().size(), fixtures::inventoryItems().size());
        QCOMPARE(child<CardListView>(inv.screen, "ledgerList")->cards()->rowCount(),
                 static_cast<int>(fixtures::inventoryTransactions().size()));
    }
};

QTEST_MAIN(InventoryScreenTest)
#include "inventory_screen_test.moc"
