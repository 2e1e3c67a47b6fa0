// The store's cart page and cart sheet against the loopback fake server: the header's count, the
// summary and its savings, the layout at 899 and 900, the line's controls, the product's web page,
// the unknown products, and the sheet following the cart.

#include "core/api/api_client.h"
#include "core/navigation/navigator.h"
#include "core/storage/preference_store.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/store/cart_views.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "features/patient_portal/store/store_test_helpers.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace sr = StoreRecords;

namespace {

// Builds one catalogue entry. The keys of extra are copied in last, so they can add a field such
// as stock_qty or replace a default such as in_stock.
Json product(const char* id, double sale, double mrp, Json extra = Json::object()) {
    Json p{{"id", id}, {"name", std::string("Medicine ") + id}, {"sale_price", sale}, {"mrp", mrp}, {"in_stock", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

// Shows the cart page with a catalogue and a stored cart of the test's choosing. The replies and
// the stored text go in before showTab, because the first load works from them. The constructor
// waits for that load, so a test starts from a filled page and changes it through the buttons or
// state().
struct CartHarness : StoreTabHost<CartTab> {
    CartHarness(Json catalogue, const QString& storedCart, Json wishlistIds = Json::array()) {
        navigation.ordersRev = &ordersRev;
        env.server.on("GET", QStringLiteral("/store/categories"), FakeReply::json(Json::array()));
        env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(catalogue));
        // A lookup of a single product fails, so an id that is in the stored cart but not in the
        // catalogue stays unknown.
        env.server.on("GET", QStringLiteral("/store/medicines/*"), FakeReply::json(Json{{"detail", "x"}}, 503));
        env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json{{"ids", wishlistIds}}));
        env.services().get<PreferenceStore>().setText(QString::fromLatin1(sr::kCartKey), storedCart);
        showTab([this](QWidget* host) { return new CartTab(env.services(), pharmacy, navigation, host); }, QMargins());
        // Both halves are needed: isLoading() alone could be false before the load has begun, and
        // the request count alone is reached while the reply is still on its way.
        QVERIFY(waitUntil([&] { return !pharmacy->state().isLoading() && env.server.count("GET", QStringLiteral("/store/medicines")) > 0; }));
        QVERIFY(waitForPosted());
    }
    // Searches below the tab and gives null when nothing has that name. The cart sheet lies
    // outside the tab, so its test searches the navigator instead.
    template <typename T>
    T* find(const QString& name) const {
        return tab->findChild<T*>(name);
    }
    QString text(const QString& name) const {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The page is drawn again after a change: wait for a label to read as expected.
    bool reads(const QString& name, const QString& wanted) {
        // text() looks the label up again on each poll, so no pointer to a label thrown away by a
        // redraw is kept.
        return waitUntil([&] { return text(name) == wanted; });
    }
    PharmacyState& state() const { return pharmacy->state(); }
};

}  // namespace

// The number at the end of a widget's name is the row on the page, not the product. When a line
// goes, the next one takes over its number, so "_0" can mean another product later in the same
// test.
class CartViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerSummaryAndSavings() {
        // The three products cover the price cases: a sells below its list price, b above it and c
        // at it. Units are 2 + 1 + 1 = 4, and two of the three wishlist ids are not in the
        // catalogue.
        CartHarness h(Json::array({product("a", 80, 100), product("b", 150, 120), product("c", 49.5, 49.5)}),
                      R"({"a":2,"b":1,"c":1})", Json::array({"a", "z", "y"}));
        // Waiting for the header first lets the checks below read the same drawn page without
        // waits of their own.
        QVERIFY(h.reads(QStringLiteral("cartCountLine"),
                        QStringLiteral("4 items • Review medicines, quantities and delivery before payment.")));
        QCOMPARE(h.text(QStringLiteral("cartItems")), QStringLiteral("4"));
        // 160 + 150 + 49.5 = 359.5, shown whole.
        QCOMPARE(h.text(QStringLiteral("cartMedicineTotal")), QStringLiteral("₹360"));
        QCOMPARE(h.text(QStringLiteral("cartTotal")), QStringLiteral("₹360"));
        // (100 - 80) × 2; a sale price above the list price saves nothing.
        QCOMPARE(h.text(QStringLiteral("cartYouSave")), QStringLiteral("₹40"));
        // The chip counts the wishlist's ids as the server gave them, z and y included.
        QCOMPARE(h.find<QLabel>(QStringLiteral("cartSavedChip"))->accessibleName(), QStringLiteral("3 saved"));
        QCOMPARE(h.text(QStringLiteral("cartMrp_0")), QStringLiteral("₹100"));
        // b lists at 120 and sells at 150, so its row has no list price to strike out or show.
        QCOMPARE(h.text(QStringLiteral("cartMrp_1")), QStringLiteral("<none>"));
        QCOMPARE(h.text(QStringLiteral("cartLineTotal_0")), QStringLiteral("₹160"));

        // One unit of b is left. That turns the header to the singular "item" and removes the
        // savings label altogether, rather than showing ₹0.
        h.state().deleteLine(QStringLiteral("a"));
        h.state().deleteLine(QStringLiteral("c"));
        QVERIFY(h.reads(QStringLiteral("cartCountLine"),
                        QStringLiteral("1 item • Review medicines, quantities and delivery before payment.")));
        QCOMPARE(h.text(QStringLiteral("cartYouSave")), QStringLiteral("<none>"));
    }

    void theSummaryStandsBesideTheLinesFrom900() {
        CartHarness h(Json::array({product("a", 80, 100)}), R"({"a":1})");
        FullCartView* view = h.tab->view();
        // The window is 40 pixels wider than the body, so 939 gives a body of 899, the widest that
        // still stacks the two parts.
        h.navigator.resize(939, 800);
        QVERIFY(waitUntil([&] { return view->bodyWidth() == 899; }));
        QVERIFY(waitUntil([&] { return !view->sideBySide(); }));
        // The body is drawn anew on a change of layout: look its parts up each time.
        const auto part = [&](const char* name) {
            auto* w = h.find<QWidget>(QString::fromLatin1(name));
            return w ? w->geometry() : QRect();
        };
        // Stacked means the summary starts well below the top of the lines. A part not yet drawn
        // gives an empty rectangle with top 0, and 0 > 0 + 50 keeps the wait going.
        QVERIFY(waitUntil([&] { return part("cartSummary").top() > part("cartLines").top() + 50; }));
        // One pixel more makes the body 900, the first width with the summary at the side.
        h.navigator.resize(940, 800);
        QVERIFY(waitUntil([&] { return view->sideBySide(); }));
        QVERIFY(waitUntil([&] { return part("cartSummary").left() > part("cartLines").right(); }));
        QCOMPARE(part("cartSummary").top(), part("cartLines").top());
    }

    void theLineControlsChangeTheCart() {
        // a has ample stock, so its steps from 5 to 6 and back meet no limit; b starts at the
        // limit of 20 units.
        CartHarness h(Json::array({product("a", 10, 10, {{"stock_qty", 500}}), product("b", 20, 25)}), R"({"a":5,"b":20})");
        QVERIFY(h.reads(QStringLiteral("cartQty_0"), QStringLiteral("5")));
        h.find<QToolButton>(QStringLiteral("cartPlus_0"))->click();
        QVERIFY(h.reads(QStringLiteral("cartQty_0"), QStringLiteral("6")));
        h.find<QToolButton>(QStringLiteral("cartMinus_0"))->click();
        QVERIFY(h.reads(QStringLiteral("cartQty_0"), QStringLiteral("5")));
        // At 20 units the store refuses another and says so.
        h.find<QToolButton>(QStringLiteral("cartPlus_1"))->click();
        QVERIFY(waitUntil([&] { return MessageBar::current(h.tab) != nullptr; }));
        QCOMPARE(MessageBar::current(h.tab)->text(), sr::lineLimitText());
        // The refusal must leave the quantity alone as well as show the message.
        QCOMPARE(h.state().quantity(QStringLiteral("b")), 20);
        // "Remove" takes the whole line at once, and the stored cart follows.
        h.find<QPushButton>(QStringLiteral("cartRemove_0"))->click();
        // With a gone, b moves up to row 0, so the 20 read here is b's quantity.
        QVERIFY(h.reads(QStringLiteral("cartQty_0"), QStringLiteral("20")));
        QCOMPARE(h.state().cart().ids(), QStringList{"b"});
        QCOMPARE(h.env.services().get<PreferenceStore>().text(QString::fromLatin1(sr::kCartKey)), QStringLiteral("{\"b\":20}"));
    }

    void theHeartSavesAndTheSavedCountRises() {
        CartHarness h(Json::array({product("a", 10, 10)}), R"({"a":1})", Json::array({"q"}));
        h.env.server.on("POST", QStringLiteral("/store/wishlist/*"), FakeReply::empty(204));
        // Replaces the harness's reply after the first load, so a wishlist read after the save
        // already includes a.
        h.env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json{{"ids", Json::array({"q", "a"})}}));
        QVERIFY(waitUntil([&] { return h.find<QToolButton>(QStringLiteral("cartHeart_0")); }));
        QCOMPARE(h.find<QToolButton>(QStringLiteral("cartHeart_0"))->toolTip(), QStringLiteral("Save to wishlist"));
        h.find<QToolButton>(QStringLiteral("cartHeart_0"))->click();
        // The heart is looked up on each poll and checked for null, since the redraw may replace
        // the button between two polls.
        QVERIFY(waitUntil([&] {
            auto* heart = h.find<QToolButton>(QStringLiteral("cartHeart_0"));
            return heart && heart->toolTip() == QStringLiteral("Remove from wishlist");
        }));
        QCOMPARE(h.find<QLabel>(QStringLiteral("cartSavedChip"))->accessibleName(), QStringLiteral("2 saved"));
        QVERIFY(waitUntil([&] {
            return messageBarText(h.tab) == QStringLiteral("Saved to wishlist.");
        }));
    }

    void theNameOpensTheProductsWebPage() {
        // The id holds a space and a slash. Both must be escaped, to %20 and %2F, or the slash
        // would split the id into two path segments.
        CartHarness h(Json::array({product("a b/c", 10, 10)}), R"({"a b/c":1})");
        QVERIFY(waitUntil([&] { return h.find<QPushButton>(QStringLiteral("cartName_0")); }));
        h.find<QPushButton>(QStringLiteral("cartName_0"))->click();
        QCOMPARE(h.env.urls->opened.size(), 1);
        QCOMPARE(h.env.urls->opened.first().toString(QUrl::FullyEncoded),
                 h.env.api().baseUrl() + QStringLiteral("/store/medicines/a%20b%2Fc/page"));
        // The fake opener now refuses the address, and the page has to answer with a message
        // instead of staying silent.
        h.env.urls->accept = false;
        h.find<QPushButton>(QStringLiteral("cartName_0"))->click();
        QVERIFY(MessageBar::current(h.tab));
        QCOMPARE(MessageBar::current(h.tab)->text(), QStringLiteral("Could not open the product details page."));
    }

    void aCartOfUnknownProductsShowsTheEmptyNoteWhileItHoldsUnits() {
        // The catalogue is empty and single lookups fail, so neither line can be drawn, yet the 2
        // + 1 = 3 units stay in the cart and in the count.
        CartHarness h(Json::array(), R"({"x":2,"y":1})");
        QVERIFY(h.reads(QStringLiteral("cartEmptyTitle"), QStringLiteral("Your cart is empty")));
        QCOMPARE(h.text(QStringLiteral("cartEmptyLine")), QStringLiteral("Browse Pharmacy and add medicines to get started."));
        QCOMPARE(h.state().count(), 3);
        QCOMPARE(h.pharmacy->cartCount(), 3);
    }

    void withoutTheStoreTheCartPageSaysWhereToGo() {
        TestServices env;
        PortalNavigation navigation;
        // A null store is a valid argument: the page shows its note straight from the constructor,
        // so no wait is needed. The tab is declared last and is destroyed before the services and
        // navigation it was given.
        CartTab tab(env.services(), nullptr, navigation, nullptr);
        auto* line = tab.findChild<QLabel*>(QStringLiteral("cartEmptyLine"));
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("Open Pharmacy, add medicines, and they will appear here."));
    }

    void theSheetFollowsTheCart() {
        CartHarness h(Json::array({product("a", 120, 130, {{"stock_qty", 500}}), product("b", 20, 25)}), R"({"a":2,"b":20})");
        // Started without waiting for its end, because the test goes on to work the sheet while it
        // is open.
        fireAndForget(h.pharmacy->openCartSheet());
        QVERIFY(waitUntil([&] { return h.navigator.findChild<QLabel*>(QStringLiteral("cartSheetDetail_0")); }));
        const auto sheetText = [&](const QString& name) {
            auto* label = h.navigator.findChild<QLabel*>(name);
            return label ? label->text() : QString();
        };
        QCOMPARE(sheetText(QStringLiteral("cartSheetDetail_0")), QStringLiteral("₹120  •  Qty 2"));
        // 2 × 120 + 20 × 20 = 640.
        QCOMPARE(sheetText(QStringLiteral("cartSheetTotal")), QStringLiteral("₹640"));
        // b is at its limit of 20, so plus leaves the row as it was.
        h.navigator.findChild<QToolButton*>(QStringLiteral("cartSheetPlus_1"))->click();
        QCOMPARE(sheetText(QStringLiteral("cartSheetDetail_1")), QStringLiteral("₹20  •  Qty 20"));
        h.navigator.findChild<QToolButton*>(QStringLiteral("cartSheetMinus_0"))->click();
        QVERIFY(waitUntil([&] { return sheetText(QStringLiteral("cartSheetDetail_0")) == QStringLiteral("₹120  •  Qty 1"); }));
        // Minus on the last unit removes the line. b then becomes row 0 and the total falls to 20
        // × 20 = 400.
        h.navigator.findChild<QToolButton*>(QStringLiteral("cartSheetMinus_0"))->click();
        QVERIFY(waitUntil([&] { return sheetText(QStringLiteral("cartSheetDetail_0")) == QStringLiteral("₹20  •  Qty 20"); }));
        QCOMPARE(sheetText(QStringLiteral("cartSheetTotal")), QStringLiteral("₹400"));
    }

    void anEmptyCartOpensNoSheet() {
        CartHarness h(Json::array(), QStringLiteral("{}"));
        // With nothing in the cart the task ends by itself and counts as a success, so it can be
        // run to its end here.
        QVERIFY(runTask(h.pharmacy->openCartSheet()).ok());
        QVERIFY(!h.navigator.findChild<BottomSheet*>());
    }
};

QTEST_MAIN(CartViewsTest)
#include "cart_views_test.moc"
