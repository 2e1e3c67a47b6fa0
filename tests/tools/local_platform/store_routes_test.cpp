// The medicine store on the local platform: the fixture patient's store state finds the
// catalogue, her wishlist and her cart's products; a search, a category and a sort are answered
// as the server would; a wishlist change is what the next load reads; a delivery estimate; an
// order placed through the checkout is in the orders list, paid once the ledger says so, with its
// bill.

#include "local_platform.h"
#include "payment_ledger.h"

#include "core/storage/preference_store.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "core/navigation/navigator.h"
#include "features/patient_portal/store/checkout_records.h"
#include "features/patient_portal/store/order_records.h"
#include "features/patient_portal/store/orders_page.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/data/store_repository.h"
#include "features/patient_portal/store/store_state.h"
#include "features/patient_portal/store/store_test_helpers.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"
#include "support/store_fixtures.h"

#include <QTest>

// Runs the store's client code, from repository to state and page, against the platform's routes,
// with a new environment and platform for each test so that orders, stock and wishlist changes do
// not carry over. Orders are placed through StoreRepository with a body built by CheckoutRecords.
// Payment is then settled by changing the shared PaymentLedger directly, without a gateway. The
// tests read the order again afterwards, because its status follows what the ledger holds at that
// time.
class StoreRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePatientShopsTheFixtureCatalogue() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        // The saved cart maps product ids to quantities. It has to be stored before start(), which
        // loads the products it names.
        env.services().get<PreferenceStore>().setText(QString::fromLatin1(StoreRecords::kCartKey),
                                                      QStringLiteral(R"({"m-03":1,"gone":2})"));
        // The navigation holds plain pointers to these counters. Declared before the state, they
        // outlive it.
        RevisionCounter cartRev, ordersRev, wishlistRev;
        PortalNavigation navigation;
        navigation.cartRev = &cartRev;
        navigation.ordersRev = &ordersRev;
        navigation.wishlistRev = &wishlistRev;
        PharmacyState state(env.services(), navigation);
        QVERIFY(runTask(state.start()).ok());
        QCOMPARE(state.products().size(), 30u);
        QCOMPARE(state.categories().size(), 5);
        QCOMPARE(state.wishlistItems().size(), 3u);
        // A cart product the platform does not have is answered 404 and leaves the cart.
        QCOMPARE(state.cart().ids(), QStringList{"m-03"});
        QVERIFY(json::str(state.products().front(), "image_url").startsWith(QStringLiteral("http://127.0.0.1:")));

        state.searchNow(QStringLiteral("arnica"));
        // Not loading is not enough, as that can hold before the search has replaced the list.
        // Fewer than the full 30 products shows that the answer has arrived.
        QVERIFY(waitUntil([&] { return !state.isLoading() && state.products().size() < 30; }));
        for (const Json& p : state.products()) QVERIFY(json::str(p, "name").contains(QStringLiteral("Arnica"), Qt::CaseInsensitive));
        state.searchNow(QString());
        state.chooseCategory(QStringLiteral("Ointments & Oils"));
        state.chooseSort(QStringLiteral("price_low"));
        // Exactly four products marks the arrival of the category's answer, so the price check
        // below does not read an earlier list.
        QVERIFY(waitUntil([&] { return !state.isLoading() && state.products().size() == 4; }));
        QVERIFY(StoreRecords::salePrice(state.products().front()) <= StoreRecords::salePrice(state.products().back()));

        // The toggle works both ways: m-02 was not wished for, so the list grows from 3 to 4; m-07
        // was, so it shrinks back to 3.
        QVERIFY(runTask(state.toggleWishlist(QStringLiteral("m-02"))).ok());
        QVERIFY(state.inWishlist(QStringLiteral("m-02")));
        QCOMPARE(state.wishlistItems().size(), 4u);
        QVERIFY(runTask(state.toggleWishlist(QStringLiteral("m-07"))).ok());
        QVERIFY(!state.inWishlist(QStringLiteral("m-07")));
        QCOMPARE(state.wishlistItems().size(), 3u);

        const auto estimate = runTask(state.repository().deliveryEstimate(QStringLiteral("m-01"), QStringLiteral("411038")));
        QVERIFY(estimate.ok());
        QCOMPARE(json::integer(*estimate.value, "days"), 3);
        QVERIFY(!json::str(*estimate.value, "estimated_delivery_label").isEmpty());
        QVERIFY(!runTask(state.repository().deliveryEstimate(QStringLiteral("m-01"), QStringLiteral("000000"))).ok());
    }

    void anAddressSavedInTheCheckoutIsQuotedAndOrdered() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        StoreRepository store(env.api());
        // The coordinates are null, so an address typed in without a place on the map must be
        // accepted too.
        const Json body{{"label", "Other"}, {"recipient_name", "Asha Rao"}, {"phone", "9876543210"}, {"flat_no", "7"},
                        {"building_name", ""}, {"street", "FC Road"}, {"area", "Kothrud"}, {"landmark", ""}, {"city", "Pune"},
                        {"state", "Maharashtra"}, {"pincode", "411038"}, {"latitude", nullptr}, {"longitude", nullptr},
                        {"is_default", false}};
        // Without an id the address is added, not changed. It comes last in the list of three read
        // next, which is where its id is taken from.
        QVERIFY(runTask(store.saveAddress(std::nullopt, body)).ok());
        const auto addresses = runTask(store.addresses());
        QVERIFY(addresses.ok());
        QCOMPARE(addresses.value->size(), 3u);
        const QString id = json::text(json::at(addresses.value->back(), "id"));
        const auto suggestions = runTask(store.mapSuggestions(QStringLiteral("HSR")));
        QVERIFY(suggestions.ok() && suggestions.value->size() == 1);
        QVERIFY(runTask(store.mapPlace(QStringLiteral("pl-kothrud"))).ok());

        const Json items = Json::array({Json{{"medicine_id", "m-01"}, {"quantity", 2}}, Json{{"medicine_id", "m-26"}, {"quantity", 1}}});
        // 2 × 102 + 228 = 432: delivery charged below ₹499, CARE50 from ₹299, coins never with a voucher.
        const auto quote = runTask(store.quote(CheckoutRecords::quoteBody(items, id, QStringLiteral("CARE50"), 0)));
        QVERIFY(quote.ok());
        QCOMPARE(json::number(*quote.value, "subtotal_amount"), 432.0);
        QCOMPARE(json::number(*quote.value, "coupon_discount_amount"), 50.0);
        QCOMPARE(json::number(*quote.value, "delivery_fee"), 40.0);
        // 432 − 50 for the coupon + 40 for delivery = 422.
        QCOMPARE(json::number(*quote.value, "total_amount"), 422.0);
        QCOMPARE(json::str(*quote.value, "coupon_code"), QStringLiteral("CARE50"));
        // The same basket and coupon with 120 coins is refused outright; neither discount is
        // quietly dropped.
        QVERIFY(!runTask(store.quote(CheckoutRecords::quoteBody(items, id, QStringLiteral("CARE50"), 120))).ok());
        // With the coupon left out the coins are accepted, each worth one rupee: 120 coins take
        // off 120.
        const auto coins = runTask(store.quote(CheckoutRecords::quoteBody(items, id, std::nullopt, 120)));
        QVERIFY(coins.ok());
        QCOMPARE(json::number(*coins.value, "coin_discount_amount"), 120.0);

        const auto order = runTask(store.placeOrder(CheckoutRecords::quoteBody(items, id, std::nullopt, 0)));
        QVERIFY(order.ok());
        QVERIFY(json::at(*order.value, "payment_session").is_object());
        // No coupon or coins here, so the total is 432 + 40 = 472 rupees, which the payment
        // session carries as 47200 paise.
        QCOMPARE(json::integer(json::at(*order.value, "payment_session"), "amount_paise"), 47200);
    }

    void anOrderPlacedInTheCheckoutIsListedWithItsPaymentAndBill() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        StoreRepository store(env.api());
        const auto before = runTask(store.orders());
        QVERIFY(before.ok());
        QCOMPARE(before.value->size(), fixtures::storeOrders().size());
        // The list runs newest first, which is why the order placed below is looked for at the
        // front.
        QCOMPARE(json::str(before.value->front(), "order_number"), QStringLiteral("VLM-2608"));

        const Json items = Json::array({Json{{"medicine_id", "m-01"}, {"quantity", 2}}, Json{{"medicine_id", "m-26"}, {"quantity", 1}}});
        const auto placed = runTask(store.placeOrder(CheckoutRecords::quoteBody(items, QStringLiteral("ad2"), QStringLiteral("CARE50"), 0)));
        QVERIFY(placed.ok());
        const QString id = json::str(*placed.value, "order_id");
        const auto listed = runTask(store.orders());
        QVERIFY(listed.ok());
        QCOMPARE(listed.value->size(), fixtures::storeOrders().size() + 1);
        // This refers into the reply held by listed, so it is valid only as long as listed is.
        const Json& newest = listed.value->front();
        QCOMPARE(json::str(newest, "id"), id);
        QCOMPARE(json::str(newest, "status"), QStringLiteral("pending_payment"));
        QCOMPARE(json::str(newest, "payment_status"), QStringLiteral("pending"));
        QCOMPARE(json::str(newest, "coupon_code"), QStringLiteral("CARE50"));
        QCOMPARE(json::number(newest, "total_amount"), 422.0);
        // The order carries its address as text; this pincode shows that it is the one chosen by
        // the id ad2.
        QVERIFY(json::str(newest, "shipping_address").contains(QStringLiteral("560038")));
        // The link to the ledger's order stays on the platform and is not sent to the patient.
        QVERIFY(!newest.contains("payment_order_id"));
        // Unpaid, it has no bill.
        QVERIFY(!runTask(env.api().getBytes(StoreRepository::orderPath(id) + QStringLiteral("/bill"))).ok());

        auto ledger = platform.shared<PaymentLedger>();
        // Two ids are in play: the ledger knows the order_id inside payment_session, while the
        // store's routes use the outer order_id.
        PaymentLedger::Order* payment = ledger->find(json::str(json::at(*placed.value, "payment_session"), "order_id"));
        QVERIFY(payment);
        // Only the ledger is changed. The store order is not touched, so the paid status read next
        // must come from the ledger.
        payment->paid = true;
        const auto paid = runTask(store.order(id));
        QVERIFY(paid.ok());
        QCOMPARE(json::str(*paid.value, "status"), QStringLiteral("paid"));
        QCOMPARE(json::str(*paid.value, "payment_status"), QStringLiteral("paid"));
        QCOMPARE(json::integer(json::at(*paid.value, "items").at(0), "quantity"), 2);
        const auto medicine = runTask(store.medicine(QStringLiteral("m-01")));
        QVERIFY(medicine.ok());
        // The two pieces ordered are gone from the stock, counted against the fixture's own figure
        // so that the test holds if that changes.
        QCOMPARE(json::integer(*medicine.value, "stock_qty"), json::integer(fixtures::storeMedicine(QStringLiteral("m-01")), "stock_qty") - 2);
        const auto bill = runTask(env.api().getBytes(StoreRepository::orderPath(id) + QStringLiteral("/bill")));
        QVERIFY(bill.ok());
        QVERIFY(bill.value->startsWith("%PDF-"));

        QVERIFY(!runTask(store.order(QStringLiteral("so-nowhere"))).ok());
    }

    void theOrdersPageFollowsAnOrderFromCheckoutToPaid() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        OrdersPageWindow window(env);
        QVERIFY(window.listed());
        OrdersPage* page = window.page;
        QCOMPARE(page->orders().size(), fixtures::storeOrders().size());

        StoreRepository store(env.api());
        const Json items = Json::array({Json{{"medicine_id", "m-11"}, {"quantity", 1}}});
        const auto placed = runTask(store.placeOrder(CheckoutRecords::quoteBody(items, QStringLiteral("ad2"), std::nullopt, 0)));
        QVERIFY(placed.ok());
        // Marked as paid before the counter is bumped, so that the reload it starts cannot find
        // the order still pending.
        platform.shared<PaymentLedger>()->find(json::str(json::at(*placed.value, "payment_session"), "order_id"))->paid = true;
        // The store state bumps the counter once the payment is confirmed; the page's burst follows.
        window.ordersRev.bump();
        QVERIFY(waitUntil([&] { return page->orders().size() == fixtures::storeOrders().size() + 1; }));
        const Json& newest = page->orders().front();
        QCOMPARE(OrderRecords::orderId(newest), json::str(*placed.value, "order_id"));
        QCOMPARE(OrderRecords::status(newest), QStringLiteral("paid"));
        QVERIFY(OrderRecords::isPaid(newest));
        // The page may still have requests under way. They are let finish before the window and
        // the environment are destroyed.
        QVERIFY(env.waitForReplies());
    }

    void aReportedFailureFailsTheOrder() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        StoreRepository store(env.api());
        const Json items = Json::array({Json{{"medicine_id", "m-03"}, {"quantity", 1}}});
        const auto placed = runTask(store.placeOrder(CheckoutRecords::quoteBody(items, QStringLiteral("ad2"), std::nullopt, 0)));
        QVERIFY(placed.ok());
        // A failure is added while paid stays false; that alone must turn the order from pending
        // to failed.
        platform.shared<PaymentLedger>()->find(json::str(json::at(*placed.value, "payment_session"), "order_id"))->failures
            << QStringLiteral("Card declined");
        const auto order = runTask(store.order(json::str(*placed.value, "order_id")));
        QVERIFY(order.ok());
        // The two fields use different words for the same event: payment_failed for the order,
        // failed for the payment.
        QCOMPARE(json::str(*order.value, "status"), QStringLiteral("payment_failed"));
        QCOMPARE(json::str(*order.value, "payment_status"), QStringLiteral("failed"));
    }
};

// QTEST_MAIN supplies main(). The .moc include after it is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(StoreRoutesTest)
#include "store_routes_test.moc"
