// The network module behind ApiClient: a module that cannot be loaded fails requests plainly, and
// the next request loads it once it is there.

#include "core/api/api_client.h"
#include "core/api/http_transport.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTemporaryDir>
#include <QTest>

class HttpTransportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingModuleFailsPlainlyAndIsLoadedLater() {
        // Each test program is a process of its own: nothing has loaded the module yet.
        TestServices env;
        env.server.on("GET", "/ping", FakeReply::json({{"ok", true}}));
        QTemporaryDir empty;
        HttpTransport::useModuleFile(empty.filePath(QStringLiteral("velmora_network.so")));

        const auto failed = runTask(env.api().get(QStringLiteral("/ping"), false));
        QVERIFY(failed.error);
        const auto network = errorAs<NetworkError>(failed.error);
        QVERIFY2(network, qPrintable(errorText(failed.error)));
        QCOMPARE(network->text(), QStringLiteral("Velmora's network component could not be loaded. Please reinstall the application."));
        // Nothing reached the server, and trying again at once would not help.
        QVERIFY(!network->isTransient());
        QVERIFY(network->failedBeforeSending());
        QCOMPARE(env.server.count("GET", "/ping"), 0);

        HttpTransport::useModuleFile({});
        const auto answered = runTask(env.api().get(QStringLiteral("/ping"), false));
        QVERIFY2(answered.ok(), qPrintable(errorText(answered.error)));
        QCOMPARE(json::isTrue(*answered.value, "ok"), true);
        QCOMPARE(env.server.count("GET", "/ping"), 1);
    }

    void aFileThatIsNoModuleIsRefused() {
        TestServices env;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("velmora_network.so"));
        QFile fake(path);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a shared object");
        fake.close();
        HttpTransport::useModuleFile(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^network module .*velmora_network\\.so: ")));
        const auto failed = runTask(env.api().get(QStringLiteral("/ping"), false));
        HttpTransport::useModuleFile({});
        QCOMPARE(errorText(failed.error), QStringLiteral("Velmora's network component could not be loaded. Please reinstall the application."));
    }
};

QTEST_MAIN(HttpTransportTest)
#include "http_transport_test.moc"
