/*
 * Checks the countdown behind a resend button against scaled-down time, so that a sixty second
 * wait takes well under a second. TimerIntervals gets a factor that shortens the tick, start()
 * sets the remaining seconds, and each tick lowers them and emits changed until zero ends the run.
 * The tests watch this through secondsLeft(), isRunning() and label(), and wait a few tick lengths
 * where they must show that nothing more happens.
 */
#include "core/widgets/resend_countdown.h"

#include "core/platform/platform_services.h"
#include "support/async_test.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class ResendCountdownTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsDownEverySecondToZeroAndStops() {
        TimerIntervals intervals(0.01);  // a second lasts 10 ms
        // Declared before the countdown, so the countdown is destroyed first and leaves its owner.
        // In the opposite order the owner would delete an object that lives on the stack.
        QObject owner;
        ResendCountdown countdown(intervals, &owner);
        QSignalSpy changes(&countdown, &ResendCountdown::changed);
        countdown.start();
        QCOMPARE(countdown.secondsLeft(), 60);
        QCOMPARE(countdown.label(QStringLiteral("Resend Code"), QStringLiteral("Resend in ")), QStringLiteral("Resend in 60s"));
        // Sixty ticks of 10 ms take about 600 ms, so the 3000 ms limit leaves room for a slow
        // machine.
        QVERIFY(waitUntil([&] { return !countdown.isRunning(); }, 3000));
        // 60 at the start, then one change per tick: 59 … 1, 0.
        QCOMPARE(changes.size(), 61);
        QCOMPARE(changes.at(1).at(0).toInt(), 59);
        QCOMPARE(changes.last().at(0).toInt(), 0);
        QCOMPARE(countdown.label(QStringLiteral("Resend Code"), QStringLiteral("Resend in ")), QStringLiteral("Resend Code"));
        QTest::qWait(50);
        QCOMPARE(changes.size(), 61);  // the ticker stopped
    }

    void ticksAtTheIntervalGivenByTimerIntervals() {
        TimerIntervals intervals(0.05);  // a second lasts 50 ms
        QObject owner;
        ResendCountdown countdown(intervals, &owner);
        QElapsedTimer clock;
        clock.start();
        countdown.start(4);
        QVERIFY(waitUntil([&] { return !countdown.isRunning(); }, 3000));
        // Four ticks of 50 ms come to about 200 ms. The bound of 150 allows for timers that fire a
        // little early, yet would still catch a ticker that ignores the factor given here.
        QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
    }

    void restartingBeginsAgainAtSixty() {
        TimerIntervals intervals(0.01);
        QObject owner;
        ResendCountdown countdown(intervals, &owner);
        countdown.start();
        // Lets at least eleven ticks pass, so that 60 after the second start() can't be the old
        // count still running.
        QVERIFY(waitUntil([&] { return countdown.secondsLeft() < 50; }));
        countdown.start();
        QCOMPARE(countdown.secondsLeft(), 60);
    }

    void cancelStopsAtZero() {
        TimerIntervals intervals(0.01);
        QObject owner;
        ResendCountdown countdown(intervals, &owner);
        countdown.start();
        countdown.cancel();
        QCOMPARE(countdown.secondsLeft(), 0);
        QTest::qWait(40);
        QCOMPARE(countdown.secondsLeft(), 0);
    }

    void destroyingTheOwnerCancelsTheTicker() {
        TimerIntervals intervals(0.01);
        auto* owner = new QObject;
        // On the heap because the owner deletes it. The QPointer turns null at that moment, which
        // is how the test sees the deletion.
        QPointer<ResendCountdown> countdown = new ResendCountdown(intervals, owner);
        countdown->start();
        delete owner;
        QVERIFY(countdown.isNull());
        QTest::qWait(40);  // no tick may reach the destroyed countdown
    }
};

QTEST_MAIN(ResendCountdownTest)
#include "resend_countdown_test.moc"
