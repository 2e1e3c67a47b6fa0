// The desktop's secret store on a desktop without a session bus: the sign-in's device id and
// tokens live in memory for the run, nothing fails, and the run knows it will not be remembered.

#include "core/api/api_errors.h"
#include "core/storage/fallback_secret_store.h"
#include "core/storage/token_storage.h"
#include "support/async_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

class SecretStoreWithoutBusTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void signInValuesStayInMemory() {
    int givenUp = 0;
    FallbackSecretStore store(std::make_unique<KeychainSecretStore>(QStringLiteral("velmora-test-no-bus")));
    store.setOnGivenUp([&givenUp] { ++givenUp; });
    TokenStorage tokens(store);

    QElapsedTimer clock;
    clock.start();
    const auto id = runTask(tokens.getOrCreateDeviceId());
    QVERIFY2(id.ok(), qPrintable(errorText(id.error)));
    // A missing bus is a failure at once, not a wait for the time-out.
    QVERIFY2(clock.elapsed() < FallbackSecretStore::kDefaultTimeout.count() / 2, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!store.remembers());
    QCOMPARE(givenUp, 1);

    QVERIFY(runTask(tokens.saveTokens(QStringLiteral("access"), QStringLiteral("refresh"))).ok());
    QCOMPARE(*runTask(tokens.getAccessToken()).value, std::optional<QString>(QStringLiteral("access")));
    QCOMPARE(runTask(tokens.getOrCreateDeviceId()).value, id.value);
    QVERIFY(runTask(tokens.clear()).ok());
    QCOMPARE(*runTask(tokens.getRefreshToken()).value, std::nullopt);
    QCOMPARE(givenUp, 1);
  }
};

int main(int argc, char** argv) {
  // Before anything opens a bus connection: this process has no session bus to talk to.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-no-session-bus");
  QCoreApplication app(argc, argv);
  SecretStoreWithoutBusTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "secret_store_without_bus_test.moc"
