// The store checkout against the loopback fake server and the fake gateway: the initial loads,
// the exact quote body, address cards, vouchers and coins excluding each other, a refused
// voucher, numbered quotes, and Pay through the in-app checkout to success, cancel or failure;
// and the order summary's rows as a table.

#include "core/navigation/navigator.h"
#include "core/storage/preference_store.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/checkout_dialog.h"
#include "features/patient_portal/store/checkout_records.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

// Lets a Json travel in a QVariant, which the addColumn<Json> and QFETCH(Json, ...) calls of the
// data-driven tests need. It has to stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(Json)

namespace cr = CheckoutRecords;

namespace {

// The path is used both to register the reply and to count the requests, so the two cannot drift
// apart.
const QString kQuote = QStringLiteral("/store/checkout/quote");
const QString kOrders = QStringLiteral("/store/orders");

// The id is a Json so that a test can pass a text or a number. The pincode is a number and the
// phone has spaces around it, which theAddressSummary expects to come out as plain, trimmed text.
Json address(Json id, const char* label, bool isDefault) {
    return Json{{"id", id}, {"label", label}, {"flat_no", "B-204"}, {"street", "Lake View"}, {"city", "Bengaluru"},
                {"state", "Karnataka"}, {"pincode", 560038}, {"phone", " 9876543210 "}, {"is_default", isDefault}};
}

// Plays the server's pricing for a basket fixed at 300, whatever the items are. Requested coins
// come back one to one as a discount: 250 coins give a total of 300 - 250 = 50. The coupon code is
// echoed without a discount of its own, so a test that wants one sets it itself. Taxable value and
// GST add up to the subtotal, 267.86 + 32.14 = 300.
Json quoteFor(const Json& body) {
    const double coins = double(json::integer(body, "coins_to_redeem"));
    return Json{{"subtotal_amount", 300}, {"mrp_discount_amount", 40}, {"coupon_discount_amount", 0}, {"coin_discount_amount", coins},
                {"delivery_fee", 0}, {"taxable_amount", 267.86}, {"gst_amount", 32.14}, {"total_amount", 300 - coins},
                {"estimated_delivery_on", "2026-12-18"}, {"coupon_code", json::at(body, "coupon_code")}};
}

// The payment session an order reply carries. Its 30000 paise match the ₹300.00 of the default
// quote, its two addresses are answered by the harness, and its order id is the one payingSucceeds
// hands back through the gateway.
Json session() {
    return Json::parse(R"({"key_id":"rzp_test_1","order_id":"order_S","amount_paise":30000,"checkout_token":"tok_1",
                           "verification":{"url":"/payments/verify","body":{"order_ref":"R1"}},
                           "failure":{"url":"/payments/failed","body":{"order_ref":"R1"}}})");
}

// Sets up a signed-in patient, a loaded store and a window, but not yet the dialog: open() does
// that, so a test can first replace replies the dialog will load. By default the second address is
// the default one, ad2, and the wallet holds 250 coins.
struct CheckoutHarness {
    explicit CheckoutHarness(Json addresses = Json::array({address("ad1", "Office", false), address("ad2", "Home", true)}),
                             Json wallet = Json{{"balance", 250}}) {
        env.signInAs(fixtures::patient());
        navigation.cartRev = &cartRev;
        navigation.ordersRev = &ordersRev;
        env.server.on("GET", QStringLiteral("/store/categories"), FakeReply::json(Json::array()));
        // One id is a number and the other a text, so the quote body can be checked for keeping
        // each in its own type.
        env.server.on("GET", QStringLiteral("/store/medicines"),
                      FakeReply::json(Json::array({Json{{"id", 7}, {"name", "Arnica"}, {"sale_price", 100}, {"mrp", 120}, {"in_stock", true}},
                                                   Json{{"id", "b"}, {"name", "Belladonna"}, {"sale_price", 50}, {"in_stock", true}}})));
        // The stored line "unknown" cannot be resolved by a single lookup either, so it stays in
        // the cart without a product.
        env.server.on("GET", QStringLiteral("/store/medicines/*"), FakeReply::json(Json{{"detail", "busy"}}, 503));
        env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json::object()));
        env.server.on("GET", QStringLiteral("/online/patient/addresses"), FakeReply::json(addresses));
        env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(wallet));
        env.server.on("GET", QStringLiteral("/store/vouchers"), FakeReply::json(Json::array({Json{{"code", "CARE50"}, {"description", "Flat 50"}}})));
        env.server.on("POST", kQuote, [](const RecordedRequest& r) { return FakeReply::json(quoteFor(r.json())); });
        env.server.on("POST", QStringLiteral("/payments/verify"), FakeReply::json(Json::object()));
        env.server.on("POST", QStringLiteral("/payments/failed"), FakeReply::json(Json::object()));
        // A status query reports the order as unpaid, so a cancelled payment cannot turn into a
        // success by that way.
        env.server.on("GET", QStringLiteral("/payments/status*"), FakeReply::json(Json{{"paid", false}}));
        // 2 + 1 + 4 = 7 units, of which the 4 of "unknown" have no product and are left out of
        // quotes and orders.
        env.services().get<PreferenceStore>().setText(QString::fromLatin1(StoreRecords::kCartKey),
                                                      QStringLiteral(R"({"7":2,"b":1,"unknown":4})"));
        state = std::make_unique<PharmacyState>(env.services(), navigation);
        // Runs the store's load to its end, so the dialog is built on a cart whose products are
        // known.
        runTask(state->start());
        window.resize(1280, 860);
        window.setRoot(new QWidget);
        window.show();
    }
    // Opens the dialog and waits for the initial loads and the first quote. With an address
    // present one quote has been sent when this returns, which is why the tests go on to expect
    // counts of 2, 3 and 4.
    void open() {
        dialog = new CheckoutDialog(env.services(), *state, &window);
        dialog->show();
        QVERIFY(waitUntil([&] { return !dialog->isLoading() && !dialog->isQuoting(); }));
    }
    // Bodies in the order the server recorded them, so the last one is the newest request.
    QList<Json> quoteBodies() const {
        QList<Json> out;
        for (const RecordedRequest& r : env.server.requests("POST", kQuote)) out << r.json();
        return out;
    }
    // Gives a null Json when nothing has been quoted, instead of reading the last entry of an
    // empty list.
    Json lastQuoteBody() const { return quoteBodies().isEmpty() ? Json() : quoteBodies().last(); }
    QString message() const { return messageBarText(dialog); }
    template <typename T>
    T* find(const QString& name) const {
        return dialog->findChild<T*>(name);
    }
    // Goes together with a request count in the waits. The count alone is reached before the reply
    // is in, and this alone could still hold before the new request has started.
    bool settled() const { return !dialog->isQuoting(); }

    // The order of the members matters at the end: they are destroyed from the last to the first.
    // The window goes before the state, and the dialog, which has the window as its parent and
    // refers to the state, goes with it. The services outlive them all.
    TestServices env;
    RevisionCounter cartRev;
    RevisionCounter ordersRev;
    PortalNavigation navigation;
    std::unique_ptr<PharmacyState> state;
    Navigator window;
    // Becomes null when the dialog is deleted, so a test can ask after a payment whether it is
    // still there.
    QPointer<CheckoutDialog> dialog;
};

// The items a quote of the harness's cart must hold: 7 stays a number, "b" a text, and the unknown
// product does not appear.
Json itemsOf7And_b() {
    return Json::array({Json{{"medicine_id", 7}, {"quantity", 2}}, Json{{"medicine_id", "b"}, {"quantity", 1}}});
}

}  // namespace

// The dialog tests drive the widgets by name and then compare what reached the fake server. The
// rows, dates, coins and address texts are checked on the CheckoutRecords functions directly,
// without a window.
class CheckoutDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theFirstAddressChosen_data() {
        QTest::addColumn<Json>("addresses");
        QTest::addColumn<QString>("chosen");
        // The default address comes last in the list, so choosing by position would fail here.
        QTest::newRow("the default one") << Json::array({address("ad1", "Office", false), address("x", "Other", false), address("ad3", "Home", true)})
                                         << "ad3";
        QTest::newRow("no default: the first") << Json::array({address("ad1", "Office", false), address("ad2", "Home", false)}) << "ad1";
        QTest::newRow("a numeric id") << Json::array({address(42, "Home", true)}) << "42";
    }
    void theFirstAddressChosen() {
        QFETCH(Json, addresses);
        QFETCH(QString, chosen);
        CheckoutHarness h(addresses);
        h.open();
        QCOMPARE(h.dialog->addressId().value_or(QString()), chosen);
        const Json body = h.lastQuoteBody();
        // The whole body is compared, so an extra or missing key fails too. Without a voucher the
        // code is sent as null, not left out, and the address id goes out as text even when it
        // came as the number 42. The outer parentheses keep the macro from splitting the braces at
        // their commas.
        QCOMPARE(body, (Json{{"items", itemsOf7And_b()}, {"address_id", chosen.toStdString()}, {"coupon_code", nullptr}, {"coins_to_redeem", 0}}));
        QVERIFY(h.dialog->payButton()->isEnabled());
        QCOMPARE(h.dialog->payButton()->text(), QStringLiteral("Pay ₹300.00 Securely"));
    }

    void withoutAddressNothingIsQuoted() {
        CheckoutHarness h(Json::array());
        h.open();
        // isVisibleTo asks whether the part would show with the dialog, whatever the state of the
        // window on the screen.
        QVERIFY(h.find<QFrame>(QStringLiteral("checkoutNoAddress"))->isVisibleTo(h.dialog));
        QVERIFY(h.find<QPushButton>(QStringLiteral("checkoutAddAddress"))->isVisibleTo(h.dialog));
        // open() still returns without an address, because no quote is under way once loading
        // ends.
        QCOMPARE(h.env.server.count("POST", kQuote), 0);
        QVERIFY(!h.find<QFrame>(QStringLiteral("checkoutSummary"))->isVisibleTo(h.dialog));
        QCOMPARE(h.dialog->payButton()->text(), QStringLiteral("Pay ₹0.00 Securely"));
        QVERIFY(!h.dialog->payButton()->isEnabled());
        // Pay by hand (Return) says what is missing.
        QVERIFY(runTask(h.dialog->pay()).ok());
        QCOMPARE(h.message(), QStringLiteral("Select a delivery address or add a new one."));
    }

    void theWalletReader_data() {
        QTest::addColumn<Json>("wallet");
        QTest::addColumn<qint64>("coins");
        // A null balance does not count as zero: the reader goes on to balance_coins.
        QTest::newRow("balance null, balance_coins 120") << Json{{"balance", nullptr}, {"balance_coins", 120}} << qint64(120);
        // Fractions are cut off, not rounded, so 120.9 gives 120 coins.
        QTest::newRow("120.9") << Json{{"balance", 120.9}} << qint64(120);
        // A number written as text is not converted, and a wallet that is no object gives 0 as
        // well.
        QTest::newRow("a text") << Json{{"balance", "120"}} << qint64(0);
        QTest::newRow("a list") << Json::array({1}) << qint64(0);
    }
    void theWalletReader() {
        QFETCH(Json, wallet);
        QFETCH(qint64, coins);
        CheckoutHarness h(Json::array({address("ad1", "Home", true)}), wallet);
        h.open();
        QCOMPARE(h.dialog->coins(), coins);
        // The coins section is hidden at 0, so there is no switch for a balance that can save
        // nothing.
        QCOMPARE(h.find<QFrame>(QStringLiteral("checkoutCoins"))->isVisibleTo(h.dialog), coins > 0);
        // One coin is worth one rupee in this text. The rows that give 0 have no sentence to
        // check.
        if (coins == 120) QCOMPARE(h.find<QLabel>(QStringLiteral("checkoutCoinsText"))->text(), QStringLiteral("You have 120 Coins available (Save ₹120)"));
    }

    // Three outcomes are kept apart: a proper list is used even when empty, a failed request falls
    // back to the built-in offers, and a reply that is an object gives no offers.
    void theVoucherOffers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("a list") << 200 << Json::array({Json{{"code", "A1"}}, Json{{"code", "B2"}, {"description", "x"}}}) << QStringList{"A1", "B2"};
        QTest::newRow("an empty list") << 200 << Json::array() << QStringList{};
        QTest::newRow("a failure: the built-in offers") << 500 << Json{{"detail", "x"}} << QStringList{"CARE50", "CARE10", "VUZIZADUDEV"};
        QTest::newRow("an object: none") << 200 << Json::object() << QStringList{};
        // A single bad entry discards the whole list, the good A1 included, and brings the
        // built-in offers.
        QTest::newRow("an entry that is no object") << 200 << Json::array({Json{{"code", "A1"}}, 3}) << QStringList{"CARE50", "CARE10", "VUZIZADUDEV"};
    }
    void theVoucherOffers() {
        QFETCH(int, status);
        QFETCH(Json, reply);
        QFETCH(QStringList, codes);
        CheckoutHarness h;
        // Has to come before open(), as the dialog asks for the vouchers in its initial loads.
        h.env.server.on("GET", QStringLiteral("/store/vouchers"), FakeReply::json(reply, status));
        h.open();
        QStringList got;
        for (const Json& v : h.dialog->vouchers()) got << json::text(json::at(v, "code"));
        QCOMPARE(got, codes);
    }

    void coinsOnSendTheWholeBalanceAndACardTapAsksAgain() {
        CheckoutHarness h;
        h.open();
        h.find<QCheckBox>(QStringLiteral("checkoutCoinsSwitch"))->click();
        // The first quote came from open(), the second from the switch.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 2 && h.settled(); }));
        QCOMPARE(h.lastQuoteBody()["coins_to_redeem"], Json(250));
        // A summary row's value label is named after the row's own text, so changing the wording
        // changes the name. The sign is the minus character U+2212, not a hyphen.
        QCOMPARE(h.find<QLabel>(QStringLiteral("checkoutRow_🪙 CareCoins Redeemed"))->text(), QStringLiteral("\u2212₹250.00"));
        // A tap on the card already chosen asks once more; another card asks for itself.
        h.find<QRadioButton>(QStringLiteral("checkoutAddressRadio_1"))->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 3 && h.settled(); }));
        QCOMPARE(h.lastQuoteBody()["address_id"], Json("ad2"));
        h.find<QRadioButton>(QStringLiteral("checkoutAddressRadio_0"))->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 4 && h.settled(); }));
        QCOMPARE(h.lastQuoteBody()["address_id"], Json("ad1"));
        QCOMPARE(h.dialog->addressId().value_or(QString()), QStringLiteral("ad1"));
    }

    void aTypedVoucherGoesOutInCapitalsAndTheEchoIsShown() {
        CheckoutHarness h;
        // Only CARE10 brings a discount here. Other codes, and quotes without one, get the plain
        // answer.
        h.env.server.on("POST", kQuote, [](const RecordedRequest& r) {
            Json q = quoteFor(r.json());
            if (json::str(r.json(), "coupon_code") == QLatin1String("CARE10")) {
                q["coupon_code"] = "CARE10";
                q["coupon_discount_amount"] = 30;
            }
            return FakeReply::json(q);
        });
        h.open();
        // Coins go on first, so that the voucher has something to push out.
        h.find<QCheckBox>(QStringLiteral("checkoutCoinsSwitch"))->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 2 && h.settled(); }));
        auto* field = h.find<QLineEdit>(QStringLiteral("checkoutCouponField"));
        // A leading space and small letters: the code must be trimmed and put in capitals before
        // it is sent.
        field->setText(QStringLiteral(" care10"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 3 && h.settled(); }));
        QCOMPARE(h.lastQuoteBody()["coupon_code"], Json("CARE10"));
        // A voucher and coins cannot be combined, so applying the code switches the coins off both
        // in the request and in the dialog.
        QCOMPARE(h.lastQuoteBody()["coins_to_redeem"], Json(0));
        QVERIFY(!h.dialog->useCoins());
        QCOMPARE(h.dialog->couponCode().value_or(QString()), QStringLiteral("CARE10"));
        QCOMPARE(h.find<QLabel>(QStringLiteral("checkoutCouponAppliedText"))->text(), QStringLiteral("Voucher CARE10 applied"));
        // The offers are put away while a voucher is applied.
        QVERIFY(!h.find<QWidget>(QStringLiteral("checkoutOffers"))->isVisibleTo(h.dialog));
        QCOMPARE(h.message(), QStringLiteral("Voucher CARE10 applied successfully!"));
        QCOMPARE(h.find<QLabel>(QStringLiteral("checkoutRow_Voucher CARE10"))->text(), QStringLiteral("\u2212₹30.00"));
        QVERIFY(h.dialog->payButton()->isEnabled());

        // Coins on again: the voucher goes, with the message, and the quote asks for the coins.
        h.find<QCheckBox>(QStringLiteral("checkoutCoinsSwitch"))->click();
        // Read without a wait: the message comes with the click itself, before the new quote is
        // answered.
        QCOMPARE(h.message(), QStringLiteral("CareCoins applied. Voucher removed (cannot be combined)."));
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 4 && h.settled(); }));
        QCOMPARE(h.lastQuoteBody()["coupon_code"], Json(nullptr));
        QCOMPARE(h.lastQuoteBody()["coins_to_redeem"], Json(250));
        // The typed text goes with the voucher, so the field does not show a code that is no
        // longer in use.
        QVERIFY(field->text().isEmpty());
    }

    void aRefusedVoucherSaysWhyAndAsksForAFreshQuote() {
        CheckoutHarness h;
        // Refuses a quote that carries a voucher and answers the others, so the request that
        // follows the refusal can succeed.
        h.env.server.on("POST", kQuote, [](const RecordedRequest& r) {
            if (!json::at(r.json(), "coupon_code").is_null()) return FakeReply::json(Json{{"detail", "This voucher has expired."}}, 400);
            return FakeReply::json(quoteFor(r.json()));
        });
        h.open();
        h.find<QCheckBox>(QStringLiteral("checkoutCoinsSwitch"))->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 2 && h.settled(); }));
        // The starting point matters: the quote in hand holds a discount of 250 that must not
        // outlive the switch to a voucher.
        QCOMPARE(cr::amount(*h.dialog->quote(), "coin_discount_amount"), 250.0);
        h.find<QPushButton>(QStringLiteral("checkoutOffer_0"))->click();
        // Four requests: the one from open(), the coins, the refused voucher and the fresh quote
        // without either.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 4 && h.settled(); }));
        QCOMPARE(h.message(), QStringLiteral("This voucher has expired."));
        QCOMPARE(MessageBar::current(h.dialog)->kind(), MessageKind::error);
        QVERIFY(!h.dialog->couponCode());
        // The fresh quote holds no coin discount the order would no longer get.
        QCOMPARE(h.lastQuoteBody(), (Json{{"items", itemsOf7And_b()}, {"address_id", "ad2"}, {"coupon_code", nullptr}, {"coins_to_redeem", 0}}));
        QCOMPARE(cr::amount(*h.dialog->quote(), "coin_discount_amount"), 0.0);
        QVERIFY(h.dialog->payButton()->isEnabled());
    }

    void aStaleQuoteIsDroppedAndPayWaitsForTheCurrentOne() {
        CheckoutHarness h;
        h.open();
        // Replaced after open(), so the first quote is in already. ad1 now gets a total of 999
        // after 300 ms, while ad2 gets the usual 300 at once; the odd total shows at a glance if
        // the late answer was used.
        h.env.server.on("POST", kQuote, [](const RecordedRequest& r) {
            FakeReply reply = FakeReply::json(quoteFor(r.json()));
            if (json::str(r.json(), "address_id") == QLatin1String("ad1")) {
                reply = FakeReply::json(Json{{"total_amount", 999}, {"subtotal_amount", 999}});
                reply.delayMs = 300;
            }
            return reply;
        });
        h.find<QRadioButton>(QStringLiteral("checkoutAddressRadio_0"))->click();   // slow
        // Waits just for the request to arrive. Adding settled() here would wait out the slow
        // reply and the two quotes would no longer overlap.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 2; }));
        QVERIFY(!h.dialog->payButton()->isEnabled());
        h.find<QRadioButton>(QStringLiteral("checkoutAddressRadio_1"))->click();   // quick
        // The dialog counts as settled although the reply for ad1 is still due: only the newest
        // quote decides.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kQuote) == 3 && h.settled(); }));
        QVERIFY(h.dialog->payButton()->isEnabled());
        QVERIFY(h.env.waitForReplies());  // the slow reply for ad1 lands now
        // Had the late reply been taken, this would read 999 and the button would ask for the
        // wrong amount.
        QCOMPARE(cr::amount(*h.dialog->quote(), "total_amount"), 300.0);
        QCOMPARE(h.dialog->payButton()->text(), QStringLiteral("Pay ₹300.00 Securely"));
        QVERIFY(h.dialog->payButton()->isEnabled());
    }

    void payingSucceeds() {
        CheckoutHarness h;
        h.env.server.on("POST", kOrders, FakeReply::json(Json{{"order_id", "so1"}, {"payment_session", session()}}));
        h.open();
        // Loading may have moved the counter already, so the test compares with its value just
        // before paying.
        const int cartRev = h.cartRev.value();
        QTest::keyClick(h.dialog, Qt::Key_Return);   // Return pays while Pay is enabled
        QVERIFY(waitUntil([] { return openDialogNamed("secureCheckoutDialog") != nullptr; }));
        // The order repeats the last quote's body exactly, so what is ordered is what was priced.
        QCOMPARE(h.env.server.requests("POST", kOrders).first().json(), h.lastQuoteBody());
        // The dialog cannot be closed by its button while a payment is under way.
        QVERIFY(!h.find<QToolButton>(QStringLiteral("checkoutClose"))->isEnabled());
        QCOMPARE(h.dialog->payButton()->text(), QStringLiteral("Opening secure checkout…"));
        // Guarded because the checkout window may be deleted on its own once the payment ends.
        QPointer<QDialog> checkout = openDialogNamed("secureCheckoutDialog");
        checkout->findChild<QPushButton*>(QStringLiteral("checkoutPayButton"))->click();
        // No gateway exists until the checkout's own Pay button is pressed, so the last one is
        // checked for null on each poll.
        QVERIFY(waitUntil([&] { return h.env.gateways.last() && !h.env.gateways.last()->opened.empty(); }));
        // The order id equals the one in session().
        h.env.gateways.last()->succeed(GatewayEvents::Success{QStringLiteral("pay_1"), QStringLiteral("order_S"), QStringLiteral("sig"), {}});
        // The dialog may be hidden or already deleted at this point, and either counts as closed.
        QVERIFY(waitUntil([&] { return !h.dialog || !h.dialog->isVisible(); }, 10000));
        QCOMPARE(h.ordersRev.value(), 1);
        // One step for the whole order, not one for each line taken out of the cart.
        QCOMPARE(h.cartRev.value(), cartRev + 1);
        // The line the checkout never sent stays for a later order.
        QCOMPARE(h.state->cart().ids(), QStringList{"unknown"});
        QCOMPARE(h.env.services().get<PreferenceStore>().text(QString::fromLatin1(StoreRecords::kCartKey)),
                 QStringLiteral("{\"unknown\":4}"));
        // The message is on the window, since the dialog that was paid from has gone.
        QCOMPARE(MessageBar::current(&h.window)->text(), QStringLiteral("🎉 Payment successful! Your order is placed and CareCoins rewarded."));
    }

    void aCancelledPaymentAsksForANewQuoteAndKeepsTheCart() {
        CheckoutHarness h;
        h.env.server.on("POST", kOrders, FakeReply::json(Json{{"payment_session", session()}}));
        h.open();
        h.dialog->payButton()->click();
        QVERIFY(waitUntil([] { return openDialogNamed("secureCheckoutDialog") != nullptr; }));
        const int quotes = h.env.server.count("POST", kQuote);
        openDialogNamed("secureCheckoutDialog")->findChild<QToolButton*>(QStringLiteral("checkoutCloseButton"))->click();
        // The count below is read without another wait, so the new quote must have been sent by
        // the time paying ends.
        QVERIFY(waitUntil([&] { return !h.dialog->isPaying(); }));
        QCOMPARE(h.env.server.count("POST", kQuote), quotes + 1);
        // Cancelling changes nothing in the choices: the new quote asks for the same items,
        // address, voucher and coins as the order did.
        QCOMPARE(h.lastQuoteBody(), h.env.server.requests("POST", kOrders).first().json());
        // 2 + 1 + 4 units, the unknown line included.
        QCOMPARE(h.state->count(), 7);
        QCOMPARE(h.ordersRev.value(), 0);
        QVERIFY(h.dialog->isVisible());
        QVERIFY(h.dialog->payButton()->isEnabled());
    }

    void anOrderWithoutASessionIsReported() {
        CheckoutHarness h;
        h.env.server.on("POST", kOrders, FakeReply::json(Json{{"order_id", "so1"}}));
        h.open();
        h.dialog->payButton()->click();
        // Both are awaited, as the checks below need the message on show and Pay enabled again.
        QVERIFY(waitUntil([&] { return !h.message().isEmpty() && !h.dialog->isPaying(); }));
        QCOMPARE(h.message(), QStringLiteral("Checkout could not be prepared: Exception: Secure in-app payment session was not returned by the server."));
        QVERIFY(h.dialog->isVisible());
        QVERIFY(h.dialog->payButton()->isEnabled());
        QVERIFY(!openDialogNamed("secureCheckoutDialog"));
    }

    void closingDuringTheOrderOpensNoCheckout() {
        CheckoutHarness h;
        FakeReply slow = FakeReply::json(Json{{"payment_session", session()}});
        // The delay leaves time to close the dialog between the order's request and its reply.
        slow.delayMs = 200;
        h.env.server.on("POST", kOrders, slow);
        h.open();
        h.dialog->payButton()->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kOrders) == 1; }));
        // Closing waits for the order while Pay runs; the window's own close still ends the dialog.
        QTest::keyClick(h.dialog, Qt::Key_Escape);
        QVERIFY(h.dialog->isVisible());
        // done() ends the dialog directly, past the check that held Escape back.
        h.dialog->done(QDialog::Rejected);
        // The order's reply must have come in and the work posted after it must have run. Without
        // these two waits the checks below would pass simply because nothing had happened yet.
        QVERIFY(h.env.waitForReplies());
        QVERIFY(waitForPosted());
        QVERIFY(!openDialogNamed("secureCheckoutDialog"));
        QVERIFY(h.env.gateways.made.empty());
    }

    // Each text in rows is the label, the amount and the tint of one row, and their order counts
    // too. An amount missing from the quote shows as ₹0.00.
    void theSummaryRows_data() {
        QTest::addColumn<Json>("quote");
        QTest::addColumn<QString>("coupon");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no product discount") << Json{{"subtotal_amount", 250}, {"delivery_fee", 40}, {"total_amount", 290}} << ""
                                             << QStringList{"Item subtotal ₹250.00", "Delivery charges ₹40.00", "Taxable value ₹0.00",
                                                            "GST (included in price) ₹0.00", "Total payable ₹290.00"};
        // The list price is worked out backwards: 260 + 40 = 300. With a product discount the rows
        // are "Total MRP", the discount and "Discounted Price" in place of "Item subtotal". Free
        // delivery is green.
        QTest::newRow("a product discount of 40") << Json{{"subtotal_amount", 260}, {"mrp_discount_amount", 40}, {"delivery_fee", 0}}
                                                  << ""
                                                  << QStringList{"Total MRP ₹300.00", "Product discount \u2212₹40.00 [green]",
                                                                 "Discounted Price ₹260.00", "Delivery charges ₹0.00 [green]",
                                                                 "Taxable value ₹0.00", "GST (included in price) ₹0.00", "Total payable ₹0.00"};
        // A voucher worth 0 gets no row although its code is applied. A delivery fee of -5 is
        // shown as ₹5.00 and without the green of free delivery.
        QTest::newRow("a voucher worth 0, coins") << Json{{"subtotal_amount", 100}, {"coupon_discount_amount", 0}, {"coin_discount_amount", 20},
                                                         {"delivery_fee", -5}}
                                                  << "CARE10"
                                                  << QStringList{"Item subtotal ₹100.00", "🪙 CareCoins Redeemed \u2212₹20.00 [amber]",
                                                                 "Delivery charges ₹5.00", "Taxable value ₹0.00",
                                                                 "GST (included in price) ₹0.00", "Total payable ₹0.00"};
    }
    void theSummaryRows() {
        QFETCH(Json, quote);
        QFETCH(QString, coupon);
        QFETCH(QStringList, rows);
        QStringList got;
        // The table holds plain text, so an empty coupon stands for no coupon and is turned into
        // nullopt here.
        for (const cr::SummaryRow& row : cr::summaryRows(quote, coupon.isEmpty() ? std::nullopt : std::optional<QString>(coupon))) {
            QString text = row.label + QLatin1Char(' ') + cr::money(row.amount, row.negative);
            if (row.tint == cr::SummaryRow::Tint::Green) text += QStringLiteral(" [green]");
            if (row.tint == cr::SummaryRow::Tint::Amber) text += QStringLiteral(" [amber]");
            got << text;
        }
        QCOMPARE(got, rows);
    }

    void theEarnFigureAndTheDeliveryDate_data() {
        QTest::addColumn<Json>("quote");
        QTest::addColumn<qint64>("earn");
        QTest::addColumn<QString>("eta");
        // Ten percent of 299 is 29.9, cut down to 29.
        QTest::newRow("299, an ISO date") << Json{{"subtotal_amount", 299}, {"estimated_delivery_on", "2026-12-18"}} << qint64(29) << "Fri, Dec 18";
        // Just below 299 nothing is earned, rather than a smaller share. The time after the date
        // is ignored.
        QTest::newRow("298.99, a date and time") << Json{{"subtotal_amount", 298.99}, {"estimated_delivery_on", "2026-12-21T10:00:00"}}
                                                 << qint64(0) << "Mon, Dec 21";
        // A text that is no date is passed on as it is, while an empty one asks for an address.
        QTest::newRow("a text as given") << Json{{"subtotal_amount", 1000}, {"estimated_delivery_on", "in 3-5 days"}} << qint64(100) << "in 3-5 days";
        QTest::newRow("none") << Json{{"estimated_delivery_on", ""}} << qint64(0) << "Select an address";
    }
    void theEarnFigureAndTheDeliveryDate() {
        QFETCH(Json, quote);
        QFETCH(qint64, earn);
        QFETCH(QString, eta);
        QCOMPARE(cr::earnedCoins(cr::amount(quote, "subtotal_amount")), earn);
        QCOMPARE(cr::etaLabel(quote), eta);
    }

    // Checks the same threshold of 299 through the dialog: at 299 both the pill and the note
    // appear, and at 298.99 neither does.
    void theEarnPillAndNoteFollowTheQuotedSubtotal_data() {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("note");
        QTest::newRow("299 earns 29") << 299.0 << "+29 Coins"
                                      << "🎉 You will earn 10% (29 CareCoins) on this order (₹299+ purchase)!";
        QTest::newRow("298.99 earns nothing") << 298.99 << "" << "";
    }
    void theEarnPillAndNoteFollowTheQuotedSubtotal() {
        QFETCH(double, subtotal);
        QFETCH(QString, pill);
        QFETCH(QString, note);
        CheckoutHarness h;
        // The subtotal is captured by value, so the handler holds its own copy for the later
        // requests.
        h.env.server.on("POST", kQuote, [subtotal](const RecordedRequest& r) {
            Json quote = quoteFor(r.json());
            // The total stays at 300, so the figures can come out right only if they follow the
            // subtotal.
            quote["subtotal_amount"] = subtotal;
            return FakeReply::json(quote);
        });
        h.open();
        auto* pillLabel = h.find<QLabel>(QStringLiteral("checkoutEarnPill"));
        auto* noteLabel = h.find<QLabel>(QStringLiteral("checkoutEarnNote"));
        // A label that does not exist counts as an empty text, which is what the row that earns
        // nothing expects.
        QCOMPARE(pillLabel ? pillLabel->text() : QString(), pill);
        QCOMPARE(noteLabel ? noteLabel->text() : QString(), note);
        if (!pill.isEmpty()) {
            // The star is a symbol of the icon set beside the words, not a character in them.
            for (const char* frame : {"checkoutEarnPillFrame", "checkoutEarnNoteFrame"}) {
                auto* box = h.find<QFrame>(QString::fromLatin1(frame));
                QVERIFY(box);
                QVERIFY(!box->findChildren<QLabel*>().isEmpty());
                bool symbol = false;
                // One label with a picture is enough; the words sit in a label of their own.
                for (QLabel* l : box->findChildren<QLabel*>()) symbol |= !l->pixmap().isNull();
                QVERIFY2(symbol, frame);
            }
        }
    }

    void theAddressSummary() {
        // The parts are joined by commas, with the phone trimmed and marked as such. The label
        // "Home" is not among them.
        QCOMPARE(cr::addressSummary(address("a", "Home", true)), QStringLiteral("B-204, Lake View, Bengaluru, Karnataka, 560038, Phone: 9876543210"));
        // A name and a label alone make no address, so the summary is empty.
        QCOMPARE(cr::addressSummary(Json{{"recipient_name", "Asha"}, {"label", "Home"}}), QString());
        // "office" is looked for before "home", so a label with both gets the business symbol.
        // Case does not matter, and a label with neither word falls back to "place".
        QCOMPARE(cr::addressSymbol(QStringLiteral("Home office")), QStringLiteral("business"));
        QCOMPARE(cr::addressSymbol(QStringLiteral("My HOME")), QStringLiteral("home"));
        QCOMPARE(cr::addressSymbol(QStringLiteral("Parents")), QStringLiteral("place"));
    }
};

QTEST_MAIN(CheckoutDialogTest)
#include "checkout_dialog_test.moc"
