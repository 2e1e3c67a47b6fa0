// The medicine store's state against the loopback fake server: the stored cart's restore, the add
// limits, remove and delete, the fetch of unknown cart products (40 a load, a 404 dropping the
// line, other failures keeping it), the wishlist toggle, order items, the catalogue query with its
// debounce and stale replies, a failed reload, a placed order and a restart.

#include "core/platform/platform_services.h"
#include "core/storage/preference_store.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/store_fixtures.h"
#include "support/test_services.h"

#include <QTest>

// Exercises PharmacyState without any page: a scripted server and a preference store stand on one
// side, and the cart, the revision counters, the messages and the recorded requests are compared
// on the other. A test stores a cart or scripts its replies first, then calls make(), and only
// then restores, loads or starts, because the state reads both when it runs. restoreCart() reads
// the saved cart alone, load() asks the server, and start() does both. Cart changes take effect at
// once, while loads and wishlist changes are tasks that are run to their end or waited for.
Q_DECLARE_METATYPE(Json)

namespace sr = StoreRecords;

namespace {

// Built from the same constant that names the cart's entry in the store, so a renamed key does not
// break the tests.
const QString kKey = QString::fromLatin1(sr::kCartKey);

Json product(const char* id, Json extra = Json::object()) {
    Json p{{"id", id}, {"name", std::string("Medicine ") + id}, {"sale_price", 100}, {"mrp", 120}, {"in_stock", true}};
    // An extra field replaces the default of the same name and adds what is new: {"sale_price",
    // 50} still leaves mrp at 120. There is no stock count by default, so such a product is held
    // only by the line limit.
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

// The constructor scripts a store with one category, no medicines and an empty wishlist, so a test
// has to script only what it is about. The state is not built here but in make(), which leaves
// room to store a cart beforehand.
struct StoreHarness {
    StoreHarness() {
        env.signInAs(fixtures::patient());
        navigation.cartRev = &cartRev;
        navigation.ordersRev = &ordersRev;
        navigation.wishlistRev = &wishlistRev;
        env.server.on("GET", QStringLiteral("/store/categories"), FakeReply::json(Json::array({"Dilutions"})));
        env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(Json::array()));
        env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json{{"ids", Json::array()}, {"items", Json::array()}}));
    }
    PharmacyState& make() {
        // A second call builds the new state before the assignment destroys the old one. A test
        // that plays a restart therefore resets the pointer first.
        state = std::make_unique<PharmacyState>(env.services(), navigation);
        // The state is the context object too, so the connection ends with it. The signal's second
        // argument is ignored and only the texts are collected, in the order they came.
        QObject::connect(state.get(), &PharmacyState::message, state.get(),
                         [this](const QString& text, bool) { messages << text; });
        return *state;
    }
    void storeCart(const QString& text) { env.services().get<PreferenceStore>().setText(kKey, text); }
    QString storedCart() { return env.services().get<PreferenceStore>().text(kKey).value_or(QStringLiteral("<none>")); }
    void catalogue(Json list) { env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(std::move(list))); }
    // Needs make() first. The result says only that the task ran to its end: a 503 from the server
    // still gives true, and the failure shows in catalogueState() and in reloadFailed.
    bool load() { return runTask(state->load()).ok(); }
    QStringList cartIds() const { return state->cart().ids(); }

    TestServices env;
    RevisionCounter cartRev;
    RevisionCounter ordersRev;
    RevisionCounter wishlistRev;
    PortalNavigation navigation;
    // Declared after the services, the counters and the navigation it was built from, so it is
    // destroyed before them.
    std::unique_ptr<PharmacyState> state;
    QStringList messages;
};

}  // namespace

// Each test, and each row of a table, builds its own harness, so the request counts and revisions
// below start from zero. Functions ending in _data fill the table for the test of the same name,
// and the QFETCH names must match its columns.
class StoreStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restoresTheStoredCart_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<int>>("quantities");
        QTest::addColumn<int>("revisions");
        // A whole number is taken as it is and "3" is read as 3. Zero, a negative number, a
        // fraction and plain words drop their line without spoiling the others. Two lines are
        // restored but the revision moves once.
        QTest::newRow("six values") << R"({"a":2,"b":"3","c":0,"d":-1,"e":2.5,"f":"lots"})" << QStringList{"a", "b"}
                                    << QList<int>{2, 3} << 1;
        // Text that is no JSON object yields an empty cart, and the revision stays at 0 because
        // nothing has changed.
        QTest::newRow("a list") << "[1,2]" << QStringList{} << QList<int>{} << 0;
        QTest::newRow("not JSON") << "{a:2" << QStringList{} << QList<int>{} << 0;
        QTest::newRow("empty text") << "" << QStringList{} << QList<int>{} << 0;
        // The limit of 20 binds adding, not restoring, so 35 stays. The ids are out of
        // alphabetical order on purpose: z before y shows that the stored order is kept.
        QTest::newRow("above the line limit stays") << R"({"z":35,"y":1})" << QStringList{"z", "y"} << QList<int>{35, 1} << 1;
    }
    void restoresTheStoredCart() {
        QFETCH(QString, stored);
        QFETCH(QStringList, ids);
        QFETCH(QList<int>, quantities);
        QFETCH(int, revisions);
        StoreHarness h;
        h.storeCart(stored);
        PharmacyState& state = h.make();
        state.restoreCart();
        QCOMPARE(h.cartIds(), ids);
        QList<int> got;
        // Each line is a pair of id and quantity; the ids were compared above, so only the second
        // half is gathered.
        for (const auto& line : state.cart().lines()) got << line.second;
        QCOMPARE(got, quantities);
        QCOMPARE(h.cartRev.value(), revisions);
        // The restore never rewrites what is stored.
        QCOMPARE(h.storedCart(), stored);
    }

    void addStopsAtTheLineLimitAndTheStock_data() {
        QTest::addColumn<Json>("record");   // null: no record known
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("refusal");
        // In each row the presses are one more than the units allowed, so the last press, and only
        // that one, is refused.
        QTest::newRow("stock 500: the 21st unit") << product("p", {{"stock_qty", 500}}) << 21 << 20 << sr::lineLimitText();
        // The smaller of the two limits decides: 3 units on hand stop the fourth press long before
        // the limit of 20, and the message names the stock.
        QTest::newRow("stock 3: the 4th unit") << product("p", {{"stock_qty", 3}}) << 4 << 3
                                               << "Only 3 available for this medicine.";
        QTest::newRow("stock 0: the first unit") << product("p", {{"stock_qty", 0}}) << 1 << 0
                                                 << "This medicine is currently out of stock.";
        // "stock" is read when stock_qty is missing, so 2 units are allowed and the third is
        // refused.
        QTest::newRow("\"stock\" when there is no stock_qty") << product("p", {{"stock", 2}}) << 3 << 2
                                                              << "Only 2 available for this medicine.";
        QTest::newRow("neither key") << product("p") << 21 << 20 << sr::lineLimitText();
        // A product the state knows nothing about can still be added; without a stock figure only
        // the line limit holds it.
        QTest::newRow("no known record") << Json() << 21 << 20 << sr::lineLimitText();
    }
    void addStopsAtTheLineLimitAndTheStock() {
        QFETCH(Json, record);
        QFETCH(int, presses);
        QFETCH(int, quantity);
        QFETCH(QString, refusal);
        StoreHarness h;
        if (!record.is_null()) h.catalogue(Json::array({record}));
        PharmacyState& state = h.make();
        // The load must come before the presses, because the stock limit is taken from the record
        // that the catalogue brought.
        QVERIFY(h.load());
        for (int i = 0; i < presses; ++i) state.add(QStringLiteral("p"));
        QCOMPARE(state.quantity(QStringLiteral("p")), quantity);
        // One message for the whole run means that the accepted presses were silent.
        QCOMPARE(h.messages, QStringList{refusal});
        // The revision moves once for each accepted unit and not for the refused one, so it equals
        // the quantity.
        QCOMPARE(h.cartRev.value(), quantity);
        // Each accepted press also writes the cart. If the first one is refused nothing is
        // written, and the entry is still missing rather than an empty object.
        QCOMPARE(h.storedCart(), quantity ? QStringLiteral("{\"p\":%1}").arg(quantity) : QStringLiteral("<none>"));
    }

    void removeAndDeleteChangeTheCartCountAndTotal() {
        StoreHarness h;
        h.catalogue(Json::array({product("a", {{"sale_price", 50}}), product("b", {{"sale_price", 20.5}})}));
        h.storeCart(R"({"a":3,"b":1,"ghost":2})");
        PharmacyState& state = h.make();
        state.restoreCart();
        // The request succeeds but brings a list in place of a product, so ghost stays in the cart
        // without a record.
        h.env.server.on("GET", QStringLiteral("/store/medicines/ghost"), FakeReply::raw(200, "[]"));
        QVERIFY(h.load());
        // The line without a record counts in the units, not in the money.
        QCOMPARE(state.count(), 6);
        // The units are 3 + 1 + 2 = 6. The money is 3 × 50 + 1 × 20.5 = 170.5, with nothing for
        // the two ghost units.
        QCOMPARE(state.total(), 170.5);
        const int before = h.cartRev.value();
        state.remove(QStringLiteral("a"));
        QCOMPARE(state.quantity(QStringLiteral("a")), 2);
        // Taking off the last unit removes the line, so b is gone from the ids and two units of a
        // make up the 100 below.
        state.remove(QStringLiteral("b"));
        QCOMPARE(h.cartIds(), (QStringList{"a", "ghost"}));
        QCOMPARE(state.total(), 100.0);
        // Drops the line with both units still in it, where remove would take off one.
        state.deleteLine(QStringLiteral("a"));
        QCOMPARE(h.cartIds(), QStringList{"ghost"});
        // Taking one off an id that is not there changes nothing but still counts as a change.
        state.remove(QStringLiteral("nowhere"));
        // Four calls since the count was taken: two removes, one deleted line and the remove of an
        // unknown id.
        QCOMPARE(h.cartRev.value(), before + 4);
        QCOMPARE(h.storedCart(), QStringLiteral("{\"ghost\":2}"));
        // A re-added id goes to the end.
        state.add(QStringLiteral("a"));
        QCOMPARE(h.cartIds(), (QStringList{"ghost", "a"}));
    }

    void unknownCartProductsAreFetchedFortyALoad() {
        StoreHarness h;
        Json stored = Json::object();
        for (int i = 0; i < 45; ++i) stored[QStringLiteral("u%1").arg(i).toStdString()] = 1;
        h.storeCart(QString::fromUtf8(json::dump(stored)));
        // One handler serves every product id. For "/store/medicines/u7" the parts split at the
        // slashes are an empty one, "store", "medicines" and "u7", so part 3 is the id.
        h.env.server.on("GET", QStringLiteral("/store/medicines/*"), [](const RecordedRequest& r) {
            return FakeReply::json(product(r.path.section('/', 3, 3).toUtf8().constData()));
        });
        PharmacyState& state = h.make();
        // start() restores the 45 lines and then loads; load() alone would find an empty cart and
        // fetch nothing.
        QVERIFY(runTask(state.start()).ok());
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/store/medicines/*")), 40);
        QCOMPARE(state.cartProducts().size(), 40u);
        // The fetch follows the cart's order, u0 to u39. Sorted as text, u40 would come right
        // after u4 and be among the first 40.
        QVERIFY(state.product(QStringLiteral("u39")) && !state.product(QStringLiteral("u40")));
        QVERIFY(h.load());
        // The second load fetches only the 5 that are left, 40 + 5 = 45. The third finds each line
        // with a record and asks for none.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/store/medicines/*")), 45);
        QCOMPARE(state.cartProducts().size(), 45u);
        QVERIFY(h.load());
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/store/medicines/*")), 45);
    }

    void aCartProductLeavesOnlyWhenTheServerHasNone_data() {
        QTest::addColumn<int>("status");   // 0: the connection drops
        QTest::addColumn<bool>("kept");
        // Only a 404 says that the product no longer exists. A server error or a lost connection
        // says nothing about the product, so the line must survive it.
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("dropped connection") << 0 << true;
    }
    void aCartProductLeavesOnlyWhenTheServerHasNone() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        StoreHarness h;
        h.storeCart(R"({"gone":2,"ok":1})");
        h.env.server.on("GET", QStringLiteral("/store/medicines/ok"), FakeReply::json(product("ok")));
        // Status 0 stands for a reply that never comes: the connection is dropped and no error
        // code is sent.
        h.env.server.on("GET", QStringLiteral("/store/medicines/gone"),
                        status ? FakeReply::json(Json{{"detail", "Not here"}}, status) : FakeReply::drop());
        PharmacyState& state = h.make();
        QVERIFY(runTask(state.start()).ok());
        QCOMPARE(h.cartIds(), kept ? (QStringList{"gone", "ok"}) : QStringList{"ok"});
        // With the line kept there are 2 + 1 = 3 units, without it only the single unit of ok.
        QCOMPARE(state.count(), kept ? 3 : 1);
        // The size is 1 in both cases, because a kept line has no record until a later load
        // succeeds.
        QCOMPARE(state.cartProducts().size(), 1u);
        // The stored cart is written at the next change of the cart, not by the load.
        QCOMPARE(h.storedCart(), QStringLiteral(R"({"gone":2,"ok":1})"));
    }

    void wishlistToggleAddsRemovesAndReportsAFailure() {
        StoreHarness h;
        PharmacyState& state = h.make();
        h.env.server.on("POST", QStringLiteral("/store/wishlist/*"), FakeReply::empty(204));
        h.env.server.on("DELETE", QStringLiteral("/store/wishlist/*"), FakeReply::empty(204));
        // Scripted before the toggle because a successful change loads the wishlist again. The
        // membership checked below matches this reply.
        h.env.server.on("GET", QStringLiteral("/store/wishlist"),
                        FakeReply::json(Json{{"ids", Json::array({"a/b c"})}, {"items", Json::array({product("a/b c")})}}));
        // The wishlist has not been loaded yet, so the id counts as absent and the toggle sends a
        // POST. The id holds a slash and a space, which must be encoded for it to remain one part
        // of the path.
        const auto result = runTask(state.toggleWishlist(QStringLiteral("a/b c")));
        QVERIFY(result.ok() && *result.value);
        const QList<RecordedRequest> posts = h.env.server.requests("POST", QStringLiteral("/store/wishlist/*"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().target, QByteArray("/store/wishlist/a%2Fb%20c"));
        QCOMPARE(posts.first().json(), Json::object());
        QVERIFY(state.inWishlist(QStringLiteral("a/b c")));
        QCOMPARE(h.wishlistRev.value(), 1);
        QCOMPARE(h.messages.last(), QStringLiteral("Saved to wishlist."));
        // The items of the wishlist reply are also kept as known products, so the id can be looked
        // up although the catalogue never listed it.
        QVERIFY(state.product(QStringLiteral("a/b c")));

        // The id is now in the wishlist, so the same call sends a DELETE. The reply without it
        // takes effect in the reload that follows.
        h.env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json{{"ids", Json::array()}}));
        QVERIFY(runTask(state.toggleWishlist(QStringLiteral("a/b c"))).ok());
        QCOMPARE(h.env.server.requests("DELETE", QStringLiteral("/store/wishlist/*")).first().target,
                 QByteArray("/store/wishlist/a%2Fb%20c"));
        QVERIFY(!state.inWishlist(QStringLiteral("a/b c")));
        QCOMPARE(h.wishlistRev.value(), 2);
        QCOMPARE(h.messages.last(), QStringLiteral("Removed from wishlist."));

        h.env.server.on("POST", QStringLiteral("/store/wishlist/*"), FakeReply::json(Json{{"detail", "Wishlist is full."}}, 400));
        const int loads = h.env.server.count("GET", QStringLiteral("/store/wishlist"));
        const auto failed = runTask(state.toggleWishlist(QStringLiteral("x")));
        // A refusal by the server is not a failed task: the task ends normally and its value is
        // false.
        QVERIFY(failed.ok() && !*failed.value);
        QVERIFY(!state.inWishlist(QStringLiteral("x")));
        QCOMPARE(h.wishlistRev.value(), 2);
        // After a refusal nothing is loaded again and the revision stays at 2, so pages that watch
        // it have no reason to refresh.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/store/wishlist")), loads);
        QCOMPARE(h.messages.last(), QStringLiteral("Wishlist update failed: Wishlist is full."));
    }

    void orderingThreeUnitsOntoNineteenAddsOneAndRefusesTwo() {
        StoreHarness h;
        h.catalogue(Json::array({product("p", {{"stock_qty", 500}})}));
        h.storeCart(R"({"p":19})");
        PharmacyState& state = h.make();
        QVERIFY(runTask(state.start()).ok());
        // Units are added one at a time under the normal limits. From 19, the first makes 20, and
        // the second and third are each refused with their own message, hence two equal texts.
        QVERIFY(runTask(state.addOrderItemsToCart({Json{{"medicine_id", "p"}, {"quantity", 3}}})).ok());
        QCOMPARE(state.quantity(QStringLiteral("p")), 20);
        QCOMPARE(h.messages, (QStringList{sr::lineLimitText(), sr::lineLimitText()}));
    }

    void orderItemsFetchUnknownProductsAndSkipWhatCannotBeFetched() {
        StoreHarness h;
        h.env.server.on("GET", QStringLiteral("/store/medicines/new"), FakeReply::json(product("new", {{"stock_qty", 1}})));
        h.env.server.on("GET", QStringLiteral("/store/medicines/broken"), FakeReply::json(Json{{"detail", "x"}}, 500));
        PharmacyState& state = h.make();
        // Of the two units of new, one fits the stock and the other is refused with a message. The
        // product that answers 500 is skipped silently, and the entries with an empty id or a
        // quantity of 0 add nothing.
        QVERIFY(runTask(state.addOrderItemsToCart({Json{{"medicine_id", "new"}, {"quantity", 2}},
                                                   Json{{"medicine_id", "broken"}, {"quantity", 1}},
                                                   Json{{"medicine_id", ""}, {"quantity", 1}},
                                                   Json{{"medicine_id", 7}, {"quantity", 0}}}))
                    .ok());
        QCOMPARE(h.cartIds(), QStringList{"new"});
        QCOMPARE(state.quantity(QStringLiteral("new")), 1);
        QCOMPARE(h.messages, QStringList{"Only 1 available for this medicine."});
        // Only new and broken were asked for; the two unusable entries cost no request.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/store/medicines/*")), 2);
    }

    void catalogueQuery_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("category");   // empty: none chosen
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QByteArray>("target");
        // An empty search is still sent as "q=", while a category that was not chosen is left out
        // altogether.
        QTest::newRow("nothing chosen") << "" << "" << "relevance" << QByteArray("/store/medicines?q=&sort=relevance");
        QTest::newRow("discount") << "arnica" << "" << "discount" << QByteArray("/store/medicines?q=arnica&sort=discount");
        // The ampersand inside the category must become %26, or the server would read the rest of
        // the name as another parameter.
        QTest::newRow("low to high, a category") << "arnica gel" << "Ointments & Oils" << "price_low"
                                                 << QByteArray("/store/medicines?q=arnica%20gel&category=Ointments%20%26%20Oils&sort=price_low");
        // The percent sign turns into %25 and the plus into %2B; a bare plus is commonly read as a
        // space in a query.
        QTest::newRow("high to low") << "50%+" << "Tonics" << "price_high"
                                     << QByteArray("/store/medicines?q=50%25%2B&category=Tonics&sort=price_high");
    }
    void catalogueQuery() {
        QFETCH(QString, query);
        QFETCH(QString, category);
        QFETCH(QString, sort);
        QFETCH(QByteArray, target);
        StoreHarness h;
        PharmacyState& state = h.make();
        // The three choices are made one after another without returning to the event loop, so the
        // single request has to carry the last value of each.
        state.searchNow(query);
        if (!category.isEmpty()) state.chooseCategory(category);
        state.chooseSort(sort);
        // The count is part of the condition because isLoading() alone may be false before the
        // load has begun.
        QVERIFY(waitUntil([&] { return !state.isLoading() && h.env.server.count("GET", QStringLiteral("/store/medicines")) > 0; }));
        QCOMPARE(h.env.server.requests("GET", QStringLiteral("/store/medicines")).last().target, target);
        // A load that a later choice overtook stops before it asks for the medicines.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/store/medicines")), 1);
    }

    void typingLoadsOnceAfterTheLastKeyAndDropsAStaleReply() {
        StoreHarness h;
        // Shortens the typing delay to a tenth, 350 ms to 35 ms, which keeps the test quick and
        // leaves the 400 ms reply below far slower than the next search.
        h.env.services().get<TimerIntervals>().setScale(0.1);   // 35 ms
        h.env.server.on("GET", QStringLiteral("/store/medicines"), [](const RecordedRequest& r) {
            const QString q = r.query.queryItemValue(QStringLiteral("q"));
            FakeReply reply = FakeReply::json(Json::array({product(q.toUtf8().constData())}));
            if (q == QLatin1String("ar")) reply.delayMs = 400;   // the earlier search answers last
            return reply;
        });
        PharmacyState& state = h.make();
        state.searchNow(QStringLiteral("a"));
        // Typed at once after "a", so the delay starts again and "a" is never sent: the first
        // request carries "ar".
        state.searchNow(QStringLiteral("ar"));
        // The server counts a request when it arrives, not when it is answered. The reply for "ar"
        // is still held back when the next keys are typed.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/store/medicines")) == 1; }));
        QCOMPARE(h.env.server.requests("GET", QStringLiteral("/store/medicines")).first().query.queryItemValue("q"),
                 QStringLiteral("ar"));
        state.searchNow(QStringLiteral("arn"));
        state.searchNow(QStringLiteral("arnica"));
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/store/medicines")) == 2; }));
        // Loading ends with the newest search; the overtaken one, still without its answer, does
        // not keep the state busy.
        QVERIFY(waitUntil([&] { return !state.isLoading(); }));
        QCOMPARE(sr::idOf(state.products().at(0)), QStringLiteral("arnica"));
        // The slow reply for "ar" arrives afterwards and changes nothing.
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(state.products().size(), 1u);
        QCOMPARE(sr::idOf(state.products().at(0)), QStringLiteral("arnica"));
        // Still two requests: the late reply was dropped and did not start another load.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/store/medicines")), 2);
    }

    void aFailedReloadKeepsTheProductsAndSaysSo() {
        StoreHarness h;
        h.catalogue(Json::array({product("a"), product("b")}));
        PharmacyState& state = h.make();
        QVERIFY(h.load());
        QStringList reasons;
        // Connected after the first good load, so the list holds only what the failed reload
        // reports.
        QObject::connect(&state, &PharmacyState::reloadFailed, &state, [&](const QString& r) { reasons << r; });
        h.env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(Json{{"detail", "Catalogue offline."}}, 503));
        QVERIFY(h.load());
        QCOMPARE(state.products().size(), 2u);
        QCOMPARE(reasons, QStringList{"Catalogue offline."});
        // The argument says whether there are rows to show. With rows in hand, a failed reload
        // keeps them in view and the reason goes out through the signal.
        QCOMPARE(state.catalogueState().view(true), ListLoadState::View::Rows);
        // Another question that fails shows no rows of the earlier one: the failure page says why.
        state.chooseSort(QStringLiteral("discount"));
        QVERIFY(waitUntil([&] { return !state.isLoading(); }));
        // Rows sorted another way would not answer the new question, so they are cleared before
        // the failure is shown.
        QVERIFY(state.products().empty());
        QCOMPARE(state.catalogueState().view(false), ListLoadState::View::Failure);
        QCOMPARE(state.catalogueState().error().value_or(QString()), QStringLiteral("Catalogue offline."));
    }

    void aFirstLoadThatFailsShowsTheFailureNotAnEmptyCatalogue() {
        StoreHarness h;
        h.env.server.on("GET", QStringLiteral("/store/categories"), FakeReply::drop());
        PharmacyState& state = h.make();
        QVERIFY(h.load());
        QCOMPARE(state.catalogueState().view(!state.products().empty()), ListLoadState::View::Failure);
        // The categories are asked for first, and when that fails the load stops without asking
        // for the medicines.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/store/medicines")), 0);
    }

    void aPlacedOrderRemovesTheLinesItCarriedAndStoresTheCart() {
        StoreHarness h;
        h.catalogue(Json::array({product("a"), product("b")}));
        // The line that was not ordered stands between the two that were, so removal has to go by
        // id and not by position.
        h.storeCart(R"({"a":2,"later":1,"b":1})");
        // The fetch fails with 503 and not 404, so the line stays in the cart without a record.
        h.env.server.on("GET", QStringLiteral("/store/medicines/later"), FakeReply::json(Json{{"detail", "busy"}}, 503));
        PharmacyState& state = h.make();
        QVERIFY(runTask(state.start()).ok());
        const int loads = h.env.server.count("GET", QStringLiteral("/store/medicines"));
        const int cartRev = h.cartRev.value();
        // Two lines leave the cart in one change: it is written at once, and the cart's revision
        // moves by 1, not by 2.
        state.orderPlaced({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(h.cartIds(), QStringList{"later"});
        QCOMPARE(h.storedCart(), QStringLiteral("{\"later\":1}"));
        QCOMPARE(h.cartRev.value(), cartRev + 1);
        QCOMPARE(h.ordersRev.value(), 1);
        // The order also starts a new catalogue load, which runs on its own and so has to be
        // waited for.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/store/medicines")) == loads + 1; }));

        state.orderPlaced(state.cart().ids());
        // An emptied cart is stored as an empty object; the entry is not deleted.
        QCOMPARE(h.storedCart(), QStringLiteral("{}"));
        QCOMPARE(state.count(), 0);
    }

    void aRestartRestoresTheCartInItsOrder() {
        StoreHarness h;
        {
            PharmacyState& state = h.make();
            // The second "a" raises the quantity of its line and does not move it, so the order
            // stays c, a, b. Nothing has been loaded, so the ids are added without records.
            for (const char* id : {"c", "a", "b", "a"}) state.add(QString::fromLatin1(id));
        }
        // The old state is gone before the next one exists, as in a real restart, so the cart can
        // come only from the stored text.
        h.state.reset();
        PharmacyState& again = h.make();
        again.restoreCart();
        QCOMPARE(h.cartIds(), (QStringList{"c", "a", "b"}));
        QCOMPARE(again.quantity(QStringLiteral("a")), 2);
    }

    void anEmptyCartOpensNoCheckout() {
        StoreHarness h;
        PharmacyState& state = h.make();
        int opened = 0;
        // Stands in for the page that would open and only counts its calls. The co_return makes
        // the lambda a coroutine, which the Task return type needs.
        state.setCheckoutOpener([&opened](QWidget*, PharmacyState&) -> QCoro::Task<void> {
            ++opened;
            co_return;
        });
        // On an empty cart the task ends normally without calling the opener, so a caller gets no
        // error to handle.
        QVERIFY(runTask(state.checkout(nullptr)).ok());
        QCOMPARE(opened, 0);
        // One unit is enough, even of a product without a record: checkout looks at the lines and
        // does not ask for known products.
        state.add(QStringLiteral("x"));
        QVERIFY(runTask(state.checkout(nullptr)).ok());
        QCOMPARE(opened, 1);
    }
};

// The test class lives in this source file, so the moc output is included right after the main
// function for its slots to be found and linked.
QTEST_MAIN(StoreStateTest)
#include "store_state_test.moc"
