// The student area's whole-card control: which clicks and keys run its action, and a card without
// one that stays out of the Tab order.

#include "features/student/presentation/practice_style.h"

#include <QTest>

// Qt Test pairs `theMouse` and `theKeys` with the `_data` slot of the same name and runs them once
// per row, so a new case needs only a row.
class TapCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theMouse_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<int>("taps");
        QTest::newRow("left click") << int(Qt::LeftButton) << true << 1;
        QTest::newRow("right click") << int(Qt::RightButton) << true << 0;
        QTest::newRow("middle click") << int(Qt::MiddleButton) << true << 0;
        QTest::newRow("released outside the card") << int(Qt::LeftButton) << false << 0;
    }
    void theMouse() {
        QFETCH(int, button);
        QFETCH(bool, inside);
        int taps = 0;
        // The card keeps a lambda that refers to `taps`, so `taps` is declared first and outlives
        // it. With a null parent, the stack alone owns the card.
        PracticeStyle::TapCard card([&] { ++taps; }, nullptr);
        card.resize(200, 80);
        const auto b = static_cast<Qt::MouseButton>(button);
        QTest::mousePress(&card, b, {}, QPoint(20, 20));
        // The card is 200 wide, so x = 260 lies 60 pixels past its right edge, while the press at
        // (20, 20) is inside in each row.
        QTest::mouseRelease(&card, b, {}, inside ? QPoint(30, 30) : QPoint(260, 30));
        QTEST(taps, "taps");
    }

    void theKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("taps");
        QTest::newRow("Return") << int(Qt::Key_Return) << 1;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << 1;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
    }
    void theKeys() {
        QFETCH(int, key);
        int taps = 0;
        PracticeStyle::TapCard card([&] { ++taps; }, nullptr);
        QCOMPARE(card.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
        QTest::keyClick(&card, static_cast<Qt::Key>(key));
        QTEST(taps, "taps");
    }

    void aCardWithoutAnActionIsOnlyACard() {
        PracticeStyle::TapCard card({}, nullptr);
        card.resize(200, 80);
        QCOMPARE(card.focusPolicy(), Qt::NoFocus);
        // Qt sets this attribute once a widget is given a cursor of its own, so its absence means
        // no hand cursor was set.
        QVERIFY(!card.testAttribute(Qt::WA_SetCursor));
        // Neither a click nor a key runs anything, and nothing breaks.
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(30, 30));
        // The key event is sent straight to the card, so it arrives even though the card cannot
        // take focus.
        QTest::keyClick(&card, Qt::Key_Return);
    }
};

QTEST_MAIN(TapCardTest)
#include "tap_card_test.moc"
