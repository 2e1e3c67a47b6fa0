/*
 * Drives the payment gateway with a fake checkout and checks the outcome that each payment ends
 * with. A test calls pay(), which opens the checkout and leaves a task pending, then fires an
 * event on the fake by hand and runs the task to its result. The table covers success, error and
 * wallet events, sent either as typed records or as plain JSON. Other tests cover overlapping
 * payments, late events, disposal and the moment the waiting caller resumes. The last ones use the
 * desktop checkout with a module path that is set statically, so they must reset it before they
 * check anything.
 */
#include "core/payments/desktop_gateway_checkout.h"
#include "core/payments/payment_gateway.h"

#include "support/async_test.h"
#include "support/fake_payment_gateway.h"
#include "support/fakes.h"

#include <QTest>

using namespace GatewayEvents;

namespace {
// Marks an absent optional in the text columns, so that a row can tell "no value" from an empty
// string.
const QString kNone = QStringLiteral("<none>");
QString shown(const std::optional<QString>& value) { return value.value_or(kNone); }

// Builds the same request on every call, which lets a test compare the options sent for one call
// with those of another.
PaymentGatewayRequest request() {
    return {PaymentSession::fromMap(Json::parse(R"({"key_id":"rzp_test_1","order_id":"order_A","amount_paise":49900})"),
                                    QStringLiteral("http://api.test")),
            QStringLiteral("upi"),
            {{QStringLiteral("upi_flow"), QStringLiteral("qr")}}};
}

// A missing key and an explicit null both give nullopt, while "" stays a present but empty string.
// The wallet row with an empty name relies on that difference.
std::optional<QString> optionalText(const Json& map, const char* key) {
    if (!map.contains(key) || map[key].is_null()) return std::nullopt;
    return QString::fromStdString(map[key].get<std::string>());
}

// The gateway's success record of a payment that carries only its id.
Success paid(const char* paymentId) { return Success{QString::fromLatin1(paymentId), {}, {}, Json::object()}; }

// Sends the event that a table row describes: its kind ("success", "error", "wallet"), whether it
// comes as the gateway's record or as a plain object, and its contents.
void send(FakeGatewayCheckout& checkout, const QString& kind, bool record, const Json& event) {
    if (kind == QLatin1String("success")) {
        if (record) {
            checkout.succeed(Success{optionalText(event, "paymentId"), optionalText(event, "orderId"),
                                     optionalText(event, "signature"), event.value("data", Json::object())});
        } else {
            checkout.succeed(event);
        }
    } else if (kind == QLatin1String("error")) {
        if (record) {
            // Without an "error" key the record carries a null Json, not an empty object, so
            // {"code":0} sends an error with no details whatsoever.
            checkout.fail(Error{event.value("code", 0), optionalText(event, "message"), event.value("error", Json())});
        } else {
            checkout.fail(event);
        }
    } else if (record) {
        // Any kind other than the two above ends up here, so a mistyped kind in a row would be
        // sent as a wallet event.
        checkout.handToWallet(ExternalWallet{optionalText(event, "walletName")});
    } else {
        checkout.handToWallet(event);
    }
}
}  // namespace

class PaymentGatewayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makingSubscribesAllThreeEvents();
    void eventsBecomeOutcomes_data();
    void eventsBecomeOutcomes();
    void openSendsTheRequestsOptions();
    void checkoutThatCannotOpenFails();
    void secondPayIsRefusedWhileOnePends();
    void nextPayIsAcceptedAfterCompletion();
    void eventsAfterCompletionAreDropped();
    void eventsAfterDisposeAreDropped();
    void waiterResumesOnALaterTurn();
    void desktopCheckoutWithoutItsModuleFailsToStart();
    void desktopCheckoutRefusesAScriptOutsideTls_data();
    void desktopCheckoutRefusesAScriptOutsideTls();

private:
    // Shared by all the tests and not moved by any of them, so the wallet rows can expect one
    // fixed time in their payment ids.
    FakeClock clock_;
};

// The checkout has to exist and be subscribed as soon as the gateway is made, before the first
// pay(), and that alone must not count as paying.
void PaymentGatewayTest::makingSubscribesAllThreeEvents() {
    FakeGatewayCheckouts gateways;
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    QCOMPARE(gateways.made.size(), size_t(1));
    QVERIFY(gateways.last()->subscribed());
    QVERIFY(!gateway->isPaying());
}

// The id and signature columns hold kNone where the outcome should have no value. Cells are
// matched to columns by position, so a new column needs a cell in the same place in every row.
void PaymentGatewayTest::eventsBecomeOutcomes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("paymentId");
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("madeOnClient");

    const QString ok = QStringLiteral("Payment successful.");
    const QString cancelled = QStringLiteral("Payment cancelled.");
    // Wallet events bring no payment id, so the expected one is "WALLET_" plus the clock's time in
    // milliseconds. This instant must equal the one clock_ reports.
    const QString wallet = QStringLiteral("WALLET_") + QString::number(QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());

    QTest::newRow("success record") << "success" << true << R"({"paymentId":"pay_1","orderId":"order_A","signature":"s1"})"
                                    << true << false << "pay_1" << "order_A" << "s1" << ok << false;
    // The record's own fields are absent, so each id is looked up in data, under either naming
    // style. The razorpay_signature of two spaces counts as missing, which lets "signature" supply
    // s2.
    QTest::newRow("success record, ids from its data")
        << "success" << true
        << R"({"data":{"razorpay_payment_id":"pay_2","orderId":"order_B","razorpay_signature":"  ","signature":"s2"}})"
        << true << false << "pay_2" << "order_B" << "s2" << ok << false;
    // A success without ids is still a success: the ids stay absent instead of becoming empty
    // strings.
    QTest::newRow("success record with nothing") << "success" << true << "{}" << true << false << kNone << kNone << kNone
                                                 << ok << false;
    QTest::newRow("success plain") << "success" << false
                                   << R"({"razorpay_payment_id":"pay_3","razorpay_order_id":"order_C","razorpay_signature":"s3"})"
                                   << true << false << "pay_3" << "order_C" << "s3" << ok << false;
    QTest::newRow("success plain inside data") << "success" << false
                                               << R"({"data":{"paymentId":"pay_4","orderId":"order_D","signature":"s4"}})"
                                               << true << false << "pay_4" << "order_D" << "s4" << ok << false;

    // Here the code alone decides: both texts say the card was declined, yet the outcome is
    // cancelled and carries the standard cancelled message.
    QTest::newRow("error code 2 whatever its text")
        << "error" << true << R"({"code":2,"message":"Card declined","error":{"description":"Card declined"}})" << false
        << true << kNone << kNone << kNone << cancelled << false;
    // The description inside the error wins over the record's message "x", and loses its outer
    // spaces.
    QTest::newRow("error with a description") << "error" << true
                                              << R"({"code":0,"message":"x","error":{"description":" Card declined by bank "}})"
                                              << false << false << kNone << kNone << kNone << "Card declined by bank" << false;
    // Second choice for the text: a description of spaces counts as missing, so the message inside
    // the error is used.
    QTest::newRow("error description of spaces falls back to its message")
        << "error" << true << R"({"code":0,"error":{"description":"   ","message":"Insufficient funds"}})" << false << false
        << kNone << kNone << kNone << "Insufficient funds" << false;
    // Third choice: with an empty error object the record's own message is used, trimmed to
    // "Network error".
    QTest::newRow("error without error texts takes the record's message")
        << "error" << true << R"({"code":0,"message":" Network error ","error":{}})" << false << false << kNone << kNone
        << kNone << "Network error" << false;
    // With no text in any of those places the outcome is a cancellation, not a failure with an
    // empty message.
    QTest::newRow("error with no text at all is cancelled") << "error" << true << R"({"code":0})" << false << true << kNone
                                                            << kNone << kNone << cancelled << false;
    // The text can also mark a cancellation when the code is 0. The outcome then shows the
    // standard message in place of "Back Pressed".
    QTest::newRow("error mentioning back pressed") << "error" << true << R"({"code":0,"message":"Back Pressed"})" << false
                                                   << true << kNone << kNone << kNone << cancelled << false;
    QTest::newRow("error plain") << "error" << false << R"({"code":0,"description":"Card declined"})" << false << false
                                 << kNone << kNone << kNone << "Card declined" << false;
    // Text from a plain event is passed on untrimmed, unlike text from a record, so both leading
    // spaces and the trailing one must survive.
    QTest::newRow("error plain inside data, keeps its spaces")
        << "error" << false << R"({"data":{"message":"  Bank down "}})" << false << false << kNone << kNone << kNone
        << "  Bank down " << false;
    // In a plain event "error" may be a bare string, and its wording is enough to make the outcome
    // a cancellation.
    QTest::newRow("error plain cancelled") << "error" << false << R"({"error":"User cancelled"})" << false << true << kNone
                                           << kNone << kNone << cancelled << false;
    QTest::newRow("error plain with an error object") << "error" << false << R"({"error":{"code":"BAD_REQUEST","description":"Card declined"}})"
                                                      << false << false << kNone << kNone << kNone << "Card declined" << false;
    // The code "BAD_REQUEST" is not used as a text, so this event counts as having none and ends
    // as cancelled.
    QTest::newRow("error plain with an error object without text")
        << "error" << false << R"({"error":{"code":"BAD_REQUEST"}})" << false << true << kNone << kNone << kNone << cancelled
        << false;
    // An array has no keys to look up. It must be handled like an event without text and not make
    // the lookup throw.
    QTest::newRow("error plain without text") << "error" << false << "[]" << false << true << kNone << kNone << kNone
                                              << cancelled << false;

    // The name is trimmed before it is joined to the prefix, so " paytm " gives
    // external_wallet_paytm. The last column is true for wallet rows, whose payment id and
    // signature are composed here and not sent by the gateway.
    QTest::newRow("wallet record") << "wallet" << true << R"({"walletName":" paytm "})" << true << false << wallet << kNone
                                   << "external_wallet_paytm" << ok << true;
    // An empty name in a record gives the ending "signature", whereas a plain event without a
    // name, in the last row, gives "External Wallet".
    QTest::newRow("wallet record with an empty name") << "wallet" << true << R"({"walletName":""})" << true << false << wallet
                                                      << kNone << "external_wallet_signature" << ok << true;
    QTest::newRow("wallet plain") << "wallet" << false << R"({"external_wallet":"phonepe","razorpay_order_id":"order_E"})"
                                  << true << false << wallet << "order_E" << "external_wallet_phonepe" << ok << true;
    QTest::newRow("wallet plain without a name") << "wallet" << false << R"({"data":{"orderId":"order_F"}})" << true << false
                                                 << wallet << "order_F" << "external_wallet_External Wallet" << ok << true;
}

void PaymentGatewayTest::eventsBecomeOutcomes() {
    QFETCH(QString, kind);
    QFETCH(bool, record);
    QFETCH(QString, event);
    QFETCH(bool, success);
    QFETCH(bool, cancelled);
    QFETCH(QString, paymentId);
    QFETCH(QString, orderId);
    QFETCH(QString, signature);
    QFETCH(QString, message);
    QFETCH(bool, madeOnClient);

    FakeGatewayCheckouts gateways;
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    // A QCoro task starts running when it is called, so by the time pay() returns the checkout is
    // open and the payment is pending. The event can therefore be sent straight away.
    QCoro::Task<PaymentOutcome> paying = gateway->pay(request());
    QVERIFY(gateway->isPaying());
    send(*gateways.last(), kind, record, Json::parse(event.toStdString()));
    // The gateway must be free again as soon as the event has been handled, even though the
    // waiting task has not been run yet.
    QVERIFY(!gateway->isPaying());

    const auto result = runTask(std::move(paying));
    // Checked before the dereference below, because a task that ended in an error has no outcome
    // to read.
    QVERIFY(result.ok());
    const PaymentOutcome& outcome = *result.value;
    QCOMPARE(outcome.success, success);
    QCOMPARE(outcome.cancelled, cancelled);
    QCOMPARE(shown(outcome.paymentId), paymentId);
    QCOMPARE(shown(outcome.orderId), orderId);
    QCOMPARE(shown(outcome.signature), signature);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.madeOnClient, madeOnClient);
}

void PaymentGatewayTest::openSendsTheRequestsOptions() {
    FakeGatewayCheckouts gateways;
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    QCoro::Task<PaymentOutcome> paying = gateway->pay(request());
    QCOMPARE(gateways.last()->opened.size(), size_t(1));
    QCOMPARE(gateways.last()->opened.front(), request().toNativeRazorpayOptions());
    // No event is ever sent in this test, so disposing is what ends the pending payment. Without
    // it runTask would wait for a result that does not come.
    gateway->dispose();
    QVERIFY(runTask(std::move(paying)).ok());
}

// A checkout that fails to open gives an ordinary failed outcome, not an exception and not a
// cancellation, with the cause appended to a fixed opening text.
void PaymentGatewayTest::checkoutThatCannotOpenFails() {
    FakeGatewayCheckouts gateways;
    // Has to be set before the gateway is made, since the fake checkout is created during that
    // call.
    gateways.openFailure = QStringLiteral("No window for you.");
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    const auto result = runTask(gateway->pay(request()));
    QVERIFY(result.ok());
    QVERIFY(!result.value->success);
    QVERIFY(!result.value->cancelled);
    QCOMPARE(result.value->message, QStringLiteral("Unable to start secure payment: No window for you."));
    // A failed start must not leave the gateway marked as paying, or every later payment would be
    // refused.
    QVERIFY(!gateway->isPaying());
}

void PaymentGatewayTest::secondPayIsRefusedWhileOnePends() {
    FakeGatewayCheckouts gateways;
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    QCoro::Task<PaymentOutcome> first = gateway->pay(request());
    // The refusal arrives as an error of the task and not as an outcome. It also has to come at
    // once, since the first payment is still waiting and nothing has completed it.
    const auto second = runTask(gateway->pay(request()));
    QVERIFY(second.error);
    const auto refused = errorAs<PaymentStateError>(second.error);
    QVERIFY2(refused, "not a state error");
    QCOMPARE(refused->text(), QStringLiteral("A payment is already in progress."));
    // The refused call opened nothing and left the first one pending.
    QCOMPARE(gateways.last()->opened.size(), size_t(1));
    QVERIFY(gateway->isPaying());
    gateways.last()->succeed(paid("pay_1"));
    const auto result = runTask(std::move(first));
    QVERIFY(result.ok());
    QCOMPARE(shown(result.value->paymentId), QStringLiteral("pay_1"));
}

// Runs two payments through one gateway. Both open the same checkout, so its count of opened
// payments reaches 2, and a cancelled payment frees the gateway just as a paid one does.
void PaymentGatewayTest::nextPayIsAcceptedAfterCompletion() {
    FakeGatewayCheckouts gateways;
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    QCoro::Task<PaymentOutcome> first = gateway->pay(request());
    gateways.last()->fail(Error{kCancelled, {}, Json::object()});
    QVERIFY(runTask(std::move(first)).value->cancelled);
    QCoro::Task<PaymentOutcome> second = gateway->pay(request());
    QCOMPARE(gateways.last()->opened.size(), size_t(2));
    gateways.last()->succeed(paid("pay_2"));
    QCOMPARE(shown(runTask(std::move(second)).value->paymentId), QStringLiteral("pay_2"));
}

void PaymentGatewayTest::eventsAfterCompletionAreDropped() {
    FakeGatewayCheckouts gateways;
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    QCoro::Task<PaymentOutcome> paying = gateway->pay(request());
    FakeGatewayCheckout& checkout = *gateways.last();
    checkout.succeed(paid("pay_1"));
    // Both late events are sent before the waiting task has been run, so this shows that the first
    // event fixes the outcome, not the last one before the caller resumes.
    checkout.fail(Error{0, QStringLiteral("Late failure"), Json::object()});
    checkout.handToWallet(ExternalWallet{QStringLiteral("paytm")});
    const auto result = runTask(std::move(paying));
    QVERIFY(result.value->success);
    QCOMPARE(shown(result.value->paymentId), QStringLiteral("pay_1"));
    // With nothing pending, an event completes nothing and the next payment still waits for its own.
    checkout.fail(Error{0, QStringLiteral("Stray"), Json::object()});
    QVERIFY(!gateway->isPaying());
    QCoro::Task<PaymentOutcome> next = gateway->pay(request());
    QVERIFY(gateway->isPaying());
    checkout.fail(Error{0, QStringLiteral("Declined"), Json::object()});
    QCOMPARE(runTask(std::move(next)).value->message, QStringLiteral("Declined"));
}

void PaymentGatewayTest::eventsAfterDisposeAreDropped() {
    FakeGatewayCheckouts gateways;
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    QCoro::Task<PaymentOutcome> paying = gateway->pay(request());
    // The fake is used again after dispose(), so it has to stay alive beyond that call.
    FakeGatewayCheckout& checkout = *gateways.last();
    gateway->dispose();
    // Disposing must unsubscribe exactly once.
    QCOMPARE(checkout.clears, 1);
    QVERIFY(!gateway->isPaying());
    checkout.succeed(paid("pay_1"));  // unsubscribed: dropped
    // The waiting caller ends with the cancelled outcome, never with the late success.
    const auto result = runTask(std::move(paying));
    QVERIFY(result.ok());
    QCOMPARE(*result.value, PaymentOutcome::cancelledOutcome());
    // A disposed wrapper opens nothing more.
    const auto after = runTask(gateway->pay(request()));
    // Paying after disposal gives a failed outcome and does not throw. Only the opening text is
    // checked, so the wording of the cause may change freely.
    QVERIFY(!after.value->success);
    QVERIFY(after.value->message.startsWith(QStringLiteral("Unable to start secure payment: ")));
    // The one entry is from the first payment, opened before disposal.
    QCOMPARE(checkout.opened.size(), size_t(1));
}

// Completing a payment must not resume the caller from within the event. Otherwise the caller's
// code, which may dispose the gateway or start another payment, would run while the checkout is
// still delivering that event.
void PaymentGatewayTest::waiterResumesOnALaterTurn() {
    FakeGatewayCheckouts gateways;
    auto gateway = createPaymentGateway(gateways.maker(), &clock_);
    std::optional<PaymentOutcome> seen;
    bool insideEvent = false;
    bool resumedInsideEvent = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // named variable that outlives the task. Calling a temporary would leave the captures dangling
    // after the first suspension.
    auto waiter = [&]() -> QCoro::Task<void> {
        PaymentOutcome outcome = co_await gateway->pay(request());
        // Read first thing after resuming: it is true only if succeed() is still on the call stack
        // at that moment.
        resumedInsideEvent = insideEvent;
        seen = outcome;
    };
    QCoro::Task<void> task = waiter();
    insideEvent = true;
    gateways.last()->succeed(paid("pay_1"));
    insideEvent = false;
    // Nothing has returned to the event loop yet, so the caller must still be waiting. The next
    // line lets the loop turn until it resumes.
    QVERIFY(!seen);
    QVERIFY(waitUntil([&] { return seen.has_value(); }));
    QVERIFY(!resumedInsideEvent);
    QVERIFY(runTask(std::move(task)).ok());
}

void PaymentGatewayTest::desktopCheckoutWithoutItsModuleFailsToStart() {
    DesktopGatewayCheckout::useModuleFile(QStringLiteral("/nonexistent/velmora_web_checkout.so"));
    // The maker has to return a pointer to the base type, so the conversion is spelled out to fix
    // the lambda's return type.
    auto gateway = createPaymentGateway([] { return std::unique_ptr<GatewayCheckout>(std::make_unique<DesktopGatewayCheckout>()); },
                                        &clock_);
    const auto result = runTask(gateway->pay(request()));
    // The path is static and would carry over into later tests. It is reset before the checks
    // because a failing QVERIFY returns from the function immediately.
    DesktopGatewayCheckout::useModuleFile({});
    QVERIFY(result.ok());
    QVERIFY(!result.value->success && !result.value->cancelled);
    QCOMPARE(result.value->message, QStringLiteral("Unable to start secure payment: ") +
                                        QString::fromLatin1(DesktopGatewayCheckout::kNotLoadedText));
}

// The refused column means refused because of the address. Plain http passes only in the loopback
// row, while the file address is refused although it is local.
void PaymentGatewayTest::desktopCheckoutRefusesAScriptOutsideTls_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("refused");
    QTest::newRow("http elsewhere") << "http://checkout.example/v1/checkout.js" << true;
    QTest::newRow("file") << "file:///tmp/checkout.js" << true;
    QTest::newRow("https") << "https://checkout.example/v1/checkout.js" << false;
    QTest::newRow("loopback") << "http://127.0.0.1:8765/local/payments/checkout.js" << false;
}

void PaymentGatewayTest::desktopCheckoutRefusesAScriptOutsideTls() {
    QFETCH(QString, script);
    QFETCH(bool, refused);
    // No module: an address that passes gets as far as loading it.
    DesktopGatewayCheckout::useModuleFile(QStringLiteral("/nonexistent/velmora_web_checkout.so"));
    // Used directly, without a gateway around it, so the error thrown by open() can be caught here
    // with its bare text instead of arriving inside an outcome.
    DesktopGatewayCheckout checkout{QUrl(script)};
    QString text;
    try {
        checkout.open(Json::object());
    } catch (const AppError& e) {
        text = e.text();
    }
    // Reset ahead of the comparison, which leaves the function when it fails.
    DesktopGatewayCheckout::useModuleFile({});
    // Both kinds of row end in an error, so the text is what shows how far open() got: stopped at
    // the address, or past it and stopped at the missing module.
    QCOMPARE(text, QString::fromLatin1(refused ? DesktopGatewayCheckout::kInsecureScriptText
                                               : DesktopGatewayCheckout::kNotLoadedText));
}

// Defines main() for this file, so it has to be built as its own program, apart from the request
// test. No display is needed.
QTEST_GUILESS_MAIN(PaymentGatewayTest)
#include "payment_gateway_test.moc"
