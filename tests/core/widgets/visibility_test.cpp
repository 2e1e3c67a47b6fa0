/*
 * Checks setShown() on a part of a window that is not yet shown, on a part hidden and brought
 * back, and on one added to a window already on screen. A Qt child is visible only while its
 * parents are, so the tests show the window before they expect visibility.
 */
#include "core/widgets/visibility.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The label sits two layouts deep, so its size tells whether layout has reached the inner level.
struct Screen {
    QWidget window;
    QWidget* part = nullptr;
    QLabel* child = nullptr;

    Screen() {
        window.resize(300, 200);
        new QVBoxLayout(&window);
        part = new QWidget(&window);
        window.layout()->addWidget(part);
        auto* column = new QVBoxLayout(part);
        child = new QLabel(QStringLiteral("text"), part);
        column->addWidget(child);
    }
};

}  // namespace

class VisibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void partOfAHiddenScreenIsLaidOutOnlyWhenTheScreenShows() {
        Screen s;
        const QRect unplaced = s.child->geometry();
        setShown(s.part, true);
        // Not laid out yet: the part's size is not known before the screen shows.
        QCOMPARE(s.child->geometry(), unplaced);
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QVERIFY(s.part->isVisible());
        // The window is 300 wide, so a label this wide has been placed by both layouts.
        QVERIFY(s.child->width() > 200);
    }

    void hiddenPartStaysHiddenAndComesBack() {
        Screen s;
        setShown(s.part, false);
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QVERIFY(!s.part->isVisible());
        setShown(s.part, true);
        QVERIFY(s.part->isVisible());
        setShown(s.part, false);
        QVERIFY(!s.part->isVisible());
    }

    void newPartOfAShownScreenShows() {
        Screen s;
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // Qt leaves a child hidden if it is created after its parent was shown.
        auto* late = new QLabel(QStringLiteral("late"), &s.window);
        s.window.layout()->addWidget(late);
        setShown(late, true);
        QVERIFY(late->isVisible());
    }
};

QTEST_MAIN(VisibilityTest)
#include "visibility_test.moc"
