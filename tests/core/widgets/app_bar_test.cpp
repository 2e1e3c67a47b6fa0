/*
 * Checks that the back button in a page's bar acts on the navigator page that contains it, however
 * deep the bar sits, and that it shows just where there is a page to return to. Tests put a root
 * page into a navigator, push pages over it and go back by click, key or mouse. A push is a
 * coroutine that finishes once its page is left, so a flag set after it tells when that has
 * happened.
 */
#include "core/widgets/app_bar.h"

#include "core/navigation/navigator.h"
#include "core/widgets/form_keys.h"
#include "support/async_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The flag is written after the page is left, so it must outlive the coroutine. Callers drop the
// returned task, and the coroutine carries on without it.
QCoro::Task<void> pushAndWait(Navigator* nav, QWidget* page, bool* finished) {
    co_await nav->push(page);
    *finished = true;
}

// A page whose bar lies inside one face of a stack, as on pages with several faces.
QWidget* pageWithNestedBar() {
    auto* page = new QWidget;
    auto* faces = new QStackedWidget(page);
    auto* face = new QWidget(faces);
    // The bar's parent is the face, not the page, so finding the page means walking up through the
    // stack.
    auto* bar = new AppBar(QStringLiteral("Case"), face);
    bar->addBackButton();
    (new QVBoxLayout(face))->addWidget(bar);
    faces->addWidget(face);
    (new QVBoxLayout(page))->addWidget(faces);
    return page;
}

// Shows the navigator with that root page; true once its window is exposed.
bool showWithRoot(Navigator& nav, QWidget* root) {
    nav.resize(600, 400);
    nav.setRoot(root);
    nav.show();
    return QTest::qWaitForWindowExposed(&nav);
}

}  // namespace

class AppBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aBarDeepInsideAPushedPageGoesBackFromThatPage() {
        Navigator nav;
        QVERIFY(showWithRoot(nav, new QLabel(QStringLiteral("root"))));
        // Going back may delete the page, and a QPointer then turns null instead of dangling.
        QPointer<QWidget> page = pageWithNestedBar();
        bool finished = false;
        pushAndWait(&nav, page, &finished);
        auto* back = page->findChild<QToolButton*>(QStringLiteral("appBarBack"));
        QTRY_VERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(finished);
        QCOMPARE(nav.currentPage(), nav.root());
    }

    void theRootPagesBarHasNoBackButton() {
        Navigator nav;
        QWidget* root = pageWithNestedBar();
        QVERIFY(showWithRoot(nav, root));
        // The button exists on the root page too, since the helper added it. It is just kept
        // hidden.
        QVERIFY(!root->findChild<QToolButton*>(QStringLiteral("appBarBack"))->isVisible());
    }

    // Alt+Left and the mouse's back button go back where the arrow is shown, and only there.
    void theBackKeysGoBackWhereTheArrowWould_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Alt+Left") << "keys";
        QTest::newRow("mouse back button") << "mouse";
    }
    void theBackKeysGoBackWhereTheArrowWould() {
        QFETCH(QString, how);
        Navigator nav;
        QWidget* root = pageWithNestedBar();
        QVERIFY(showWithRoot(nav, root));
        // Key shortcuts are delivered to the active window, so the key row depends on this.
        nav.activateWindow();
        QTRY_VERIFY(nav.isActiveWindow());
        auto goBack = [&](QWidget* over) {
            if (how == QStringLiteral("keys")) QTest::keyClick(over, Qt::Key_Left, Qt::AltModifier);
            else {
                QTest::mousePress(over, Qt::BackButton);
                QTest::mouseRelease(over, Qt::BackButton);
            }
        };
        goBack(root);  // the root page has nowhere to go back to
        QCOMPARE(nav.currentPage(), root);

        QPointer<QWidget> first = pageWithNestedBar();
        bool firstDone = false;
        pushAndWait(&nav, first, &firstDone);
        auto* field = new QLineEdit(first->findChild<AppBar*>()->parentWidget());
        // A child added to a page that is already visible stays hidden until it is shown, and a
        // hidden field cannot take focus.
        field->show();
        QPointer<QWidget> second = pageWithNestedBar();
        bool secondDone = false;
        pushAndWait(&nav, second, &secondDone);
        QTRY_VERIFY(second->findChild<QToolButton*>(QStringLiteral("appBarBack"))->isVisible());
        goBack(second);
        QTRY_VERIFY(secondDone);
        QCOMPARE(nav.currentPage(), first.data());
        // Depth counts pushed pages without the root: two were pushed and one has been left.
        QCOMPARE(nav.depth(), 1);
        field->setFocus();
        // A line edit handles arrow keys itself, so Alt+Left must still get past it to the
        // navigator.
        goBack(field);  // also from inside a field
        QTRY_VERIFY(firstDone);
        QCOMPARE(nav.currentPage(), root);
    }

    // A page's Back is its first Tab stop, before the fields its screen lists.
    void backLeadsTheTabOrder() {
        QWidget page;
        auto* bar = new AppBar(QStringLiteral("Page"), &page);
        QToolButton* back = bar->addBackButton();
        auto* first = new QLineEdit(&page);
        auto* second = new QLineEdit(&page);
        // Back is passed last and must still come out first: back, first, second.
        FormKeys::tabOrder({first, second, back});
        QCOMPARE(back->nextInFocusChain(), first);
        QCOMPARE(first->nextInFocusChain(), second);
    }
};

QTEST_MAIN(AppBarTest)
#include "app_bar_test.moc"
