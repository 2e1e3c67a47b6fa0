// The local platform serves the stub of the gateway's checkout script at the address that
// scripts/run-local.sh builds into the application, without a session, and confirms the payments
// of the checkouts that its paying routes open.

#include "local_platform.h"
#include "payment_ledger.h"

#include "core/payments/in_app_checkout.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"
#include "support/stub_checkout_script.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

// Checks the platform's payment side at two levels: a bare HTTP request for the checkout script,
// and the application's checkout flow run against the shared ledger. In the second, the ledger
// opens an order, the flow opens a fake gateway for it, and the test plays the gateway's part by
// sending either a signed success or a wallet hand-over. The result is then read both from the
// ledger and through the status route.
class PaymentsRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servesTheStubCheckoutScript() {
        FakeApiServer server;
        QVERIFY(server.start());
        LocalPlatform platform(server);
        QNetworkAccessManager manager;
        // The caller owns a QNetworkReply. Declared after the manager, it is destroyed first,
        // while its manager still exists.
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/local/payments/checkout.js")))));
        // The spy is attached before the event loop runs again, so the finished signal cannot be
        // missed.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/javascript"));
        const QByteArray body = reply->readAll();
        QCOMPARE(body, StubCheckout::script());
        // The body already equals the stub, so this loop checks the stub itself: it must name all
        // four buttons.
        for (const char* button : {"\"pay\"", "\"fail\"", "\"cancel\"", "\"wallet\""}) QVERIFY(body.contains(button));
    }

    // A checkout the ledger opened is paid once the gateway's signed payment is verified; an
    // external wallet's made-up reference is refused and the status stays unpaid.
    void paysACheckoutThroughTheLedger_data() {
        // The first column picks the gateway event to send, the second is the paid state expected
        // at the end.
        QTest::addColumn<bool>("wallet");
        QTest::addColumn<bool>("paid");
        QTest::newRow("gateway payment") << false << true;
        QTest::newRow("external wallet") << true << false;
    }
    void paysACheckoutThroughTheLedger() {
        QFETCH(bool, wallet);
        QFETCH(bool, paid);
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("asha@example.in"), QStringLiteral("patient")));
        auto ledger = platform.shared<PaymentLedger>();
        const Json info = ledger->openCheckout(49900, QStringLiteral("Online consultation"), QStringLiteral("Dr. Mehta"),
                                               {{"name", "Asha Rao"}});
        const QString orderId = QString::fromStdString(info["order_id"].get<std::string>());
        InAppCustomCheckoutDialogState flow(env.services(), PaymentSession::fromMap(info, env.server.baseUrl()), std::nullopt);
        std::optional<PaymentOutcome> outcome;
        connect(&flow, &InAppCustomCheckoutDialogState::finished, this, [&](const PaymentOutcome& o) { outcome = o; });
        // pay() is started without being awaited, because the test itself must supply the gateway
        // event while it runs.
        fireAndForget(flow.pay());
        // At 10,000,000 ms, about 2.8 hours, polling stays out of the test, so the outcome has to
        // come from the gateway event.
        flow.pollTimer()->setInterval(10000000);
        // There may be no gateway yet when this is first checked, so the pointer is tested before
        // its opened list.
        QVERIFY(waitUntil([&] { return env.gateways.last() && !env.gateways.last()->opened.empty(); }));
        if (wallet) {
            env.gateways.last()->handToWallet(GatewayEvents::ExternalWallet{QStringLiteral("paytm")});
            QVERIFY(waitUntil([&] { return flow.statusMessage().has_value(); }));
            QCOMPARE(*flow.statusMessage(), QString::fromUtf8(InAppCheckout::kNotVerifiedText));
            // Closing after the refused wallet payment is what leaves the failure text in the
            // ledger, checked next.
            QVERIFY(runTask(flow.closeCheckout()).ok());
            QCOMPARE(ledger->find(orderId)->failures, QStringList{"Checkout closed by customer."});
        } else {
            env.gateways.last()->succeed(GatewayEvents::Success{QString::fromLatin1(StubCheckout::kPaymentId), orderId,
                                                                QString::fromLatin1(StubCheckout::kSignature), {}});
            QVERIFY(waitUntil([&] { return outcome.has_value(); }));
            QVERIFY(outcome->success);
            QCOMPARE(ledger->find(orderId)->paymentId, QString::fromLatin1(StubCheckout::kPaymentId));
        }
        QCOMPARE(ledger->isPaid(orderId), paid);
        // The same answer is asked for over HTTP, so the route and the ledger must agree on the
        // order.
        const auto status = runTask(env.api().get(QStringLiteral("/payments/status?order_id=") + orderId));
        QVERIFY(status.ok());
        QCOMPARE((*status.value)["paid"].get<bool>(), paid);
    }
};

QTEST_MAIN(PaymentsRoutesTest)
#include "payments_routes_test.moc"
