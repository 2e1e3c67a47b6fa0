// The counter sale: the add dialog with its stock rules and its search (a failed search and its
// retry), the sale body, one sale across a failed and a retried POST, later saves as PATCH,
// printing, the history with its reprint, and a failed history load with its retry.

#include "dispensary_test_helpers.h"

#include "features/dispensary/presentation/card_list.h"
#include "features/dispensary/presentation/direct_sale_screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Finds a descendant of w by object name and type. It returns null when either does not match, and
// most callers use the result unchecked, so renaming a widget in the screen means renaming it here
// too.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Sets the standing replies most tests start from. A reply given with enqueue is used up first,
// once, and then the standing one answers again; that is how a test makes one request fail and its
// retry succeed.
void script(TestServices& env) {
    env.server.on("GET", QStringLiteral("/clinics/c1/inventory/search"), FakeReply::json(fixtures::inventoryItems()));
    env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json(fixtures::counterSales()));
    // The wildcard answers the PDF request of whichever sale a test prints, such as 77 or s2.
    env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales/*"), FakeReply::raw(200, fixtures::samplePdf(), "application/pdf"));
}

// Presses "Add item" and returns the dialog it opens, or null when none opens.
QDialog* openAddItemDialog(DirectSaleScreen* screen) {
    child<QPushButton>(screen, "addSaleItemButton")->click();
    // The result of the wait is dropped on purpose: after a timeout the second look-up returns
    // null, and the callers check for that.
    waitUntil([] { return openDialogNamed(QStringLiteral("addSaleItemDialog")) != nullptr; });
    return openDialogNamed(QStringLiteral("addSaleItemDialog"));
}

// Opens the add dialog, searches, picks the row of that name and adds the volume.
void addFromInventory(DirectSaleScreen* screen, int row, const QString& quantity, bool expectAdded) {
    // The QPointer turns null when the dialog is deleted, which the waits at the end rely on to
    // see it gone.
    QPointer<QDialog> dialog = openAddItemDialog(screen);
    // A failed QVERIFY in a helper returns from the helper alone; the calling test is marked
    // failed but runs on.
    QVERIFY(dialog);
    dialog->findChild<QLineEdit*>(QStringLiteral("saleSearch"))->setText(QStringLiteral("ca"));
    auto* results = dialog->findChild<QListWidget*>(QStringLiteral("saleSearchResults"));
    // The list fills when the reply arrives. Until then item(row) would be null, so the four
    // fixture items are awaited first.
    QVERIFY(waitUntil([&] { return results->count() == 4; }));
    // Emitting the signal stands in for a double click or Return on the row.
    Q_EMIT results->itemActivated(results->item(row));
    dialog->findChild<QLineEdit*>(QStringLiteral("saleItemQuantity"))->setText(quantity);
    dialog->findChild<QPushButton*>(QStringLiteral("addItemButton"))->click();
    // An accepted quantity must hide or delete the dialog, a refused one must leave it open.
    // isNull() is asked first because an accepted dialog may already be deleted.
    QVERIFY(waitUntil([&] { return (!dialog.isNull() && dialog->isVisible()) == !expectAdded; }));
    QCOMPARE(!dialog.isNull() && dialog->isVisible(), !expectAdded);
    // A refused dialog is closed by hand, so that the next call finds its own new dialog and not
    // this one.
    if (!expectAdded) dialog->reject();
    QVERIFY(waitUntil([&] { return dialog.isNull(); }));
}

}  // namespace

// Runs DirectSaleScreen in a real window against the fake server. Each test builds its own
// TestServices, sets the replies, pushes the screen and then works its widgets by object name.
// What the screen did is read back from its labels, from saleBody(), from the requests the server
// recorded and from the save requests the fake file service collected. Replies arrive through the
// event loop, so results are awaited with waitUntil, and replies must be set before the action
// that asks for them.
class DirectSaleScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 4 × 25000 paise is ₹1000.00; 10% off leaves ₹900.00, 12% GST on that is ₹108.00, and the
    // total is ₹1008.00. No replies are set because the line is added directly and nothing is
    // fetched.
    void totalsFromTheFigures() {
        TestServices env;
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        DirectSaleScreen::NewLine line;
        line.description = QStringLiteral("Cream");
        line.quantity = 4;
        line.unit = QStringLiteral("unit");
        line.unitPaise = 25000;
        screen->addSaleLine(line);
        // Setting the text is enough to bring the labels up to date; the checks follow at once,
        // with no save or wait between.
        child<QLineEdit>(screen, "saleDiscount")->setText(QStringLiteral("10"));
        child<QLineEdit>(screen, "saleGst")->setText(QStringLiteral("12"));
        QCOMPARE(child<QLabel>(screen, "saleMedicine")->text(), QStringLiteral("₹1000.00"));
        QCOMPARE(child<QLabel>(screen, "saleDiscountAmount")->text(), QStringLiteral("₹-100.00"));
        QCOMPARE(child<QLabel>(screen, "saleGstAmount")->text(), QStringLiteral("₹108.00"));
        QCOMPARE(child<QLabel>(screen, "saleTotal")->text(), QStringLiteral("₹1008.00"));
    }

    // A liquid is sold by the ml and never beyond the stock; its stock quantity follows an edit.
    void liquidLineAndStock() {
        TestServices env;
        script(env);
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        addFromInventory(screen, 3, QStringLiteral("30"), false);  // 25 ml in stock
        // The limit includes the stock itself: 30 ml was refused against 25 ml, while exactly 25
        // is accepted.
        addFromInventory(screen, 3, QStringLiteral("25"), true);
        QCOMPARE(child<QLabel>(screen, "saleLineNote")->text(), QStringLiteral("Liquid • 25 ml"));
        // 25 ml at ₹600 per ml.
        QCOMPARE(child<QLabel>(screen, "saleLineAmount")->text(), QStringLiteral("₹15000.00"));
        // The body carries the price in rupees, not paise, and sends the absent remedy code and id
        // as null. dispensed_quantity belongs to this stock line; the line added by hand in
        // savedOnceAcrossARetry goes out without it.
        QCOMPARE_JSON(screen->saleBody()["items"][0],
                      (Json{{"description", "Calendula mother tincture Q"}, {"remedy_code", nullptr}, {"remedy_id", nullptr},
                            {"inventory_item_id", "i4"}, {"quantity", 25}, {"stock_quantity", 25}, {"dispensed_quantity", 25},
                            {"unit_price", 600.0}}));
        // Typing 20 over 25 must move both the stock and the dispensed quantity, or the sale would
        // take more from the stock than it bills.
        child<QLineEdit>(screen, "saleLineQuantity")->setText(QStringLiteral("20"));
        QCOMPARE_JSON(screen->saleBody()["items"][0]["stock_quantity"], Json(20));
        QCOMPARE_JSON(screen->saleBody()["items"][0]["dispensed_quantity"], Json(20));
    }

    void searchOfOneCharacterSendsNothing() {
        TestServices env;
        script(env);
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        QDialog* dialog = openAddItemDialog(screen);
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("saleSearch"))->setText(QStringLiteral("c"));
        // A count taken at once would be zero even if a search were about to leave, so the test
        // gives it time to be sent and answered first.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/inventory/search")), 0);
        dialog->reject();
    }

    // A failed stock search says why, never "no matching items", and "Try Again" sends the same
    // search again; a search that finds nothing says so.
    void failedSearchOffersTryAgain() {
        TestServices env;
        script(env);
        const QString path = QStringLiteral("/clinics/c1/inventory/search");
        // Only the first search meets this failure; the retry falls through to the standing reply
        // with its four items.
        env.server.enqueue("GET", path, FakeReply::json({{"detail", "Stock offline"}}, 500));
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        QDialog* dialog = openAddItemDialog(screen);
        QVERIFY(dialog);
        auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("saleSearch"));
        auto* results = dialog->findChild<QListWidget*>(QStringLiteral("saleSearchResults"));
        auto* failure = dialog->findChild<QWidget*>(QStringLiteral("saleSearchFailure"));
        auto* noMatch = dialog->findChild<QLabel*>(QStringLiteral("saleSearchEmpty"));
        search->setText(QStringLiteral("ca"));
        QVERIFY(waitUntil([&] { return failure->isVisible(); }));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("saleSearchFailureText"))->text(),
                 QStringLiteral("Could not search the stock: Stock offline"));
        QVERIFY(!noMatch->isVisible());
        QVERIFY(!results->isVisible());
        // The failure must not take the focus from the search box, so that typing can simply go
        // on; the same is checked again after the retry.
        QVERIFY(search->hasFocus());
        auto* retry = dialog->findChild<QPushButton*>(QStringLiteral("saleSearchFailureRetry"));
        QCOMPARE(retry->text(), QStringLiteral("Try Again"));
        // A simulated mouse press goes through the normal event handling, which click() skips, so
        // the focus check further down also covers a button that would take the focus when
        // pressed.
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return results->isVisible() && results->count() == 4; }));
        QVERIFY(!failure->isVisible());
        QVERIFY(search->hasFocus());
        const QList<RecordedRequest> sent = env.server.requests("GET", path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).target, QByteArray("/clinics/c1/inventory/search?q=ca"));
        // The retry repeats the request byte for byte, query included.
        QCOMPARE(sent.at(0).target, sent.at(1).target);

        // An empty array is a successful answer, so it must bring up the "no matching" text and
        // not the failure. Results, failure and this text are shown one at a time.
        env.server.enqueue("GET", path, FakeReply::json(Json::array()));
        search->setText(QStringLiteral("zz"));
        QVERIFY(waitUntil([&] { return noMatch->isVisible(); }));
        QCOMPARE(noMatch->text(), QStringLiteral("No matching inventory items."));
        QVERIFY(!results->isVisible());
        QVERIFY(!failure->isVisible());
        dialog->reject();
    }

    // A failure that answers an earlier text is dropped like any other late reply.
    void aLateFailureOfAnEarlierSearchIsDropped() {
        TestServices env;
        script(env);
        const QString path = QStringLiteral("/clinics/c1/inventory/search");
        FakeReply late = FakeReply::json({{"detail", "Stock offline"}}, 500);
        // The delay holds the failure back until the second search has been answered from the
        // standing reply.
        late.delayMs = 300;
        env.server.enqueue("GET", path, late);
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        QDialog* dialog = openAddItemDialog(screen);
        QVERIFY(dialog);
        auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("saleSearch"));
        search->setText(QStringLiteral("ca"));
        // The first request has to reach the server before the text changes. Otherwise the queued
        // failure could answer the second search, and nothing would arrive late.
        QVERIFY(waitUntil([&] { return env.server.count("GET", path) == 1; }));
        search->setText(QStringLiteral("cam"));
        auto* results = dialog->findChild<QListWidget*>(QStringLiteral("saleSearchResults"));
        QVERIFY(waitUntil([&] { return results->count() == 4; }));
        // The late failure has to be delivered before the checks below mean anything; until then
        // its panel could not be visible in any case.
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("GET", path), 2);
        QVERIFY(results->isVisible());
        QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("saleSearchFailure"))->isVisible());
        dialog->reject();
    }

    // The first POST fails; the retry carries the same key and records the sale once. A later
    // change is a PATCH of that sale; printing without changes sends only the PDF request.
    void savedOnceAcrossARetry() {
        TestServices env;
        script(env);
        // The first POST takes this 503, the second the standing success below.
        env.server.enqueue("POST", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json({{"detail", "Busy"}}, 503));
        env.server.on("POST", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json({{"sale_id", 77}, {"sale_number", "CS-0077"}}));
        env.server.on("PATCH", QStringLiteral("/clinics/c1/direct-sales/77"), FakeReply::json({{"sale_id", 77}}));
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        auto* print = child<QPushButton>(screen, "printSaleButton");
        // Without a name and a line the click only shows the message. That it sends nothing is
        // proved later, where exactly two POSTs are counted.
        print->click();
        QVERIFY(waitUntil([&] { return messageBarText(screen) == QStringLiteral("Enter customer name and add at least one sale item."); }));
        child<QLineEdit>(screen, "customerName")->setText(QStringLiteral("  Kiran  "));
        DirectSaleScreen::NewLine manual;
        manual.description = QStringLiteral("Cotton roll");
        manual.quantity = 2;
        manual.unit = QStringLiteral("unit");
        screen->addSaleLine(manual);

        print->click();
        QVERIFY(waitUntil([&] { return messageBarText(screen) == QStringLiteral("Sale not saved: Busy"); }));
        print->click();
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 1; }));
        // The file name is built from sale_number, while the address of the PDF uses sale_id.
        QCOMPARE(env.files->saveRequests.first().suggestedName, QStringLiteral("Sale_CS-0077.pdf"));
        const auto posts = env.server.requests("POST", QStringLiteral("/clinics/c1/direct-sales"));
        QCOMPARE(posts.size(), 2);
        const Json body = posts.last().json();
        // The whole body is equal, key included, which is what lets a server recognise the second
        // POST as the same sale.
        QCOMPARE_JSON(posts.first().json(), body);
        const QString key = json::str(body, "idempotency_key");
        QVERIFY(key.startsWith(QStringLiteral("counter-")));
        // The third part of the key, after the second dash, is the hash of the name. It is
        // compared with the hash of "Kiran", so the spaces typed around the name are trimmed
        // before hashing.
        QCOMPARE(key.section(QLatin1Char('-'), 2), QString::number(DirectSaleScreen::nameHash(QStringLiteral("Kiran"))));
        // A line added by hand defaults to price 0.0, as unitPaise was not set, and a new sale
        // goes out as paid in cash.
        QCOMPARE_JSON(body, (Json{{"idempotency_key", json::toStd(key)},
                                  {"customer_name", "Kiran"},
                                  {"discount_percent", 0.0},
                                  {"gst_percent", 0.0},
                                  {"paid", true},
                                  {"payment_mode", "cash"},
                                  {"items", Json::array({{{"description", "Cotton roll"}, {"remedy_code", nullptr}, {"remedy_id", nullptr},
                                                          {"inventory_item_id", nullptr}, {"quantity", 2}, {"stock_quantity", 2},
                                                          {"unit_price", 0.0}}})}}));
        QCOMPARE(QString::fromLatin1(env.server.requests().last().target), QStringLiteral("/clinics/c1/direct-sales/77/pdf?coded=false"));

        // Printing again without changes: only the PDF.
        env.server.clearLog();
        print->click();
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 2; }));
        // The log was cleared just before, so one request in all means the unchanged sale was not
        // sent again.
        QCOMPARE(env.server.requests().size(), 1);

        // A change, then SAVE & CLOSE: one PATCH with the same key, and the screen closes.
        child<QLineEdit>(screen, "customerName")->setText(QStringLiteral("Kiran Rao"));
        QVERIFY(screen->edited());
        // Saving here closes and deletes the screen. The QPointer shows when that has happened,
        // and the raw pointer must not be used afterwards.
        QPointer<DirectSaleScreen> alive(screen);
        child<QPushButton>(screen, "saveSaleButton")->click();
        QVERIFY(waitUntil([&] { return alive.isNull(); }));
        const auto patches = env.server.requests("PATCH", QStringLiteral("/clinics/c1/direct-sales/77"));
        QCOMPARE(patches.size(), 1);
        // The key stays as it was made for the first save although the name it was hashed from has
        // changed; a new key would make this look like another sale.
        QCOMPARE(json::str(patches.first().json(), "idempotency_key"), key);
        QCOMPARE(json::str(patches.first().json(), "customer_name"), QStringLiteral("Kiran Rao"));
    }

    // Saved from the keyboard, the sale leaves the focus on the button that saved it: never in a
    // line's quantity with its text selected, where the next key would replace the quantity.
    void theFocusStaysOnTheButtonThatSaved_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("refused") << true;
    }
    void theFocusStaysOnTheButtonThatSaved() {
        QFETCH(bool, fails);
        TestServices env;
        script(env);
        FakeReply reply = fails ? FakeReply::json({{"detail", "Busy"}}, 503) : FakeReply::json({{"sale_id", 77}, {"sale_number", "CS-0077"}});
        // The delay keeps the save under way long enough for the disabled button to be seen below.
        reply.delayMs = 80;
        env.server.on("POST", QStringLiteral("/clinics/c1/direct-sales"), reply);
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        child<QLineEdit>(screen, "customerName")->setText(QStringLiteral("Kiran"));
        DirectSaleScreen::NewLine manual;
        manual.description = QStringLiteral("Cotton roll");
        manual.quantity = 2;
        manual.unit = QStringLiteral("unit");
        screen->addSaleLine(manual);
        auto* print = child<QPushButton>(screen, "printSaleButton");
        // A widget has the keyboard focus only while its window is active.
        win.window->activateWindow();
        print->setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return print->hasFocus(); }));
        QTest::keyClick(print, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return !print->isEnabled(); }));
        // Qt moves the focus on when the focused widget is disabled, and the next in line may be
        // an input field. This is the moment when that would happen.
        QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QVERIFY(waitUntil([&] { return fails ? messageBarText(screen) == QStringLiteral("Sale not saved: Busy") : env.files->saveRequests.size() == 1; }));
        QVERIFY(waitUntil([&] { return print->isEnabled(); }));
        // A disabled button cannot hold the focus, so it has to be given back after the button is
        // enabled again, whether the save succeeded or not.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == print; }));
        QCOMPARE(QApplication::focusWidget(), print);
    }

    void historyAndReprint() {
        TestServices env;
        script(env);
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        // The unsaved name gives the screen something it could wrongly save; the zero POSTs below
        // show that reprinting an old sale leaves the open one alone.
        child<QLineEdit>(screen, "customerName")->setText(QStringLiteral("Unsaved"));
        child<QPushButton>(screen, "historySegment")->click();
        auto* list = child<CardListView>(screen, "saleHistory");
        QVERIFY(waitUntil([&] { return list->cards()->rowCount() == 2; }));
        QCOMPARE(list->cards()->row(1).trailing, QStringLiteral("₹18000.00  Pending"));
        Q_EMIT list->rowActivated(1);
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Print Bill")) != nullptr; }));
        dialogButton(QStringLiteral("Print Bill"))->click();
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 1; }));
        // Name and address both come from the listed sale: number CS-0006 and id s2.
        QCOMPARE(env.files->saveRequests.first().suggestedName, QStringLiteral("Sale_CS-0006.pdf"));
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics/c1/direct-sales")), 0);
        QCOMPARE(QString::fromLatin1(env.server.requests().last().target), QStringLiteral("/clinics/c1/direct-sales/s2/pdf?coded=false"));
    }

    // A history that fails to load says why and offers "Try Again"; it never passes for no sales.
    void failedHistoryOffersARetry_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        // A 200 is not enough: an object where a list is expected counts as a failed load and gets
        // its own reason.
        QTest::newRow("not a list") << 200 << QByteArray(R"({"rows": []})")
                                    << "Could not load the counter sales: the server's reply was not understood.";
        QTest::newRow("refused") << 403 << QByteArray(R"({"detail": "Not allowed"})") << "Could not load the counter sales: Not allowed";
    }
    void failedHistoryOffersARetry() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        TestServices env;
        // script() is not called, because the list must fail until the test replaces this reply
        // further down.
        env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::raw(status, body));
        ScreenWindow win(env);
        auto* screen = win.push(new DirectSaleScreen(env.services(), QStringLiteral("c1")));
        child<QPushButton>(screen, "historySegment")->click();
        auto* error = child<QLabel>(screen, "historyFailureText");
        QVERIFY(waitUntil([&] { return error->isVisible(); }));
        QCOMPARE(error->text(), reason);
        QVERIFY(!child<QLabel>(screen, "historyEmpty")->isVisible());
        auto* retry = child<QPushButton>(screen, "historyFailureRetry");
        // The retry button takes the focus by itself, so Space is enough to load again.
        QVERIFY(waitUntil([&] { return retry->hasFocus(); }));
        env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json(fixtures::counterSales()));
        QTest::keyClick(retry, Qt::Key_Space);
        auto* list = child<CardListView>(screen, "saleHistory");
        QVERIFY(waitUntil([&] { return list->isVisible() && list->cards()->rowCount() == 2; }));
        // One failed load and one retry; the screen does not repeat the request unasked.
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/direct-sales")), 2);
    }
};

// The tests show real widgets, so they need the full QApplication that this main creates.
QTEST_MAIN(DirectSaleScreenTest)
#include "direct_sale_screen_test.moc"
