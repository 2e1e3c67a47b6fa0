// The desktop checkout window against the stub checkout script on the loopback server.

#include "core/payments/desktop_gateway_checkout.h"
#include "core/payments/payment_gateway.h"

#include "support/async_test.h"
#include "support/fake_api_server.h"
#include "support/stub_checkout_script.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace GatewayEvents;

namespace {

// Counts every event the window reports, whatever the wrapper does with it.
class CountingCheckout final : public GatewayCheckout {
public:
    explicit CountingCheckout(std::unique_ptr<GatewayCheckout> inner, int& events) : inner_(std::move(inner)), events_(events) {}
    void onSuccess(std::function<void(const SuccessEvent&)> h) override {
        // The count goes up before the handler runs, so an event the wrapper chooses to ignore is
        // still seen. The lambda holds this, so the wrapped checkout must not report events after
        // this object is gone; owning it through inner_ ties the two together.
        inner_->onSuccess([this, h](const SuccessEvent& e) { ++events_; h(e); });
    }
    void onError(std::function<void(const ErrorEvent&)> h) override {
        inner_->onError([this, h](const ErrorEvent& e) { ++events_; h(e); });
    }
    void onExternalWallet(std::function<void(const ExternalWalletEvent&)> h) override {
        inner_->onExternalWallet([this, h](const ExternalWalletEvent& e) { ++events_; h(e); });
    }
    void open(const Json& options) override { inner_->open(options); }
    void clear() override { inner_->clear(); }

private:
    std::unique_ptr<GatewayCheckout> inner_;
    int& events_;
};

// Skips hidden windows, so nullptr means closed even while a closed window still waits for its
// deletion.
QWidget* checkoutWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("velmoraCheckoutWindow") && w->isVisible()) return w;
    }
    return nullptr;
}

PaymentGatewayRequest request() {
    return {PaymentSession::fromMap(Json::parse(R"({"key_id":"rzp_test_1","order_id":"order_A","amount_paise":49900,
                                                   "subtitle":"Consultation"})"),
                                    QStringLiteral("http://api.test")),
            QStringLiteral("card"),
            {{QStringLiteral("number"), QStringLiteral("4111 1111 1111 1111")}, {QStringLiteral("cvv"), QStringLiteral("123")}}};
}

}  // namespace

// Both kinds of test, table rows and single cases, go through payThrough with a script path served
// by server_. The server is shared, so each test and row registers a path of its own; the fetch
// counts would otherwise add up across them.
class WebCheckoutWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void eachEventReachesTheWrapperOnce_data();
    void eachEventReachesTheWrapperOnce();
    void closingTheWindowCancels();
    void gatewayWindowsCloseWithTheCheckout();

private:
    PaymentOutcome payThrough(const QString& scriptPath, int& events, std::function<void()> whileOpen = {});
    FakeApiServer server_;
};

void WebCheckoutWindowTest::initTestCase() { QVERIFY(server_.start()); }

// Runs one payment to its end and returns the outcome. Control goes to whileOpen after pay() has
// started and before the wait, so the hook can act on the open window, for example by closing it.
PaymentOutcome WebCheckoutWindowTest::payThrough(const QString& scriptPath, int& events, std::function<void()> whileOpen) {
    const QUrl script(server_.baseUrl() + scriptPath);
    auto gateway = createPaymentGateway(
        [&] { return std::make_unique<CountingCheckout>(std::make_unique<DesktopGatewayCheckout>(script), events); });
    std::optional<PaymentOutcome> outcome;
    // A lambda's captures live in the lambda object, not in the coroutine frame, so run needs a
    // name and has to outlive the co_await. QCoro tasks start at once: the call below runs up to
    // the first suspension before whileOpen is reached.
    auto run = [&]() -> QCoro::Task<void> { outcome = co_await gateway->pay(request()); };
    QCoro::Task<void> task = run();
    if (whileOpen) whileOpen();
    // On a timeout this returns an outcome that is neither a success nor cancelled, and its
    // message tells it apart from a declined payment.
    if (!waitUntil([&] { return outcome.has_value(); }, 60000)) return {false, false, {}, {}, {}, QStringLiteral("no outcome"), false};
    // The window closes itself after its one event.
    waitUntil([] { return checkoutWindow() == nullptr; }, 10000);
    // Carries out pending deleteLater calls now, so a window waiting for deletion does not linger
    // into the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return *outcome;
}

// The first click decides the expected result. The later ones are there to show that a settled
// checkout reports nothing more, which the event count of 1 checks.
void WebCheckoutWindowTest::eachEventReachesTheWrapperOnce_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("paymentId");
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("message");

    QTest::newRow("pay") << QStringList{"pay", "fail", "cancel"} << true << false << StubCheckout::kPaymentId << "order_A"
                         << StubCheckout::kSignature << "Payment successful.";
    QTest::newRow("fail") << QStringList{"fail", "pay"} << false << false << "" << "" << ""
                          << StubCheckout::kDeclinedText;
    QTest::newRow("cancel") << QStringList{"cancel", "wallet"} << false << true << "" << "" << ""
                            << "Payment cancelled.";
    // An external wallet counts as a success. The payment id column is just a prefix here, and no
    // order id is expected although the request carries order_A.
    QTest::newRow("external wallet") << QStringList{"wallet", "pay"} << true << false << "WALLET_" << ""
                                     << QStringLiteral("external_wallet_") + StubCheckout::kWalletName
                                     << "Payment successful.";
}

void WebCheckoutWindowTest::eachEventReachesTheWrapperOnce() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, success);
    QFETCH(bool, cancelled);
    QFETCH(QString, paymentId);
    QFETCH(QString, orderId);
    QFETCH(QString, signature);
    QFETCH(QString, message);

    const QString path = QStringLiteral("/stub/") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + ".js";
    server_.on("GET", path, FakeReply::raw(200, StubCheckout::script(clicks), "application/javascript"));
    int events = 0;
    const PaymentOutcome outcome = payThrough(path, events);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.success, success);
    QCOMPARE(outcome.cancelled, cancelled);
    // An empty expected id means the optional must be unset. Otherwise only the start is compared,
    // since the wallet row gives just WALLET_.
    QVERIFY(paymentId.isEmpty() ? !outcome.paymentId : outcome.paymentId->startsWith(paymentId));
    QCOMPARE(outcome.orderId.value_or(QString()), orderId);
    QCOMPARE(outcome.signature.value_or(QString()), signature);
    QCOMPARE(events, 1);
    QCOMPARE(server_.count("GET", path), 1);
}

void WebCheckoutWindowTest::closingTheWindowCancels() {
    // No clicks are passed, so closing the window is what ends this payment.
    server_.on("GET", QStringLiteral("/stub/idle.js"), FakeReply::raw(200, StubCheckout::script(), "application/javascript"));
    // The window that opens the checkout (the checkout dialog) owns the gateway's window.
    QWidget opener;
    opener.show();
    opener.activateWindow();
    // The opener has to be active before the payment starts, because the checkout window is
    // expected to take it as its parent.
    QVERIFY(QTest::qWaitForWindowActive(&opener));
    int events = 0;
    const PaymentOutcome outcome = payThrough(QStringLiteral("/stub/idle.js"), events, [&] {
        // Closed once the checkout script has been fetched and shown.
        QVERIFY(waitUntil([this] { return server_.count("GET", QStringLiteral("/stub/idle.js")) == 1; }, 60000));
        // A failed QVERIFY in here leaves only this lambda; payThrough then goes on to wait for
        // the outcome.
        QVERIFY(waitUntil([] { return checkoutWindow() != nullptr; }));
        QCOMPARE(checkoutWindow()->parentWidget(), &opener);
        QCOMPARE(checkoutWindow()->windowModality(), Qt::ApplicationModal);
        // The offscreen screen is shorter than the gateway's sheet: the window stays on it.
        const QRect screen = checkoutWindow()->screen()->availableGeometry();
        QVERIFY2(screen.contains(checkoutWindow()->geometry()), "the payment window runs past the screen");
        checkoutWindow()->close();
    });
    QCOMPARE(outcome, PaymentOutcome::cancelledOutcome());
    QCOMPARE(events, 1);
}

void WebCheckoutWindowTest::gatewayWindowsCloseWithTheCheckout() {
    // A checkout that opens a window of its own, as a card's 3-D Secure step does.
    server_.on("GET", QStringLiteral("/stub/secure.js"),
               FakeReply::raw(200, R"(window.Razorpay = function (options) {
                   this.on = function () {};
                   this.open = function () { window.open("about:blank", "secure"); };
               };)", "application/javascript"));
    const auto popup = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("velmoraCheckoutPopup") && w->isVisible()) return w;
        }
        return static_cast<QWidget*>(nullptr);
    };
    int events = 0;
    // The on() of this script drops the handlers, so no event can come from the page and closing
    // the window has to produce the cancellation.
    const PaymentOutcome outcome = payThrough(QStringLiteral("/stub/secure.js"), events, [&] {
        QVERIFY(waitUntil([&] { return popup() != nullptr; }, 60000));
        QCOMPARE(popup()->parentWidget(), checkoutWindow());
        checkoutWindow()->close();
    });
    QCOMPARE(outcome, PaymentOutcome::cancelledOutcome());
    QCOMPARE(events, 1);
    // Closing the parent has to take the second window along; a popup left visible would fail
    // here.
    QVERIFY(popup() == nullptr);
}

// Written out in place of QTEST_MAIN so the variable is set before the application and the web
// engine start.
int main(int argc, char** argv) {
    // Tests run as root, where Chromium's sandbox cannot start; only this test turns it off.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    WebCheckoutWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "web_checkout_window_test.moc"
