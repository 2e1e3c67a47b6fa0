// The inventory requests and rules: list queries, stock movements with their signs, item bodies
// of a create and an update, expiry and status labels, and the reply shapes.

#include "features/inventory/data/inventory_repository.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

// The comparison is on the dumped text, so a failure prints both bodies, and an integer where a
// decimal is expected does not match. An expected body written in braces needs parentheses around
// it, because the preprocessor splits macro arguments at commas inside braces.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. The
// request tests build their own TestServices, so the requests they count are their own.
class InventoryRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty string means the filter is left out of the query. The parameters go out as q,
    // category, status_filter, while listItems takes category first and search second.
    void listTargets_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("target");
        QTest::newRow("bare") << "" << "" << "" << "/clinics/c1/inventory";
        QTest::newRow("status only") << "" << "" << "low" << "/clinics/c1/inventory?status_filter=low";
        // The ampersand has to go out as %26, since a bare one would end the value of q after "nux
        // ".
        QTest::newRow("all three in order") << "Face Wash" << "nux & co" << "out"
                                            << "/clinics/c1/inventory?q=nux%20%26%20co&category=Face%20Wash&status_filter=out";
    }
    void listTargets() {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QString, status);
        TestServices env;
        // The route is registered by path alone and also answers the rows whose target carries a
        // query.
        env.server.on("GET", QStringLiteral("/clinics/c1/inventory"), FakeReply::json(Json::array({{{"id", "i1"}}})));
        InventoryRepository repo(env.api());
        const auto rows = runTask(repo.listItems(QStringLiteral("c1"), category, search, status));
        QVERIFY(rows.ok());
        QCOMPARE(rows.value->size(), size_t(1));
        QTEST(QString::fromLatin1(env.server.requests().first().target), "target");
    }

    // A list wrapped in an object, an object in place of the ledger's array and an empty answer to
    // a stock change must each come back as an error, not as an empty list or a success.
    void wrongShapesFail() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/inventory"), FakeReply::json({{"items", Json::array()}}));
        env.server.on("GET", QStringLiteral("/clinics/c1/inventory/transactions"), FakeReply::json(Json::object()));
        env.server.on("PATCH", QStringLiteral("/clinics/c1/inventory/i1/stock"), FakeReply::empty());
        InventoryRepository repo(env.api());
        QVERIFY(runTask(repo.listItems(QStringLiteral("c1"), {}, {}, {})).error);
        QVERIFY(runTask(repo.transactions(QStringLiteral("c1"))).error);
        QVERIFY(runTask(repo.adjustStock(QStringLiteral("c1"), QStringLiteral("i1"), QStringLiteral("restock"), 5)).error);
    }

    // The quantity is entered without a sign and the type decides the direction: 5 restocked gives
    // +5, 5 expired gives -5.
    void movements_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<qint64>("change");  // 0: refused
        QTest::newRow("restock adds") << "restock" << qint64(5) << qint64(5);
        QTest::newRow("expired removes") << "expired" << qint64(5) << qint64(-5);
        QTest::newRow("adjustment removes") << "adjustment" << qint64(4) << qint64(-4);
        QTest::newRow("return removes") << "supplier_return" << qint64(2) << qint64(-2);
        QTest::newRow("zero refused") << "restock" << qint64(0) << qint64(0);
    }
    void movements() {
        QFETCH(QString, type);
        QFETCH(qint64, quantity);
        // A refusal comes back without a value, and value_or turns it into the 0 that the table
        // uses for it.
        QTEST(InventoryRecords::movementChange(type, quantity).value_or(0), "change");
    }

    // The repository sends the change with the sign it is given; it does not work out the
    // direction from the type. The slash in the id must be escaped as %2F, or it would split the
    // id into two path segments.
    void adjustSendsSignedChange() {
        TestServices env;
        env.server.on("PATCH", QStringLiteral("/clinics/c1/inventory/*"), FakeReply::json({{"id", "i/1"}}));
        InventoryRepository repo(env.api());
        QVERIFY(runTask(repo.adjustStock(QStringLiteral("c1"), QStringLiteral("i/1"), QStringLiteral("expired"), -5)).ok());
        const auto sent = env.server.requests("PATCH", QStringLiteral("/clinics/c1/inventory/*"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromLatin1(sent.first().target), QStringLiteral("/clinics/c1/inventory/i%2F1/stock"));
        QCOMPARE_JSON(sent.first().json(), (Json{{"transaction_type", "expired"}, {"quantity_change", -5}}));
    }

    void itemBodies() {
        InventoryRecords::ItemEntry e;
        e.name = QStringLiteral("  Arnica  ");
        e.brandName = QStringLiteral("  ");
        e.potency = QStringLiteral("30C");
        e.category = QStringLiteral("Drops");
        e.form = QStringLiteral("liquid");
        e.unit = QStringLiteral("ml");
        // Counts must be whole numbers. "5.5" is not rounded but becomes 0, and the threshold
        // "12.5" falls back to 10.
        e.quantity = QStringLiteral("5.5");
        e.lowStockThreshold = QStringLiteral("12.5");
        // A price that cannot be read is sent as null, while an empty one is left out of the body,
        // as the second half shows after clearing it.
        e.unitCost = QStringLiteral("1.2.3");
        e.sellingPrice = QStringLiteral("12.75");
        QCOMPARE_JSON(InventoryRecords::itemBody(e, true),
                      (Json{{"name", "Arnica"}, {"brand_name", nullptr}, {"potency", "30C"}, {"category", "Drops"},
                            {"form", "liquid"}, {"unit", "ml"}, {"quantity", 0}, {"low_stock_threshold", 10},
                            {"unit_cost", nullptr}, {"selling_price", 12.75}}));
        // "40" is readable, so the missing quantity below comes from the update flag and not from
        // a failed parse.
        e.quantity = QStringLiteral("40");
        e.sku = QStringLiteral("SKU-1");
        e.unitCost.clear();
        // An update never carries the stock, whatever the field holds.
        QCOMPARE_JSON(InventoryRecords::itemBody(e, false),
                      (Json{{"name", "Arnica"}, {"brand_name", nullptr}, {"potency", "30C"}, {"category", "Drops"},
                            {"form", "liquid"}, {"unit", "ml"}, {"sku", "SKU-1"}, {"low_stock_threshold", 10},
                            {"selling_price", 12.75}}));
    }

    // Days are counted from 2026-12-17. 44 days ahead is expiring and 46 is not, and a date
    // already past still counts as expiring. The label picks OUT before LOW before EXPIRING, while
    // isExpiring ignores the stock flags, so a LOW item can be expiring too.
    void status_data() {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("expiring");
        QTest::addColumn<QString>("label");
        QTest::newRow("yesterday") << "2026-12-16" << false << false << true << "EXPIRING";
        QTest::newRow("in 44 days") << "2027-01-30" << false << false << true << "EXPIRING";
        QTest::newRow("in 46 days") << "2027-02-01" << false << false << false << "OK";
        QTest::newRow("no expiry") << "" << false << false << false << "OK";
        QTest::newRow("unreadable") << "soon" << false << false << false << "OK";
        QTest::newRow("low and expiring") << "2026-12-20" << true << false << true << "LOW";
        QTest::newRow("out wins") << "2026-12-20" << true << true << true << "OUT";
    }
    void status() {
        QFETCH(QString, expiry);
        QFETCH(bool, low);
        QFETCH(bool, out);
        Json item = {{"is_low_stock", low}, {"is_out_of_stock", out}};
        if (!expiry.isEmpty()) item["expiry_date"] = expiry.toStdString();
        // The clock is passed in, so the rows give the same answer on whatever day the tests run.
        const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
        QTEST(InventoryRecords::isExpiring(item, now), "expiring");
        QTEST(InventoryRecords::statusLabel(item, now), "label");
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included below it.
QTEST_MAIN(InventoryRepositoryTest)
#include "inventory_repository_test.moc"
