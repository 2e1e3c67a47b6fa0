// One store world on the local platform: an order a patient places through the checkout is in the
// store console's orders with its payment state; the console's dispatch is what the patient's
// orders list and order page then show; a product the console makes inactive is neither listed to
// patients nor added, wished for or bought.

#include "local_platform.h"
#include "payment_ledger.h"

#include "app/velmora_app.h"
#include "core/api/api_errors.h"
#include "core/navigation/navigator.h"
#include "features/admin/data/store_repositories.h"
#include "features/admin/medical_admin_screen.h"
#include "features/patient_portal/data/store_repository.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/checkout_records.h"
#include "features/patient_portal/store/order_detail_page.h"
#include "features/patient_portal/store/order_records.h"
#include "features/patient_portal/store/orders_page.h"
#include "features/patient_portal/store/store_test_helpers.h"
#include "support/dialog_finders.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"
#include "support/store_fixtures.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

const QString kStoreAdmin = QStringLiteral("store@velmora.in");

QString patientEmail() { return json::str(fixtures::patient(), "email"); }

bool signInStoreAdmin(TestServices& env) { return signInAs(env, kStoreAdmin, QStringLiteral("doctor")); }

bool switchTo(TestServices& env, const QString& loginId, const QString& portal) {
    runTask(env.auth().logout());
    return signInAs(env, loginId, portal);
}

const Json* findOrder(const std::vector<Json>& orders, const QString& id) {
    for (const Json& o : orders)
        if (OrderRecords::orderId(o) == id) return &o;
    return nullptr;
}

// Places one order of m-11 through the checkout for the signed-in patient: the reply of POST
// "/store/orders".
Json placeOrder(TestServices& env) {
    StoreRepository store(env.api());
    const Json items = Json::array({Json{{"medicine_id", "m-11"}, {"quantity", 1}}});
    const auto placed = runTask(store.placeOrder(CheckoutRecords::quoteBody(items, QStringLiteral("ad2"), std::nullopt, 0)));
    return placed.ok() ? *placed.value : Json();
}

void payFor(LocalPlatform& platform, const Json& placed) {
    platform.shared<PaymentLedger>()->find(json::str(json::at(placed, "payment_session"), "order_id"))->paid = true;
}

// The patient signs in, places an order and pays for it; then the store admin signs in. The
// placed order's reply, or nothing when a step failed.
Json paidOrderForTheConsole(TestServices& env, LocalPlatform& platform) {
    if (!signInAs(env, patientEmail(), QStringLiteral("patient"))) return Json();
    const Json placed = placeOrder(env);
    if (!placed.is_object()) return Json();
    payFor(platform, placed);
    if (!switchTo(env, kStoreAdmin, QStringLiteral("doctor"))) return Json();
    return placed;
}

// The store console's view of one product, made inactive or active again through its editor's PUT.
bool setActive(TestServices& env, const QString& id, bool active) {
    return runTask(env.api().put(QStringLiteral("/store/admin/medicines/") + id, Json{{"is_active", active}})).ok();
}

}  // namespace

class StoreWorldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPatientsOrderIsInTheConsoleWithItsPaymentState() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, patientEmail(), QStringLiteral("patient")));
        const Json placed = placeOrder(env);
        QVERIFY(placed.is_object());
        const QString id = json::str(placed, "order_id");

        QVERIFY(switchTo(env, kStoreAdmin, QStringLiteral("doctor")));
        StoreOrdersRepository console(env.api());
        auto orders = runTask(console.orders());
        QVERIFY(orders.ok());
        // One list: the fixture patient's orders and the new one, newest first.
        QCOMPARE(orders.value->size(), fixtures::storeOrders().size() + 1);
        QCOMPARE(OrderRecords::orderId(orders.value->front()), id);
        const Json unpaid = orders.value->front();
        QCOMPARE(json::str(unpaid, "order_number"), json::str(placed, "order_number"));
        QCOMPARE(json::str(unpaid, "payment_status"), QStringLiteral("pending"));
        QCOMPARE(json::str(unpaid, "patient_name"), json::str(fixtures::patient(), "full_name"));
        QCOMPARE(json::str(unpaid, "patient_email"), patientEmail());
        QCOMPARE(json::str(unpaid, "patient_phone"), json::str(fixtures::patient(), "phone_number"));
        QVERIFY(json::str(unpaid, "shipping_address").contains(QStringLiteral("560038")));
        QCOMPARE(json::str(json::at(unpaid, "items").at(0), "medicine_id"), QStringLiteral("m-11"));
        // The console reads the date before the "T" of an ISO time.
        QVERIFY(QDateTime::fromString(json::str(unpaid, "created_at"), Qt::ISODate).isValid());
        for (const char* inside : {"account_id", "payment_order_id", "address"}) QVERIFY(!unpaid.contains(inside));
        // Not paid, it is not moved on.
        QVERIFY(!runTask(console.update(id, Json{{"status", "processing"}})).ok());

        // The fixture patient's seeded orders carry their own times, read as ISO too.
        const Json* seeded = findOrder(*orders.value, QStringLiteral("so-2606"));
        QVERIFY(seeded);
        QCOMPARE(json::str(*seeded, "created_at"), QStringLiteral("2026-12-16T09:05:00"));
        QCOMPARE(json::str(*seeded, "carrier_name"), QStringLiteral("Blue Dart"));

        // Paid through the ledger: the console's next load says so, and the platform's figures count it.
        payFor(platform, placed);
        orders = runTask(console.orders());
        QVERIFY(orders.ok());
        QCOMPARE(json::str(*findOrder(*orders.value, id), "payment_status"), QStringLiteral("paid"));
        QCOMPARE(json::str(*findOrder(*orders.value, id), "status"), QStringLiteral("paid"));
        QVERIFY(switchTo(env, QStringLiteral("meera@velmora.in"), QStringLiteral("doctor")));
        const auto figures = runTask(env.api().get(QStringLiteral("/store/admin/insights")));
        QVERIFY(figures.ok());
        int paidOrders = 1;
        for (const Json& o : fixtures::storeOrders()) paidOrders += json::str(o, "payment_status") == QLatin1String("paid");
        QCOMPARE(json::integer(*figures.value, "orders_placed"), paidOrders);
    }

    void aFailedPaymentIsAmongTheFailedOrders() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, patientEmail(), QStringLiteral("patient")));
        const Json placed = placeOrder(env);
        platform.shared<PaymentLedger>()->find(json::str(json::at(placed, "payment_session"), "order_id"))->failures
            << QStringLiteral("Card declined");
        QVERIFY(switchTo(env, kStoreAdmin, QStringLiteral("doctor")));
        const auto orders = runTask(StoreOrdersRepository(env.api()).orders());
        QVERIFY(orders.ok());
        const Json* failed = findOrder(*orders.value, json::str(placed, "order_id"));
        QVERIFY(failed);
        QCOMPARE(json::str(*failed, "status"), QStringLiteral("payment_failed"));
        QCOMPARE(json::str(*failed, "payment_status"), QStringLiteral("failed"));
    }

    void theConsolesDispatchIsWhatThePatientSees() {
        TestServices env;
        LocalPlatform platform(env.server);
        const Json placed = paidOrderForTheConsole(env, platform);
        QVERIFY(placed.is_object());
        const QString id = json::str(placed, "order_id");

        StoreOrdersRepository console(env.api());
        QVERIFY(runTask(console.update(id, Json{{"status", "processing"}})).ok());
        QVERIFY(runTask(console.update(id, Json{{"status", "shipped"}, {"carrier_name", "DTDC"}, {"tracking_number", "D7781"},
                                                {"courier_website", "https://www.dtdc.in"}}))
                    .ok());
        // A seeded order of the patient moved on by the console, too.
        QVERIFY(runTask(console.update(QStringLiteral("so-2604"), Json{{"status", "delivered"}})).ok());
        const auto orders = runTask(console.orders());
        QCOMPARE(json::str(*findOrder(*orders.value, id), "tracking_number"), QStringLiteral("D7781"));

        QVERIFY(switchTo(env, patientEmail(), QStringLiteral("patient")));
        // The orders list.
        OrdersPageWindow window(env);
        QVERIFY(window.listed());
        OrdersPage* list = window.page;
        const Json* mine = findOrder(list->orders(), id);
        QVERIFY(mine);
        QCOMPARE(OrderRecords::status(*mine), QStringLiteral("shipped"));
        QCOMPARE(OrderRecords::statusLabel(OrderRecords::status(*mine)), QStringLiteral("SHIPPED"));
        QCOMPARE(OrderRecords::status(*findOrder(list->orders(), QStringLiteral("so-2604"))), QStringLiteral("delivered"));

        // The order's page: the step, the courier and the tracking number the console gave.
        auto* detail = new OrderDetailPage(env.services(), id, [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        window.navigator.push(detail);
        QVERIFY(waitUntil([&] { return detail->order().has_value() && !detail->isLoading(); }));
        detail->pollTimer()->stop();
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("statusHeading"))->text(), OrderRecords::statusHeading(QStringLiteral("shipped")));
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("carrierChip"))->text(), QStringLiteral("DTDC"));
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("trackingNumber"))->text(), QStringLiteral("D7781"));
        QVERIFY(!json::str(*detail->order(), "status_updated_at").isEmpty());
        QVERIFY(!detail->order()->contains("account_id"));
        QVERIFY(env.waitForReplies());
    }

    // The same road through the console's own screen: the order is the first of its placed
    // orders, and its status menu and dispatch dialog send what the patient then reads.
    void theConsolesOrdersTabDispatchesThePatientsOrder() {
        TestServices env;
        LocalPlatform platform(env.server);
        const Json placed = paidOrderForTheConsole(env, platform);
        QVERIFY(placed.is_object());
        const QString id = json::str(placed, "order_id");

        MedicalAdminScreen* screen = nullptr;
        auto window = std::make_unique<VelmoraApp>(env.services(), [&screen](ServiceRegistry& s) {
            screen = new MedicalAdminScreen(s);
            return screen;
        });
        window->resize(1280, 820);
        window->show();
        screen->tabBar()->setCurrentIndex(MedicalAdminScreen::Orders);
        QListView* list = nullptr;
        QVERIFY(waitUntil([&] { return (list = screen->findChild<QListView*>(QStringLiteral("ordersList"))) && list->model()->rowCount() > 0; }));
        list->setCurrentIndex(list->model()->index(0, 0));
        QVERIFY(list->model()->index(0, 0).data().toString().contains(json::str(placed, "order_number")));
        auto* menu = screen->findChild<QComboBox*>(QStringLiteral("orderStatusMenu"));
        QVERIFY(menu);
        QCOMPARE(menu->currentText(), QStringLiteral("PAID"));
        const int shipped = menu->findData(QStringLiteral("shipped"));
        menu->setCurrentIndex(shipped);
        Q_EMIT menu->activated(shipped);
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("dispatchDialog")) != nullptr; }));
        QDialog* dialog = openDialogNamed(QStringLiteral("dispatchDialog"));
        dialog->findChild<QComboBox*>(QStringLiteral("dispatchCourier"))->setCurrentText(QStringLiteral("DTDC"));
        dialog->findChild<QLineEdit*>(QStringLiteral("dispatchTracking"))->setText(QStringLiteral("D5501"));
        dialog->findChild<QPushButton*>(QStringLiteral("dispatchConfirm"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("PATCH", QStringLiteral("/store/admin/orders/*")) == 1; }));
        QVERIFY(env.waitForReplies());
        window.reset();

        QVERIFY(switchTo(env, patientEmail(), QStringLiteral("patient")));
        const auto mine = runTask(StoreRepository(env.api()).order(id));
        QVERIFY(mine.ok());
        QCOMPARE(OrderRecords::status(*mine.value), QStringLiteral("shipped"));
        QCOMPARE(OrderRecords::carrier(*mine.value), QStringLiteral("DTDC"));
        QCOMPARE(OrderRecords::trackingNumber(*mine.value), QStringLiteral("D5501"));
    }

    void anInactiveProductIsNotSoldToPatients() {
        TestServices env;
        LocalPlatform platform(env.server);
        const QString gone = QStringLiteral("m-11");
        QVERIFY(signInStoreAdmin(env));
        QVERIFY(setActive(env, gone, false));
        // The console still keeps it.
        const auto kept = runTask(CatalogueRepository(env.api()).products());
        QVERIFY(kept.ok());
        QVERIFY(std::any_of(kept.value->begin(), kept.value->end(), [&](const Json& p) { return json::str(p, "id") == gone; }));

        QVERIFY(switchTo(env, patientEmail(), QStringLiteral("patient")));
        StoreRepository store(env.api());
        const auto listed = runTask(store.medicines(QString(), std::nullopt, QStringLiteral("relevance")));
        QVERIFY(listed.ok());
        QCOMPARE(listed.value->size(), fixtures::storeMedicines().size() - 1);
        for (const Json& p : *listed.value) QVERIFY(json::str(p, "id") != gone);
        // Not even by its name.
        const QString name = json::str(fixtures::storeMedicine(gone), "name");
        const auto searched = runTask(store.medicines(name, std::nullopt, QStringLiteral("relevance")));
        QVERIFY(searched.ok());
        for (const Json& p : *searched.value) QVERIFY(json::str(p, "id") != gone);
        // Its page is gone, so a cart holding it drops it; it cannot be wished for.
        QVERIFY(!runTask(store.medicine(gone)).ok());
        QVERIFY(!runTask(store.addToWishlist(gone)).ok());
        // A cart that still holds it is refused, by name, at the quote and at the order.
        const Json items = Json::array({Json{{"medicine_id", json::toStd(gone)}, {"quantity", 1}}, Json{{"medicine_id", "m-01"}, {"quantity", 1}}});
        const Json body = CheckoutRecords::quoteBody(items, QStringLiteral("ad2"), std::nullopt, 0);
        const auto quote = runTask(store.quote(body));
        QVERIFY(!quote.ok());
        QVERIFY(errorText(quote.error).contains(name));
        const qsizetype before = platform.shared<PaymentLedger>()->orders.size();
        QVERIFY(!runTask(store.placeOrder(body)).ok());
        QCOMPARE(platform.shared<PaymentLedger>()->orders.size(), before);

        // Made active again, it is sold again.
        QVERIFY(switchTo(env, kStoreAdmin, QStringLiteral("doctor")));
        QVERIFY(setActive(env, gone, true));
        QVERIFY(switchTo(env, patientEmail(), QStringLiteral("patient")));
        QVERIFY(runTask(store.medicine(gone)).ok());
        QVERIFY(runTask(store.quote(body)).ok());
    }

    void anInactiveProductLeavesTheWishlist() {
        TestServices env;
        LocalPlatform platform(env.server);
        const QString wished = fixtures::storeWishlistIds().front();
        QVERIFY(signInStoreAdmin(env));
        QVERIFY(setActive(env, wished, false));
        QVERIFY(switchTo(env, patientEmail(), QStringLiteral("patient")));
        const auto wishlist = runTask(env.api().get(QStringLiteral("/store/wishlist")));
        QVERIFY(wishlist.ok());
        QVERIFY(!json::textList(json::at(*wishlist.value, "ids")).contains(wished));
        for (const Json& p : json::at(*wishlist.value, "items")) QVERIFY(json::str(p, "id") != wished);
        QCOMPARE(json::at(*wishlist.value, "items").size(), std::size_t(fixtures::storeWishlistIds().size() - 1));
    }
};

QTEST_MAIN(StoreWorldTest)
#include "store_world_test.moc"
