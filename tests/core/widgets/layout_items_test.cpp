// Emptying a layout that a view fills again: nothing of the old contents may stay on screen,
// including what sat in a nested row, and every old widget is gone once the events are done.

#include "core/widgets/layout_items.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "support/async_test.h"

class LayoutItemsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void discardWidgetsEmptiesNestedRowsToo() {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        QPointer<QLabel> card = new QLabel(QStringLiteral("card"), &host);
        column->addWidget(card);
        auto* row = new QHBoxLayout();
        QPointer<QLabel> inRow = new QLabel(QStringLiteral("in a row"), &host);
        row->addWidget(inRow);
        column->addLayout(row);
        column->addStretch(1);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        LayoutItems::discardWidgets(column);

        QCOMPARE(column->count(), 0);
        // Hidden at once, before the deferred deletion runs.
        QVERIFY(card && !card->isVisible());
        QVERIFY(inRow && !inRow->isVisible());
        QVERIFY(waitUntil([&] { return card.isNull() && inRow.isNull(); }));
        // The emptied layout takes new contents.
        column->addWidget(new QLabel(QStringLiteral("new"), &host));
        QCOMPARE(column->count(), 1);
    }
};

QTEST_MAIN(LayoutItemsTest)
#include "layout_items_test.moc"
