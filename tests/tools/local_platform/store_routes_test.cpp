// The medicine store on the local platform: the fixture patient's store state finds the
// catalogue, her wishlist and her cart's products; a search, a category and a sort are answered
// as the server would; a wishlist change is what the next load reads; a delivery estimate.

#include "local_platform.h"

#include "core/storage/preference_store.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QTest>

class StoreRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePatientShopsTheFixtureCatalogue() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        env.services().get<PreferenceStore>().setText(QString::fromLatin1(StoreRecords::kCartKey),
                                                      QStringLiteral(R"({"m-03":1,"gone":2})"));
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
        QVERIFY(waitUntil([&] { return !state.isLoading() && state.products().size() < 30; }));
        for (const Json& p : state.products()) QVERIFY(json::str(p, "name").contains(QStringLiteral("Arnica"), Qt::CaseInsensitive));
        state.searchNow(QString());
        state.chooseCategory(QStringLiteral("Ointments & Oils"));
        state.chooseSort(QStringLiteral("price_low"));
        QVERIFY(waitUntil([&] { return !state.isLoading() && state.products().size() == 4; }));
        QVERIFY(StoreRecords::salePrice(state.products().front()) <= StoreRecords::salePrice(state.products().back()));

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
};

QTEST_MAIN(StoreRoutesTest)
#include "store_routes_test.moc"
