// The platform console's "Medicine Store" tab: the store figures, the short product editor, the
// orders dialog, the home-delivery queue's states, the quote, the dispatch and the Rx PDF.

#include "core/api/api_client.h"
#include "features/admin/platform_admin_test_helpers.h"
#include "features/admin/presentation/medicine_store_tab.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

// Seven wishes go out with counts falling from 10 to 4, more than the five rows the tab is
// expected to list. The placed orders are a fraction, 3.7, and the one sold entry has no name, so
// figuresAndProducts can check how the tab handles both.
Json insights() {
    Json wish = Json::array();
    for (int i = 0; i < 7; ++i) wish.push_back({{"name", "Wish " + std::to_string(i)}, {"wishlist_count", 10 - i}});
    return {{"sales_amount", 12345.5}, {"orders_placed", 3.7}, {"orders_payment_failed", 1}, {"most_wishlisted", wish},
            {"most_sold", Json::array({{{"quantity_sold", 9}}})}};
}

// The rows stand in the same order as those of queueStates_data, and the tests pick them by index:
// 0 for the quote and the PDF, 2 for the dispatch. Only rx1 has a PDF link, passed in so that a
// test can point it at the fake server or at another host. rx5 has a total but is still
// pending_quote, so its state can't be told from the amount.
Json queue(const QString& pdf) {
    return Json::array({
        {{"id", "rx1"}, {"patient_name", "Asha Rao"}, {"patient_phone", "9876543210"}, {"doctor_name", "Kavya Menon"},
         {"medicines", Json::array({{{"original_name", "Arnica"}}})}, {"fulfillment_status", "pending_quote"}, {"pdf_url", json::toStd(pdf)}},
        {{"id", "rx2"}, {"patient_name", "Vikram"}, {"total_payable", 240}, {"fulfillment_status", "quoted"}, {"medicine_price", 320}},
        {{"id", "rx3"}, {"patient_name", "Nisha"}, {"total_payable", 200}, {"payment_status", "paid"}, {"fulfillment_status", "quoted"}},
        {{"id", "rx4"}, {"patient_name", "Dev"}, {"total_payable", 200}, {"payment_status", "paid"}, {"fulfillment_status", "shipped"}},
        {{"id", "rx5"}, {"patient_name", "Meena"}, {"total_payable", 150}, {"fulfillment_status", "pending_quote"}},
    });
}

// Opens the platform console on the store tab with the four store lists and figures already
// scripted. The replies go in through the console's script argument because the console is built
// in the initializer list, before the constructor's body could register any.
struct StoreTab {
    explicit StoreTab(TestServices& env, std::function<void()> script = {}) : console(env, [&env, script] {
        env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(AdminFixtures::products()));
        env.server.on("GET", QStringLiteral("/store/admin/insights"), FakeReply::json(insights()));
        // The link is put together at run time from the fake server's own base address, so rx1's
        // PDF counts as being on the platform's host.
        env.server.on("GET", QStringLiteral("/store/prescriptions"),
                      FakeReply::json(queue(env.server.baseUrl() + QStringLiteral("/store/prescriptions/rx1/pdf"))));
        env.server.on("GET", QStringLiteral("/store/admin/orders"), FakeReply::json(AdminFixtures::orders()));
        // Runs last, so that a test's reply for one of the paths above replaces the default. The
        // check is needed because calling an empty std::function throws.
        if (script) script();
    }) {
        (void)console.loaded();
        // The result of the wait before this is dropped, so a test learns whether the tab came up
        // only from its own call to ready().
        console.showTab(PlatformAdminScreen::MedicineStore);
    }
    MedicineStoreTab* tab() const { return console.screen->findChild<MedicineStoreTab*>(); }
    // Returns null both when the tab is not there and when it has no such child. A test can
    // therefore poll with it or assert that a widget is absent; where the result is used directly,
    // the widget must already exist.
    template <typename T>
    T* find(const QString& name) const {
        return tab() ? tab()->findChild<T*>(name) : nullptr;
    }
    // Polls for the catalogue button to exist and be visible. The null check comes first because
    // the button may not be there on the early rounds. When a load fails, a test waits for the
    // failure text instead and calls this after the retry.
    bool ready() const {
        return waitUntil([&] { return find<QPushButton>(QStringLiteral("catalogueSegment")) &&
                                      find<QPushButton>(QStringLiteral("catalogueSegment"))->isVisible(); });
    }
    // Makes the row current through the view, with no mouse event. The list must already exist, so
    // the tests call this after ready().
    void choose(const QString& list, int row) {
        auto* v = find<QListView>(list);
        v->setCurrentIndex(v->model()->index(row, 0));
    }
    Console console;
};

QString labelIn(QWidget* root, const QString& name) {
    auto* l = root ? root->findChild<QLabel*>(name) : nullptr;
    return l ? l->text() : QStringLiteral("<none>");
}

}  // namespace

// Each test builds its own TestServices and StoreTab, so request counts start from zero every
// time. A count of 2 for GET /store/medicines means one load on opening and one reload after a
// change.
class MedicineStoreTabTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figuresAndProducts() {
        TestServices env;
        StoreTab s(env);
        QVERIFY(s.ready());
        QCOMPARE(s.find<QPushButton>(QStringLiteral("catalogueSegment"))->text(), QStringLiteral("Catalogue (3)"));
        QCOMPARE(s.find<QPushButton>(QStringLiteral("queueSegment"))->text(), QStringLiteral("Shipping Prescriptions (5)"));
        // 3.7 has to show as 3: the fraction is cut off, where rounding would give 4.
        QCOMPARE(labelIn(s.tab(), QStringLiteral("ordersPlacedTileValue")), QStringLiteral("3"));
        // 12345.5 is padded to two decimals and gets no thousands separator.
        QCOMPARE(labelIn(s.tab(), QStringLiteral("salesTileValue")), QStringLiteral("₹12345.50"));
        // Index 4 is the fifth wish and the last one listed; the next check shows that the sixth
        // of the seven sent has no label.
        QCOMPARE(labelIn(s.tab(), QStringLiteral("wishlisted4")), QStringLiteral("Wish 4"));
        QCOMPARE(labelIn(s.tab(), QStringLiteral("wishlisted5")), QStringLiteral("<none>"));
        // The sold entry carries a quantity but no name, so the row falls back to a general word.
        QCOMPARE(labelIn(s.tab(), QStringLiteral("sold0")), QStringLiteral("Medicine"));
        s.choose(QStringLiteral("storeProductsList"), 0);
        QCOMPARE(labelIn(s.tab(), QStringLiteral("storeProductRow")), QStringLiteral("SBL-ARN-30 • ₹99 • Stock 140 • ♥ 12 likes • ★ 4.6 (38 reviews)"));
        s.find<QPushButton>(QStringLiteral("queueSegment"))->click();
        // Adding a medicine belongs to the catalogue, so switching to the queue must hide the
        // button.
        QVERIFY(!s.find<QPushButton>(QStringLiteral("storeAddMedicine"))->isVisible());
    }

    void aFailedLoadSaysSoWithRetry() {
        TestServices env;
        // One failing source out of the four is enough to bring up the failure text, which repeats
        // the server's own detail.
        StoreTab s(env, [&] { env.server.on("GET", QStringLiteral("/store/admin/insights"), FakeReply::json({{"detail", "Figures offline"}}, 500)); });
        QVERIFY(waitUntil([&] { return labelIn(s.tab(), QStringLiteral("storeFailureText")) == QStringLiteral("Figures offline"); }));
        // The good reply has to be in place before Retry is pressed, or the retry would meet the
        // 500 again.
        env.server.on("GET", QStringLiteral("/store/admin/insights"), FakeReply::json(insights()));
        s.find<QPushButton>(QStringLiteral("storeFailureRetry"))->click();
        QVERIFY(s.ready());
    }

    void theShortEditorSendsFiveKeys() {
        TestServices env;
        StoreTab s(env, [&] { env.server.on("PUT", QStringLiteral("/store/admin/medicines/*"), FakeReply::json({{"ok", true}})); });
        QVERIFY(s.ready());
        // Row 1 is product m2, the id that the PUT must carry at the end of its path.
        s.choose(QStringLiteral("storeProductsList"), 1);
        s.find<QPushButton>(QStringLiteral("storeEditMedicine"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("shortEditor")) != nullptr; }));
        QDialog* d = openDialogNamed(QStringLiteral("shortEditor"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Edit medicine"));
        // A decimal comma is not read as a number. The editor must name the field at fault and
        // keep the request back, hence the count of 0 PUTs below.
        d->findChild<QLineEdit*>(QStringLiteral("shortPrice"))->setText(QStringLiteral("1,50"));
        d->findChild<QPushButton*>(QStringLiteral("shortSave"))->click();
        QCOMPARE(labelIn(d, QStringLiteral("shortProblem")), QStringLiteral("Sale Price (INR) must be a number."));
        QCOMPARE(env.server.count("PUT", QStringLiteral("/store/admin/medicines/*")), 0);
        // The blanks around the price are dropped, and it travels as the number 150.5, not as
        // text.
        d->findChild<QLineEdit*>(QStringLiteral("shortPrice"))->setText(QStringLiteral(" 150.5 "));
        d->findChild<QPushButton*>(QStringLiteral("shortSave"))->click();
        // The second product load starts after the save, so once it is seen the PUT has been
        // recorded and first() has something to return.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/store/medicines")) == 2; }));
        const RecordedRequest put = env.server.requests("PUT", QStringLiteral("/store/admin/medicines/*")).first();
        QCOMPARE(put.target, QByteArray("/store/admin/medicines/m2"));
        // Price and stock are compared as numbers, including the stock of 0, which must be sent
        // and not left out.
        QCOMPARE_JSON(put.json(), (Json{{"sku", "DSW-NUX-200"}, {"name", "Nux Vomica 200C"}, {"brand", "Dr. Willmar Schwabe"},
                                       {"sale_price", 150.5}, {"stock_qty", 0}}));
    }

    void theOrdersDialogMovesAPaidOrderOn() {
        TestServices env;
        StoreTab s(env, [&] { env.server.on("PATCH", QStringLiteral("/store/admin/orders/*"), FakeReply::json({{"ok", true}})); });
        QVERIFY(s.ready());
        s.find<QPushButton>(QStringLiteral("storeOrders"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("storeOrdersDialog")) != nullptr; }));
        QDialog* d = openDialogNamed(QStringLiteral("storeOrdersDialog"));
        QVERIFY(!d->findChild<QComboBox*>(QStringLiteral("orderStep_o-5f5f5f5f")));  // payment pending: nowhere
        QVERIFY(!d->findChild<QComboBox*>(QStringLiteral("orderStep_o-1a2b3c4d")));  // failed: no menu
        auto* menu = d->findChild<QComboBox*>(QStringLiteral("orderStep_o-7f3a9b21"));
        // No step is selected at first, so the menu doesn't suggest that one has already been
        // taken.
        QCOMPARE(menu->currentIndex(), -1);
        menu->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it to stand in for that choice. Item 1 must send "processing".
        Q_EMIT menu->activated(1);
        // The dialog closes itself once the step is sent, and the tab then loads its lists a
        // second time.
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("storeOrdersDialog")) == nullptr; }));
        QCOMPARE_JSON(env.server.requests("PATCH", QStringLiteral("/store/admin/orders/*")).first().json(), (Json{{"status", "processing"}}));
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/store/medicines")) == 2; }));
    }

    // The row column is an index into queue(). Badge, total and button are listed apart because
    // they don't all follow from the same key.
    void queueStates_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("action");  // object name of the action button, empty for none
        QTest::newRow("needs quote") << 0 << "NEEDS QUOTE" << "Price: Unquoted" << "rxQuote";
        QTest::newRow("quote sent") << 1 << "QUOTE SENT (₹240.00)" << "Total: ₹240.00" << "rxQuote";
        QTest::newRow("paid") << 2 << "PAID · READY TO SHIP" << "Total: ₹200.00" << "rxDispatch";
        QTest::newRow("shipped") << 3 << "SHIPPED" << "Total: ₹200.00" << "";
        // rx5 has a total of 150 but the status pending_quote: the total line shows the amount
        // while the badge and the button still ask for a quote.
        QTest::newRow("quoted but still pending") << 4 << "NEEDS QUOTE" << "Total: ₹150.00" << "rxQuote";
    }
    void queueStates() {
        QFETCH(int, row);
        QFETCH(QString, badge);
        QFETCH(QString, total);
        QFETCH(QString, action);
        TestServices env;
        StoreTab s(env);
        QVERIFY(s.ready());
        s.find<QPushButton>(QStringLiteral("queueSegment"))->click();
        s.choose(QStringLiteral("queueList"), row);
        QCOMPARE(labelIn(s.tab(), QStringLiteral("rxBadge")), badge);
        QCOMPARE(labelIn(s.tab(), QStringLiteral("rxTotal")), total);
        // Both names are checked on each row, so a wrong button fails the test just as a missing
        // one does. For the shipped row the action is empty and neither button may exist.
        for (const char* name : {"rxQuote", "rxDispatch"})
            QCOMPARE(s.find<QPushButton>(QString::fromLatin1(name)) != nullptr, action == QLatin1String(name));
        if (row == 0) {
            // The fixture gives only original_name, so the potency, the dosage and the vial count
            // in this line are the tab's defaults.
            QCOMPARE(labelIn(s.tab(), QStringLiteral("rxMedicine0")), QStringLiteral("Arnica • Potency: 200C • Dosage: As directed (1 vial)"));
            // The doubled ampersand is Qt's way to show a single one on a button; one alone would
            // mark a shortcut key.
            QCOMPARE(s.find<QPushButton>(QStringLiteral("rxQuote"))->text(), QStringLiteral("Set Quote && Send Payment"));
        }
    }

    void aQuoteIsTotalledAndSent() {
        TestServices env;
        StoreTab s(env, [&] { env.server.on("POST", QStringLiteral("/store/prescriptions/*"), FakeReply::json({{"ok", true}})); });
        QVERIFY(s.ready());
        s.find<QPushButton>(QStringLiteral("queueSegment"))->click();
        s.choose(QStringLiteral("queueList"), 0);
        s.find<QPushButton>(QStringLiteral("rxQuote"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("quoteDialog")) != nullptr; }));
        QDialog* d = openDialogNamed(QStringLiteral("quoteDialog"));
        // rx1 has no prices, yet the dialog opens with a total of 200, so its two amounts start
        // from preset values.
        QCOMPARE(labelIn(d, QStringLiteral("quoteTotal")), QStringLiteral("Total Patient Payable: ₹200.00"));
        // A fee that is no number and an empty courier field together must leave the send button
        // disabled, so no such quote can go out.
        d->findChild<QLineEdit*>(QStringLiteral("quoteFee"))->setText(QStringLiteral("abc"));
        d->findChild<QLineEdit*>(QStringLiteral("quoteCourier"))->clear();
        QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("quoteSend"))->isEnabled());
        d->findChild<QLineEdit*>(QStringLiteral("quoteFee"))->setText(QStringLiteral("200"));
        d->findChild<QLineEdit*>(QStringLiteral("quoteCourier"))->setText(QStringLiteral("40"));
        // The total follows the typing: 200 + 40 = 240. The same amount returns in the message
        // after sending.
        QCOMPARE(labelIn(d, QStringLiteral("quoteTotal")), QStringLiteral("Total Patient Payable: ₹240.00"));
        d->findChild<QPushButton*>(QStringLiteral("quoteSend"))->click();
        QVERIFY(s.console.waitForMessage(QStringLiteral("Quotation of ₹240.00 sent to Asha Rao successfully!")));
        const RecordedRequest post = env.server.requests("POST", QStringLiteral("/store/prescriptions/*")).first();
        QCOMPARE(post.target, QByteArray("/store/prescriptions/rx1/request-payment"));
        // The two amounts are sent apart and without their sum. The notes were never touched by
        // the test, so this is the dialog's preset text.
        QCOMPARE_JSON(post.json(), (Json{{"medicine_price", 200.0}, {"delivery_charges", 40.0},
                                        {"fulfillment_notes", "Dispensed with medicated sucrose globules in sealed vials."}}));
    }

    void aDispatchIsEntered() {
        TestServices env;
        StoreTab s(env, [&] { env.server.on("POST", QStringLiteral("/store/prescriptions/*"), FakeReply::json({{"ok", true}})); });
        QVERIFY(s.ready());
        s.find<QPushButton>(QStringLiteral("queueSegment"))->click();
        // Row 2 is rx3, quoted and paid, the one state in the queue that offers a dispatch.
        s.choose(QStringLiteral("queueList"), 2);
        s.find<QPushButton>(QStringLiteral("rxDispatch"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("rxDispatchDialog")) != nullptr; }));
        QDialog* d = openDialogNamed(QStringLiteral("rxDispatchDialog"));
        QCOMPARE(labelIn(d, QStringLiteral("rxPaidLine")), QStringLiteral("Patient has paid ₹200. Enter dispatch tracking details:"));
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("rxCarrier"))->text(), QStringLiteral("BlueDart / DTDC"));
        // The blanks around the tracking number must be gone from the request, while the preset
        // carrier is sent as it stands.
        d->findChild<QLineEdit*>(QStringLiteral("rxTracking"))->setText(QStringLiteral(" AWB9 "));
        d->findChild<QPushButton*>(QStringLiteral("rxMarkShipped"))->click();
        QVERIFY(s.console.waitForMessage(QStringLiteral("Prescription marked as shipped!")));
        const RecordedRequest post = env.server.requests("POST", QStringLiteral("/store/prescriptions/*")).first();
        QCOMPARE(post.target, QByteArray("/store/prescriptions/rx3/mark-shipped"));
        QCOMPARE_JSON(post.json(), (Json{{"carrier_name", "BlueDart / DTDC"}, {"tracking_number", "AWB9"}}));
    }

    void theRxPdfOpensFromAPrivateCopy() {
        TestServices env;
        const QByteArray pdf("%PDF-1.4 prescription");
        StoreTab s(env, [&] { env.server.on("GET", QStringLiteral("/store/prescriptions/rx1/pdf"), FakeReply::raw(200, pdf, "application/pdf")); });
        QVERIFY(s.ready());
        s.find<QPushButton>(QStringLiteral("queueSegment"))->click();
        s.choose(QStringLiteral("queueList"), 0);
        s.find<QPushButton>(QStringLiteral("rxPdf"))->click();
        // The PDF reaches the system as a local file holding the bytes served, not as a web
        // address.
        QVERIFY(waitUntil([&] { return env.localFiles->opened.size() == 1; }));
        QCOMPARE(env.localFiles->opened.first().bytes, pdf);
        QVERIFY(env.localFiles->opened.first().path.endsWith(QStringLiteral(".pdf")));
        // The file request must carry the session's token like the other API calls.
        QCOMPARE(env.server.requests("GET", QStringLiteral("/store/prescriptions/rx1/pdf")).first().header("authorization"),
                 QByteArray("Bearer test-access-token"));
    }

    void anRxPdfOnAnotherHostIsNotFetched() {
        TestServices env;
        StoreTab s(env, [&] {
            // The same queue is served again with rx1's link moved to another host; the rest of
            // the prescriptions are unchanged.
            Json q = queue(QStringLiteral("https://files.elsewhere.example/rx1.pdf"));
            env.server.on("GET", QStringLiteral("/store/prescriptions"), FakeReply::json(q));
        });
        QVERIFY(s.ready());
        s.find<QPushButton>(QStringLiteral("queueSegment"))->click();
        s.choose(QStringLiteral("queueList"), 0);
        s.find<QPushButton>(QStringLiteral("rxPdf"))->click();
        QVERIFY(s.console.waitForMessage(QStringLiteral("This file link cannot be opened.")));
        // Neither way of opening may be used: not the browser with the address, and not a local
        // copy.
        QVERIFY(env.urls->opened.isEmpty());
        QVERIFY(env.localFiles->opened.isEmpty());
    }
};

QTEST_MAIN(MedicineStoreTabTest)
#include "medicine_store_tab_test.moc"
