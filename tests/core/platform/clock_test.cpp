/*
 * Checks two rules about time: which Indian calendar day a UTC instant falls on, and how timer
 * intervals are scaled.
 */
#include "core/platform/platform_services.h"

#include <QTest>

class ClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theIndianCalendarDayTurnsAt1830Utc_data() {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QDate>("day");
        QTest::newRow("before the turn") << QDateTime(QDate(2026, 12, 17), QTime(18, 29, 59), Qt::UTC) << QDate(2026, 12, 17);
        // India is 5:30 ahead of UTC, so 18:30 UTC is midnight there and the next day begins.
        QTest::newRow("at the turn") << QDateTime(QDate(2026, 12, 17), QTime(18, 30), Qt::UTC) << QDate(2026, 12, 18);
        QTest::newRow("new year") << QDateTime(QDate(2026, 12, 31), QTime(20, 0), Qt::UTC) << QDate(2027, 1, 1);
        QTest::newRow("early morning utc") << QDateTime(QDate(2026, 3, 1), QTime(0, 5), Qt::UTC) << QDate(2026, 3, 1);
    }
    void theIndianCalendarDayTurnsAt1830Utc() {
        QFETCH(QDateTime, utc);
        QFETCH(QDate, day);
        QCOMPARE(Clock::istDate(utc), day);
    }

    void timerIntervalsScaleButNeverReachZero() {
        TimerIntervals intervals(0.01);
        QCOMPARE(intervals.scaledMs(1000), 10);
        // 20 ms times 0.01 is 0.2, which is lifted to 1: a zero interval would make a Qt timer
        // fire on every pass of the event loop.
        QCOMPARE(intervals.scaledMs(20), 1);
        intervals.setScale(1.0);
        QCOMPARE(intervals.scaledMs(20000), 20000);
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "clock_test.moc"
