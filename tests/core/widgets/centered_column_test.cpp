/*
 * Checks the page layout that keeps a column of limited width in the middle of a vertically
 * scrolling area. A window of a given width is filled with content taller than itself, and the
 * resulting geometry is measured once pending events have run. Wide windows must cap and centre
 * the column, while narrow ones shrink it.
 */
#include "core/widgets/centered_column.h"
#include "support/async_test.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

class CenteredColumnTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scrollColumnIsCentredCappedAndNeverScrollsSideways_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("capped");
        QTest::newRow("wide window") << 1000 << true;
        // An odd remainder cannot be halved evenly: 601 spare pixels split into 300 and 301, hence
        // the tolerance of one below.
        QTest::newRow("odd leftover") << 1001 << true;
        QTest::newRow("narrower than the column") << 300 << false;
    }
    void scrollColumnIsCentredCappedAndNeverScrollsSideways() {
        QFETCH(int, windowWidth);
        QFETCH(bool, capped);
        constexpr int kMaxWidth = 400;
        // Padding lies inside the column around its contents, and margins lie outside between the
        // column and the page edge.
        const QMargins padding(10, 6, 10, 6);
        const QMargins margins(20, 8, 20, 8);

        QWidget window;
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        const ScrollColumn page = scrollColumn(&window, kMaxWidth, padding, margins);
        outer->addWidget(page.scroll);
        // Taller than the window, so the page scrolls.
        auto* tall = new QWidget(page.column);
        tall->setMinimumHeight(900);
        page.layout->addWidget(tall);
        window.resize(windowWidth, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitForPosted());

        QCOMPARE(page.layout->contentsMargins(), padding);
        QCOMPARE(page.content->width(), page.scroll->viewport()->width());
        QCOMPARE(page.column->y(), margins.top());
        const QRect column = page.column->geometry();
        const int leftGap = column.left();
        // QRect::right() is left + width - 1, hence the extra 1. With content 1000 wide and a
        // column from 300 to 699, the gap is 1000 - 1 - 699 = 300.
        const int rightGap = page.content->width() - 1 - column.right();
        if (capped) {
            QCOMPARE(column.width(), kMaxWidth);
            QVERIFY2(qAbs(leftGap - rightGap) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(leftGap).arg(rightGap)));
        } else {
            QVERIFY(leftGap >= margins.left());
            QVERIFY(rightGap >= margins.right());
        }
        QVERIFY(!page.scroll->horizontalScrollBar()->isVisible());
        QVERIFY(page.scroll->verticalScrollBar()->isVisible());
    }
};

QTEST_MAIN(CenteredColumnTest)
#include "centered_column_test.moc"
