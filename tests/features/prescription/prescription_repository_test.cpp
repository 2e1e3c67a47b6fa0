// The prescription requests of a case: their paths and the reply shapes they accept.

#include "core/api/api_errors.h"
#include "features/prescription/data/prescription_repository.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

class PrescriptionRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathsAndShapes() {
        TestServices env;
        PrescriptionRepository repository(env.api());
        env.server.on("GET", QStringLiteral("/clinics/c1/cases/k 1/prescriptions"), FakeReply::json(Json::array({{{"id", "rx1"}}})));
        env.server.on("GET", QStringLiteral("/clinics/c1/cases/k 1/cart"), FakeReply::json(Json::array()));
        env.server.on("GET", QStringLiteral("/clinics/c1/cases/k 1/prescriptions/rx/1/billing"), FakeReply::json({{"total", 350}}));
        const auto list = runTask(repository.listCasePrescriptions("c1", "k 1"));
        QVERIFY(list.ok());
        QCOMPARE(list.value->size(), size_t(1));
        QVERIFY(runTask(repository.getCart("c1", "k 1")).value->empty());
        QVERIFY(runTask(repository.getBillingSheet("c1", "k 1", "rx/1")).ok());
        QCOMPARE(env.server.requests().back().target, QByteArray("/clinics/c1/cases/k%201/prescriptions/rx%2F1/billing"));
    }

    void wrongShapesFail_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("list as object") << "prescriptions" << QByteArray(R"({"items":[]})");
        QTest::newRow("list with a number") << "prescriptions" << QByteArray(R"([{"id":"rx1"},3])");
        QTest::newRow("cart as object") << "cart" << QByteArray(R"({})");
        QTest::newRow("billing as list") << "billing" << QByteArray(R"([])");
    }
    void wrongShapesFail() {
        QFETCH(QString, what);
        QFETCH(QByteArray, reply);
        TestServices env;
        PrescriptionRepository repository(env.api());
        env.server.on("GET", QStringLiteral("/clinics/c1/cases/k1/*"), FakeReply::json(Json::parse(reply.toStdString())));
        if (what == QStringLiteral("prescriptions")) QVERIFY(!runTask(repository.listCasePrescriptions("c1", "k1")).ok());
        if (what == QStringLiteral("cart")) QVERIFY(!runTask(repository.getCart("c1", "k1")).ok());
        if (what == QStringLiteral("billing")) QVERIFY(!runTask(repository.getBillingSheet("c1", "k1", "rx1")).ok());
    }
};

QTEST_GUILESS_MAIN(PrescriptionRepositoryTest)
#include "prescription_repository_test.moc"
