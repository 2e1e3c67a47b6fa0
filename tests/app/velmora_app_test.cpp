#include "app/app_services.h"
#include "app/velmora_app.h"
#include "core/storage/token_storage.h"
#include "features/auth/presentation/auth_provider.h"

#include <QTcpServer>
#include <QTest>

class VelmoraAppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsSignedOutQuicklyWhenTheServerCannotBeReached() {
        // A port that was free a moment ago: connections are refused, as with no server.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();

        auto store = std::make_unique<MemorySecretStore>();
        store->set(TokenStorage::kAccessTokenKey, QStringLiteral("stale"));
        AppServicesOptions options;
        options.apiBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        options.secretStore = std::move(store);
        VelmoraApp app(createAppServices(std::move(options)));
        QCOMPARE(app.windowTitle(), QStringLiteral("Velmora"));
        app.show();
        app.start();
        auto& auth = app.services().get<AuthProvider>();
        QCOMPARE(auth.status(), AuthStatus::unknown);
        // Three attempts with 250 ms and 500 ms between them, then the signed-out start: well
        // within the minute a request that never hears back would hold the start-up.
        QTRY_VERIFY_WITH_TIMEOUT(auth.status() == AuthStatus::unauthenticated, 20000);
        QVERIFY(auth.sessionExpired());
    }

    void aBrokenSecretStoreStillEndsTheStartUpCheck() {
        auto store = std::make_unique<MemorySecretStore>();
        store->setFailing(true);
        AppServicesOptions options;
        options.apiBaseUrl = QStringLiteral("http://127.0.0.1:9");
        options.secretStore = std::move(store);
        VelmoraApp app(createAppServices(std::move(options)));
        app.start();
        auto& auth = app.services().get<AuthProvider>();
        QTRY_VERIFY_WITH_TIMEOUT(auth.status() == AuthStatus::unauthenticated, 3000);
    }
};

QTEST_MAIN(VelmoraAppTest)
#include "velmora_app_test.moc"
