// The prescribing requests: exact paths, queries and bodies, the reply shapes, and the code
// look-up that never fails.

#include "core/api/api_client.h"
#include "features/prescription/data/prescription_repository.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

// Calls the repository against a fake server and looks at both ends: the request that the server
// recorded and the result handed back to the caller. Each test registers its replies first, builds
// a PrescriptionRepository on the ApiClient from TestServices, and runs the calls to their end
// with runTask. A result carries either a value or an error, and the look-up wraps a further
// optional in its value, so ok() alone does not tell whether a code was found.
class PrescriptionRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The calls differ in their arguments and in how success is read, so a row holds a number and
    // the switch in requestTargets() picks the call for it.
    void requestTargets_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        // The ids hold characters that would change the address if sent raw: the slash in k/9
        // would split the segment in two, and the question mark in rx?1 further down would start
        // the query.
        QTest::newRow("prescriptions") << 0 << QByteArray("GET") << "/clinics/c1/cases/k%2F9/prescriptions";
        QTest::newRow("cart") << 1 << QByteArray("GET") << "/clinics/c1/cases/k%2F9/cart";
        QTest::newRow("remove line") << 2 << QByteArray("DELETE") << "/clinics/c1/cases/k%2F9/cart/l%201";
        QTest::newRow("billing") << 3 << QByteArray("GET") << "/clinics/c1/cases/k%2F9/prescriptions/rx%3F1/billing";
        // A raw & would end the parameter after "Nux ", and a raw + is commonly read as a space,
        // so both have to be escaped.
        QTest::newRow("search") << 4 << QByteArray("GET") << "/clinics/c1/remedies/search?q=Nux%20%26%20v%2B";
        QTest::newRow("lookup") << 5 << QByteArray("GET") << "/clinics/c1/remedies/lookup-code?code=B-7K2A%26x";
    }
    void requestTargets() {
        QFETCH(int, which);
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        TestServices env;
        // One handler serves the GET rows, but the reply must have the shape the call expects: an
        // object for billing and look-up, an array for the lists. The wrong shape would make the
        // call fail, as replyShapes() shows.
        env.server.on("GET", "/clinics/c1/*", [](const RecordedRequest& r) {
            const bool map = r.path.endsWith(QLatin1String("/billing")) || r.path.endsWith(QLatin1String("/lookup-code"));
            return FakeReply::json(map ? Json({{"remedy_code", "B-7K2A"}}) : Json::array());
        });
        env.server.on("DELETE", "/clinics/c1/*", FakeReply::empty());
        PrescriptionRepository repo(env.services().get<ApiClient>());
        bool ok = false;
        switch (which) {
        case 0: ok = runTask(repo.listCasePrescriptions("c1", "k/9")).ok(); break;
        case 1: ok = runTask(repo.getCart("c1", "k/9")).ok(); break;
        case 2: ok = runTask(repo.removeFromCart("c1", "k/9", "l 1")).ok(); break;
        case 3: ok = runTask(repo.getBillingSheet("c1", "k/9", "rx?1")).ok(); break;
        case 4: ok = runTask(repo.searchRemedies("c1", "Nux & v+")).ok(); break;
        // Asks for the inner optional, because a look-up reports ok() even when its request
        // failed.
        case 5: ok = runTask(repo.lookupRemedyByCode("c1", "B-7K2A&x")).value->has_value(); break;
        }
        QVERIFY(ok);
        const auto requests = env.server.requests();
        // A single request is expected, so a repeated or additional call fails the row too.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, method);
        QCOMPARE(QString::fromLatin1(requests.first().target), target);
    }

    void writesSendTheirBodies() {
        TestServices env;
        env.server.on("POST", "/clinics/c1/cases/k1/cart", FakeReply::json({{"stock_status", "low_stock"}, {"quantity_available", 2}}));
        env.server.on("POST", "/clinics/c1/cases/k1/cart/checkout", FakeReply::json({{"message", "ok"}, {"case_closed", true}}));
        PrescriptionRepository repo(env.services().get<ApiClient>());
        const Json line = {{"remedy_id", "rm1"}, {"potency", "30C"}, {"night", true}};
        const auto added = runTask(repo.addToCart("c1", "k1", line));
        QVERIFY(added.ok());
        QCOMPARE(json::integer(*added.value, "quantity_available"), 2);
        QCOMPARE(json::dump(env.server.requests("POST", "/clinics/c1/cases/k1/cart").first().json()), json::dump(line));

        // With no follow-up and a null note the body is an empty object, not an empty body. The
        // next two calls show that the repository sends what it is given: a note of two spaces
        // goes out untrimmed, and 0 days is sent, not taken as absent.
        QVERIFY(runTask(repo.checkout("c1", "k1", std::nullopt, QString())).ok());
        QVERIFY(runTask(repo.checkout("c1", "k1", 7, QStringLiteral("  "))).ok());
        QVERIFY(runTask(repo.checkout("c1", "k1", 0, QStringLiteral("No coffee"))).ok());
        const auto checkouts = env.server.requests("POST", "/clinics/c1/cases/k1/cart/checkout");
        QCOMPARE(checkouts.size(), 3);
        QCOMPARE(checkouts[0].body, QByteArray("{}"));
        QCOMPARE(json::dump(checkouts[1].json()), json::dump({{"notes", "  "}, {"follow_up_days", 7}}));
        QCOMPARE(json::dump(checkouts[2].json()), json::dump({{"notes", "No coffee"}, {"follow_up_days", 0}}));
    }

    void replyShapes() {
        TestServices env;
        // An empty array is a valid cart. The three replies after it have the wrong shape: an
        // object in place of a list, a list with the number 3 among its objects, and an array in
        // place of a sheet.
        env.server.on("GET", "/clinics/c1/cases/k1/cart", FakeReply::json(Json::array()));
        env.server.on("GET", "/clinics/c1/cases/k1/prescriptions", FakeReply::json({{"id", "rx1"}}));
        env.server.on("GET", "/clinics/c1/remedies/search", FakeReply::json(Json::array({{{"id", "a"}}, 3})));
        env.server.on("GET", "/clinics/c1/cases/k1/prescriptions/rx1/billing", FakeReply::json(Json::array()));
        PrescriptionRepository repo(env.services().get<ApiClient>());
        const auto cart = runTask(repo.getCart("c1", "k1"));
        QVERIFY(cart.ok());
        QVERIFY(cart.value->empty());
        QVERIFY(runTask(repo.listCasePrescriptions("c1", "k1")).error);
        // One entry that is no object fails the whole search; the good entry beside it is not
        // returned.
        QVERIFY(runTask(repo.searchRemedies("c1", "ab")).error);
        QVERIFY(runTask(repo.getBillingSheet("c1", "k1", "rx1")).error);
    }

    // Adding passes the server's refusal on as an error. The look-up turns both a 404 and a
    // dropped connection into a successful result without a value, so its caller cannot tell an
    // unknown code from a lost connection.
    void failuresReachTheCallerButTheLookupGivesNone() {
        TestServices env;
        env.server.on("POST", "/clinics/c1/cases/k1/cart", FakeReply::json({{"detail", "Sepia is already in the cart"}}, 400));
        env.server.on("GET", "/clinics/c1/remedies/lookup-code", FakeReply::json({{"detail", "Unknown code"}}, 404));
        PrescriptionRepository repo(env.services().get<ApiClient>());
        const auto add = runTask(repo.addToCart("c1", "k1", Json::object()));
        QVERIFY(add.error);
        const auto lookup = runTask(repo.lookupRemedyByCode("c1", "ZZ"));
        QVERIFY(lookup.ok());
        QVERIFY(!lookup.value->has_value());
        env.server.on("GET", "/clinics/c1/remedies/lookup-code", FakeReply::drop());
        const auto dropped = runTask(repo.lookupRemedyByCode("c1", "ZZ"));
        QVERIFY(dropped.ok());
        QVERIFY(!dropped.value->has_value());
    }
};

QTEST_MAIN(PrescriptionRepositoryTest)
#include "prescription_repository_test.moc"
