// The portal's orders page against the loopback fake server: the cards of every status, the
// failed order's card that still opens, the click and keyboard roads to an order, the reload
// after an order's page closes, the burst of loads after a paid order, the order of overlapping
// loads, a failed poll and a failed first load.

#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/order_detail_page.h"
#include "features/patient_portal/store/order_records.h"
#include "features/patient_portal/store/orders_page.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/store_fixtures.h"
#include "support/test_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Runs a real OrdersPage inside a Navigator and checks what the patient sees against what the fake
// server was asked. Each test builds its own harness, changes the scripted replies if it needs to,
// opens the page and then triggers loads by hand, by click, by key or through the revision
// counter. Replies must be scripted before the load that is to receive them. Pages and server work
// asynchronously, so the tests wait for a state or a request count before they compare; a check
// made without such a wait is meant to see the moment right after the call.
Q_DECLARE_METATYPE(Json)

namespace {

const QString kOrders = QStringLiteral("/store/orders");

// The delay is what lets a test look at the page while a load is still running, or lets a later
// reply overtake this one.
FakeReply slow(const Json& body, int delayMs, int status = 200) {
    FakeReply reply = FakeReply::json(body, status);
    reply.delayMs = delayMs;
    return reply;
}

// Gives a list of exactly one order, copied from the second fixture order with its status
// replaced. The full fixture list is longer, so a list size of 1 tells a test that this reply has
// arrived.
Json ordersWithStatus(const QString& status) {
    Json order = fixtures::storeOrders().at(1);
    order["status"] = json::toStd(status);
    return Json::array({order});
}

// Members are destroyed in reverse order: the navigator goes first, while the services, the
// revision counter and the navigation data it was used with still exist. Keep env at the top and
// navigator below them.
struct OrdersHarness {
    // Signing in and scripting happen before any page exists. A test can still replace a reply
    // between construction and open(), which is how a first load is made to fail or to come back
    // empty.
    OrdersHarness() {
        env.signInAs(fixtures::patient());
        fixtures::scriptStoreOrders(env.server);
        navigation.ordersRev = &ordersRev;
        navigator.resize(1100, 820);
    }
    void open() {
        page = new OrdersPage(env.services(), navigation, nullptr);
        navigator.setRoot(page);
        navigator.show();
        // Not loading is also true before the page has begun its first load, so at least one
        // request must have been counted as well.
        QVERIFY(waitUntil([&] { return !page->isLoading() && loads() > 0 && env.waitForReplies(); }));
        // The tests drive every load themselves.
        page->pollTimer()->stop();
    }
    // Counts the requests that reached the server, so the number rises while a delayed reply is
    // still on its way.
    int loads() const { return env.server.count("GET", kOrders); }
    // Looks an order up by id, so that tests do not depend on its position in the fixture list. An
    // unknown id gives -1, which leads to an invalid model index.
    int row(const QString& id) const {
        for (int r = 0; r < page->model()->rowCount(); ++r)
            if (OrderRecords::orderId(page->model()->record(r)) == id) return r;
        return -1;
    }
    // The rectangle is in the viewport's coordinates, which is why click() sends its event to the
    // viewport and not to the list.
    QRect rowRect(int r) const { return page->list()->visualRect(page->model()->index(r)); }
    void click(const QPoint& at) { QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, at); }
    // Null as long as any other page is on top; the tests wait on this to learn that an order has
    // opened.
    OrderDetailPage* detail() const { return qobject_cast<OrderDetailPage*>(navigator.currentPage()); }
    QString message() const { return messageBarText(page); }

    TestServices env;
    RevisionCounter ordersRev;
    PortalNavigation navigation;
    Navigator navigator;
    OrdersPage* page = nullptr;
};

}  // namespace

class OrdersPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cards are painted by a delegate and have no labels to inspect, so their content is
    // checked through the accessible text of each row.
    void theCardsFollowTheServersList() {
        OrdersHarness h;
        h.open();
        QCOMPARE(h.page->view(), OrdersPage::View::List);
        QCOMPARE(h.page->model()->rowCount(), int(fixtures::storeOrders().size()));
        QCOMPARE(OrderRecords::orderId(h.page->model()->record(0)), QStringLiteral("so-2608"));
        const QString shipped = h.page->model()->index(h.row(QStringLiteral("so-2606"))).data(Qt::AccessibleTextRole).toString();
        QVERIFY(shipped.startsWith(QStringLiteral("Order VLM-2606. SHIPPED. Placed 16 Dec 2026, 9:05 AM. ")));
        QVERIFY(shipped.contains(QStringLiteral("Arnica Montana 30C • Calendula Officinalis Q. 4 items")));
        QVERIFY(shipped.contains(QStringLiteral("Expected delivery: Sat, 19 Dec")));
        // 2 × 102 + 153 + 94 − 50 + 40: goods under ₹499 pay for delivery.
        QVERIFY(shipped.endsWith(QStringLiteral("₹441.00")));
        const QString failed = h.page->model()->index(h.row(QStringLiteral("so-2601"))).data(Qt::AccessibleTextRole).toString();
        QVERIFY(failed.contains(QStringLiteral("PAYMENT FAILED")));
        // On a failed order's card this notice is the last part of the text; amount and expected
        // delivery are both left out.
        QVERIFY(failed.endsWith(QStringLiteral("Order payment failed. No invoice or tracking is available for this order.")));
        QVERIFY(!failed.contains(QStringLiteral("₹")));
        QVERIFY(!failed.contains(QStringLiteral("Expected delivery")));
    }

    void aFailedOrderHasNoButtonYetOpensOnATap() {
        OrdersHarness h;
        h.open();
        OrderCardDelegate* delegate = h.page->list()->cardDelegate();
        const int failed = h.row(QStringLiteral("so-2601"));
        // The card has to be scrolled into the viewport and the posted events handled before its
        // rectangle is taken, or the click could miss it.
        h.page->list()->scrollTo(h.page->model()->index(failed));
        QVERIFY(waitForPosted());
        // A null rectangle is the delegate's way of saying that this card has no button. The click
        // that follows goes to the middle of the card instead.
        QVERIFY(delegate->viewButtonRect(h.rowRect(failed), h.page->list()->font(), h.page->model()->record(failed)).isNull());
        h.click(h.rowRect(failed).center());
        QVERIFY(waitUntil([&] { return h.detail() != nullptr; }));
        QCOMPARE(h.detail()->orderId(), QStringLiteral("so-2601"));
        QVERIFY(waitUntil([&] { return !h.detail()->isLoading(); }));
        // Back reloads the list; the cards stay while it runs.
        const int loads = h.loads();
        h.navigator.pop();
        QVERIFY(waitUntil([&] { return h.loads() == loads + 1 && !h.page->isLoading(); }));
        QCOMPARE(h.page->view(), OrdersPage::View::List);
    }

    void viewOrderAndTheKeyboardOpenTheOrder() {
        OrdersHarness h;
        h.open();
        OrderCardDelegate* delegate = h.page->list()->cardDelegate();
        const int shipped = h.row(QStringLiteral("so-2606"));
        // The delegate works out where the button lies from the card's rectangle, the font and the
        // record, so the click follows the layout and not a fixed position.
        const QRect button = delegate->viewButtonRect(h.rowRect(shipped), h.page->list()->font(), h.page->model()->record(shipped));
        QVERIFY(!button.isNull());
        h.click(button.center());
        QVERIFY(waitUntil([&] { return h.detail() != nullptr; }));
        QCOMPARE(h.detail()->orderId(), QStringLiteral("so-2606"));
        h.navigator.pop();
        // Going back starts a reload, so the keyboard part waits until the list is on top and that
        // load has ended.
        QVERIFY(waitUntil([&] { return h.navigator.currentPage() == h.page && !h.page->isLoading(); }));

        h.page->list()->setFocus();
        // Starting on row 0 makes the Down key matter: it has to move to row 1, which holds
        // so-2606, before Return opens it.
        h.page->list()->setCurrentIndex(h.page->model()->index(0));
        QTest::keyClick(h.page->list(), Qt::Key_Down);
        QTest::keyClick(h.page->list(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.detail() != nullptr; }));
        QCOMPARE(h.detail()->orderId(), QStringLiteral("so-2606"));
    }

    void escapeOnAnOrderGoesBackToTheList() {
        OrdersHarness h;
        h.open();
        h.navigator.activateWindow();
        // Qt reports a focus widget only for an active window, and the test needs that widget to
        // send Escape to.
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == &h.navigator; }));
        // The task is left running, because the test has to act while the order's page is open.
        fireAndForget(h.page->showDetail(QStringLiteral("so-2606")));
        QVERIFY(waitUntil([&] { return h.detail() != nullptr && !h.detail()->isLoading(); }));
        const int loads = h.loads();
        QWidget* focused = QApplication::focusWidget();
        // The focus must be inside the order's page; otherwise the key would not show that Escape
        // works from there.
        QVERIFY(focused && h.detail()->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return h.navigator.currentPage() == h.page; }));
        QVERIFY(waitUntil([&] { return h.loads() == loads + 1; }));
    }

    void aPaidOrderBringsThreeSilentLoadsInABurst() {
        OrdersHarness h;
        h.open();
        // Intervals a twentieth of the real ones: 17 ms, then 45 ms and 100 ms between the loads.
        h.env.services().get<TimerIntervals>().setScale(0.05);
        QElapsedTimer clock;
        QList<qint64> at;
        // Notes when each orders request reaches the server, in milliseconds since just before the
        // bump. Requests for other paths are ignored.
        QObject::connect(&h.env.server, &FakeApiServer::requestReceived, h.page, [&](const RecordedRequest& r) {
            if (r.path == kOrders) at << clock.elapsed();
        });
        bool progressShown = false;
        // Sampled whenever the model is reset, since a look after the burst alone would miss a
        // loading state that was raised and dropped in between.
        QObject::connect(h.page->model(), &QAbstractItemModel::modelReset, h.page, [&] { progressShown |= h.page->isLoading(); });
        clock.start();
        h.ordersRev.bump();
        QVERIFY(waitUntil([&] { return at.size() == 3 && h.env.waitForReplies(); }));
        // Timers never fire early: each load starts after the waits before it.
        QVERIFY2(at[0] >= 17, qPrintable(QString::number(at[0])));
        // Only lower limits are checked. A busy machine may make a load late, so an upper limit
        // would fail at random.
        QVERIFY2(at[1] >= at[0] + 45, qPrintable(QString::number(at[1] - at[0])));
        QVERIFY2(at[2] >= at[1] + 100, qPrintable(QString::number(at[2] - at[1])));
        // 250 ms is well beyond the longest shortened wait of 100 ms, enough for a fourth load to
        // show itself.
        QTest::qWait(250);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(at.size(), 3);
        QVERIFY(!progressShown);
        QVERIFY(!h.page->isLoading());
    }

    // The page is replaced after the first of the three loads. The two remaining waits add up to
    // 45 + 100 = 145 ms, so after 250 ms both loads would have been counted if the burst had gone
    // on. From setRoot() on only the server is asked, not the page.
    void aPageThatIsGoneStopsItsBurst() {
        OrdersHarness h;
        h.open();
        h.env.services().get<TimerIntervals>().setScale(0.05);
        const int loads = h.loads();
        h.ordersRev.bump();
        QVERIFY(waitUntil([&] { return h.loads() == loads + 1; }));
        h.navigator.setRoot(new QWidget);
        QVERIFY(h.env.waitForReplies());
        QTest::qWait(250);
        QCOMPARE(h.loads(), loads + 1);
    }

    void anOlderReplyNeverPutsBackAnEarlierStatus() {
        OrdersHarness h;
        h.open();
        // A poll waits on a slow server while a later load already showed "shipped".
        h.env.server.enqueue("GET", kOrders, slow(ordersWithStatus(QStringLiteral("paid")), 300));
        // Queued replies are handed out in order: the first load gets the slow "paid", the second
        // the quick "shipped".
        h.env.server.enqueue("GET", kOrders, slow(ordersWithStatus(QStringLiteral("shipped")), 0));
        const int before = h.loads();
        fireAndForget(h.page->load(true));
        // The first request must have taken its reply before the second is sent, or the two could
        // swap replies.
        QVERIFY(waitUntil([&] { return h.loads() == before + 1; }));
        fireAndForget(h.page->load(true));
        QVERIFY(waitUntil([&] { return h.page->orders().size() == 1; }));
        QCOMPARE(OrderRecords::status(h.page->orders().front()), QStringLiteral("shipped"));
        // By now the late "paid" has arrived as well. The second look at the status proves that it
        // was dropped.
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(OrderRecords::status(h.page->orders().front()), QStringLiteral("shipped"));

        // A reply slower than the next load still lands when that load brings nothing.
        h.env.server.enqueue("GET", kOrders, slow(ordersWithStatus(QStringLiteral("delivered")), 300));
        // Here the newer load fails while the older reply is still under way. What counts is the
        // newest load that brought a list, not the newest one started: if a mere start outdated
        // earlier replies, "delivered" would be lost and the card would stay on "shipped".
        h.env.server.enqueue("GET", kOrders, FakeReply::json(Json{{"detail", "busy"}}, 503));
        const int loads = h.loads();
        fireAndForget(h.page->load(true));
        QVERIFY(waitUntil([&] { return h.loads() == loads + 1; }));
        fireAndForget(h.page->load(true));
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(OrderRecords::status(h.page->orders().front()), QStringLiteral("delivered"));
    }

    void aFailedPollKeepsTheCardsSilently() {
        OrdersHarness h;
        h.open();
        // Replaces the standing reply, so every later load fails too, while enqueue() in the other
        // tests serves a single request.
        h.env.server.on("GET", kOrders, FakeReply::json(Json{{"detail", "The store is resting."}}, 503));
        // The page deals with the server's error itself, so the task ends well even though the
        // server answered 503.
        QVERIFY(runTask(h.page->load(true)).ok());
        QCOMPARE(h.page->model()->rowCount(), int(fixtures::storeOrders().size()));
        QCOMPARE(h.page->view(), OrdersPage::View::List);
        QCOMPARE(h.message(), QString());
        // A refresh the patient asked for says so, and keeps the cards too.
        h.navigator.activateWindow();
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == &h.navigator; }));
        h.page->list()->setFocus();
        QTest::keyClick(h.page->list(), Qt::Key_F5);
        QVERIFY(waitUntil([&] { return !h.message().isEmpty(); }));
        // The message puts a fixed beginning before the server's own detail. The silent load above
        // met the same error and left the bar empty.
        QCOMPARE(h.message(), QStringLiteral("Could not load orders: The store is resting."));
        QCOMPARE(h.page->model()->rowCount(), int(fixtures::storeOrders().size()));
        QCOMPARE(h.page->view(), OrdersPage::View::List);
    }

    void aFailedFirstLoadSaysSoWithRetry() {
        OrdersHarness h;
        h.env.server.on("GET", kOrders, FakeReply::json(Json{{"detail", "The store is resting."}}, 503));
        h.open();
        QCOMPARE(h.page->view(), OrdersPage::View::Failure);
        QCOMPARE(h.page->findChild<QLabel*>(QStringLiteral("ordersFailureText"))->text(), QStringLiteral("The store is resting."));
        // A failure must not look like an empty list, which would tell the patient that there are
        // no orders.
        QVERIFY(!h.page->findChild<QWidget*>(QStringLiteral("ordersEmpty"))->isVisible());
        // The good reply has to stand before Retry is clicked, because the click starts the load.
        h.env.server.on("GET", kOrders, FakeReply::json(fixtures::storeOrders()));
        h.page->findChild<QPushButton*>(QStringLiteral("ordersFailureRetry"))->click();
        QVERIFY(waitUntil([&] { return h.page->view() == OrdersPage::View::List; }));
    }

    void anEmptyListSaysSoAndItsRefreshShowsProgress() {
        OrdersHarness h;
        h.env.server.on("GET", kOrders, FakeReply::json(Json::array()));
        h.open();
        QCOMPARE(h.page->view(), OrdersPage::View::Empty);
        QCOMPARE(h.page->findChild<QLabel*>(QStringLiteral("ordersEmptyTitle"))->text(), QStringLiteral("No medicine orders yet"));
        QVERIFY(h.page->findChild<QWidget*>(QStringLiteral("ordersEmpty"))->isVisible());
        h.env.server.enqueue("GET", kOrders, slow(Json::array(), 200));
        h.page->findChild<QToolButton*>(QStringLiteral("ordersRefresh"))->click();
        // Compared right after the click without waiting: the progress view must come up at once,
        // as there are no cards to keep on screen.
        QCOMPARE(h.page->view(), OrdersPage::View::Progress);
        QVERIFY(waitUntil([&] { return h.page->view() == OrdersPage::View::Empty; }));

        // With cards shown a refresh keeps them while it runs.
        h.env.server.on("GET", kOrders, FakeReply::json(fixtures::storeOrders()));
        QVERIFY(runTask(h.page->load()).ok());
        h.env.server.enqueue("GET", kOrders, slow(fixtures::storeOrders(), 200));
        fireAndForget(h.page->load());
        // The same kind of load, but cards are present now. The reply is held back for 200 ms, so
        // this look falls within the running load.
        QCOMPARE(h.page->view(), OrdersPage::View::List);
        QVERIFY(h.env.waitForReplies());
    }

    void thePollRunsEveryEightSeconds() {
        OrdersHarness h;
        h.open();
        // The expected interval goes through the same scaling as the page's own, so the check
        // holds under whatever scale the test services set.
        QCOMPARE(h.page->pollTimer()->interval(), h.env.services().get<TimerIntervals>().scaledMs(8000));
        const int loads = h.loads();
        h.page->pollTimer()->start();
        // Two loads are awaited because one would also come from a timer that fires only once.
        QVERIFY(waitUntil([&] { return h.loads() >= loads + 2; }));
        h.page->pollTimer()->stop();
        // Stopping the timer does not recall a request already sent, so its reply is awaited
        // before the last check.
        QVERIFY(h.env.waitForReplies());
        QVERIFY(!h.page->isLoading());
    }
};

// The pages are widgets and need a QApplication, which QTEST_MAIN creates when Qt Widgets is
// linked.
QTEST_MAIN(OrdersPageTest)
#include "orders_page_test.moc"
