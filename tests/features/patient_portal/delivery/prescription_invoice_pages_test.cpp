// The portal's prescriptions and invoices pages over the loopback server: the cards per mode and
// state, paying a delivery from a card, the document links and the invoices' reload.

#include "features/patient_portal/delivery/delivery_payment_sheet.h"
#include "features/patient_portal/delivery/delivery_test_helpers.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "features/patient_portal/presentation/prescription_invoice_pages.h"
#include "features/patient_portal/wellness/wellness_host.h"
#include "support/dialog_finders.h"
#include "support/fake_payment_gateway.h"
#include "support/portal_fixtures.h"

#include <QPushButton>

#include <QVBoxLayout>

namespace {

// Drives the prescriptions and invoices pages against a scripted loopback server and checks the
// cards they build, the requests they send and the messages they leave. The card and link tests
// call static functions and need no window; the others build a PageHost, which scripts the server
// and makes the loaders before a page is added. A payment runs from the card or page through the
// delivery sheet to the checkout reply, then on to a stub or the real checkout dialog. Its outcome
// is judged by the message and by whether the list is fetched once more, so the payment tests note
// the request count before the step that may reload.
const QString kPrescriptions = QStringLiteral("/online/patient/prescriptions");
const QString kBillings = QStringLiteral("/online/patient/billings");

// Folds text, order and enabled state into one list, so a single comparison covers all three. A
// disabled button "Pay Now" becomes "Pay Now (off)" and no longer equals the plain text a row
// expects.
QStringList buttons(const std::vector<PortalCard::Button>& list) {
    QStringList out;
    for (const auto& b : list) out << b.text + (b.enabled ? QString() : QStringLiteral(" (off)"));
    return out;
}

// The order in the constructor matters: the replies are scripted before the loaders exist, and the
// window gets its layout before add() asks for it. Pages take the loaders by reference, so a test
// that loads through the host's loaders fills the page it added.
struct PageHost : WellnessHost {
    PageHost() {
        fixtures::scriptPortal(env.server, QDate(2026, 12, 18));
        loaders = std::make_unique<PortalLoaders>(env.services());
        new QVBoxLayout(&window);
    }
    // Builds any page whose constructor takes services, loaders and a parent. The window owns the
    // result, so a test must not delete the pointer, and it is good for as long as the host lives.
    template <typename Page>
    Page* add() {
        auto* page = new Page(env.services(), *loaders, &window);
        window.layout()->addWidget(page);
        page->show();
        return page;
    }
    std::unique_ptr<PortalLoaders> loaders;
};

}  // namespace

class PrescriptionInvoicePagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a raw record with the chips, panel lines and wide buttons it must give. A
    // total_payable of 640 appears both in the panel and in "Pay Now · ₹640"; a total of 0 counts
    // as not quoted yet, so the button is absent and the reviewing line takes the panel's place.
    void prescriptionCardsFollowModeAndState_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QStringList>("panel");
        QTest::addColumn<QStringList>("wide");
        QTest::newRow("ship, quoted") << QByteArray(R"({"id":"p","medicine_purchase_mode":"ship","total_payable":640})")
                                      << QStringList{"Velmora Delivery"}
                                      << QStringList{"Medicine Dispensing & Delivery    ₹640",
                                                     "Prepared with medicated sucrose globules in sealed vials. Strict prepaid only (no COD)."}
                                      << QStringList{"Pay Now · ₹640"};
        QTest::newRow("ship, not quoted") << QByteArray(R"({"id":"p","medicine_purchase_mode":"ship","total_payable":0})")
                                          << QStringList{"Velmora Delivery"}
                                          << QStringList{"Pharmacy is reviewing prescription to calculate globule dispensing & delivery fee..."}
                                          << QStringList{};
        // Once paid, the chip changes and the pay button goes, though a total is still present.
        // The record names a carrier but carries no tracking number, and the line then ends in "In
        // transit" rather than in a blank.
        QTest::newRow("ship, paid, in transit")
            << QByteArray(R"({"id":"p","medicine_purchase_mode":"ship","payment_status":"paid","total_payable":520,"carrier_name":"BlueDart"})")
            << QStringList{"Medicines Paid · Preparing"}
            << QStringList{"Payment Received (₹520)", "Dispensary is preparing your customized medicated globules for shipment.",
                           "🚚 Shipped via BlueDart · Tracking: In transit"}
            << QStringList{};
        QTest::newRow("offline") << QByteArray(R"({"id":"p","medicine_purchase_mode":"offline"})")
                                 << QStringList{"Purchase from offline store"} << QStringList{} << QStringList{};
        // A record without a mode gets no chip, panel or button, so a missing mode is treated
        // neither as "ship" nor as "offline".
        QTest::newRow("no mode") << QByteArray(R"({"id":"p"})") << QStringList{} << QStringList{} << QStringList{};
    }
    void prescriptionCardsFollowModeAndState() {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, chips);
        QFETCH(QStringList, panel);
        QFETCH(QStringList, wide);
        // The parse result is dereferenced directly, so each row has to hold valid JSON.
        const PortalCard card = OnlinePrescriptionsPage::card(*json::parse(record));
        QCOMPARE(card.chips, chips);
        // The panel is optional. Its absence is compared as an empty list, so an empty expectation
        // stands for a missing panel as well as for one without lines.
        QCOMPARE(card.panel ? card.panel->lines : QStringList{}, panel);
        QCOMPARE(buttons(card.wideButtons), wide);
    }

    void documentButtonsNeedAPdfLink() {
        // A download_url alone brings no document buttons; the pdf_url of the next record does.
        QVERIFY(OnlinePrescriptionsPage::card(Json{{"download_url", "/x?download=true"}}).topButtons.empty());
        const PortalCard card = OnlinePrescriptionsPage::card(Json{{"doctor_name", "dr.meera"}, {"pdf_url", "/x"}, {"date", "d"}, {"time", "t"}});
        QCOMPARE(buttons(card.topButtons), (QStringList{"View Prescription", "Download PDF"}));
        QCOMPARE(card.topButtons.at(0).icon, QStringLiteral("visibility"));
        QCOMPARE(card.topButtons.at(1).icon, QStringLiteral("download"));
        // The prefix "dr." is rewritten as "Dr. " while the letter case of the name itself is
        // kept, so "dr.meera" gives "Dr. meera" and not "Dr. Meera".
        QCOMPARE(card.title, QStringLiteral("Dr. meera"));
        // No medical system or specialization is given: the first line falls back to "homeopathy"
        // and keeps its separator with nothing after it. Date and time pass through as plain text,
        // which is why "d" and "t" are enough here.
        QCOMPARE(card.lines, (QStringList{"homeopathy • ", "d • t"}));
    }

    void invoiceCardsShowStateAmountAndLink() {
        const PortalCard card = InvoicesPage::card(Json{{"date", "2026-11-28"}, {"doctor_name", "Kabir Sen"}, {"payment_status", "paid"},
                                                        {"amount", 499.5}, {"pdf_url", "/inv.pdf"}});
        QCOMPARE(card.title, QStringLiteral("Consultation invoice • 2026-11-28"));
        QCOMPARE(card.icon, QStringLiteral("receipt_long"));
        QCOMPARE(card.lines, (QStringList{"Dr. Kabir Sen", "Payment: PAID"}));
        // Amounts are shown with two decimals, so 499.5 must read 499.50.
        QCOMPARE(card.amount, QStringLiteral("₹499.50"));
        QCOMPARE(buttons(card.topButtons), QStringList{"Open PDF"});
        QVERIFY(InvoicesPage::card(Json{{"amount", 350}}).topButtons.empty());
    }

    // The download flag is added only where the link has none. A bare link gets "?download=true",
    // a link with "?v=2" gets "&download=true", and "download=false" stays as it is. A relative
    // path gains its leading slash, while a full link keeps its host.
    void fileLinksOfThePages_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("sent");
        QTest::newRow("a path without a leading slash") << "online/inv/1.pdf" << "/online/inv/1.pdf?download=true";
        QTest::newRow("a path") << "/online/inv/1.pdf" << "/online/inv/1.pdf?download=true";
        QTest::newRow("download=false kept") << "/online/inv/1.pdf?download=false" << "/online/inv/1.pdf?download=false";
        QTest::newRow("a query kept") << "/online/inv/1.pdf?v=2" << "/online/inv/1.pdf?v=2&download=true";
        QTest::newRow("a full link") << "https://files.example.org/1.pdf" << "https://files.example.org/1.pdf?download=true";
    }
    void fileLinksOfThePages() {
        QFETCH(QString, link);
        QFETCH(QString, sent);
        QCOMPARE(MedicineDelivery::withDownload(link), sent);
    }

    // The host decides the way a link is opened: a relative link or one on the API's own base URL
    // is fetched and opened as a local file, and a link to another host is handed to the browser.
    void invoicesAreFetchedOnTheApiHostAndOtherHostsGoToTheBrowser() {
        PageHost host;
        // A known token must be stored first, or the later check that no request target contains
        // "tok-1" would pass without showing anything.
        runTask(host.env.tokens().saveTokens(QStringLiteral("tok-1"), QStringLiteral("ref-1")));
        auto* page = host.add<InvoicesPage>();
        host.env.server.on("GET", QStringLiteral("/online/inv/*"), FakeReply::raw(200, "%PDF-1.4 x", "application/pdf"));
        runTask(page->open(QStringLiteral("online/inv/1.pdf")));
        // A full link on the server's own address has to be recognised as the API host and fetched
        // like the relative one, with its explicit download=false left alone.
        runTask(page->open(host.env.server.baseUrl() + QStringLiteral("/online/inv/2.pdf?download=false")));
        const auto requests = host.env.server.requests("GET", QStringLiteral("/online/inv/*"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QStringLiteral("/online/inv/1.pdf"));
        QCOMPARE(requests[0].query.queryItemValue(QStringLiteral("download")), QStringLiteral("true"));
        QCOMPARE(requests[1].query.queryItemValue(QStringLiteral("download")), QStringLiteral("false"));
        for (const auto& r : requests) QVERIFY(!r.target.contains("tok-1"));
        QCOMPARE(host.env.localFiles->opened.size(), 2);

        runTask(page->open(QStringLiteral("https://files.example.org/1.pdf")));
        QCOMPARE(host.env.urls->opened.size(), 1);
        QCOMPARE(host.env.urls->opened.front().toString(), QStringLiteral("https://files.example.org/1.pdf?download=true"));
        // The count is still 2, which shows that the external link was not fetched from the server
        // as well.
        QCOMPARE(host.env.server.requests("GET", QStringLiteral("/online/inv/*")).size(), 2);

        // This exact path also matches the wildcard route above, which answers 200. The test
        // relies on the exact route winning.
        host.env.server.on("GET", QStringLiteral("/online/inv/refused.pdf"), FakeReply::json({{"detail", "no"}}, 403));
        runTask(page->open(QStringLiteral("/online/inv/refused.pdf")));
        QVERIFY2(host.message().startsWith(QStringLiteral("Could not open invoice: Exception: Failed to download: 403")), qPrintable(host.message()));
    }

    // The flag passed to open() chooses between viewing and saving. Both fetch the same PDF, but
    // only saving adds download=true to the request and asks for a place to store the file.
    void prescriptionDocumentsViewAndSave() {
        PageHost host;
        auto* page = host.add<OnlinePrescriptionsPage>();
        host.env.server.on("GET", QStringLiteral("/online/patient/prescriptions/*"), FakeReply::raw(200, "%PDF-1.4 x", "application/pdf"));
        // Sets the path the fake file service uses for a save, so that saving runs through without
        // a real dialog. It lies in the test's own preferences directory.
        host.env.files->savePath = host.env.preferencesDir.filePath(QStringLiteral("saved.pdf"));
        const Json rx = fixtures::patientPrescriptions()[2];  // a pdf_url without a leading "/"
        runTask(page->open(rx, false));
        runTask(page->open(rx, true));
        const auto requests = host.env.server.requests("GET", QStringLiteral("/online/patient/prescriptions/*"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QStringLiteral("/online/patient/prescriptions/rx3/pdf"));
        // Viewing sends no download parameter at all, unlike the invoice links, which get one
        // whenever it is missing.
        QVERIFY(!requests[0].query.hasQueryItem(QStringLiteral("download")));
        QCOMPARE(requests[1].query.queryItemValue(QStringLiteral("download")), QStringLiteral("true"));
        QCOMPARE(host.env.files->saveRequests.size(), 1);
        QVERIFY(host.env.files->saveRequests.front().suggestedName.startsWith(QStringLiteral("Rx_rx3")));

        host.env.server.on("GET", QStringLiteral("/online/patient/prescriptions/rx3/pdf"), FakeReply::json({{"detail", "no"}}, 404));
        runTask(page->open(rx, false));
        QVERIFY2(host.message().startsWith(QStringLiteral("Could not open prescription: ")), qPrintable(host.message()));
    }

    // Follows one payment from the press on the card to the reloaded list, with the checkout
    // itself replaced by a stub that can be held open.
    void payingFromACardReloadsOnSuccessWithTheAddress() {
        PageHost host;
        CheckoutStub checkout;
        // While hold is set the stub does not finish, which gives the test time to look at the
        // state during payment. Clearing it further down lets the success through.
        checkout.hold = true;
        auto* page = host.add<OnlinePrescriptionsPage>();
        // The list has to be loaded before the press, since row 0 does not exist until then.
        runTask(host.loaders->prescriptions->load());
        QCOMPARE(page->panel()->model()->rowCount(), 3);
        host.env.server.on("POST", QStringLiteral("/store/prescriptions/rx1/checkout"),
                           FakeReply::json({{"provider", "razorpay"}, {"amount_paise", 64000}, {"order_id", "o1"}}));
        page->panel()->view()->press(0, QStringLiteral("pay"));
        auto* sheet = host.sheet<DeliveryPaymentSheet>();
        // The sheet is looked up again on each pass, because it may not exist yet right after the
        // press. The wait ends with the pointer set to a visible sheet.
        QVERIFY(waitUntil([&] { return (sheet = host.sheet<DeliveryPaymentSheet>()) && sheet->isVisible(); }));
        // The card's pay button is off from the press on: a second press starts nothing.
        QVERIFY(!page->panel()->model()->card(0).wideButtons.front().enabled);
        page->panel()->view()->press(0, QStringLiteral("pay"));
        sheet->proceed();
        QVERIFY(waitUntil([&] { return checkout.backLabels.size() == 1; }));
        // Counted while the checkout is still held, so one more GET after the release can be put
        // down to the successful payment.
        const int loadsBefore = host.env.server.count("GET", kPrescriptions);
        checkout.hold = false;
        QVERIFY(waitUntil([&] { return host.env.server.count("GET", kPrescriptions) == loadsBefore + 1; }));
        QCOMPARE(checkout.backLabels, QStringList{"Prescriptions"});
        // One POST after two presses is what proves that the press on the disabled button started
        // nothing.
        QCOMPARE(host.env.server.requests("POST", QStringLiteral("/store/prescriptions/*")).size(), 1);
        // The test selects no address before proceed(), so "ad2" is the one the sheet chose by
        // itself.
        QCOMPARE(host.env.server.requests("POST", QStringLiteral("/store/prescriptions/*")).front().json(), (Json{{"address_id", "ad2"}}));
        QCOMPARE(host.message(), QStringLiteral("Payment confirmed! The pharmacy will prepare your medicated globules and ship your order."));
        // The button was disabled by the press and must be usable again once the reload is
        // through, so the row count and the button are waited for together.
        QVERIFY(waitUntil([&] { return page->panel()->model()->rowCount() == 3 && page->panel()->model()->card(0).wideButtons.front().enabled; }));
    }

    // The real in-app checkout with the fake gateway: a verified payment reloads the list.
    void aVerifiedPaymentThroughTheCheckoutReloadsTheList() {
        PageHost host;
        auto* page = host.add<OnlinePrescriptionsPage>();
        runTask(host.loaders->prescriptions->load());
        // The verification block tells the checkout where to post the proof of payment and what to
        // include. The same order id stands in order_id, in the body's order_ref and in the
        // gateway's success event below.
        host.env.server.on("POST", QStringLiteral("/store/prescriptions/rx1/checkout"),
                           FakeReply::json({{"provider", "razorpay"}, {"key_id", "rzp_test_1"}, {"amount_paise", 64000},
                                            {"currency", "INR"}, {"order_id", "order_rx1"},
                                            {"verification", {{"url", "/payments/verify"}, {"body", {{"order_ref", "order_rx1"}}}}}}));
        host.env.server.on("POST", QStringLiteral("/payments/verify"), FakeReply::json({{"verified", true}, {"paid", true}}));
        // Scripted as well so that a status query, should the checkout make one, agrees with the
        // verification reply.
        host.env.server.on("GET", QStringLiteral("/payments/status"), FakeReply::json({{"paid", true}}));
        // The payment stays suspended until the sheet and the dialog are answered further down.
        // Waiting for it here would leave the test stuck, so it is started and left running.
        fireAndForget(page->payForPrescription(fixtures::patientPrescriptions()[0]));
        DeliveryPaymentSheet* sheet = nullptr;
        QVERIFY(waitUntil([&] { return (sheet = host.sheet<DeliveryPaymentSheet>()) && sheet->isVisible(); }));
        const int loads = host.env.server.count("GET", kPrescriptions);
        sheet->proceed();
        QDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = openDialogNamed(QStringLiteral("secureCheckoutDialog"))) != nullptr; }));
        dialog->findChild<QPushButton*>(QStringLiteral("checkoutPayButton"))->click();
        // The gateway is created during the checkout, so it may be missing or not yet opened after
        // the click. Reporting success is possible only once both have happened.
        QVERIFY(waitUntil([&] { return host.env.gateways.last() && !host.env.gateways.last()->opened.empty(); }));
        host.env.gateways.last()->succeed(GatewayEvents::Success{QStringLiteral("pay_1"), QStringLiteral("order_rx1"), QStringLiteral("sig_1"), {}});
        QVERIFY(waitUntil([&] { return host.env.server.count("GET", kPrescriptions) == loads + 1; }, 10000));
        QCOMPARE(host.env.server.count("POST", QStringLiteral("/payments/verify")), 1);
        QCOMPARE(host.message(), QStringLiteral("Payment confirmed! The pharmacy will prepare your medicated globules and ship your order."));
    }

    // Two attempts on the same prescription: the first reaches the checkout and is given up there,
    // the second is refused by the server before a checkout starts. Only the second may leave a
    // message.
    void aRefusedCheckoutSaysSoAndACancelledOneStaysSilent() {
        PageHost host;
        CheckoutStub checkout;
        checkout.success = false;
        auto* page = host.add<OnlinePrescriptionsPage>();
        runTask(host.loaders->prescriptions->load());
        const Json rx = fixtures::patientPrescriptions()[0];
        // An enqueued reply is used up by one request, so the second attempt can get a different
        // answer on the same route.
        host.env.server.enqueue("POST", QStringLiteral("/store/prescriptions/rx1/checkout"), FakeReply::json({{"order_id", "o1"}}));
        fireAndForget(page->payForPrescription(rx));
        DeliveryPaymentSheet* sheet = nullptr;
        QVERIFY(waitUntil([&] { return (sheet = host.sheet<DeliveryPaymentSheet>()) && sheet->isVisible(); }));
        const int loads = host.env.server.count("GET", kPrescriptions);
        sheet->proceed();
        // Reaching the stub is not enough. The checkout for rx1 must also have ended, or the empty
        // message below could be read before the outcome is known and the next attempt would meet
        // one still running.
        QVERIFY(waitUntil([&] { return checkout.backLabels.size() == 1 && !MedicineCheckout::isRunning(QStringLiteral("rx1")); }));
        QCOMPARE(host.message(), QString());
        QCOMPARE(host.env.server.count("GET", kPrescriptions), loads);

        host.env.server.enqueue("POST", QStringLiteral("/store/prescriptions/rx1/checkout"), FakeReply::json({{"detail", "Out of stock."}}, 409));
        fireAndForget(page->payForPrescription(rx));
        // The first sheet must be gone before the next lookup, which could otherwise find the old
        // sheet and press proceed on it.
        QVERIFY(host.closed<DeliveryPaymentSheet>());
        QVERIFY(waitUntil([&] { return (sheet = host.sheet<DeliveryPaymentSheet>()) && sheet->isVisible(); }));
        sheet->proceed();
        QVERIFY(waitUntil([&] { return host.message().startsWith(QStringLiteral("Could not start payment: ")); }));
        QVERIFY(host.message().contains(QStringLiteral("Out of stock.")));
    }

    // Activation is what triggers the fetch: once on first showing, not on leaving, and again on
    // coming back, although the cards are already there.
    void invoicesReloadEachTimeThePageIsShownAgain() {
        PageHost host;
        auto* page = host.add<InvoicesPage>();
        page->setActive(true);
        QVERIFY(waitUntil([&] { return host.env.server.count("GET", kBillings) == 1; }));
        QVERIFY(waitUntil([&] { return page->panel()->model()->rowCount() == 3; }));
        page->setActive(false);
        // Leaving the page should send nothing. The short pause and the wait for replies give a
        // stray request time to arrive before the count is compared.
        QTest::qWait(20);
        QVERIFY(host.env.waitForReplies());
        QCOMPARE(host.env.server.count("GET", kBillings), 1);
        page->setActive(true);
        QVERIFY(waitUntil([&] { return host.env.server.count("GET", kBillings) == 2; }));
    }

    void aFailedFirstLoadSaysSoAndAFailedReloadKeepsTheCards() {
        PageHost host;
        // Only the first load meets this reply. The second falls back to the scripted list, which
        // gives the three cards that the failed reload must later keep.
        host.env.server.enqueue("GET", kPrescriptions, FakeReply::json({{"detail", "Server busy."}}, 503));
        auto* page = host.add<OnlinePrescriptionsPage>();
        runTask(host.loaders->prescriptions->load());
        auto* failure = page->findChild<QWidget*>(QStringLiteral("portalListFailure"));
        QVERIFY(failure && failure->isVisible());
        runTask(host.loaders->prescriptions->load());
        QCOMPARE(page->panel()->model()->rowCount(), 3);
        host.env.server.enqueue("GET", kPrescriptions, FakeReply::json({{"detail", "Server busy."}}, 503));
        QTest::keyClick(page->panel()->view(), Qt::Key_F5);
        QVERIFY(waitUntil([&] { return !host.loaders->prescriptions->loading(); }));
        QCOMPARE(page->panel()->model()->rowCount(), 3);
        // After a failed reload the list itself stays on view, unlike after the failed first load,
        // when the failure widget is shown.
        QVERIFY(page->panel()->view()->isVisible());
    }
};

QTEST_MAIN(PrescriptionInvoicePagesTest)
#include "prescription_invoice_pages_test.moc"
