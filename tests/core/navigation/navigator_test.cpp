/*
 * Exercises a stack of pages whose push is a coroutine: the caller stays suspended until its page
 * leaves the stack, and the value given to pop becomes the result of the push. The tests start
 * pushes without awaiting them, then pop, pop to the root or destroy the navigator. Since a pusher
 * may be told only by the event loop, the finished flags are awaited with QTRY_VERIFY.
 */
#include "core/navigation/navigator.h"

#include "support/async_test.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {
// A QCoro task starts at once and runs to the co_await, so the page is on the stack when this
// returns, and dropping the task does not stop it. out and finished must outlive the push.
QCoro::Task<void> pushAndRecord(Navigator* nav, QWidget* page, QVariant* out, bool* finished) {
    *out = co_await nav->push(page, QStringLiteral("/page"));
    *finished = true;
}
}  // namespace

class NavigatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pushedPageHandsItsResultToThePusher() {
        Navigator nav;
        nav.setRoot(new QLabel(QStringLiteral("root")));
        QVariant result;
        bool finished = false;
        QPointer<QWidget> page = new QLabel(QStringLiteral("page"));
        pushAndRecord(&nav, page, &result, &finished);
        QVERIFY(nav.canPop());
        QCOMPARE(nav.currentPage(), page.data());
        QCOMPARE(nav.currentRouteName(), QStringLiteral("/page"));
        QVERIFY(!finished);

        nav.pop(42);
        QTRY_VERIFY(finished);
        QCOMPARE(result.toInt(), 42);
        QVERIFY(!nav.canPop());
        QCOMPARE(nav.currentPage(), nav.root());
        QVERIFY(waitUntil([&] { return page.isNull(); }));  // deleteLater of the popped page
    }

    void popWithOnlyTheRootDoesNothing() {
        Navigator nav;
        auto* root = new QLabel(QStringLiteral("root"));
        nav.setRoot(root);
        nav.pop();
        QCOMPARE(nav.currentPage(), root);
        QCOMPARE(nav.currentRouteName(), QStringLiteral("/"));
    }

    void popToRootFinishesEveryWaitingPusher() {
        Navigator nav;
        nav.setRoot(new QLabel);
        QVariant r1, r2;
        bool f1 = false, f2 = false;
        pushAndRecord(&nav, new QLabel, &r1, &f1);
        pushAndRecord(&nav, new QLabel, &r2, &f2);
        // The depth leaves out the root: two pushes give 2, and the root alone gives 0.
        QCOMPARE(nav.depth(), 2);
        nav.popToRoot();
        QTRY_VERIFY(f1 && f2);
        QVERIFY(!r1.isValid() && !r2.isValid());
        QCOMPARE(nav.depth(), 0);
    }

    void popPageClosesThePagesAboveIt() {
        Navigator nav;
        nav.setRoot(new QLabel);
        QVariant r1, r2;
        bool f1 = false, f2 = false;
        auto* lower = new QLabel;
        pushAndRecord(&nav, lower, &r1, &f1);
        pushAndRecord(&nav, new QLabel, &r2, &f2);
        // The value goes to the pusher of the named page, not to that of the page on top.
        nav.popPage(lower, QStringLiteral("done"));
        QTRY_VERIFY(f1 && f2);
        QCOMPARE(r1.toString(), QStringLiteral("done"));
        QCOMPARE(nav.depth(), 0);
    }

    void destroyingTheNavigatorWakesWaitingPushers() {
        auto* nav = new Navigator;
        nav->setRoot(new QLabel);
        // Starts valid, so the last check proves that an empty result was written over the 1.
        QVariant result(1);
        bool finished = false;
        pushAndRecord(nav, new QLabel, &result, &finished);
        delete nav;
        QTRY_VERIFY(finished);
        QVERIFY(!result.isValid());
    }

    void popJustBeforeTheNavigatorGoesStillWakesThePusher() {
        auto* nav = new Navigator;
        nav->setRoot(new QLabel);
        QVariant result;
        bool finished = false;
        pushAndRecord(nav, new QLabel, &result, &finished);
        nav->pop(7);
        // The window closes before the event loop has told the pusher, and deferred deletions
        // run first.
        delete nav;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(finished);
        QCOMPARE(result.toInt(), 7);
    }

    void ofFindsTheNavigatorFromADeepWidget() {
        Navigator nav;
        auto* page = new QWidget;
        auto* inner = new QLabel(page);
        nav.setRoot(page);
        QCOMPARE(Navigator::of(inner), &nav);
        // Has no parent, so the search upwards finds no navigator.
        QLabel loose;
        QVERIFY(Navigator::of(&loose) == nullptr);
    }
};

QTEST_MAIN(NavigatorTest)
#include "navigator_test.moc"
