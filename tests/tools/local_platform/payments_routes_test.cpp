// The local platform serves the stub of the gateway's checkout script at the address that
// scripts/run-local.sh builds into the application, without a session.

#include "local_platform.h"

#include "support/stub_checkout_script.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

class PaymentsRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servesTheStubCheckoutScript() {
        FakeApiServer server;
        QVERIFY(server.start());
        LocalPlatform platform(server);
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/local/payments/checkout.js")))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/javascript"));
        const QByteArray body = reply->readAll();
        QCOMPARE(body, StubCheckout::script());
        for (const char* button : {"\"pay\"", "\"fail\"", "\"cancel\"", "\"wallet\""}) QVERIFY(body.contains(button));
    }
};

QTEST_GUILESS_MAIN(PaymentsRoutesTest)
#include "payments_routes_test.moc"
