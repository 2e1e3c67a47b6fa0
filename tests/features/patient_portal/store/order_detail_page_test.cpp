// An order's page against the loopback fake server: the heading and progress, the courier box
// and its tracking address, the WhatsApp update, "Order now", the amounts, an unpaid order, a
// missing or refused order, the order of overlapping loads, the bill and the invoice preview.

#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/store/order_detail_page.h"
#include "features/patient_portal/store/order_records.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/store_fixtures.h"
#include "support/test_services.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

// Opens the page on an order served by the fake server and reads back its widgets, the requests
// made, and what reached the fake browser, clipboard and file picker. The harness keeps the reply
// and both status codes as plain fields that the routes read at each request, so a test changes a
// field and loads again to move the order on. open() waits for the first load and then stops the
// page's poll timer; tests that want a poll call load(true) themselves. Parts that do not apply to
// an order are often not built at all, so many checks expect a lookup to find nothing. Dialogs are
// top-level windows and are looked up by name outside the page.
Q_DECLARE_METATYPE(Json)

namespace {

// The blank and the slash make the encoding visible: requests must carry so%209%2F1, while routes
// are registered under the decoded path.
const QString kId = QStringLiteral("so 9/1");
const QString kPath = QStringLiteral("/store/orders/so 9/1");

// Builds a shipped and paid order of two m-01 and one m-11 with 50 off by CARE50. A null in extra
// removes the key, so a test can describe an order that lacks a field; other values replace or add
// one.
Json paidOrder(Json extra = Json::object()) {
    Json order = fixtures::storeOrder(kId, QStringLiteral("VLM-2606"), QStringLiteral("shipped"), QStringLiteral("paid"),
                                      {{QStringLiteral("m-01"), 2}, {QStringLiteral("m-11"), 1}}, 50, QStringLiteral("CARE50"));
    order["carrier_name"] = "Blue Dart";
    // The outer blanks test trimming, and the inner blank and slash test the encoding in tracking
    // links.
    order["tracking_number"] = " BD 7781/2290 ";
    order["status_updated_at"] = "18 Dec 2026, 10:15 AM";
    order["estimated_delivery_on"] = "Sat, 19 Dec";
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.value().is_null()) {
            order.erase(it.key());
        } else {
            order[it.key()] = it.value();
        }
    }
    return order;
}

// One harness is one signed-in patient with one order. Some tests build several side by side, each
// with its own server, navigator and page.
struct DetailHarness {
    explicit DetailHarness(Json order) : reply(std::move(order)) {
        env.signInAs(fixtures::patient());
        // Both fields are read when the request arrives. The lambda holds this, so the harness
        // must not be moved after construction.
        env.server.on("GET", kPath, [this](const RecordedRequest&) { return FakeReply::json(reply, status); });
        // Sends a small PDF body while billStatus is 200 and a JSON error with that status
        // otherwise.
        env.server.on("GET", kPath + QStringLiteral("/bill"), [this](const RecordedRequest&) {
            return billStatus == 200 ? FakeReply::raw(200, QByteArrayLiteral("%PDF-1.4 bill"), "application/pdf")
                                     : FakeReply::json(Json{{"detail", "No bill."}}, billStatus);
        });
        navigator.resize(1100, 900);
        navigator.setRoot(new QWidget);
        navigator.show();
    }
    void open() {
        // Takes the place of the cart: it keeps the items handed over and finishes without an
        // error, so "Order now" succeeds.
        page = new OrderDetailPage(env.services(), kId, [this](std::vector<Json> items) -> QCoro::Task<void> {
            ordered.push_back(std::move(items));
            co_return;
        });
        // The sites are set before the page is pushed, so they are known when the first order is
        // shown.
        page->setTrackingSites(AppConfig::trackingSites());
        // Passed as parameters, the two pointers live in the coroutine's frame; captures would
        // vanish with the temporary lambda.
        fireAndForget([](Navigator* n, QWidget* p) -> QCoro::Task<void> { co_await n->push(p, QStringLiteral("store-order")); }(&navigator, page));
        QVERIFY(waitUntil([&] { return !page->isLoading() && env.waitForReplies(); }));
        // A timed poll in the middle of a test would add a request to the counts or replace the
        // order being checked.
        page->pollTimer()->stop();
    }
    template <typename T>
    T* find(const QString& name) const {
        return page->findChild<T*>(name);
    }
    QString text(const QString& name) const {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // False covers both a widget that was not built and one that is hidden. Where the difference
    // matters, tests check find() for null.
    bool shown(const QString& name) const {
        auto* w = find<QWidget>(name);
        return w && w->isVisibleTo(page);
    }
    QString message() const { return messageBarText(page); }
    // Joins label and value as "Total MRP ₹420.00", in the order findChildren returns the rows, so
    // one comparison checks wording, amounts and sequence. The card must exist.
    QStringList amountLabels(const QString& cardName) const {
        QStringList out;
        for (QWidget* row : find<QWidget>(cardName)->findChildren<QWidget*>(QStringLiteral("amountRow")))
            out << row->findChild<QLabel*>(QStringLiteral("amountLabel"))->text() + QLatin1Char(' ') +
                       row->findChild<QLabel*>(QStringLiteral("amountValue"))->text();
        return out;
    }

    TestServices env;
    Json reply;
    int status = 200;
    int billStatus = 200;
    Navigator navigator;
    OrderDetailPage* page = nullptr;
    // One entry per press that got through, each holding the items of that call.
    std::vector<std::vector<Json>> ordered;
};

}  // namespace

// Private slots run as tests, with initTestCase once before them. Rows from a _data slot run its
// test once each, with a fresh harness.
class OrderDetailPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Dialogs are fitted to a fixed 1280 by 900 area, so the invoice preview does not depend on
    // the screen of the machine.
    void initTestCase() { DialogFit::setAvailableGeometryOverride(QRect(0, 0, 1280, 900)); }

    // reached counts the finished steps out of four. Statuses outside the sequence reach 0.
    // "Shipped" shows that the heading ignores case while the progress needs the exact lower-case
    // word, and "on_hold" that an unknown status becomes "Order on hold", its underscore made a
    // blank.
    void theHeadingAndTheProgress_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("reached");
        QTest::newRow("paid") << "paid" << "Order Placed Successfully ✅" << 1;
        QTest::newRow("processing") << "processing" << "Preparing Order 📦" << 2;
        QTest::newRow("shipped") << "shipped" << "Order Shipped 🚚" << 3;
        QTest::newRow("delivered") << "delivered" << "Order Delivered 🎉" << 4;
        QTest::newRow("cancelled: no reached step") << "cancelled" << "Order Cancelled ❌" << 0;
        QTest::newRow("Shipped: its heading, no reached step") << "Shipped" << "Order Shipped 🚚" << 0;
        QTest::newRow("another status") << "on_hold" << "Order on hold" << 0;
    }
    void theHeadingAndTheProgress() {
        QFETCH(QString, status);
        QFETCH(QString, heading);
        QFETCH(int, reached);
        DetailHarness h(paidOrder(Json{{"status", json::toStd(status)}}));
        h.open();
        QCOMPARE(h.page->appBar()->title(), QStringLiteral("Order VLM-2606"));
        QCOMPARE(h.text(QStringLiteral("statusHeading")), heading);
        QCOMPARE(h.text(QStringLiteral("trackingCardTitle")), QStringLiteral("Order tracking"));
        for (int step = 0; step < 4; ++step) {
            auto* label = h.find<QLabel>(QStringLiteral("trackStep_%1").arg(step));
            // For "processing", reached is 2: steps 0 and 1 are done and step 1 is current. With 0
            // reached the current step would be -1, so no label is marked.
            QCOMPARE(label->property("done").toBool(), step < reached);
            QCOMPARE(label->property("current").toBool(), step == reached - 1);
        }
        // The time of the change stands only under the reached step.
        QCOMPARE(h.shown(QStringLiteral("statusUpdatedAt")), reached > 0);
    }

    void theTrackingAddress_data() {
        // Expected addresses are built from the configured sites, so the rows still hold when a
        // site address changes in the configuration.
        const AppConfig::TrackingSites sites = AppConfig::trackingSites();
        QTest::addColumn<Json>("extra");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shownNumber");
        // A link sent with the order is used as it is, whatever the carrier. The number comes from
        // the fixture, so it appears without its outer blanks.
        QTest::newRow("the server's link wins")
            << Json{{"carrier_name", "Delhivery"}, {"tracking_url", "https://track.example/x1"}} << "https://track.example/x1" << "BD 7781/2290";
        // The name matches two carriers, so this row fixes which match wins.
        QTest::newRow("shiprocket and delhivery: delhivery")
            << Json{{"carrier_name", "Shiprocket (Delhivery Surface)"}, {"tracking_number", "SR1"}}
            << sites.delhivery + "/track/package/SR1" << "SR1";
        // Here the address is the site alone, without the number, which the patient has to enter
        // there.
        QTest::newRow("India Post") << Json{{"carrier_name", "India Post Speed Post"}, {"tracking_number", "EK1IN"}} << sites.indiaPost
                                    << "EK1IN";
        // A carrier that matches none of the known names falls back to the generic site.
        QTest::newRow("the generic site") << Json{{"carrier_name", "The Professional Couriers"}, {"tracking_number", "P1"}}
                                          << sites.generic + "/en/tracking/P1" << "P1";
        // With nothing overridden the fixture's number is used: the outer blanks go, the inner
        // blank becomes %20 and the slash %2F. An unencoded slash would reach the courier as
        // another character sequence.
        QTest::newRow("a blank and a slash, encoded but shown trimmed")
            << Json::object() << sites.blueDart + "/tracking?trackNumber=BD%207781%2F2290" << "BD 7781/2290";
    }
    void theTrackingAddress() {
        QFETCH(Json, extra);
        QFETCH(QString, address);
        QFETCH(QString, shownNumber);
        DetailHarness h(paidOrder(extra));
        h.open();
        QCOMPARE(h.page->trackingAddress(), address);
        auto* number = h.find<QLabel>(QStringLiteral("trackingNumber"));
        QCOMPARE(number->accessibleName(), shownNumber);
        h.find<QPushButton>(QStringLiteral("trackLink"))->click();
        h.find<QPushButton>(QStringLiteral("trackWebsite"))->click();
        QCOMPARE(h.env.urls->opened.size(), 2);
        // Compared fully encoded, because the default text form of a QUrl may show %20 as a plain
        // blank and hide a lost encoding.
        QCOMPARE(h.env.urls->opened.at(0).toString(QUrl::FullyEncoded), address);
        QCOMPARE(h.env.urls->opened.at(1), h.env.urls->opened.at(0));
        h.find<QToolButton>(QStringLiteral("copyTrackingId"))->click();
        // The clipboard gets the trimmed number, the same as the accessible name, and not the
        // encoded form from the link.
        QCOMPARE(h.env.clipboard->value, shownNumber);
        QCOMPARE(h.message(), QStringLiteral("Tracking ID copied to clipboard!"));
    }

    void theCourierBoxAndTheLinkFollowWhatTheOrderHolds() {
        // Neither courier nor number: no courier box, yet the server's link under "Shipped".
        DetailHarness h(paidOrder(Json{{"carrier_name", nullptr}, {"tracking_number", nullptr}, {"tracking_url", "https://t.example/9"}}));
        h.open();
        QVERIFY(!h.find<QWidget>(QStringLiteral("courierBox")));
        // The parentheses are empty because the order names no courier, yet the button exists
        // thanks to the server's link.
        QCOMPARE(h.find<QPushButton>(QStringLiteral("trackLink"))->text(), QStringLiteral("Track on Courier ()"));

        // A link that is no web address shows, and opens nothing.
        DetailHarness odd(paidOrder(Json{{"carrier_name", nullptr}, {"tracking_number", nullptr}, {"tracking_url", "javascript:alert(1)"}}));
        odd.open();
        // The address has a scheme that is not for the web, so the press must end before the
        // browser service is asked.
        odd.find<QPushButton>(QStringLiteral("trackLink"))->click();
        QVERIFY(odd.env.urls->opened.isEmpty());

        // A courier without a number: no copy button, no tracking buttons.
        DetailHarness bare(paidOrder(Json{{"tracking_number", nullptr}}));
        bare.open();
        QVERIFY(bare.find<QWidget>(QStringLiteral("courierBox")));
        // The box depends on the courier or the number being present, so the name alone is enough
        // to build it. Without a number or a server link there is no address for the buttons to
        // open.
        QCOMPARE(bare.text(QStringLiteral("carrierChip")), QStringLiteral("Blue Dart"));
        QVERIFY(!bare.find<QWidget>(QStringLiteral("copyTrackingId")));
        QVERIFY(!bare.find<QWidget>(QStringLiteral("trackWebsite")));
        QVERIFY(!bare.find<QWidget>(QStringLiteral("trackLink")));
    }

    void theWhatsAppUpdate() {
        DetailHarness h(paidOrder());
        h.open();
        h.find<QPushButton>(QStringLiteral("shareWhatsApp"))->click();
        QCOMPARE(h.env.urls->opened.size(), 1);
        const QUrl link = h.env.urls->opened.front();
        // Compared without the query. Trailing slashes are taken off the configured address and
        // one is put back, so the check holds however the setting is written.
        QCOMPARE(link.scheme() + QStringLiteral("://") + link.host() + link.path(),
                 AppConfig::withoutTrailingSlashes(AppConfig::whatsAppShareUrl()) + QStringLiteral("/"));
        // The tracking address inside the text has its own %20 and %2F. They must be encoded a
        // second time within the query: otherwise this decoding would turn them into a blank and a
        // slash and the comparison would fail.
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 QStringLiteral("Order Update: Velmora Order #VLM-2606\n• Status: Order Shipped 🚚\n• Courier: Blue Dart\n"
                                "• AWB Tracking: BD 7781/2290\n• Live Tracking Link: ") +
                     h.page->trackingAddress() + QStringLiteral("\n\nTrack your medicines anytime on Velmora."));
    }

    void orderNowPutsTheItemsInTheCart() {
        DetailHarness h(paidOrder());
        h.open();
        auto* orderNow = h.find<QPushButton>(QStringLiteral("orderNow"));
        QVERIFY(orderNow->isEnabled());
        orderNow->click();
        // The bar appears after the cart task has finished, so once it is there the recorded items
        // can be read.
        QVERIFY(waitUntil([&] { return !h.message().isEmpty(); }));
        QCOMPARE(h.message(), QStringLiteral("Items from this order were added to your cart."));
        QCOMPARE(h.ordered.size(), 1u);
        QCOMPARE(h.ordered.front().size(), 2u);
        QCOMPARE(json::str(h.ordered.front().front(), "medicine_id"), QStringLiteral("m-01"));
        QCOMPARE(json::integer(h.ordered.front().front(), "quantity"), 2);
        // The page stays on top: adding the items does not lead away to the cart.
        QCOMPARE(h.navigator.currentPage(), h.page);

        // An order with an empty item list has nothing to put in the cart, so the button is
        // disabled.
        DetailHarness empty(paidOrder(Json{{"items", Json::array()}}));
        empty.open();
        QVERIFY(!empty.find<QPushButton>(QStringLiteral("orderNow"))->isEnabled());
    }

    void theItemsAndTheAmounts() {
        DetailHarness h(paidOrder());
        h.open();
        // The search is limited to the items card, because the invoice preview uses the same row
        // name.
        const QList<QWidget*> items = h.find<QWidget>(QStringLiteral("itemsCard"))->findChildren<QWidget*>(QStringLiteral("itemRow"));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.front()->findChild<QLabel*>(QStringLiteral("itemQty"))->text(), QStringLiteral("Qty 2 • SKU VLM-M-01"));
        QCOMPARE(items.front()->findChild<QLabel*>(QStringLiteral("itemPrice"))->text(), QStringLiteral("₹204.00"));
        // 2 × 102 + 153 = 357 of goods (MRP 2 × 120 + 180 = 420), CARE50, delivery below ₹499.
        QCOMPARE(h.amountLabels(QStringLiteral("itemsCard")),
                 (QStringList{"Total MRP ₹420.00", "Product discount −₹63.00", "Discounted Price ₹357.00", "Voucher CARE50 −₹50.00",
                              "Delivery charges ₹40.00", "Taxable value ₹274.11", "GST (included in price) ₹32.89"}));
        // 307 of goods plus 40 for delivery make 347. The total stands in its own widget, so
        // amountLabels does not list it.
        QCOMPARE(h.find<QWidget>(QStringLiteral("orderTotal"))->findChild<QLabel*>(QStringLiteral("amountValue"))->text(), QStringLiteral("₹347.00"));
        QCOMPARE(h.text(QStringLiteral("shippingAddress")), fixtures::storeShippingAddress());

        // With both amounts at 0, a single subtotal takes the place of the MRP, discount and
        // discounted-price rows, and the voucher row is left out instead of showing zero.
        DetailHarness plain(paidOrder(Json{{"discount_amount", 0}, {"coupon_discount_amount", 0}}));
        plain.open();
        QCOMPARE(plain.amountLabels(QStringLiteral("itemsCard")).first(), QStringLiteral("Item subtotal ₹357.00"));
        QVERIFY(!plain.amountLabels(QStringLiteral("itemsCard")).join(QLatin1Char('|')).contains(QStringLiteral("Voucher")));
    }

    void anUnpaidOrderOffersNoInvoiceOrTracking_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("payment");
        QTest::newRow("pending_payment") << "pending_payment" << "pending";
        // The payment status is compared exactly, so "PAID" in capitals counts as unpaid, and an
        // unpaid order gets no tracking even when its status says shipped.
        QTest::newRow("shipped yet not paid") << "shipped" << "PAID";
    }
    void anUnpaidOrderOffersNoInvoiceOrTracking() {
        QFETCH(QString, status);
        QFETCH(QString, payment);
        DetailHarness h(paidOrder(Json{{"status", json::toStd(status)}, {"payment_status", json::toStd(payment)}}));
        h.open();
        QVERIFY(h.shown(QStringLiteral("paymentFailedBox")));
        QCOMPARE(h.text(QStringLiteral("paymentFailedTitle")), QStringLiteral("Order payment failed"));
        // Null means that the box was not built, which is stricter than being hidden.
        QVERIFY(!h.find<QWidget>(QStringLiteral("statusBox")));
        QVERIFY(!h.find<QWidget>(QStringLiteral("courierBox")));
        QCOMPARE(h.text(QStringLiteral("trackingCardTitle")), QStringLiteral("Tracking unavailable"));
        QCOMPARE(h.text(QStringLiteral("trackingUnavailable")), QStringLiteral("Tracking is available after successful payment."));
        QVERIFY(!h.find<QWidget>(QStringLiteral("viewInvoice")));
        QVERIFY(!h.find<QWidget>(QStringLiteral("downloadInvoice")));
        QCOMPARE(h.text(QStringLiteral("invoiceUnavailable")), QStringLiteral("Payment failed — invoice generation and tracking are unavailable."));
        // The items can still be ordered again after a failed payment.
        QVERIFY(h.find<QPushButton>(QStringLiteral("orderNow"))->isEnabled());
        // No preview for an unpaid order.
        QVERIFY(runTask(h.page->showInvoicePreview()).ok());
        QVERIFY(!openDialogNamed(QStringLiteral("orderInvoicePreview")));
    }

    // The bar repeats the server's own words for a refusal. A 200 whose body is a list and not an
    // object is a failure as well, with a message about the unreadable reply.
    void aMissingOrRefusedOrderSaysSo_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << 404 << Json{{"detail", "Order not found."}} << "Order not found.";
        QTest::newRow("refused") << 403 << Json{{"detail", "This order belongs to another account."}} << "This order belongs to another account.";
        QTest::newRow("no object") << 200 << Json::array() << "Exception: The server's reply could not be read.";
    }
    void aMissingOrRefusedOrderSaysSo() {
        QFETCH(int, status);
        QFETCH(Json, body);
        QFETCH(QString, message);
        DetailHarness h(body);
        // Set before open(), because the first request already reads it.
        h.status = status;
        h.open();
        QVERIFY(h.shown(QStringLiteral("orderNotFound")));
        // The page's text is the same for the three failures; the reason stands in the message
        // bar.
        QCOMPARE(h.text(QStringLiteral("orderNotFoundText")), QStringLiteral("Order not found."));
        QCOMPARE(h.message(), message);
        QCOMPARE(MessageBar::current(h.page)->kind(), MessageKind::error);
        // Without an order there is no number for the title.
        QCOMPARE(h.page->appBar()->title(), QStringLiteral("Order"));
        // Its retry asks again.
        h.reply = paidOrder();
        h.status = 200;
        // The retry needs no new page: the same one asks again and swaps the failure text for the
        // order.
        h.find<QPushButton>(QStringLiteral("orderRetry"))->click();
        QVERIFY(waitUntil([&] { return h.shown(QStringLiteral("statusBox")); }));
    }

    void aPollKeepsTheOrderAndNeverGoesBack() {
        DetailHarness h(paidOrder());
        h.open();
        // The interval is 20 seconds put through the same scaling service the page uses, so the
        // check holds when tests run with shortened timers. A stopped timer keeps its interval.
        QCOMPARE(h.page->pollTimer()->interval(), h.env.services().get<TimerIntervals>().scaledMs(20000));
        // A failed poll is silent and keeps the order.
        h.status = 503;
        h.reply = Json{{"detail", "busy"}};
        // The argument true marks a poll. The same failure on the first load would show an error,
        // as the missing-order test does.
        QVERIFY(runTask(h.page->load(true)).ok());
        QCOMPARE(h.message(), QString());
        QVERIFY(h.shown(QStringLiteral("statusBox")));
        // A slow poll's older reply arrives after a newer one was shown: it is dropped.
        h.status = 200;
        FakeReply older = FakeReply::json(paidOrder(Json{{"status", "processing"}}));
        older.delayMs = 300;
        // Queued replies go out in the order of the requests, so the first poll gets the slow
        // "processing" and the second the quick "delivered".
        h.env.server.enqueue("GET", kPath, older);
        h.env.server.enqueue("GET", kPath, FakeReply::json(paidOrder(Json{{"status", "delivered"}})));
        const int before = h.env.server.count("GET", kPath);
        fireAndForget(h.page->load(true));
        // The second poll starts once the server has counted the first; otherwise the two could
        // reach it in either order and take each other's reply.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kPath) == before + 1; }));
        fireAndForget(h.page->load(true));
        QVERIFY(waitUntil([&] { return h.text(QStringLiteral("statusHeading")) == QStringLiteral("Order Delivered 🎉"); }));
        // Lets the delayed reply come in before the checks. Without this wait they would pass
        // while the older order was still on its way.
        QVERIFY(h.env.waitForReplies());
        // The stored order is checked next to the heading, so a late reply may change neither.
        QCOMPARE(OrderRecords::status(*h.page->order()), QStringLiteral("delivered"));
        QCOMPARE(h.text(QStringLiteral("statusHeading")), QStringLiteral("Order Delivered 🎉"));
    }

    void theBillIsSavedUnderItsNumber() {
        // Declared before the harness, so the folder is removed after the harness is gone.
        QTemporaryDir dir;
        DetailHarness h(paidOrder());
        h.open();
        // The path the fake file picker answers with; it must be set before the press.
        h.env.files->savePath = dir.filePath(QStringLiteral("bill.pdf"));
        auto* download = h.find<QPushButton>(QStringLiteral("downloadInvoice"));
        QCOMPARE(download->text(), QStringLiteral("Download invoice"));
        download->click();
        // No other wait follows, so the checks below rely on isDownloading() staying true until
        // the file is written and the message is shown.
        QVERIFY(waitUntil([&] { return !h.page->isDownloading(); }));
        QCOMPARE(h.env.server.requests("GET", kPath + QStringLiteral("/bill")).front().target, QByteArray("/store/orders/so%209%2F1/bill"));
        // The request uses the order's id, while the proposed file name uses the order number.
        QCOMPARE(h.env.files->saveRequests.front().suggestedName, QStringLiteral("Velmora_Order_VLM-2606.pdf"));
        QCOMPARE(h.message(), QStringLiteral("Invoice downloaded."));
        QFile saved(dir.filePath(QStringLiteral("bill.pdf")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF-1.4 bill"));
    }

    void theBillsNameTakesTheIdWithoutANumber() {
        // The null removes the number from the order, which leaves the id for the name.
        DetailHarness h(paidOrder(Json{{"order_number", nullptr}}));
        h.open();
        QVERIFY(runTask(h.page->downloadBill()).ok());
        // The whole id "so 9/1" stays in the proposed name, its "/" made "-".
        QCOMPARE(h.env.files->saveRequests.front().suggestedName, QStringLiteral("Velmora_Order_so 9-1.pdf"));
    }

    void aCancelledSaveSaysNothingAndASecondPressIsIgnored() {
        DetailHarness h(paidOrder());
        h.open();
        // Keeps the picker's answer pending, so the test can look at the page in the middle of a
        // download.
        h.env.files->holdSave = true;
        auto* download = h.find<QPushButton>(QStringLiteral("downloadInvoice"));
        download->click();
        QVERIFY(waitUntil([&] { return h.env.files->saveRequests.size() == 1; }));
        QCOMPARE(download->text(), QStringLiteral("Preparing…"));
        // The button stays enabled while it reads "Preparing…", so a second press does arrive and
        // the page itself has to ignore it.
        QVERIFY(download->isEnabled());
        download->click();
        // The direct call returns without an error and without waiting for the held save; if it
        // joined the running download, this line could not finish.
        QVERIFY(runTask(h.page->downloadBill()).ok());
        h.env.files->holdSave = false;
        QVERIFY(waitUntil([&] { return !h.page->isDownloading(); }));
        // One bill request and one picker for three attempts. No savePath was set, so the released
        // picker ends as a cancelled save and leaves no message.
        QCOMPARE(h.env.server.count("GET", kPath + QStringLiteral("/bill")), 1);
        QCOMPARE(h.env.files->saveRequests.size(), 1);
        QCOMPARE(download->text(), QStringLiteral("Download invoice"));
        QCOMPARE(h.message(), QString());
    }

    void aRefusedBillSaysWhy() {
        DetailHarness h(paidOrder());
        h.billStatus = 404;
        h.open();
        QVERIFY(runTask(h.page->downloadBill()).ok());
        // The text carries the status code, not the "No bill." that the server sent.
        QCOMPARE(h.message(), QStringLiteral("Could not download bill: Exception: Failed to download: 404"));
        QCOMPARE(MessageBar::current(h.page)->kind(), MessageKind::error);
        // The bill is fetched before the picker opens, so a refused bill does not ask where to
        // save.
        QVERIFY(h.env.files->saveRequests.isEmpty());
        // It can be tried again.
        QCOMPARE(h.find<QPushButton>(QStringLiteral("downloadInvoice"))->text(), QStringLiteral("Download invoice"));
        h.billStatus = 200;
        QVERIFY(runTask(h.page->downloadBill()).ok());
        QCOMPARE(h.env.files->saveRequests.size(), 1);
    }

    void thePreviewShowsTheInvoiceAndItsDownloadClosesItFirst() {
        DetailHarness h(paidOrder());
        h.open();
        h.find<QPushButton>(QStringLiteral("viewInvoice"))->click();
        // The dialog is opened by a task, so it need not be there as soon as the click returns.
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("orderInvoicePreview")) != nullptr; }));
        QDialog* preview = openDialogNamed(QStringLiteral("orderInvoicePreview"));
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("invoiceNumber"))->text(), QStringLiteral("Invoice VLM-2606"));
        QCOMPARE(preview->findChildren<QWidget*>(QStringLiteral("itemRow")).size(), 2);
        // The preview leaves out the SKU, which the page's own row adds after the quantity.
        QCOMPARE(preview->findChildren<QWidget*>(QStringLiteral("itemRow")).front()->findChild<QLabel*>(QStringLiteral("itemQty"))->text(),
                 QStringLiteral("Qty 2"));
        QStringList rows;
        for (QWidget* row : preview->findChildren<QWidget*>(QStringLiteral("amountRow"))) rows << row->findChild<QLabel*>(QStringLiteral("amountLabel"))->text();
        // The labels match the page's list, so both show the same breakdown; the amounts are
        // checked on the page alone.
        QCOMPARE(rows, (QStringList{"Total MRP", "Product discount", "Discounted Price", "Voucher CARE50", "Delivery charges",
                                    "Taxable value", "GST (included in price)"}));
        QCOMPARE(preview->findChild<QWidget*>(QStringLiteral("invoiceTotal"))->findChild<QLabel*>(QStringLiteral("amountLabel"))->text(),
                 QStringLiteral("Total paid"));
        // Holding the picker open gives the moment in which the preview must already be closed.
        // Without it, the check could run after the download had ended and say nothing about the
        // order.
        h.env.files->holdSave = true;
        preview->findChild<QPushButton*>(QStringLiteral("invoiceDownload"))->click();
        QVERIFY(waitUntil([&] { return h.env.files->saveRequests.size() == 1; }));
        QVERIFY(!openDialogNamed(QStringLiteral("orderInvoicePreview")));
        // Released so that the download finishes before the harness and its page are destroyed.
        h.env.files->holdSave = false;
        QVERIFY(waitUntil([&] { return !h.page->isDownloading(); }));
    }

    void thePreviewClosesOnEscape() {
        DetailHarness h(paidOrder());
        h.open();
        // Started without waiting for its end, because the test has to act while the preview is
        // open.
        fireAndForget(h.page->showInvoicePreview());
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("orderInvoicePreview")) != nullptr; }));
        QDialog* preview = openDialogNamed(QStringLiteral("orderInvoicePreview"));
        // The key is sent once the preview is the active window, so Escape meets a dialog that is
        // fully up.
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == preview; }));
        QTest::keyClick(preview, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !openDialogNamed(QStringLiteral("orderInvoicePreview")); }));
        // Closing with Escape must not start a download.
        QVERIFY(h.env.files->saveRequests.isEmpty());
    }
};

// Supplies main() with the application object that pages and dialogs need, and returns the number
// of failures as the exit code.
QTEST_MAIN(OrderDetailPageTest)
#include "order_detail_page_test.moc"
