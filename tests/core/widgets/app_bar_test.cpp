#include "core/widgets/app_bar.h"

#include "core/navigation/navigator.h"
#include "support/async_test.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QCoro::Task<void> pushAndWait(Navigator* nav, QWidget* page, bool* finished) {
    co_await nav->push(page);
    *finished = true;
}

// A page whose bar lies inside one face of a stack, as on pages with several faces.
QWidget* pageWithNestedBar() {
    auto* page = new QWidget;
    auto* faces = new QStackedWidget(page);
    auto* face = new QWidget(faces);
    auto* bar = new AppBar(QStringLiteral("Case"), face);
    bar->addBackButton();
    (new QVBoxLayout(face))->addWidget(bar);
    faces->addWidget(face);
    (new QVBoxLayout(page))->addWidget(faces);
    return page;
}

}  // namespace

class AppBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aBarDeepInsideAPushedPageGoesBackFromThatPage() {
        Navigator nav;
        nav.resize(600, 400);
        nav.setRoot(new QLabel(QStringLiteral("root")));
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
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
        nav.resize(600, 400);
        QWidget* root = pageWithNestedBar();
        nav.setRoot(root);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QVERIFY(!root->findChild<QToolButton*>(QStringLiteral("appBarBack"))->isVisible());
    }
};

QTEST_MAIN(AppBarTest)
#include "app_bar_test.moc"
