// The store's catalogue page against the loopback fake server: the grid's columns, what a card
// shows, the card's buttons and keys, the cart bar and badge, the search, chips and sort, the
// wishlist view, a failed first load and a failed reload.

#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/store/medicine_detail_page.h"
#include "features/patient_portal/store/medicine_grid.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/store_fixtures.h"
#include "support/test_services.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

// Drives a real PharmacyPage with mouse clicks and key presses, while a scripted server answers
// its requests, and checks the widgets, the store state and the recorded requests. A page test
// builds its own PageHarness, calls open() to get past the first load, then goes through find,
// rowOf and click. A reply scripted before open() shapes the first load; one scripted later shows
// only at the next request. Server work finishes asynchronously, so such steps wait on a request
// count or a revision counter before comparing. The width and card tables call the StoreRecords
// functions directly and need no page.
Q_DECLARE_METATYPE(Json)

namespace sr = StoreRecords;

namespace {

struct PageHarness {
    // Signing in and scripting the routes come first, so the server can already answer when open()
    // builds the page. The navigation gets the addresses of this object's counters and a callback
    // that captures this, so a harness must stay where it was built and not be copied or moved.
    explicit PageHarness(int width = 1280) {
        env.signInAs(fixtures::patient());
        fixtures::scriptStore(env.server);
        navigation.cartRev = &cartRev;
        navigation.ordersRev = &ordersRev;
        navigation.wishlistRev = &wishlistRev;
        navigation.openCart = [this] { ++cartOpened; };
        navigator.resize(width, 800);
    }
    // QVERIFY returns only from the function it stands in. If the wait here times out, the test is
    // marked as failed but its body still runs on after open().
    void open() {
        page = new PharmacyPage(env.services(), navigation, nullptr);
        navigator.setRoot(page);
        navigator.show();
        QVERIFY(waitUntil([&] { return settled(); }));
    }
    // Not loading is also true before a load has begun, so the request count is needed as proof
    // that one took place. An error reply counts too, which lets open() finish when the catalogue
    // answers 503. A first load that fails at the categories never asks for the medicines and
    // would never settle.
    bool settled() const { return !page->state().isLoading() && env.server.count("GET", QStringLiteral("/store/medicines")) > 0; }
    int catalogueLoads() const { return env.server.count("GET", QStringLiteral("/store/medicines")); }
    QString message() const { return messageBarText(page); }
    template <typename T>
    T* find(const char* name) const {
        // Matches on both type and object name, and gives null when either differs, so a wrong T
        // looks just like a missing widget.
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    // Looks the row up afresh at each call, because a search, a chip or the sort changes which
    // product stands in which row. The result is -1 when the id is not in the grid at present.
    int rowOf(const QString& id) const {
        MedicineGridModel* model = page->grid()->gridModel();
        for (int r = 0; r < model->rowCount(); ++r)
            if (sr::idOf(model->productAt(r)) == id) return r;
        return -1;
    }
    void click(const QString& id, CardHit part) {
        MedicineGridView* grid = page->grid();
        const int row = rowOf(id);
        QVERIFY(row >= 0);
        // The scroll comes before pointOf is asked, since scrolling can move the card within the
        // viewport and would make an earlier point stale.
        grid->scrollTo(grid->gridModel()->index(row));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->pointOf(row, part));
    }

    // Members are destroyed from the last to the first, so the navigator goes before the
    // navigation, the counters and the services that the page was given. Moving env or a counter
    // below the navigator would reverse that.
    TestServices env;
    RevisionCounter cartRev;
    RevisionCounter ordersRev;
    RevisionCounter wishlistRev;
    PortalNavigation navigation;
    Navigator navigator;
    PharmacyPage* page = nullptr;
    int cartOpened = 0;
};

// The grid is one page of a stacked widget, and the stack is the parent of its pages, so it can be
// reached even while the failure or the empty page is showing. The object name of the current page
// then tells which view is up.
QStackedWidget* bodyOf(PharmacyPage* page) {
    return page->grid() ? qobject_cast<QStackedWidget*>(page->grid()->parentWidget()) : nullptr;
}

}  // namespace

class PharmacyPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The pairs 500/501, 760/761 and 1000/1001 sit on both sides of a column limit. The ratio has
    // steps of its own: 760 and 761 share 0.58 although the columns go from 3 to 4, and 800 has
    // 0.66 with the columns still at 4.
    void columnsAndProportionsFollowTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::newRow("399") << 399 << 2 << 0.5;
        QTest::newRow("500") << 500 << 2 << 0.53;
        QTest::newRow("501") << 501 << 3 << 0.53;
        QTest::newRow("760") << 760 << 3 << 0.58;
        QTest::newRow("761") << 761 << 4 << 0.58;
        QTest::newRow("800") << 800 << 4 << 0.66;
        QTest::newRow("1000") << 1000 << 4 << 0.66;
        QTest::newRow("1001") << 1001 << 5 << 0.66;
    }
    void columnsAndProportionsFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        QCOMPARE(sr::gridColumns(width), columns);
        // QCOMPARE compares doubles with a small tolerance, so the ratios need not match to the
        // last bit.
        QCOMPARE(sr::catalogueCardRatio(width), ratio);
    }

    void theGridLaysOutAsManyCardsARowAsItsColumns_data() {
        QTest::addColumn<int>("window");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 700;
        QTest::newRow("small") << 480;
    }
    // The expected height rounds the row count up by integer division. With 4 columns, (30 + 3) /
    // 4 gives 8 rows, the last one holding 2 cards; with 5 columns, (30 + 4) / 5 gives 6 full
    // rows.
    void theGridLaysOutAsManyCardsARowAsItsColumns() {
        QFETCH(int, window);
        PageHarness h(window);
        h.open();
        MedicineGridView* grid = h.page->grid();
        QVERIFY(waitUntil([&] { return grid->isVisible() && grid->gridModel()->rowCount() == 30; }));
        const int columns = grid->columns();
        // The expected count comes from the viewport's width, not from the window's, because the
        // page around the grid may take some of the window.
        QCOMPARE(columns, sr::gridColumns(grid->viewport()->width()));
        const QRect first = grid->visualRect(grid->gridModel()->index(0));
        // Rows count from 0, so card columns - 1 ends the first row and card columns starts the
        // second. With 5 columns, cards 0 and 4 share a top edge and card 5 lies below them.
        QCOMPARE(grid->visualRect(grid->gridModel()->index(columns - 1)).top(), first.top());
        QVERIFY(grid->visualRect(grid->gridModel()->index(columns)).top() > first.top());
        // The page scrolls, not the grid: it is as tall as its rows.
        QCOMPARE(grid->height(), (30 + columns - 1) / columns * grid->cellSize().height());
    }

    void aCardShowsPriceBadgeAndBuyControl_data() {
        QTest::addColumn<Json>("product");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("listPrice");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<int>("buy");
        // The Buy values travel through the table as int, which needs no metatype declaration for
        // the enum; the test casts its result in the same way.
        const int add = int(sr::CardFace::Buy::AddButton), stepper = int(sr::CardFace::Buy::Stepper),
                  out = int(sr::CardFace::Buy::OutOfStock);
        // The price is shown in whole rupees, so 99.5 becomes ₹100. The list price appears because
        // 120 is above the selling price.
        QTest::newRow("99.5 under 120") << Json{{"sale_price", 99.5}, {"mrp", 120}, {"in_stock", true}} << 0 << "₹100" << "₹120" << "" << add;
        QTest::newRow("price equal to the list price") << Json{{"sale_price", 120}, {"mrp", 120}, {"in_stock", true}} << 0 << "₹120"
                                                       << "" << "" << add;
        // The percentage is cut, not rounded: 12.9 reads 12% OFF, where rounding would promise 13.
        QTest::newRow("a 12.9 discount") << Json{{"sale_price", 87}, {"mrp", 100}, {"discount_percent", 12.9}, {"in_stock", true}}
                                         << 0 << "₹87" << "₹100" << "12% OFF" << add;
        QTest::newRow("a 0 discount") << Json{{"sale_price", 87}, {"discount_percent", 0}, {"in_stock", true}} << 0 << "₹87" << ""
                                      << "" << add;
        // The card goes by in_stock alone and still offers the add button at 0 units. The refusal
        // comes when the button is pressed, as addingAMedicineWithNoUnitsSaysSoAndAddsNothing
        // shows.
        QTest::newRow("in stock with no units") << Json{{"sale_price", 10}, {"in_stock", true}, {"stock_qty", 0}} << 0 << "₹10" << ""
                                                << "" << add;
        // A missing in_stock counts as out of stock, even with 40 units on hand.
        QTest::newRow("no in_stock, units on hand") << Json{{"sale_price", 10}, {"stock_qty", 40}} << 0 << "₹10" << "" << "" << out;
        // Only a real boolean counts, so the text "true" means out of stock. That also wins over
        // the 2 units already in the cart: no stepper is shown.
        QTest::newRow("in_stock as text") << Json{{"sale_price", 10}, {"in_stock", "true"}} << 2 << "₹10" << "" << "" << out;
        QTest::newRow("two in the cart") << Json{{"sale_price", 10}, {"in_stock", true}} << 2 << "₹10" << "" << "" << stepper;
    }
    void aCardShowsPriceBadgeAndBuyControl() {
        QFETCH(Json, product);
        QFETCH(int, qty);
        QFETCH(QString, price);
        QFETCH(QString, listPrice);
        QFETCH(QString, badge);
        QFETCH(int, buy);
        const sr::CardFace face = sr::catalogueCard(product, qty);
        QCOMPARE(face.price, price);
        QCOMPARE(face.listPrice, listPrice);
        QCOMPARE(face.badge, badge);
        QCOMPARE(int(face.buy), buy);
        // The "in cart" text belongs to the stepper, so the other two controls are not held to any
        // value for it.
        if (face.buy == sr::CardFace::Buy::Stepper) QCOMPARE(face.inCart, QStringLiteral("%1 in cart").arg(qty));
    }

    void theCardButtonsChangeTheCartAndTheBar() {
        PageHarness h;
        h.open();
        QFrame* bar = h.page->cartBar();
        QLabel* badge = h.find<QLabel>("pharmacyCartBadge");
        // The bar and the badge start hidden on an empty cart. The window is already shown by
        // open(), so isVisible() reports the widgets' own state here and not that of an unshown
        // parent.
        QVERIFY(!bar->isVisible());
        QVERIFY(!badge->isVisible());
        h.click(QStringLiteral("m-01"), CardHit::Add);
        QCOMPARE(h.page->state().quantity(QStringLiteral("m-01")), 1);
        // Plus can be hit only now, since the card swaps its add button for the stepper once the
        // first unit is in the cart.
        h.click(QStringLiteral("m-01"), CardHit::Plus);
        h.click(QStringLiteral("m-02"), CardHit::Add);
        QCOMPARE(h.page->state().quantity(QStringLiteral("m-01")), 2);
        QVERIFY(bar->isVisible());
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("3"));
        // 2 × 102 + 130; the word stays plural.
        QCOMPARE(h.find<QLabel>("pharmacyCartBarText")->text(), QStringLiteral("3 items  •  ₹334"));
        // Two presses take m-01 from 2 to 0 and one takes m-02 from 1 to 0. A line that reaches 0
        // leaves the cart, so the cart ends empty and not with zero lines.
        h.click(QStringLiteral("m-01"), CardHit::Minus);
        h.click(QStringLiteral("m-01"), CardHit::Minus);
        h.click(QStringLiteral("m-02"), CardHit::Minus);
        QVERIFY(h.page->state().cart().isEmpty());
        QVERIFY(!bar->isVisible());
        QVERIFY(!badge->isVisible());
        // Six accepted clicks, three that add and three that take off, move the revision by one
        // each.
        QCOMPARE(h.cartRev.value(), 6);
    }

    void addingAMedicineWithNoUnitsSaysSoAndAddsNothing() {
        PageHarness h;
        h.open();
        // Lycopodium is listed in stock with no units on hand.
        h.click(QStringLiteral("m-10"), CardHit::Add);
        QVERIFY(h.page->state().cart().isEmpty());
        QCOMPARE(h.message(), QStringLiteral("This medicine is currently out of stock."));
    }

    void theHeartSavesToTheWishlist() {
        PageHarness h;
        h.env.server.on("POST", QStringLiteral("/store/wishlist/*"), FakeReply::empty(204));
        h.open();
        h.click(QStringLiteral("m-03"), CardHit::Heart);
        // The click returns before the POST is answered, so the test waits on the counter that
        // moves once the toggle has gone through.
        QVERIFY(waitUntil([&] { return h.wishlistRev.value() == 1; }));
        QCOMPARE(h.env.server.requests("POST", QStringLiteral("/store/wishlist/*")).first().target, QByteArray("/store/wishlist/m-03"));
        QCOMPARE(h.message(), QStringLiteral("Saved to wishlist."));
    }

    void aCardOpensTheMedicinesPageByClickAndByReturn() {
        PageHarness h;
        h.open();
        h.click(QStringLiteral("m-02"), CardHit::Open);
        QVERIFY(waitUntil([&] { return qobject_cast<MedicineDetailPage*>(h.navigator.currentPage()); }));
        auto* detail = qobject_cast<MedicineDetailPage*>(h.navigator.currentPage());
        QCOMPARE(json::str(detail->product(), "name"), QStringLiteral("Belladonna 200C"));
        h.navigator.pop();
        // The catalogue must be the current page again before the grid can take the focus and the
        // keys.
        QVERIFY(waitUntil([&] { return h.navigator.currentPage() == h.page; }));

        MedicineGridView* grid = h.page->grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->gridModel()->index(h.rowOf(QStringLiteral("m-05"))));
        // The keys act on the current card, which the test has set to m-05: its quantity goes 1, 2
        // and back to 1.
        QTest::keyClick(grid, Qt::Key_Plus);
        QTest::keyClick(grid, Qt::Key_Plus);
        QTest::keyClick(grid, Qt::Key_Minus);
        QCOMPARE(h.page->state().quantity(QStringLiteral("m-05")), 1);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return qobject_cast<MedicineDetailPage*>(h.navigator.currentPage()); }));
        // The detail page starts from the quantity already in the cart, here the 1 left by the
        // keys.
        QCOMPARE(qobject_cast<MedicineDetailPage*>(h.navigator.currentPage())->quantity(), 1);
    }

    void theSearchFieldHasTheFocusAndSearchesAfterTheLastKey() {
        PageHarness h;
        h.open();
        QLineEdit* search = h.page->searchField();
        QVERIFY(waitUntil([&] { return search->hasFocus(); }));
        const int before = h.catalogueLoads();
        // The keys go to whatever widget has the focus, not to the search field by name, so the
        // text arrives only if the page really focused the field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("arnica"));
        // Six keys must lead to exactly one more load, because a key typed within the delay puts
        // the search off again.
        QVERIFY(waitUntil([&] { return h.catalogueLoads() == before + 1 && !h.page->state().isLoading(); }));
        QCOMPARE(h.env.server.requests("GET", QStringLiteral("/store/medicines")).last().query.queryItemValue("q"), QStringLiteral("arnica"));
        QCOMPARE(h.page->state().products().size(), 2u);
        QCOMPARE(h.find<QLabel>("pharmacyCount")->text(), QStringLiteral("2 products"));
        // A second, unwanted load would need time to appear. The short wait and the drained
        // replies give it that chance before the count is compared again.
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.catalogueLoads(), before + 1);
        // A search that finds nothing says so.
        search->setText(QStringLiteral("zzz"));
        QVERIFY(waitUntil([&] { return h.catalogueLoads() == before + 2 && !h.page->state().isLoading(); }));
        QCOMPARE(bodyOf(h.page)->currentWidget()->objectName(), QStringLiteral("pharmacyEmpty"));
        QCOMPARE(h.find<QLabel>("pharmacyEmptyTitle")->text(), QStringLiteral("No medicines found"));
    }

    void chipsAndSortLoadTheCatalogue() {
        PageHarness h;
        h.open();
        auto* tinctures = h.find<QPushButton>("pharmacyChip2");
        QVERIFY(tinctures);
        QCOMPARE(tinctures->text(), QStringLiteral("Mother Tinctures"));
        // Taken once as the base; the steps below expect loads + 1 to loads + 4, so an extra load
        // at one step breaks the later waits.
        int loads = h.catalogueLoads();
        tinctures->click();
        QVERIFY(waitUntil([&] { return h.catalogueLoads() == loads + 1 && !h.page->state().isLoading(); }));
        QCOMPARE(h.page->state().products().size(), 5u);
        QVERIFY(tinctures->isChecked());
        // The chosen chip once more loads again.
        tinctures->click();
        QVERIFY(waitUntil([&] { return h.catalogueLoads() == loads + 2 && !h.page->state().isLoading(); }));
        auto* sort = h.find<QComboBox>("pharmacySort");
        sort->setCurrentIndex(3);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the test has to emit it itself.
        Q_EMIT sort->activated(3);
        QVERIFY(waitUntil([&] { return h.catalogueLoads() == loads + 3 && !h.page->state().isLoading(); }));
        // The sort keeps the chosen category, and the empty search is still sent as "q=". The
        // space in the category is encoded as %20.
        QCOMPARE(h.env.server.requests("GET", QStringLiteral("/store/medicines")).last().target,
                 QByteArray("/store/medicines?q=&category=Mother%20Tinctures&sort=price_high"));
        QCOMPARE(json::str(h.page->state().products().front(), "name"), QStringLiteral("Crataegus Oxyacantha Q"));
        h.find<QPushButton>("pharmacyChip0")->click();
        QVERIFY(waitUntil([&] { return h.catalogueLoads() == loads + 4 && !h.page->state().isLoading(); }));
        // The first chip stands for no category at all, so the optional is empty and the full 30
        // products return.
        QVERIFY(!h.page->state().category().has_value());
        QCOMPARE(h.page->state().products().size(), 30u);
    }

    void theWishlistViewShowsTheSavedMedicinesWithoutFilters() {
        PageHarness h;
        h.open();
        h.find<QPushButton>("pharmacyWishlist")->click();
        // The first load has already asked for the wishlist once; opening the view asks again,
        // hence 2.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/store/wishlist")) == 2; }));
        QVERIFY(waitUntil([&] { return h.page->grid()->gridModel()->rowCount() == 3; }));
        QVERIFY(!h.find<QComboBox>("pharmacySort")->isVisible());
        QVERIFY(!h.find<QPushButton>("pharmacyChip0")->isVisible());
        // The new reply is seen only at the next wishlist request, which is the second opening of
        // the view below.
        h.env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json::object()));
        h.find<QPushButton>("pharmacyShop")->click();
        QVERIFY(h.find<QComboBox>("pharmacySort")->isVisible());
        // Compared without a wait: the catalogue's rows are still held and return at once with the
        // shop view.
        QCOMPARE(h.page->grid()->gridModel()->rowCount(), 30);
        h.find<QPushButton>("pharmacyWishlist")->click();
        QVERIFY(waitUntil([&] { return h.page->state().wishlistItems().empty(); }));
        // An empty search and an empty wishlist share this page; the title and the line tell them
        // apart.
        QCOMPARE(bodyOf(h.page)->currentWidget()->objectName(), QStringLiteral("pharmacyEmpty"));
        QCOMPARE(h.find<QLabel>("pharmacyEmptyTitle")->text(), QStringLiteral("Your wishlist is empty"));
        QCOMPARE(h.find<QLabel>("pharmacyEmptyLine")->text(), QStringLiteral("Tap the heart on any medicine to save it here."));
    }

    void aFailedFirstLoadOffersARetryAndAFailedReloadKeepsTheGrid() {
        PageHarness h;
        // Replaces the medicines route that the harness has scripted, and must come before open()
        // for the first load to meet it.
        h.env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(Json{{"detail", "The store is closed."}}, 503));
        h.open();
        QStackedWidget* body = bodyOf(h.page);
        QCOMPARE(body->currentWidget()->objectName(), QStringLiteral("pharmacyFailure"));
        QCOMPARE(h.find<QLabel>("pharmacyFailureText")->text(), QStringLiteral("The store is closed."));
        // Scripts the whole store again, which puts the working medicines route back for the
        // retry.
        fixtures::scriptStore(h.env.server);
        h.find<QPushButton>("pharmacyFailureRetry")->click();
        QVERIFY(waitUntil([&] { return h.catalogueLoads() == 2 && !h.page->state().isLoading(); }));
        QCOMPARE(body->currentWidget(), h.page->grid());

        // The first chip repeats the question already shown, so this is a reload and the old rows
        // may stay. A failed load for a different question would clear them.
        h.env.server.on("GET", QStringLiteral("/store/categories"), FakeReply::json(Json{{"detail", "Busy."}}, 500));
        h.find<QPushButton>("pharmacyChip0")->click();
        // The third categories request follows those of the failed first load and of the retry.
        // The medicines count is no use here, as a load that fails at the categories stops before
        // it asks for them.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/store/categories")) == 3 && !h.page->state().isLoading(); }));
        QCOMPARE(body->currentWidget(), h.page->grid());
        QCOMPARE(h.page->grid()->gridModel()->rowCount(), 30);
        QCOMPARE(h.message(), QStringLiteral("Could not load medicines: Busy."));
        QCOMPARE(MessageBar::current(h.page)->kind(), MessageKind::error);
    }

    void theCartButtonOpensTheCartPage() {
        PageHarness h;
        h.open();
        h.find<QToolButton>("pharmacyCartButton")->click();
        // The button runs the navigation's openCart callback within the click, so no wait is
        // needed.
        QCOMPARE(h.cartOpened, 1);
    }
};

// The class is declared in this source file, so its moc output has to be included below for
// Q_OBJECT to link.
QTEST_MAIN(PharmacyPageTest)
#include "pharmacy_page_test.moc"
