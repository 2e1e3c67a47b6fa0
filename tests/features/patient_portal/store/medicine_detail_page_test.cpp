// A store medicine's page against the loopback fake server: its pictures and thumbnails, the
// stepper's cap and the store's word on each unit, the out-of-stock state, the purchase buttons,
// the wishlist toggle, the pincode check and the refresh.

#include "core/images/remote_image_loader.h"
#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/medicine_detail_page.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/test_services.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Drives a real page inside a real navigator and compares three things: what its widgets show,
// what the shared cart and wishlist state holds, and which requests the fake server received. A
// test builds a harness, sets the replies and cart contents that must exist beforehand, then calls
// open(), which pushes the page and waits for its detail request to end. From then on the test
// clicks widgets found by object name. The card's record goes in through open() and the server's
// record through the harness constructor, so a test can tell which of the two the page used. Slow
// outcomes are awaited with waitUntil; the rest is compared right after the click.
Q_DECLARE_METATYPE(Json)

namespace {

// The id holds a blank and a slash on purpose: put into a URL unencoded, it would split into two
// path segments. Routes are registered under the decoded path, while the recorded target keeps the
// encoded form.
const QString kId = QStringLiteral("med 7/a");
const QString kPath = QStringLiteral("/store/medicines/med 7/a");

// Starts from a medicine that is in stock at 102 with a list price of 120, then lets the keys of
// extra replace or join those fields. A null in extra is stored as null; it does not remove the
// key.
Json medicine(Json extra = Json::object()) {
    Json m{{"id", "med 7/a"}, {"name", "Arnica Montana 30C"}, {"sale_price", 102}, {"mrp", 120}, {"in_stock", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it) m[it.key()] = it.value();
    return m;
}

// Members are destroyed in reverse order, so the navigator goes before the state, and the state
// before the services and counters it was built with. Keep env first and navigator after state
// when adding fields.
struct DetailHarness {
    // Without an argument the reply is null, which the detail route turns into a 500; any other
    // value is sent as the record.
    explicit DetailHarness(Json detailReply = Json()) {
        env.signInAs(fixtures::patient());
        // The two counters are linked before navigation is handed to PharmacyState below.
        navigation.cartRev = &cartRev;
        navigation.wishlistRev = &wishlistRev;
        // Empty defaults, so a load of the catalogue or wishlist gets an answer. A test that needs
        // other contents registers the same path again and relies on the later registration.
        env.server.on("GET", QStringLiteral("/store/categories"), FakeReply::json(Json::array()));
        env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(Json::array()));
        env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json::object()));
        reply = detailReply;
        // The handler reads reply when the request comes in, not when it is registered, so a test
        // can change h.reply and press refresh to get the new record. It captures this, so the
        // harness must stay where it was built.
        env.server.on("GET", kPath, [this](const RecordedRequest&) {
            return reply.is_null() ? FakeReply::json(Json{{"detail", "down"}}, 500) : FakeReply::json(reply);
        });
        state = std::make_unique<PharmacyState>(env.services(), navigation);
        // Stands in for the real checkout: it notes how many units the cart holds at that moment
        // and finishes at once, so a purchase test sees both that the checkout opened and with
        // what quantity.
        state->setCheckoutOpener([this](QWidget*, PharmacyState& s) -> QCoro::Task<void> {
            checkouts << s.quantity(kId);
            co_return;
        });
        // The state is its own context object, so the connection ends with it. Just the text is
        // kept; the flag that comes with it is dropped.
        QObject::connect(state.get(), &PharmacyState::message, state.get(), [this](const QString& t, bool) { messages << t; });
        navigator.resize(1280, 820);
        // The root must be there before a page is pushed. It counts as depth 0, so an open
        // medicine page means depth 1.
        navigator.setRoot(new QWidget);
        navigator.show();
    }
    // The QVERIFY here leaves open() alone when it fails: the test is marked as failed, but its
    // body goes on after the call.
    void open(const Json& product) {
        page = new MedicineDetailPage(env.services(), *state, kId, product, [this] { ++cartOpened; });
        // The navigator and page are passed as parameters because a coroutine copies those into
        // its own frame. Captures would live in the temporary lambda, which is gone when this
        // statement ends, while the coroutine may still be suspended.
        fireAndForget([](Navigator* n, QWidget* p) -> QCoro::Task<void> { co_await n->push(p, QStringLiteral("medicine")); }(&navigator, page));
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
    }
    template <typename T>
    T* find(const char* name) const {
        // Searches the whole tree below the page and gives null when nothing has that name and
        // type. text() and shown() use the result directly, so they need a widget that exists.
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* name) const { return find<QLabel>(name)->text(); }
    // Asks whether the widget would show if the page did, so the answer does not depend on the
    // window being exposed on screen.
    bool shown(const char* name) const { return find<QWidget>(name)->isVisibleTo(page); }
    // Having no message bar reads as an empty string, which lets a test check for silence with
    // isEmpty().
    QString bar() const {
        MessageBar* b = MessageBar::current(page);
        return b ? b->text() : QString();
    }

    TestServices env;
    RevisionCounter cartRev;
    RevisionCounter wishlistRev;
    PortalNavigation navigation;
    std::unique_ptr<PharmacyState> state;
    Navigator navigator;
    MedicineDetailPage* page = nullptr;
    Json reply;
    QList<int> checkouts;
    QStringList messages;
    int cartOpened = 0;
};

}  // namespace

// Qt Test runs the private slots as tests and feeds a test from the slot of the same name ending
// in _data, one run per row. Each test builds its own harness, so carts, routes and messages do
// not carry over.
class MedicineDetailPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the choice of source: images wins over image_url when it has entries, as a.png
    // is missing from the two-picture result. An empty string is dropped, so "" plus b.png leaves
    // one picture and no strip, but a single blank counts as an entry and brings the strip.
    void picturesAndThumbnails_data() {
        QTest::addColumn<Json>("extra");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<bool>("strip");
        QTest::newRow("neither images nor image_url") << Json::object() << QStringList{} << false;
        QTest::newRow("image_url only") << Json{{"image_url", "http://127.0.0.1:9/a.png"}} << QStringList{"http://127.0.0.1:9/a.png"} << false;
        QTest::newRow("an empty entry and one address") << Json{{"images", Json::array({"", "http://127.0.0.1:9/b.png"})}}
                                                        << QStringList{"http://127.0.0.1:9/b.png"} << false;
        QTest::newRow("two pictures") << Json{{"images", Json::array({"http://127.0.0.1:9/b.png", "http://127.0.0.1:9/c.png"})},
                                              {"image_url", "http://127.0.0.1:9/a.png"}}
                                      << QStringList{"http://127.0.0.1:9/b.png", "http://127.0.0.1:9/c.png"} << true;
        QTest::newRow("blanks stay an entry") << Json{{"images", Json::array({" ", "http://127.0.0.1:9/c.png"})}}
                                              << QStringList{" ", "http://127.0.0.1:9/c.png"} << true;
    }
    void picturesAndThumbnails() {
        QFETCH(Json, extra);
        QFETCH(QStringList, pictures);
        QFETCH(bool, strip);
        DetailHarness h(medicine(extra));
        // The card's record has no pictures, so what the page lists must come from the detail
        // reply.
        h.open(medicine());
        QCOMPARE(h.page->pictures(), pictures);
        QCOMPARE(h.shown("medicineThumbnails"), strip);
        if (!strip) return;
        auto* second = h.find<QToolButton>("medicineThumb1");
        QVERIFY(second);
        // Thumbnails are numbered from 0, so medicineThumb1 selects index 1 and the large picture
        // must take the second address.
        second->click();
        QCOMPARE(h.page->imageIndex(), 1);
        QCOMPARE(h.page->findChild<RemoteImageView*>(QStringLiteral("medicinePicture"))->source(), pictures.at(1));
    }

    void theStepperStopsAtTheCap_data() {
        QTest::addColumn<Json>("extra");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("quantity");
        // Without a stock figure the cap is 20, so 5 of the 25 presses have no effect. A figure of
        // 3 caps at 3, and a figure of 0 caps at 0 even though in_stock is true.
        QTest::newRow("no stock figure: 20") << Json::object() << 25 << 20;
        QTest::newRow("stock 3") << Json{{"stock_qty", 3}} << 5 << 3;
        QTest::newRow("stock 0, listed in stock") << Json{{"stock_qty", 0}} << 2 << 0;
    }
    void theStepperStopsAtTheCap() {
        QFETCH(Json, extra);
        QFETCH(int, presses);
        QFETCH(int, quantity);
        DetailHarness h(medicine(extra));
        // The card and the reply carry the same stock, so the cap does not depend on which record
        // is in use.
        h.open(medicine(extra));
        auto* plus = h.find<QToolButton>("medicinePlus");
        for (int i = 0; i < presses; ++i) plus->click();
        QCOMPARE(h.page->quantity(), quantity);
        QCOMPARE(h.state->quantity(kId), quantity);
        QCOMPARE(h.text("medicineQty"), QString::number(quantity));
        // The page stops at its own cap without a message; a message comes when the store refuses
        // a unit.
        QVERIFY(h.messages.isEmpty());
        if (quantity == 0) {
            // With a cap of 0 the main button is a second way to add a unit, and it has to respect
            // the cap too.
            h.find<QPushButton>("medicineMain")->click();
            QCOMPARE(h.page->quantity(), 0);
            QCOMPARE(h.find<QPushButton>("medicineMain")->text(), QStringLiteral("Add to cart"));
        }
    }

    void aUnitTheStoreRefusesIsNotShownAsTaken() {
        DetailHarness h(medicine({{"stock_qty", 5}}));
        // The store knows a stock of 1 from its catalogue; the page's record says 5.
        h.env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(Json::array({medicine({{"stock_qty", 1}})})));
        // The catalogue must be loaded before the page opens, or the state would not know the
        // stock of 1 that makes it refuse.
        QVERIFY(runTask(h.state->load()).ok());
        h.open(medicine({{"stock_qty", 5}}));
        auto* plus = h.find<QToolButton>("medicinePlus");
        // The first press is accepted. The second is within the page's cap of 5 but beyond the
        // store's 1, so the page has to fall back to the state's count and not show its own 2.
        plus->click();
        plus->click();
        QCOMPARE(h.page->quantity(), 1);
        QCOMPARE(h.text("medicineQty"), QStringLiteral("1"));
        QCOMPARE(h.messages, QStringList{"Only 1 available for this medicine."});
    }

    void outOfStockDisablesBuyingButNotTakingOff() {
        // The text "yes" is not the boolean true, so the page treats the medicine as out of stock
        // although the card's record says it is in stock.
        DetailHarness h(medicine({{"in_stock", "yes"}}));
        // The units go into the cart before the page exists, so its quantity of 2 has to be read
        // from the state when it opens.
        h.state->add(kId);
        h.state->add(kId);
        h.open(medicine());
        QCOMPARE(h.text("medicineStock"), QStringLiteral("Currently out of stock"));
        QVERIFY(!h.find<QPushButton>("medicineMain")->isEnabled());
        QVERIFY(!h.find<QPushButton>("medicineBuy")->isEnabled());
        // The caption follows the quantity, not the stock: with 2 in the cart it reads "Go to
        // cart" even while disabled.
        QCOMPARE(h.find<QPushButton>("medicineMain")->text(), QStringLiteral("Go to cart"));
        h.find<QToolButton>("medicinePlus")->click();
        QCOMPARE(h.page->quantity(), 2);
        h.find<QToolButton>("medicineMinus")->click();
        QCOMPARE(h.page->quantity(), 1);
        QCOMPARE(h.state->quantity(kId), 1);
    }

    void goToCartAndAddToCartFollowTheQuantity() {
        DetailHarness h(medicine());
        h.state->add(kId);
        h.open(medicine());
        auto* main = h.find<QPushButton>("medicineMain");
        QCOMPARE(main->text(), QStringLiteral("Go to cart"));
        h.find<QToolButton>("medicineMinus")->click();
        QCOMPARE(main->text(), QStringLiteral("Add to cart"));
        h.find<QToolButton>("medicineMinus")->click();   // nothing below 0
        QCOMPARE(h.page->quantity(), 0);
        main->click();
        QCOMPARE(h.state->quantity(kId), 1);
        QCOMPARE(main->text(), QStringLiteral("Go to cart"));
        // The same button now has another effect: with one unit in the cart, a press closes the
        // page and runs the cart callback once, where the press at 0 added a unit.
        main->click();
        QVERIFY(waitUntil([&] { return h.navigator.depth() == 0; }));
        QCOMPARE(h.cartOpened, 1);
    }

    void buyNowPutsOneUnitInAndOpensTheCheckout() {
        DetailHarness h(medicine());
        h.open(medicine());
        // At quantity 0 the button adds a unit before the checkout opens, hence the recorded 1.
        // The second press finds 1 in the cart and adds nothing, and the page stays open beneath.
        h.find<QPushButton>("medicineBuy")->click();
        QVERIFY(waitUntil([&] { return h.checkouts.size() == 1; }));
        QCOMPARE(h.checkouts, QList<int>{1});
        h.find<QPushButton>("medicineBuy")->click();
        QVERIFY(waitUntil([&] { return h.checkouts.size() == 2; }));
        QCOMPARE(h.checkouts.last(), 1);
        QCOMPARE(h.navigator.depth(), 1);
    }

    void textsChipsAndPrices() {
        // The odd values are deliberate: 15.7 percent is cut to 15 and not rounded to 16, a text
        // of blanks counts as no text, and an empty manufacturer leaves "30 ml" without a
        // separator in front.
        DetailHarness h(medicine({{"category", "Dilutions"},
                                  {"discount_percent", 15.7},
                                  {"brand", "Sunleaf"},
                                  {"short_description", "Short words."},
                                  {"uses", "   "},
                                  {"manufacturer", ""},
                                  {"pack_size", "30 ml"},
                                  {"return_policy", "Seven days."}}));
        h.open(medicine());
        QCOMPARE(h.text("medicineDiscount"), QStringLiteral("15% OFF"));
        QCOMPARE(h.text("medicineCategory"), QStringLiteral("Dilutions"));
        QCOMPARE(h.text("medicineBrand"), QStringLiteral("by Sunleaf"));
        QVERIFY(!h.shown("medicineComposition"));
        QCOMPARE(h.text("medicinePrice"), QStringLiteral("₹102"));
        QCOMPARE(h.text("medicineMrp"), QStringLiteral("MRP ₹120"));
        QCOMPARE(h.text("medicineStock"), QStringLiteral("In stock • Secure checkout • Trackable delivery"));
        QCOMPARE(h.text("medicineInfoText0"), QStringLiteral("Short words."));
        QVERIFY(h.shown("medicineInfo0"));
        QVERIFY(!h.shown("medicineInfo1"));   // only blanks
        QVERIFY(!h.shown("medicineInfo2"));
        QCOMPARE(h.text("medicineInfoText4"), QStringLiteral("30 ml"));
        QCOMPARE(h.text("medicineInfoText5"), QStringLiteral("Seven days."));

        // An empty description hides the card even with a short one; no list price above the sale price.
        h.reply = medicine({{"description", ""}, {"short_description", "Short."}, {"mrp", 90}, {"discount_percent", 0},
                            {"manufacturer", "Sunleaf Ltd"}, {"pack_size", "30 ml"}});
        h.find<QToolButton>("medicineRefresh")->click();
        // Waiting for the joined text shows that the new record has arrived; the checks for hidden
        // parts would otherwise look at the old one.
        QVERIFY(waitUntil([&] { return h.text("medicineInfoText4") == QStringLiteral("Sunleaf Ltd • 30 ml"); }));
        QVERIFY(!h.shown("medicineInfo0"));
        QVERIFY(!h.shown("medicineMrp"));
        QVERIFY(!h.shown("medicineDiscount"));
    }

    void aFailedDetailRequestKeepsTheCardsRecord() {
        DetailHarness h;   // the detail request fails
        h.open(medicine({{"name", "From the card"}}));
        QCOMPARE(h.text("medicineName"), QStringLiteral("From the card"));
        // The failure is silent because the card's record is still there to show.
        QVERIFY(h.bar().isEmpty());
        QCOMPARE(h.env.server.requests("GET", kPath).first().target, QByteArray("/store/medicines/med%207%2Fa"));
    }

    void thePincodeCheck() {
        DetailHarness h(medicine());
        h.env.server.on("GET", kPath + QStringLiteral("/delivery-estimate"),
                        FakeReply::json(Json{{"estimated_delivery_label", "Tue, 22 Dec"}, {"days", 3}}));
        h.open(medicine());
        auto* pin = h.find<QLineEdit>("medicinePincode");
        // Five keys give four digits, since the letter is dropped, so the first Return meets an
        // incomplete pincode.
        QTest::keyClicks(pin, QStringLiteral("41a10"));
        QCOMPARE(pin->text(), QStringLiteral("4110"));   // digits only
        pin->setFocus();
        QTest::keyClick(pin, Qt::Key_Return);
        QCOMPARE(h.bar(), QStringLiteral("Enter a valid 6-digit pincode."));
        // 4110 followed by 3899 would be eight digits; the field keeps the first six.
        QTest::keyClicks(pin, QStringLiteral("3899"));
        QCOMPARE(pin->text(), QStringLiteral("411038"));   // six at most
        // The count of 0 shows that the short pincode was refused on the page, without a request.
        QCOMPARE(h.env.server.count("GET", kPath + QStringLiteral("/delivery-estimate")), 0);
        QTest::keyClick(pin, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.shown("medicineEstimate"); }));
        QCOMPARE(h.text("medicineEstimate"), QStringLiteral("Estimated delivery: Tue, 22 Dec"));
        QCOMPARE(h.env.server.requests("GET", kPath + QStringLiteral("/delivery-estimate")).first().target,
                 QByteArray("/store/medicines/med%207%2Fa/delivery-estimate?pincode=411038"));

        h.env.server.on("GET", kPath + QStringLiteral("/delivery-estimate"), FakeReply::json(Json{{"detail", "We do not deliver there yet."}}, 422));
        h.find<QPushButton>("medicineCheck")->click();
        // The earlier "Enter a valid" bar may still be up, so the wait is for a bar with some
        // other text. The failed check then leaves the previous estimate standing.
        QVERIFY(waitUntil([&] { return !h.bar().startsWith(QStringLiteral("Enter")) && !h.bar().isEmpty(); }));
        QCOMPARE(h.bar(), QStringLiteral("Could not check delivery: We do not deliver there yet."));
        QCOMPARE(h.text("medicineEstimate"), QStringLiteral("Estimated delivery: Tue, 22 Dec"));
    }

    void theWishlistToggleShowsWhatTheStoreHolds() {
        DetailHarness h(medicine());
        h.env.server.on("POST", QStringLiteral("/store/wishlist/*"), FakeReply::json(Json{{"detail", "Try later."}}, 500));
        h.open(medicine());
        auto* wide = h.find<QPushButton>("medicineWishlist");
        QCOMPARE(wide->text(), QStringLiteral("Add to wishlist"));
        wide->click();
        QVERIFY(waitUntil([&] { return h.messages.size() == 1; }));
        // The message alone does not show that the toggle is over; the button being enabled again
        // does, and the next part needs that.
        QVERIFY(waitUntil([&] { return wide->isEnabled(); }));
        QCOMPARE(h.messages.first(), QStringLiteral("Wishlist update failed: Try later."));
        QVERIFY(!h.page->inWishlist());
        QCOMPARE(wide->text(), QStringLiteral("Add to wishlist"));

        h.env.server.on("POST", QStringLiteral("/store/wishlist/*"), FakeReply::empty(204));
        // The list names the id as well, so reading the wishlist again after the accepted POST
        // confirms the saved state. The heart is pressed this time, and the wide button must
        // follow it.
        h.env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json{{"ids", Json::array({"med 7/a"})}}));
        h.find<QToolButton>("medicineHeart")->click();
        QVERIFY(waitUntil([&] { return h.page->inWishlist(); }));
        QCOMPARE(wide->text(), QStringLiteral("Saved to wishlist"));
        QCOMPARE(h.find<QToolButton>("medicineHeart")->toolTip(), QStringLiteral("Remove from wishlist"));
    }

    void theLayoutPutsTheGalleryBesideThePanelFrom900() {
        DetailHarness h(medicine());
        h.open(medicine());
        h.navigator.resize(939, 800);
        // The new width reaches the page through the layout, so it is awaited before asking. The
        // change lies between page widths of 939 and 940; the 900 in the test's name is not the
        // page's own width.
        QVERIFY(waitUntil([&] { return h.page->width() == 939; }));
        QVERIFY(!h.page->sideBySide());
        h.navigator.resize(940, 800);
        QVERIFY(waitUntil([&] { return h.page->width() == 940; }));
        QVERIFY(h.page->sideBySide());
    }
};

// Creates the application object that widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MedicineDetailPageTest)
#include "medicine_detail_page_test.moc"
