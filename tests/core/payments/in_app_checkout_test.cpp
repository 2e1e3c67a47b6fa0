/*
 * Drives the checkout flow against a loopback HTTP server and fake gateways, and checks how each
 * payment attempt ends. sessionMap builds a session for one payment route, Checkout wires it to
 * the test services and collects the outcomes, sendEvent plays the gateway's answer, and stateText
 * and outcomeText turn the result into strings that a table row can hold. A test sets the server's
 * replies first and then starts the payment without awaiting it, because the flow stays suspended
 * while the gateway is open. The later tests cover plain helpers for callback addresses, the
 * opening method, validation and method data.
 */
#include "core/payments/in_app_checkout.h"

#include "core/storage/token_storage.h"
#include "support/async_test.h"
#include "support/screen_harness.h"
#include "support/test_services.h"

#include <QTest>

using namespace GatewayEvents;
using namespace InAppCheckout;

namespace {

// Stands for an absent optional in the tables, so that a missing value and an empty string stay
// different when compared.
const QString kNone = QStringLiteral("<none>");

// Session kinds of the table: which route a payment with "upi" takes.
Json sessionMap(const QString& kind, bool withVerification, bool withStatusOrder = true) {
    Json map = Json::object();
    // Both kinds share key, order and amount and differ only in the payment link, so rows that use
    // them show what the link alone changes after a gateway failure.
    if (kind == QLatin1String("gateway") || kind == QLatin1String("gatewayLink")) {
        map = Json::parse(R"({"key_id":"rzp_test_1","order_id":"order_A","amount_paise":49900})");
        if (kind == QLatin1String("gatewayLink")) map["payment_link"] = "https://pay.example/link/1";
    } else if (kind == QLatin1String("gatewayBadLink")) {
        map = Json::parse(R"({"key_id":"rzp_test_1","order_id":"order_A","amount_paise":49900,"payment_link":"javascript:void"})");
    } else if (kind == QLatin1String("hosted")) {
        map = Json::parse(R"({"provider":"cashfree","key_id":"cf_1","order_id":"cf_order_9","amount_paise":49900,
                              "payment_link":"https://pay.example/hosted/9"})");
    } else if (kind == QLatin1String("upi")) {
        map = Json::parse(R"({"provider":"direct_upi","order_id":"upi_order_5","amount_paise":49900})");
    } else {
        // Any other kind name lands here, including a misspelt one, and gives a session for the
        // gateway-only route.
        map = Json::parse(R"({"provider":"other","key_id":"pk_live_2","order_id":"ord_7","amount_paise":49900})");
    }
    // Must come after the branches, since the order id is set inside them. Without it the flow has
    // no order to ask the status about.
    if (!withStatusOrder) map.erase("order_id");
    map["checkout_token"] = "tok_1";
    // When this is left out the session has no verification address at all, which the flow treats
    // differently from an address that answers with an error.
    if (withVerification) map["verification"] = {{"url", "/payments/verify"}, {"body", {{"order_ref", "R1"}}}};
    map["failure"] = {{"url", "/payments/failed"}, {"body", {{"order_ref", "R1"}}}};
    return map;
}

// Maps a table word to the server's answer. Words that are not listed end in the 500 reply; that
// covers "error" and also "none", whose session has no address, so the reply is registered but not
// fetched.
FakeReply verificationReply(const QString& reply) {
    if (reply == QLatin1String("verified")) return FakeReply::json(Json::object());
    if (reply == QLatin1String("empty")) return FakeReply::empty();
    if (reply == QLatin1String("list")) return FakeReply::json(Json::array());
    if (reply == QLatin1String("garbled")) return FakeReply::raw(200, "<html>ok</html>", "text/html");
    if (reply == QLatin1String("refused")) return FakeReply::json({{"verified", false}});
    if (reply == QLatin1String("unpaid")) return FakeReply::json({{"paid", false}});
    return FakeReply::json({{"detail", "down"}}, 500);
}

// The flow over the loopback server with fake gateways.
struct Checkout {
    // patch may change the session's map once the API's address is known.
    explicit Checkout(Json map, std::function<void(Json&, const QString&)> patch = {}) {
        // Stored before the flow is built, so that requests to the API can carry it;
        // attemptsEndAsTheServerSays looks for it in the authorization header.
        env.secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("test-access-token"));
        // Has to run before fromMap reads the map. The server's address is known only once env
        // exists, so a caller cannot put it into the map beforehand.
        if (patch) patch(map, env.server.baseUrl());
        flow = std::make_unique<InAppCustomCheckoutDialogState>(env.services(), PaymentSession::fromMap(map, env.server.baseUrl()),
                                                                std::nullopt);
        // The slot holds this, so a Checkout must stay where it was built. Outcomes are appended
        // and never replaced, which lets a test notice a second one.
        QObject::connect(flow.get(), &InAppCustomCheckoutDialogState::finished, flow.get(), [this](const PaymentOutcome& o) {
            outcomes.push_back(o);
        });
    }
    // May be called again during a test to change the answer, as when an order becomes paid while
    // a verification is still running.
    void status(bool paid) { env.server.on("GET", QStringLiteral("/payments/status"), FakeReply::json({{"paid", paid}})); }
    FakeGatewayCheckout* gateway() const { return env.gateways.last(); }
    // Checks the pointer first, because a test polls this before the flow has asked for a gateway.
    bool gatewayOpened() const { return gateway() && !gateway()->opened.empty(); }
    QList<RecordedRequest> verifications() const { return env.server.requests("POST", QStringLiteral("/payments/verify")); }
    QStringList reasons() const {
        QStringList out;
        for (const RecordedRequest& r : env.server.requests("POST", QStringLiteral("/payments/failed")))
            out << QString::fromStdString(r.json().value("reason", std::string()));
        // One entry for each failure report, in the order of the requests. A report without a
        // reason gives an empty string, so it still counts.
        return out;
    }
    QString stateText() const {
        // The order of the checks matters. A closed flow is "closed" whatever its other flags say,
        // and "waiting" needs both busy and processing, so it has to be tested before either flag
        // alone; otherwise a flow waiting for its payment page would read as "processing".
        if (!flow->isOpen()) return QStringLiteral("closed");
        if (flow->paid()) return QStringLiteral("paid");
        if (flow->showFailedBanner()) return QStringLiteral("banner");
        if (flow->busy() && flow->processing()) return QStringLiteral("waiting");
        if (flow->processing()) return QStringLiteral("processing");
        if (flow->busy()) return QStringLiteral("busy");
        return QStringLiteral("choosing");
    }

    // Declared before flow, so it is destroyed after it: the flow is built on these services and
    // must not outlive them.
    TestServices env;
    std::unique_ptr<InAppCustomCheckoutDialogState> flow;
    std::vector<PaymentOutcome> outcomes;
};

// Plays one gateway event; an unknown word does nothing. The "fail" event has no message of its
// own and carries its text only in the details under "description", so the rows that expect "Your
// card was declined." show that the flow reads it from there.
void sendEvent(FakeGatewayCheckout& gateway, const QString& event) {
    if (event == QLatin1String("success")) gateway.succeed(Success{QStringLiteral("pay_1"), QStringLiteral("order_A"), QStringLiteral("sig_1"), {}});
    else if (event == QLatin1String("cancel")) gateway.fail(Error{kCancelled, QStringLiteral("Payment cancelled"), {}});
    else if (event == QLatin1String("fail")) gateway.fail(Error{kPaymentFailed, std::nullopt, {{"description", "Your card was declined."}}});
    else if (event == QLatin1String("wallet")) gateway.handToWallet(ExternalWallet{QStringLiteral("paytm")});
}

// Renders the first outcome as kind, payment id and message, for example "success pay_1 Payment
// successful.", or "open" when there is none. It ignores later outcomes, so callers that care
// about duplicates check the size themselves.
QString outcomeText(const std::vector<PaymentOutcome>& outcomes) {
    if (outcomes.empty()) return QStringLiteral("open");
    const PaymentOutcome& o = outcomes.front();
    const QString kind = o.success ? QStringLiteral("success") : o.cancelled ? QStringLiteral("cancelled") : QStringLiteral("failure");
    QString id = o.paymentId.value_or(kNone);
    // References made up during the run differ each time, so only their prefix is kept: anything
    // that starts with "WALLET_" becomes "WALLET_*", which a table row can name.
    if (id.startsWith(QLatin1String("WALLET_"))) id = QStringLiteral("WALLET_*");
    if (id.startsWith(QLatin1String("UPI_"))) id = QStringLiteral("UPI_*");
    return kind + QLatin1Char(' ') + id + QLatin1Char(' ') + o.message;
}

}  // namespace

// Qt Test runs a slot ending in _data first to fill the table, then runs the slot of the same name
// once for each row. A slot without a table runs once.
class InAppCheckoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void attemptsEndAsTheServerSays_data();
    void attemptsEndAsTheServerSays();
    void pollFindingThePaymentPaidWhileTheGatewayIsOpenClosesOnce();
    void gatewaySuccessAndPollTogetherVerifyOnce();
    void returnToTheForegroundExaminesOnlyAnOpenedPage_data();
    void returnToTheForegroundExaminesOnlyAnOpenedPage();
    void closedPaymentPageRunsOneStatusCheck_data();
    void closedPaymentPageRunsOneStatusCheck();
    void hostedLinkOpensOnlyWebLinks_data();
    void hostedLinkOpensOnlyWebLinks();
    void closeAndBackReportWhyTheCheckoutEnded_data();
    void closeAndBackReportWhyTheCheckoutEnded();
    void offHostCallbacksAreNeverRequested();
    void madeUpReferenceWithoutAnOrderIsNotPaid();
    void pollGoesOnAfterARefusedGatewayVerification();
    void callbackPathsStayOnTheApiHost_data();
    void callbackPathsStayOnTheApiHost();
    void methodAtOpening_data();
    void methodAtOpening();
    void validationTexts_data();
    void validationTexts();
    void cardMethodDataSplitsTheExpiry();
    void statusCheckAcceptsOnlyTheBooleanTrue_data();
    void statusCheckAcceptsOnlyTheBooleanTrue();
};

void InAppCheckoutTest::attemptsEndAsTheServerSays_data() {
    // Each row must give its values in this order and with these types, since Qt Test checks them
    // against the columns. String literals are turned into QString by its stream operator.
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("event");          // what the gateway reports; "none" when it is not opened
    QTest::addColumn<QString>("verification");   // the verification reply; "none": the session has no address
    QTest::addColumn<bool>("statusPaid");
    QTest::addColumn<QString>("outcome");
    // The number of POST requests to the verification address, not of successful verifications.
    // When it is 0 the next column is not compared.
    QTest::addColumn<int>("verifications");
    QTest::addColumn<QString>("paymentIdSent");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    // Whether the poll timer still runs after the attempt. It does in the gateway and hosted rows
    // that stay open, and in no row that closes or that uses the "upi" or "other" session.
    QTest::addColumn<bool>("polling");
    QTest::addColumn<int>("linksOpened");

    const QString success = QStringLiteral("success pay_1 Payment successful.");
    const QString notVerified = QString::fromUtf8(kNotVerifiedText);
    const QString upiNotVerified = QString::fromUtf8(kUpiNotVerifiedText);
    const QStringList none;
    // Gateway first.
    QTest::newRow("gateway success, verified") << "gateway" << "success" << "verified" << false << success << 1 << "pay_1" << none << "closed" << kNone << false << 0;
    // An empty body counts as acceptance: the status says unpaid here and the payment still
    // succeeds.
    QTest::newRow("gateway success, empty reply") << "gateway" << "success" << "empty" << false << success << 1 << "pay_1" << none << "closed" << kNone << false << 0;
    // A reply that says nothing readable leaves it to the status.
    QTest::newRow("gateway success, list reply, not paid") << "gateway" << "success" << "list" << false << "open" << 1 << "pay_1" << none << "choosing" << notVerified << true << 0;
    QTest::newRow("gateway success, list reply, paid") << "gateway" << "success" << "list" << true << success << 1 << "pay_1" << none << "closed" << kNone << false << 0;
    QTest::newRow("gateway success, unreadable reply, not paid") << "gateway" << "success" << "garbled" << false << "open" << 1 << "pay_1" << none << "choosing" << notVerified << true << 0;
    QTest::newRow("gateway success, unreadable reply, paid") << "gateway" << "success" << "garbled" << true << success << 1 << "pay_1" << none << "closed" << kNone << false << 0;
    // An explicit refusal, "paid" false or a server error leaves the checkout open so that the
    // customer can choose again, and the poll keeps running to catch a payment that arrives later.
    QTest::newRow("gateway success, refused") << "gateway" << "success" << "refused" << false << "open" << 1 << "pay_1" << none << "choosing" << notVerified << true << 0;
    QTest::newRow("gateway success, paid false") << "gateway" << "success" << "unpaid" << false << "open" << 1 << "pay_1" << none << "choosing" << notVerified << true << 0;
    QTest::newRow("gateway success, error") << "gateway" << "success" << "error" << false << "open" << 1 << "pay_1" << none << "choosing" << notVerified << true << 0;
    // With no address to ask, the gateway's success event ends the attempt by itself, although the
    // status is unpaid. Compare the wallet rows, where the status decides.
    QTest::newRow("gateway success, no address") << "gateway" << "success" << "none" << false << success << 0 << kNone << none << "closed" << kNone << false << 0;
    QTest::newRow("gateway cancelled, not paid") << "gateway" << "cancel" << "verified" << false << "open" << 0 << kNone << none << "choosing" << kNone << true << 0;
    // A cancel is not taken at its word: the paid status turns it into a success. The verification
    // is still sent, but with a null payment id, because the gateway never reported one.
    QTest::newRow("gateway cancelled, yet paid") << "gateway" << "cancel" << "verified" << true << "success <none> Payment successful." << 1 << kNone << none << "closed" << kNone << false << 0;
    QTest::newRow("gateway failed, no link") << "gateway" << "fail" << "verified" << false << "open" << 0 << kNone << none << "choosing" << "Your card was declined." << true << 0;
    // The failure moves the customer to the payment link instead of showing the gateway's text.
    // The attempt is no longer busy, but it stays in processing with the poll on.
    QTest::newRow("gateway failed, link opens") << "gatewayLink" << "fail" << "verified" << false << "open" << 0 << kNone << none << "processing" << QString::fromUtf8(kCompletingViaGatewayText) << true << 1;
    // The link is present but its scheme is not a web one, so it is not opened and the row ends
    // just like the one without a link.
    QTest::newRow("gateway failed, link not a web link") << "gatewayBadLink" << "fail" << "verified" << false << "open" << 0 << kNone << none << "choosing" << "Your card was declined." << true << 0;
    // A wallet event names only the wallet, so the flow makes up a reference starting with
    // "WALLET_". That reference proves nothing, and without an address the order's paid status has
    // to confirm it, as this row and the next show.
    QTest::newRow("wallet, no address, paid") << "gateway" << "wallet" << "none" << true << "success WALLET_* Payment successful." << 0 << kNone << none << "closed" << kNone << false << 0;
    QTest::newRow("wallet, no address, not paid") << "gateway" << "wallet" << "none" << false << "open" << 0 << kNone << none << "choosing" << notVerified << true << 0;
    QTest::newRow("wallet, verified") << "gateway" << "wallet" << "verified" << false << "success WALLET_* Payment successful." << 1 << "WALLET_*" << none << "closed" << kNone << false << 0;
    // Ends in "waiting", not in "processing" as the gatewayLink row does: the attempt is still
    // busy because it waits for the page to close, which closedPaymentPageRunsOneStatusCheck then
    // plays.
    QTest::newRow("hosted page of another provider") << "hosted" << "fail" << "verified" << false << "open" << 0 << kNone << none << "waiting" << QString::fromUtf8(kInProgressText) << true << 1;
    // Direct UPI.
    QTest::newRow("upi verified") << "upi" << "none" << "verified" << false << "success UPI_* Payment successful." << 1 << "UPI_*" << none << "closed" << kNone << false << 0;
    // The status is paid in this row and the next, yet the attempt does not succeed: once the
    // verification has refused or failed with an error, the status is not used to overrule it.
    // Only an unreadable reply leaves the decision to the status.
    QTest::newRow("upi refused") << "upi" << "none" << "refused" << true << "open" << 1 << "UPI_*" << none << "choosing" << upiNotVerified << false << 0;
    QTest::newRow("upi error") << "upi" << "none" << "error" << true << "open" << 1 << "UPI_*" << none << "choosing" << upiNotVerified << false << 0;
    QTest::newRow("upi no address, paid") << "upi" << "none" << "none" << true << "success UPI_* Payment successful." << 0 << kNone << none << "closed" << kNone << false << 0;
    QTest::newRow("upi no address, not paid") << "upi" << "none" << "none" << false << "open" << 0 << kNone << none << "choosing" << upiNotVerified << false << 0;
    // Gateway only.
    QTest::newRow("other cancelled") << "other" << "cancel" << "verified" << false << "cancelled <none> Payment cancelled." << 0 << kNone << QStringList{"Payment cancelled by customer."} << "closed" << kNone << false << 0;
    // Here the failure is reported to the server while the checkout stays open. The gateway-first
    // rows above send no such report when the gateway fails or is cancelled.
    QTest::newRow("other failed") << "other" << "fail" << "verified" << false << "open" << 0 << kNone << QStringList{"Your card was declined."} << "choosing" << "Your card was declined." << false << 0;
    QTest::newRow("other success, verified") << "other" << "success" << "verified" << false << success << 1 << "pay_1" << none << "closed" << kNone << false << 0;
    QTest::newRow("other success, refused") << "other" << "success" << "refused" << true << "open" << 1 << "pay_1" << none << "choosing" << notVerified << false << 0;
    QTest::newRow("other wallet, no address, not paid") << "other" << "wallet" << "none" << false << "open" << 0 << kNone << none << "choosing" << notVerified << false << 0;
}

void InAppCheckoutTest::attemptsEndAsTheServerSays() {
    QFETCH(QString, session);
    QFETCH(QString, event);
    QFETCH(QString, verification);
    QFETCH(bool, statusPaid);
    QFETCH(QString, outcome);
    QFETCH(int, verifications);
    QFETCH(QString, paymentIdSent);
    QFETCH(QStringList, reasons);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(bool, polling);
    QFETCH(int, linksOpened);

    Checkout c(sessionMap(session, verification != QLatin1String("none")));
    // The replies are set before pay() so that the first request already meets them.
    c.status(statusPaid);
    c.env.server.on("POST", QStringLiteral("/payments/verify"), verificationReply(verification));
    c.env.server.on("POST", QStringLiteral("/payments/failed"), FakeReply::json(Json::object()));
    // The session lists no payment methods, so the default applies. The route depends on the
    // method, and the whole table assumes this one.
    QCOMPARE(c.flow->method(), QStringLiteral("upi"));

    fireAndForget(c.flow->pay());
    // The poll runs from the start of a gateway-first attempt; the test looks only at the attempt.
    const bool gatewayFirst = routeFor(c.flow->session(), QStringLiteral("upi")) == Route::gatewayFirst;
    // Read straight after the call, without a wait, so the poll must have begun before pay() first
    // suspends. The interval is then stretched to 10,000,000 ms, more than two and a half hours;
    // otherwise a tick in a paid row could complete the payment and hide what the gateway's event
    // did.
    QCOMPARE(c.flow->polling(), gatewayFirst);
    // Started, but never ticking within the test.
    if (gatewayFirst) c.flow->pollTimer()->setInterval(10000000);
    if (event != QLatin1String("none")) {
        QVERIFY(waitUntil([&] { return c.gatewayOpened(); }));
        // With the gateway open the flow must be busy and nothing more, whatever the status says.
        // This also catches an attempt that ends before its event.
        QCOMPARE(c.stateText(), QStringLiteral("busy"));
        sendEvent(*c.gateway(), event);
    }
    // The message argument prints the state actually reached, which a plain timeout would not
    // show.
    QVERIFY2(waitUntil([&] { return c.stateText() == state; }), qPrintable(c.stateText()));
    QTest::qWait(40);  // nothing more follows
    QVERIFY(c.env.waitForReplies());

    QCOMPARE(outcomeText(c.outcomes), outcome);
    // outcomeText looks only at the first outcome, so a second one would go unnoticed without
    // this.
    QVERIFY(c.outcomes.size() <= 1);
    QCOMPARE(c.stateText(), state);
    QCOMPARE(c.flow->statusMessage().value_or(kNone), message);
    QCOMPARE(c.verifications().size(), verifications);
    if (verifications > 0) {
        const Json body = c.verifications().first().json();
        // The keys are compared in order, and the same list is expected in each row that verifies:
        // first order_ref from the session's own body, then what the flow adds. Keys without a
        // value must therefore be sent as null and not left out.
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"order_ref", "checkout_token", "cashfree_order_id", "cashfree_payment_id", "payment_id",
                                    "signature", "razorpay_payment_id", "razorpay_signature"}));
        QCOMPARE(QString::fromStdString(body["checkout_token"].get<std::string>()), QStringLiteral("tok_1"));
        // The null case is real: the cancelled yet paid row verifies without a payment id.
        QString sent = body["payment_id"].is_null() ? kNone : QString::fromStdString(body["payment_id"].get<std::string>());
        if (sent.startsWith(QLatin1String("WALLET_"))) sent = QStringLiteral("WALLET_*");
        if (sent.startsWith(QLatin1String("UPI_"))) sent = QStringLiteral("UPI_*");
        QCOMPARE(sent, paymentIdSent);
        QCOMPARE(c.verifications().first().header("authorization"), QByteArray("Bearer test-access-token"));
    }
    QCOMPARE(c.reasons(), reasons);
    QCOMPARE(c.flow->polling(), polling);
    QCOMPARE(int(c.env.urls->opened.size()), linksOpened);
}

void InAppCheckoutTest::pollFindingThePaymentPaidWhileTheGatewayIsOpenClosesOnce() {
    Checkout c(sessionMap(QStringLiteral("gateway"), true));
    c.status(true);
    c.env.server.on("POST", QStringLiteral("/payments/verify"), FakeReply::json(Json::object()));
    fireAndForget(c.flow->pay());
    QVERIFY(c.flow->polling());
    // The test services scale the timers, so the 2500 ms interval is compared after the same
    // scaling and not as a bare number.
    QCOMPARE(c.flow->pollTimer()->interval(), c.env.services().get<TimerIntervals>().scaledMs(2500));
    QVERIFY(waitUntil([&] { return !c.outcomes.empty(); }));
    // No payment id, because the poll learns only that the order is paid. The order id below comes
    // from the session.
    QCOMPARE(outcomeText(c.outcomes), QStringLiteral("success <none> Payment successful."));
    QCOMPARE(*c.outcomes.front().orderId, QStringLiteral("order_A"));
    // The gateway's late event completes nothing.
    sendEvent(*c.gateway(), QStringLiteral("success"));
    QTest::qWait(40);
    QVERIFY(c.env.waitForReplies());
    QCOMPARE(c.outcomes.size(), size_t(1));
    // The poll's own finding was verified once. The late success event must not add a second
    // request, and the handlers are cleared only once.
    QCOMPARE(c.verifications().size(), 1);
    QCOMPARE(c.gateway()->clears, 1);
    QVERIFY(!c.flow->polling());
}

void InAppCheckoutTest::pollGoesOnAfterARefusedGatewayVerification() {
    Checkout c(sessionMap(QStringLiteral("gateway"), true));
    c.status(false);
    // Refused, and slow enough for the poll to look several times meanwhile.
    FakeReply refused = FakeReply::json({{"verified", false}});
    // Keeps the verification in flight for 150 ms, long enough for a scaled poll tick to fall
    // inside it.
    refused.delayMs = 150;
    c.env.server.on("POST", QStringLiteral("/payments/verify"), refused);
    fireAndForget(c.flow->pay());
    QVERIFY(waitUntil([&] { return c.gatewayOpened(); }));
    sendEvent(*c.gateway(), QStringLiteral("success"));
    QVERIFY(waitUntil([&] { return c.verifications().size() == 1; }));
    // The poll finds the order paid while the verification still runs.
    c.status(true);
    // Counted after the status became paid, so the next wait ends only with a new request and not
    // with one answered as unpaid before.
    const int before = c.env.server.count("GET", QStringLiteral("/payments/status"));
    QVERIFY(waitUntil([&] { return c.env.server.count("GET", QStringLiteral("/payments/status")) > before; }));
    // A paid finding is held back while a verification runs, so that the two paths cannot both
    // complete the payment.
    QVERIFY(c.outcomes.empty());
    // Once the refusal is in, the poll still runs, and its next finding completes the payment.
    QVERIFY(waitUntil([&] { return !c.outcomes.empty(); }, 5000));
    // The missing id shows that the poll completed the payment; the gateway's event would have
    // given pay_1. The verification address still answers with the refusal, so this success rests
    // on the status.
    QCOMPARE(outcomeText(c.outcomes), QStringLiteral("success <none> Payment successful."));
    QCOMPARE(c.outcomes.size(), size_t(1));
}

void InAppCheckoutTest::gatewaySuccessAndPollTogetherVerifyOnce() {
    Checkout c(sessionMap(QStringLiteral("gateway"), true));
    c.status(true);
    FakeReply slow = FakeReply::json(Json::object());
    // Holds the reply for 60 ms so that the gateway's success and the poll's paid finding overlap.
    // Either may send the verification, but there must be only one request and one outcome.
    slow.delayMs = 60;
    c.env.server.on("POST", QStringLiteral("/payments/verify"), slow);
    fireAndForget(c.flow->pay());
    QVERIFY(waitUntil([&] { return c.gatewayOpened(); }));
    sendEvent(*c.gateway(), QStringLiteral("success"));
    QVERIFY(waitUntil([&] { return !c.outcomes.empty(); }));
    QTest::qWait(60);
    QVERIFY(c.env.waitForReplies());
    QCOMPARE(c.outcomes.size(), size_t(1));
    QCOMPARE(c.verifications().size(), 1);
}

void InAppCheckoutTest::returnToTheForegroundExaminesOnlyAnOpenedPage_data() {
    QTest::addColumn<bool>("pageOpened");
    QTest::addColumn<bool>("statusPaid");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("statusChecks");
    // The status is paid here on purpose: had the flow asked, it would have closed. Staying in
    // "choosing" with 0 checks proves that it did not ask.
    QTest::newRow("no page opened") << false << true << "choosing" << kNone << 0;
    QTest::newRow("page opened, not paid") << true << false << "banner" << QString::fromUtf8(kTabClosedText) << 1;
    QTest::newRow("page opened, paid") << true << true << "closed" << kNone << 1;
}

void InAppCheckoutTest::returnToTheForegroundExaminesOnlyAnOpenedPage() {
    QFETCH(bool, pageOpened);
    QFETCH(bool, statusPaid);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(int, statusChecks);
    Checkout c(sessionMap(QStringLiteral("gatewayLink"), false));
    c.status(statusPaid);
    if (pageOpened) {
        c.flow->openHostedLink();
        QVERIFY(c.flow->tabOpened());
        QCOMPARE(c.stateText(), QStringLiteral("processing"));
        QCOMPARE(*c.flow->statusMessage(), QString::fromUtf8(kWaitingForLinkText));
        QCOMPARE(c.env.urls->opened, (QList<QUrl>{QUrl("https://pay.example/link/1")}));
    }
    // openHostedLink starts the poll, whose requests go to the same address. Stopping it leaves
    // only the check made on resuming to be counted.
    c.flow->pollTimer()->stop();
    c.env.lifecycle->notifyResumed();
    // In the row without a check the expected state already holds, so waiting for it would prove
    // nothing; the fixed pause below gives an unwanted request time to show up.
    if (statusChecks > 0) QVERIFY(waitUntil([&] { return c.stateText() == state; }));
    QTest::qWait(40);
    QVERIFY(c.env.waitForReplies());
    QCOMPARE(c.stateText(), state);
    QCOMPARE(c.flow->statusMessage().value_or(kNone), message);
    QCOMPARE(c.env.server.count("GET", QStringLiteral("/payments/status")), statusChecks);
    if (state == QLatin1String("banner")) {
        // The failed check also forgets the page, so the banner does not leave an opened page
        // behind. Retrying then clears both the banner and its message.
        QVERIFY(!c.flow->tabOpened());
        c.flow->retryPayment();
        QCOMPARE(c.stateText(), QStringLiteral("choosing"));
        QVERIFY(!c.flow->statusMessage());
    }
}

void InAppCheckoutTest::closedPaymentPageRunsOneStatusCheck_data() {
    QTest::addColumn<bool>("statusPaid");
    QTest::addColumn<QString>("state");
    QTest::newRow("not paid: the banner") << false << "banner";
    QTest::newRow("paid") << true << "closed";
}

void InAppCheckoutTest::closedPaymentPageRunsOneStatusCheck() {
    QFETCH(bool, statusPaid);
    QFETCH(QString, state);
    Checkout c(sessionMap(QStringLiteral("hosted"), false));
    // Unpaid until the page is open, so that the attempt cannot end before the part under test.
    // The row's own value is set just before the page closes.
    c.status(false);
    fireAndForget(c.flow->pay());
    c.flow->pollTimer()->stop();
    QVERIFY(waitUntil([&] { return c.gatewayOpened(); }));
    sendEvent(*c.gateway(), QStringLiteral("fail"));
    QVERIFY(waitUntil([&] { return c.flow->waitingForPage(); }));
    // The page opened by pay() is not counted as an opened tab: its end is told through
    // pageClosed().
    QVERIFY(!c.flow->tabOpened());
    c.status(statusPaid);
    // Drops the requests made on the way here, so the count of 1 below belongs to pageClosed()
    // alone.
    c.env.server.clearLog();
    fireAndForget(c.flow->pageClosed());
    QVERIFY(waitUntil([&] { return c.stateText() == state; }));
    QCOMPARE(c.env.server.count("GET", QStringLiteral("/payments/status")), 1);
    if (!statusPaid) QCOMPARE(*c.flow->statusMessage(), QString::fromUtf8(kTabClosedText));
    else QCOMPARE(outcomeText(c.outcomes), QStringLiteral("success <none> Payment successful."));
}

void InAppCheckoutTest::hostedLinkOpensOnlyWebLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("browserAccepts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("opened");
    QTest::newRow("web link") << "https://pay.example/l/1" << true << QString::fromUtf8(kWaitingForLinkText) << 1;
    // The count is 1 although nothing opened: the browser was asked and refused. In the next row
    // the link is turned down before the browser is asked, so the count is 0.
    QTest::newRow("browser refuses") << "https://pay.example/l/1" << false << "Could not open payment link: The browser could not be opened." << 1;
    QTest::newRow("not a web link") << "file:///etc/passwd" << true << "Could not open payment link: The link is not a web address." << 0;
}

void InAppCheckoutTest::hostedLinkOpensOnlyWebLinks() {
    QFETCH(QString, link);
    QFETCH(bool, browserAccepts);
    QFETCH(QString, message);
    QFETCH(int, opened);
    Json map = sessionMap(QStringLiteral("gateway"), false);
    map["payment_link"] = link.toStdString();
    Checkout c(map);
    // "file:" does not begin with "http", so the session puts it behind the API's address.
    c.env.urls->accept = browserAccepts;
    c.flow->openHostedLink();
    QCOMPARE(*c.flow->statusMessage(), message);
    QCOMPARE(int(c.env.urls->opened.size()), opened);
    // Holds in all three rows. Even when the link could not be opened, the flow goes on polling
    // and stays in processing, and only the message tells the cases apart.
    QVERIFY(c.flow->polling());
    QVERIFY(c.flow->tabOpened());
    QCOMPARE(c.stateText(), QStringLiteral("processing"));
}

void InAppCheckoutTest::closeAndBackReportWhyTheCheckoutEnded_data() {
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("failureAddress");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("reasons");
    QTest::newRow("close") << false << true << "cancelled <none> Payment cancelled." << QStringList{"Checkout closed by customer."};
    // Without an address no report is sent, but the outcome is the same as in the row above. Going
    // back differs from closing in both: it gives a failure instead of a cancellation, and another
    // reason.
    QTest::newRow("close without address") << false << false << "cancelled <none> Payment cancelled." << QStringList{};
    QTest::newRow("back") << true << true << "failure <none> Payment cancelled by user."
                          << QStringList{"Customer closed tab and clicked Go back to cart."};
}

void InAppCheckoutTest::closeAndBackReportWhyTheCheckoutEnded() {
    QFETCH(bool, back);
    QFETCH(bool, failureAddress);
    QFETCH(QString, outcome);
    QFETCH(QStringList, reasons);
    Json map = sessionMap(QStringLiteral("gateway"), false);
    if (!failureAddress) map.erase("failure");
    Checkout c(map);
    c.env.server.on("POST", QStringLiteral("/payments/failed"), FakeReply::json(Json::object()));
    if (back) {
        // runTask runs the coroutine to its end, so the outcome and the report can be read below
        // without waiting.
        QVERIFY(runTask(c.flow->goBack()).ok());
    } else {
        QVERIFY(runTask(c.flow->closeCheckout()).ok());
    }
    QCOMPARE(outcomeText(c.outcomes), outcome);
    QCOMPARE(c.reasons(), reasons);
    if (!reasons.isEmpty()) {
        const Json body = c.env.server.requests("POST", QStringLiteral("/payments/failed")).first().json();
        // The report is the body given by the session, here order_ref, joined with the checkout
        // token and the reason.
        QCOMPARE_JSON(body, (Json{{"order_ref", "R1"}, {"checkout_token", "tok_1"}, {"reason", reasons.first().toStdString()}}));
    }
    // Counts requests of all kinds, so it also shows that closing asks neither for the status nor
    // for a verification.
    QCOMPARE(c.env.server.requests().size(), reasons.size());
}

void InAppCheckoutTest::offHostCallbacksAreNeverRequested() {
    FakeApiServer elsewhere;
    QVERIFY(elsewhere.start());
    // Accepts any POST, so a request sent here by mistake would succeed and be recorded instead of
    // failing unseen.
    elsewhere.on("POST", QStringLiteral("/*"), FakeReply::json(Json::object()));
    // The same host on another port; and the API's own server under another host name.
    for (const bool otherPort : {true, false}) {
        Checkout c(sessionMap(QStringLiteral("other"), false), [&](Json& map, const QString& base) {
            const QString address = otherPort ? elsewhere.baseUrl() + QStringLiteral("/payments/verify")
                                              : QString(base).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")) +
                                                    QStringLiteral("/payments/verify");
            map["verification"] = {{"url", address.toStdString()}};
            map["failure"] = {{"url", address.toStdString()}};
        });
        c.env.server.on("POST", QStringLiteral("/*"), FakeReply::json(Json::object()));
        // Paid, and the session has an order, yet the attempt must end as not verified. An address
        // on another host counts as a failed verification and not as a missing one, so neither the
        // gateway's word nor the status replaces it.
        c.status(true);
        fireAndForget(c.flow->pay());
        QVERIFY(waitUntil([&] { return c.gatewayOpened(); }));
        sendEvent(*c.gateway(), QStringLiteral("success"));
        QVERIFY(waitUntil([&] { return c.flow->statusMessage().has_value(); }));
        QCOMPARE(*c.flow->statusMessage(), QString::fromUtf8(kNotVerifiedText));
        // Closing would send the failure report, whose address is off the host too, so the zero
        // count below covers both callbacks.
        QVERIFY(runTask(c.flow->closeCheckout()).ok());
        QCOMPARE(c.env.server.count("POST", QStringLiteral("/*")), 0);
    }
    QTest::qWait(20);
    QCOMPARE(elsewhere.requests().size(), 0);
}

void InAppCheckoutTest::madeUpReferenceWithoutAnOrderIsNotPaid() {
    // Neither a verification address nor an order to ask about: nothing can confirm the payment.
    Checkout c(sessionMap(QStringLiteral("upi"), false, false));
    // Paid, to show that the status is not consulted: without an order id there is nothing to ask
    // about, and the zero request count confirms it. The table's row for UPI without an address
    // succeeds only because that session has an order.
    c.status(true);
    fireAndForget(c.flow->pay());
    QVERIFY(waitUntil([&] { return c.flow->statusMessage().has_value(); }));
    QCOMPARE(*c.flow->statusMessage(), QString::fromUtf8(kUpiNotVerifiedText));
    QCOMPARE(c.env.server.requests().size(), 0);
    QVERIFY(c.outcomes.empty());
}

void InAppCheckoutTest::callbackPathsStayOnTheApiHost_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::newRow("same origin") << "https://api.example.com" << "https://api.example.com/payments/verify?x=1" << "/payments/verify?x=1";
    // 443 is the default port of https, so both addresses have the same origin although their
    // texts differ.
    QTest::newRow("explicit default port") << "https://api.example.com" << "https://api.example.com:443/p" << "/p";
    // This address and the one joined without a slash both begin with the text of the base, so a
    // plain prefix test would accept them. The host has to match as a whole.
    QTest::newRow("longer host") << "https://api.example.com" << "https://api.example.com.evil.net/p" << kNone;
    QTest::newRow("other port") << "https://api.example.com" << "https://api.example.com:8443/p" << kNone;
    QTest::newRow("other scheme") << "https://api.example.com" << "http://api.example.com/p" << kNone;
    QTest::newRow("joined without slash") << "https://api.example.com" << "https://api.example.compayments" << kNone;
    // The base path is cut off, leaving a path relative to the API's address: /v1/payments becomes
    // /payments. In the next row /v10 also begins with /v1, but the match must end at a whole path
    // segment.
    QTest::newRow("under the base path") << "https://api.example.com/v1" << "https://api.example.com/v1/payments" << "/payments";
    QTest::newRow("beside the base path") << "https://api.example.com/v1" << "https://api.example.com/v10/payments" << kNone;
}

void InAppCheckoutTest::callbackPathsStayOnTheApiHost() {
    QFETCH(QString, base);
    QFETCH(QString, url);
    QFETCH(QString, path);
    QCOMPARE(callbackPath(url, base).value_or(kNone), path);
}

void InAppCheckoutTest::methodAtOpening_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("method");
    QTest::newRow("defaults") << "{}" << "upi";
    // The preferred method wins over the order of the list, where "upi" comes first.
    QTest::newRow("default offered") << R"({"preferred_method":"card","payment_methods":["upi","card"]})" << "card";
    // A preferred method that is not offered gives way to the first one offered. With an empty
    // list the preference is ignored as well, and "upi" is used.
    QTest::newRow("default not offered") << R"({"preferred_method":"wallet","payment_methods":["netbanking","card"]})" << "netbanking";
    QTest::newRow("nothing offered") << R"({"preferred_method":"card","payment_methods":[]})" << "upi";
}

void InAppCheckoutTest::methodAtOpening() {
    QFETCH(QString, map);
    QFETCH(QString, method);
    QCOMPARE(initialMethod(PaymentSession::fromMap(Json::parse(map.toStdString()), QStringLiteral("http://api.test"))), method);
}

void InAppCheckoutTest::validationTexts_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("card");  // name, number, expiry, cvv
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("wallet");
    QTest::addColumn<QString>("message");
    const QStringList good{"Asha Rao", "4111 1111 1111 1111", "12/29", "123"};
    QTest::newRow("upi") << "upi" << QStringList{"", "", "", ""} << "" << "" << kNone;
    QTest::newRow("cod") << "cod" << QStringList{"", "", "", ""} << "" << "" << kNone;
    QTest::newRow("card ok") << "card" << good << "" << "" << kNone;
    // Only spaces, so the name is trimmed before it is tested for being empty.
    QTest::newRow("card no name") << "card" << QStringList{"  ", good[1], good[2], good[3]} << "" << "" << "Enter the name printed on the card.";
    QTest::newRow("card 11 digits") << "card" << QStringList{good[0], "4111 1111 111", good[2], good[3]} << "" << "" << "Enter a valid 16-digit card number.";
    // Spaces are not counted, and 12 digits are the fewest accepted: 4 + 4 + 4 passes, while 4 + 4
    // + 3 in the row above does not. The upper limit lies between 16 and 19, since 20 digits fail.
    QTest::newRow("card 12 digits") << "card" << QStringList{good[0], "4111 1111 1111", good[2], good[3]} << "" << "" << kNone;
    QTest::newRow("card 20 digits") << "card" << QStringList{good[0], "41111111111111111111", good[2], good[3]} << "" << "" << "Enter a valid 16-digit card number.";
    QTest::newRow("card letter") << "card" << QStringList{good[0], "4111 1111 1111 111a", good[2], good[3]} << "" << "" << "Enter a valid 16-digit card number.";
    QTest::newRow("card expiry") << "card" << QStringList{good[0], good[1], "1229", good[3]} << "" << "" << "Enter card expiry in MM/YY format.";
    // Only the shape of two digits, a slash and two digits is required; the month's range is not
    // looked at.
    QTest::newRow("card month 13 passes") << "card" << QStringList{good[0], good[1], "13/29", good[3]} << "" << "" << kNone;
    QTest::newRow("card cvv") << "card" << QStringList{good[0], good[1], good[2], "12"} << "" << "" << "Enter a valid CVV (3 or 4 digits).";
    // The wallet is filled in to show that it does not stand in for the bank; the wallet row below
    // does the reverse.
    QTest::newRow("netbanking none") << "netbanking" << QStringList{"", "", "", ""} << "" << "amazonpay" << "Select your bank.";
    QTest::newRow("netbanking") << "netbanking" << QStringList{"", "", "", ""} << "HDFC" << "" << kNone;
    QTest::newRow("wallet none") << "wallet" << QStringList{"", "", "", ""} << "HDFC" << "" << "Select your wallet.";
    QTest::newRow("other method") << "emi" << QStringList{"", "", "", ""} << "HDFC" << "paytm" << "Select a payment method to continue.";
}

void InAppCheckoutTest::validationTexts() {
    QFETCH(QString, method);
    QFETCH(QStringList, card);
    QFETCH(QString, bank);
    QFETCH(QString, wallet);
    QFETCH(QString, message);
    // The card list must hold four entries in the order of the column's comment, as they are
    // handed on by position.
    QCOMPARE(validateMethod(method, {card[0], card[1], card[2], card[3]}, bank, wallet).value_or(kNone), message);
}

void InAppCheckoutTest::cardMethodDataSplitsTheExpiry() {
    const auto data = methodData(QStringLiteral("card"), {QStringLiteral(" Asha Rao "), QStringLiteral("4111 1111 1111 1111"),
                                                          QStringLiteral("12/29"), QStringLiteral("123")},
                                 {}, {});
    // The name loses its outer spaces but keeps the inner one, the number loses all its spaces,
    // and "12/29" is split at the slash into month 12 and year 29.
    QCOMPARE(data.value("name"), QStringLiteral("Asha Rao"));
    QCOMPARE(data.value("number"), QStringLiteral("4111111111111111"));
    QCOMPARE(data.value("expiry_month"), QStringLiteral("12"));
    QCOMPARE(data.value("expiry_year"), QStringLiteral("29"));
    QCOMPARE(methodData(QStringLiteral("upi"), {}, {}, {}), (QMap<QString, QString>{{"upi_flow", "qr"}}));
}

void InAppCheckoutTest::statusCheckAcceptsOnlyTheBooleanTrue_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("paid");
    QTest::newRow("true") << R"({"paid":true})" << true;
    // The text "true" is not the boolean, so it does not count as paid. The list in the last row
    // has no "paid" at all and must give false, not an error.
    QTest::newRow("text true") << R"({"paid":"true"})" << false;
    QTest::newRow("false") << R"({"paid":false})" << false;
    QTest::newRow("list") << "[]" << false;
}

void InAppCheckoutTest::statusCheckAcceptsOnlyTheBooleanTrue() {
    QFETCH(QString, reply);
    QFETCH(bool, paid);
    Json map = sessionMap(QStringLiteral("gateway"), false);
    // Set beside the order_id that sessionMap gives, and the request below carries this one, so it
    // takes precedence. The space and the ampersand are there to test the encoding.
    map["cashfree_order_id"] = "cf 1&2";
    Checkout c(map);
    c.env.server.on("GET", QStringLiteral("/payments/status"), FakeReply::json(Json::parse(reply.toStdString())));
    const auto result = runTask(c.flow->checkStatusSilently());
    QVERIFY(result.ok());
    QCOMPARE(*result.value, paid);
    // The space becomes %20 and the ampersand %26. Left as it is, the ampersand would end the
    // value after "cf 1" and start another parameter.
    QCOMPARE(c.env.server.requests().last().target, QByteArray("/payments/status?order_id=cf%201%262"));
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it; otherwise its meta-object code would be missing at link time.
QTEST_MAIN(InAppCheckoutTest)
#include "in_app_checkout_test.moc"
