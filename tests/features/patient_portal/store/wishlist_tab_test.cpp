// The portal's wishlist page against the loopback fake server: the saved line, the card's
// buttons, removal to the empty view, a failed first load and a failed reload, the cart addition
// reported only when the line grew, and the reloads on activation and on the counter.

#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/store/medicine_grid.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "features/patient_portal/store/store_test_helpers.h"
#include "features/patient_portal/store/wishlist_tab.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace sr = StoreRecords;

namespace {

const QString kWishlist = QStringLiteral("/store/wishlist");

// Builds one medicine record with default fields, then copies the entries of extra over it, so a
// repeated key replaces the default and a new key is added. For example, saved("a", {{"stock_qty",
// 1}}) keeps the price of 50 and the mrp of 60 but has 1 in stock instead of 4.
Json saved(const char* id, Json extra = Json::object()) {
    Json p{{"id", id}, {"name", std::string("Saved ") + id}, {"sale_price", 50}, {"mrp", 60}, {"stock_qty", 4}};
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

// The ids array is derived from the items themselves, so the two halves of the body cannot
// disagree. An empty items array gives two empty arrays, which is how the tests describe a
// wishlist with nothing in it.
Json reply(Json items) {
    Json ids = Json::array();
    for (const Json& item : items) ids.push_back(json::text(json::at(item, "id")).toStdString());
    return Json{{"ids", ids}, {"items", items}};
}

// Opens the tab with a given first wishlist and returns once both it and the hidden store page
// have stopped loading. Tests can therefore read the state at once and swap the server's replies
// without disturbing the first load.
struct WishlistHarness : StoreTabHost<WishlistTab> {
    explicit WishlistHarness(Json items) {
        // The replies are registered before showTab builds the pages, so the first requests
        // already find them.
        env.server.on("GET", QStringLiteral("/store/categories"), FakeReply::json(Json::array()));
        env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(Json::array()));
        env.server.on("GET", kWishlist, FakeReply::json(reply(std::move(items))));
        // showTab creates the store page before it calls this lambda. The lambda captures this and
        // reads pharmacy only when it runs, so the tab gets the new page and not the initial null.
        showTab([this](QWidget* host) { return new WishlistTab(env.services(), pharmacy, navigation, host); });
        QVERIFY(waitUntil([&] { return !tab->isLoading() && !pharmacy->state().isLoading(); }));
    }
    // Tells which view is on top by the object name of the stack's current page: wishlistContent,
    // wishlistEmpty or wishlistFailure in these tests.
    QString shown() const { return tab->findChild<QStackedWidget*>()->currentWidget()->objectName(); }
    QString countLine() const { return tab->findChild<QLabel*>(QStringLiteral("wishlistCount"))->text(); }
    QString message() const { return messageBarText(tab); }
    // The click goes to the grid's viewport because a scroll area receives its mouse input there,
    // so the point from pointOf has to be in viewport coordinates.
    void click(int row, CardHit part) {
        MedicineGridView* grid = tab->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->pointOf(row, part));
    }
    // Counts the wishlist requests since the server started, the first load included. Tests that
    // need the number of reloads take it beforehand and compare against that value.
    int loads() const { return env.server.count("GET", kWishlist); }
};

}  // namespace

// Each test builds its own harness, with its own server, sign-in and counters, so no test depends
// on what another one left behind. The usual pattern is to let the first load finish, replace a
// server reply, act through the grid or the tab, and then wait for the visible result.
class WishlistTabTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSavedLineCountsMedicines_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << 1 << "1 saved medicine";
        QTest::newRow("two") << 2 << "2 saved medicines";
    }
    void theSavedLineCountsMedicines() {
        QFETCH(int, count);
        QFETCH(QString, line);
        Json items = Json::array();
        // Gives the rows distinct ids for the counts used here, 1 and 2. A count of 3 would repeat
        // "b".
        for (int i = 0; i < count; ++i) items.push_back(saved(i ? "b" : "a"));
        WishlistHarness h(items);
        QCOMPARE(h.shown(), QStringLiteral("wishlistContent"));
        QCOMPARE(h.countLine(), line);
        QCOMPARE(h.tab->grid()->gridModel()->rowCount(), count);
    }

    void removingTheLastMedicineEndsInTheEmptyView() {
        // The id holds a space and a slash on purpose. They must reach the server as %20 and %2F,
        // since a bare slash would split the id into two path segments.
        WishlistHarness h(Json::array({saved("a b/c")}));
        h.env.server.on("DELETE", QStringLiteral("/store/wishlist/*"), FakeReply::empty(204));
        const int before = h.loads();
        // The list is emptied on the server before the click, so the reload that follows the
        // removal finds no medicine left.
        h.env.server.on("GET", kWishlist, FakeReply::json(reply(Json::array())));
        h.click(0, CardHit::Heart);
        QVERIFY(waitUntil([&] { return h.wishlistRev.value() == 1; }));
        QCOMPARE(h.env.server.requests("DELETE", QStringLiteral("/store/wishlist/*")).first().target, QByteArray("/store/wishlist/a%20b%2Fc"));
        // Asks for at least one reload, not an exact number: what matters is that the empty view
        // is confirmed by the server.
        QVERIFY(waitUntil([&] { return h.shown() == QStringLiteral("wishlistEmpty") && h.loads() >= before + 1; }));
        QCOMPARE(h.tab->findChild<QLabel*>(QStringLiteral("wishlistEmptyTitle"))->text(), QStringLiteral("Your Wishlist is empty"));
    }

    void aFailedRemovalSaysWhyAndChangesNothing() {
        WishlistHarness h(Json::array({saved("a")}));
        h.env.server.on("DELETE", QStringLiteral("/store/wishlist/*"), FakeReply::json(Json{{"detail", "Not now."}}, 500));
        const int before = h.loads();
        h.click(0, CardHit::Heart);
        QVERIFY(waitUntil([&] { return !h.message().isEmpty(); }));
        QCOMPARE(h.message(), QStringLiteral("Not now."));
        QCOMPARE(MessageBar::current(h.tab)->kind(), MessageKind::error);
        // The counter still at 0 and the unchanged load count show that a refused removal neither
        // announces a change nor fetches the list again.
        QCOMPARE(h.wishlistRev.value(), 0);
        QCOMPARE(h.loads(), before);
        QCOMPARE(h.tab->items().size(), 1u);
    }

    void addToCartIsReportedOnlyWhenTheLineGrew() {
        // One medicine with a single unit and one with none cover both stock limits: the second
        // press on "a" goes over its stock, and "none" starts with nothing to sell.
        WishlistHarness h(Json::array({saved("a", {{"stock_qty", 1}}), saved("none", {{"stock_qty", 0}})}));
        h.click(0, CardHit::Add);
        QVERIFY(waitUntil([&] { return h.pharmacy->state().quantity(QStringLiteral("a")) == 1; }));
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Added to cart."); }));
        // Clears the first message so that the next wait can only be ended by a new one.
        MessageBar::dismissIn(h.tab);
        // The second unit is beyond the stock: the store's reason shows, not "Added to cart.".
        h.click(0, CardHit::Add);
        QVERIFY(waitUntil([&] { return !h.message().isEmpty(); }));
        QCOMPARE(h.message(), QStringLiteral("Only 1 available for this medicine."));
        // Leaves time for a late reply to replace the message, then checks the text again.
        QTest::qWait(20);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.message(), QStringLiteral("Only 1 available for this medicine."));
        QCOMPARE(h.pharmacy->state().quantity(QStringLiteral("a")), 1);
        // "Out of stock" cannot be pressed.
        MessageBar::dismissIn(h.tab);
        h.click(1, CardHit::Add);
        // Nothing is expected to happen, so there is no event to wait for. The pause and the
        // drained replies give a wrong message or cart line the chance to appear.
        QTest::qWait(20);
        QVERIFY(h.env.waitForReplies());
        QVERIFY(h.message().isEmpty());
        QVERIFY(!h.pharmacy->state().cart().contains(QStringLiteral("none")));
    }

    void aFailedFirstLoadOffersTryAgainAndAFailedReloadKeepsTheCards() {
        WishlistHarness h(Json::array({saved("a")}));
        // The first load has already succeeded, so this 503 meets a tab that has cards to keep. It
        // stays on the content view and shows no message.
        h.env.server.on("GET", kWishlist, FakeReply::json(Json{{"detail", "Wishlist offline."}}, 503));
        fireAndForget(h.tab->load());
        QVERIFY(waitUntil([&] { return !h.tab->isLoading(); }));
        QCOMPARE(h.shown(), QStringLiteral("wishlistContent"));
        QCOMPARE(h.tab->items().size(), 1u);
        QVERIFY(h.message().isEmpty());

        WishlistHarness fresh(Json::array());
        fresh.env.server.on("GET", kWishlist, FakeReply::json(Json{{"detail", "Wishlist offline."}}, 503));
        // The harness's own tab has already loaded, so a first load can no longer fail there. A
        // second tab on the same host gets the 503 as its first reply and shows the server's
        // detail in the failure view.
        auto* again = new WishlistTab(fresh.env.services(), fresh.pharmacy, fresh.navigation, fresh.tab->parentWidget());
        fresh.tab->parentWidget()->layout()->addWidget(again);
        again->show();
        QVERIFY(waitUntil([&] { return !again->isLoading(); }));
        QCOMPARE(again->findChild<QStackedWidget*>()->currentWidget()->objectName(), QStringLiteral("wishlistFailure"));
        QCOMPARE(again->findChild<QLabel*>(QStringLiteral("wishlistFailureText"))->text(), QStringLiteral("Wishlist offline."));
        // The server recovers before the retry is pressed, so the same button leads from the
        // failure view to a list with one medicine.
        fresh.env.server.on("GET", kWishlist, FakeReply::json(reply(Json::array({saved("z")}))));
        again->findChild<QPushButton*>(QStringLiteral("wishlistFailureRetry"))->click();
        QVERIFY(waitUntil([&] { return again->items().size() == 1; }));
    }

    void itReloadsOnActivationAndOnTheCounter() {
        WishlistHarness h(Json::array({saved("a")}));
        const int before = h.loads();
        h.tab->setActive(true);
        QVERIFY(waitUntil([&] { return h.loads() == before + 1; }));
        // Going inactive first makes the next setActive(true) a real activation. The total of
        // before + 2 leaves no room for a load caused by deactivating.
        h.tab->setActive(false);
        h.tab->setActive(true);
        QVERIFY(waitUntil([&] { return h.loads() == before + 2; }));
        h.wishlistRev.bump();
        QVERIFY(waitUntil([&] { return h.loads() == before + 3; }));
    }
};

QTEST_MAIN(WishlistTabTest)
#include "wishlist_tab_test.moc"
