/*
 * Feeds StrideLogic with invented samples, step totals and times, and checks how it turns them
 * into strides, steps and status reports. Time is an argument of each call there, so gaps of
 * seconds cost no waiting. The middle cases enter at different depths: candidateStride is the bare
 * rhythm rule, while pulse, stepTotal, host messages and accelerometer samples have to produce
 * candidates first. The last cases run the tracker on fake or desktop sources, where the clock is
 * moved by hand and the event loop must turn for timers to fire.
 */
#include "core/services/hardware_motion_native.h"

#include "support/async_test.h"
#include "support/fakes.h"
#include "support/motion_fakes.h"

#include <QTest>

#include <cmath>
#include <numbers>

namespace {

constexpr qint64 kT0 = 1'800'000'000'000;  // an arbitrary moment in 2027, milliseconds since 1970

// Collects what the logic reports. Both callbacks capture this object's address, so it must not be
// copied or moved, and must stay alive while the logic can still report.
struct Recorder {
    QList<MotionStatus> reports;
    int steps = 0;
    explicit Recorder(StrideLogic& logic) {
        logic.onStatus = [this](const MotionStatus& s) { reports.append(s); };
        logic.onSteps = [this](int n) { steps += n; };
    }
};

// A body bobbing once per stride: the vertical acceleration swings around gravity, sampled at
// 50 Hz. Returns the time after the last sample.
qint64 walk(StrideLogic& logic, qint64 start, int strideMs, int durationMs, double amplitude = 4.0,
            int elements = 3) {
    // The end is exclusive: 6000 ms gives 300 samples. The returned time is therefore the first
    // one not yet used, which lets a caller carry on from it.
    qint64 t = start;
    for (; t < start + durationMs; t += 20) {
        // The phase counts from start, so each walk begins at the zero crossing. With strideMs 500
        // a full swing takes 25 samples.
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(t - start) / strideMs;
        QVariantList sample{0.3, 0.2, 9.80665 + amplitude * std::sin(phase)};
        if (elements > 3) sample.append(1.0);
        if (elements < 3) sample.removeLast();
        logic.accelerometerMessage(sample, t);
    }
    return t;
}

}  // namespace

class HardwareMotionNativeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Recomputes the coefficients for a cut-off of 3.5 Hz at 50 samples a second. Dividing by the
    // square root of 2 is the Butterworth choice of Q. Here w is about 0.44, a0 about 1.301 and b0
    // about 0.0366.
    void filterCoefficientsFollowTheSecondOrderSection() {
        Butterworth4thOrderLowPass f;
        const double w = 2 * std::numbers::pi * 3.5 / 50;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1 + alpha;
        QCOMPARE(f.b0(), (1 - std::cos(w)) / 2 / a0);
        QCOMPARE(f.b2(), f.b0());
        QCOMPARE(f.b1(), (1 - std::cos(w)) / a0);
        QCOMPARE(f.a1(), -2 * std::cos(w) / a0);
        QCOMPARE(f.a2(), (1 - alpha) / a0);
    }

    void filterPassesSlowMotionAndDampsVibration() {
        Butterworth4thOrderLowPass f;
        double y = 0;
        // 200 samples are four seconds at 50 Hz, long enough for the start-up swing to die out.
        for (int i = 0; i < 200; ++i) y = f.process(1.0);
        QVERIFY(std::abs(y - 1.0) < 1e-6);  // unity gain for a steady value

        f.reset();
        // QCOMPARE on doubles allows a relative error, which is nothing at zero, so even a tiny
        // remainder would fail here.
        QCOMPARE(f.process(0.0), 0.0);  // nothing left of the earlier input
        double peak = 0;
        for (int i = 0; i < 400; ++i) {
            const double out = f.process(std::sin(2 * std::numbers::pi * 20.0 * i / 50.0));
            // The first 101 outputs are skipped because the filter is still settling after the
            // reset.
            if (i > 100) peak = std::max(peak, std::abs(out));
        }
        QVERIFY2(peak < 0.05, qPrintable(QString::number(peak)));  // 20 Hz hum all but gone
    }

    void strideRhythms_data() {
        // Each gap is added to the running time, so the leading 0 puts the first stride at kT0
        // itself. The cadence column follows 60000 / gap: 500 ms gives 120 and 400 ms gives 150.
        QTest::addColumn<QList<int>>("gaps");  // milliseconds between candidate strides
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("lastStatus");
        QTest::addColumn<double>("lastCadence");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("candidates");

        // Nothing is counted before the lock. The fourth stride then counts all four at once and
        // empties the candidate list.
        QTest::newRow("four strides 500 ms apart lock") << QList<int>{0, 500, 500, 500} << 4 << "Walking" << 120.0 << true << 0;
        QTest::newRow("each further stride counts one") << QList<int>{0, 500, 500, 500, 500, 500} << 6 << "Walking" << 120.0 << true << 0;
        QTest::newRow("400 ms strides are running") << QList<int>{0, 400, 400, 400} << 4 << "Running" << 150.0 << true << 0;
        // The fourth stride completes a set whose gaps differ too much, so the first one goes and
        // three stay to be tried with the next.
        QTest::newRow("uneven strides drop the oldest") << QList<int>{0, 300, 800, 500} << 0 << "" << 0.0 << false << 3;
        // The strides fall at 0, 500, 700 and 1200 ms. The one at 700 is dropped, and the next is
        // 700 ms after the last accepted one, so three remain.
        QTest::newRow("too quick a stride is ignored") << QList<int>{0, 500, 200, 500} << 0 << "" << 0.0 << false << 3;
        // The strides fall at 0, 500, 1800 and 2300 ms. The 1300 ms pause discards the first two,
        // and the last two form the new list.
        QTest::newRow("a long gap starts over") << QList<int>{0, 500, 1300, 500} << 0 << "" << 0.0 << false << 2;
        QTest::newRow("a stride 1300 ms after the last step unlocks")
            << QList<int>{0, 500, 500, 500, 1300} << 4 << "Stationary" << 0.0 << false << 1;
        // The last gap alone would give 60000 / 300 = 200, and the report stops at 195.
        QTest::newRow("a fast locked stride is clamped") << QList<int>{0, 320, 320, 320, 300} << 5 << "Running" << 195.0 << true << 0;
        // 60000 / 1200 is 50, which is raised to the lower limit of 55.
        QTest::newRow("a slow lock is clamped") << QList<int>{0, 1200, 1200, 1200} << 4 << "Walking" << 55.0 << true << 0;
    }

    void strideRhythms() {
        QFETCH(QList<int>, gaps);
        StrideLogic logic;
        Recorder rec(logic);
        qint64 t = kT0;
        for (int gap : gaps) logic.candidateStride(t += gap);
        QTEST(rec.steps, "steps");
        // Rows that never lock produce no report at all, so an empty text and 0.0 stand for that
        // in the table.
        QTEST(rec.reports.isEmpty() ? QString() : rec.reports.last().status, "lastStatus");
        QTEST(rec.reports.isEmpty() ? 0.0 : rec.reports.last().cadence, "lastCadence");
        QTEST(logic.isLocked(), "locked");
        QTEST(static_cast<int>(logic.candidates().size()), "candidates");
    }

    // Candidates are counted instead of steps because three of them are too few to lock, and a
    // lock would empty the list. They come at 300, 1200 and 1800 ms, far enough apart to be
    // accepted and close enough not to start over.
    void stepTotalsPulseOncePerIncreaseAndRebaseOnJumps() {
        StrideLogic logic;
        qint64 t = kT0;
        logic.stepTotal(1000, t);  // the base: nothing yet
        QCOMPARE(logic.candidates().size(), size_t(0));
        logic.stepTotal(1003, t += 300);  // three steps more are one stride
        QCOMPARE(logic.candidates().size(), size_t(1));
        logic.stepTotal(1003, t += 300);  // no change
        QCOMPARE(logic.candidates().size(), size_t(1));

        // A jump of 600 gives nothing but becomes the new base, so the source keeps counting.
        logic.stepTotal(1603, t += 300);
        QCOMPARE(logic.candidates().size(), size_t(1));
        logic.stepTotal(1604, t += 300);
        QCOMPARE(logic.candidates().size(), size_t(2));

        // So does a total that falls (the device restarted its counter).
        logic.stepTotal(5, t += 300);
        QCOMPARE(logic.candidates().size(), size_t(2));
        logic.stepTotal(6, t += 300);
        QCOMPARE(logic.candidates().size(), size_t(3));
    }

    void hostStepMessages_data() {
        QTest::addColumn<QVariant>("message");
        QTest::addColumn<int>("candidates");
        QTest::newRow("detector") << QVariant(QVariantMap{{"type", "detector"}}) << 1;
        QTest::newRow("counter above base") << QVariant(QVariantMap{{"type", "counter"}, {"steps", 12}}) << 1;
        // The missing number is taken as a total of 0, which lies below the base of 10 and so
        // gives no stride.
        QTest::newRow("counter without steps is 0") << QVariant(QVariantMap{{"type", "counter"}}) << 0;
        // Read as the number 12 this would give one stride, as in the counter row above, so 0
        // shows that text is not converted.
        QTest::newRow("counter with text steps") << QVariant(QVariantMap{{"type", "counter"}, {"steps", "12"}}) << 0;
        QTest::newRow("unknown type") << QVariant(QVariantMap{{"type", "other"}}) << 0;
        QTest::newRow("not a map") << QVariant(QVariantList{1, 2}) << 0;
    }

    void hostStepMessages() {
        QFETCH(QVariant, message);
        StrideLogic logic;
        logic.stepTotal(10, kT0);  // a base of 10 from an earlier total
        logic.nativeStepsMessage(message, kT0 + 1000);
        QTEST(static_cast<int>(logic.candidates().size()), "candidates");
    }

    void pulsesCloserThan295MsCountOnce() {
        StrideLogic logic;
        logic.pulse(kT0);
        logic.pulse(kT0 + 200);
        // This pulse is 300 ms after the dropped one and 500 ms after the counted one, so it is
        // accepted by either measure.
        logic.pulse(kT0 + 500);
        QCOMPARE(logic.candidates().size(), size_t(2));
    }

    void accelerometerWalkLocksAndCounts() {
        StrideLogic logic;
        Recorder rec(logic);
        walk(logic, kT0, 500, 6000);
        QVERIFY(logic.isLocked());
        // 6000 ms hold twelve swings. The lower bound leaves room for strides lost while the
        // filter settles.
        QVERIFY2(rec.steps >= 10 && rec.steps <= 12, qPrintable(QString::number(rec.steps)));
        QCOMPARE(rec.reports.first().status, QStringLiteral("Walking"));
        // Samples come every 20 ms, so a stride seen one sample late or early gives about 115 or
        // 125. The margin of 8 covers that.
        QVERIFY(std::abs(rec.reports.last().cadence - 120.0) < 8);
    }

    void shortAccelerometerMessagesAreIgnored() {
        StrideLogic twoAxes;
        Recorder none(twoAxes);
        walk(twoAxes, kT0, 500, 6000, 4.0, 2);
        QCOMPARE(none.steps, 0);

        StrideLogic fourElements;  // further elements do not matter
        Recorder some(fourElements);
        walk(fourElements, kT0, 500, 6000, 4.0, 4);
        QVERIFY(some.steps >= 10);
    }

    // The test finds the jolting samples by itself, comparing the filtered value with 7.5 after
    // each sample, since the filter makes the knock begin and fade later than the raw values do.
    void joltSilencesStridesFor800Ms() {
        StrideLogic logic;
        Recorder rec(logic);
        qint64 t = walk(logic, kT0, 500, 1000);  // two strides seen, not locked yet
        QVERIFY(!logic.candidates().empty());
        qint64 jolt = 0;
        for (int i = 0; i < 10; ++i) {  // a knock on the device
            logic.accelerometerSample(0.3, 0.2, 60, t += 20);
            if (std::abs(logic.filtered()) > 7.5) jolt = t;
        }
        QVERIFY(jolt > 0);
        QVERIFY(logic.candidates().empty());
        // The swing continues; nothing counts until 800 ms after the last jolting sample.
        bool candidateTooEarly = false;
        for (; t < jolt + 3000; t += 20) {
            // The phase still counts from kT0, so the swing goes on in step with the walk before
            // the knock.
            const double phase = 2.0 * std::numbers::pi * static_cast<double>(t - kT0) / 500;
            const size_t before = logic.candidates().size();
            logic.accelerometerSample(0.3, 0.2, 9.80665 + 4 * std::sin(phase), t);
            // This must come before the check below: the filter may stay above the limit for a
            // while after the knock, and each such sample starts the 800 ms again.
            if (std::abs(logic.filtered()) > 7.5) jolt = t;
            if (logic.candidates().size() > before && t - jolt < 800) candidateTooEarly = true;
        }
        QVERIFY(!candidateTooEarly);
        QVERIFY(rec.steps > 0);  // and counting resumes afterwards
    }

    void pedometerStatusStillnessInAnyCase() {
        StrideLogic logic;
        Recorder rec(logic);
        logic.candidateStride(kT0);
        // Being told to stop reports Stationary even though no walk was locked, and it also throws
        // away the candidate already collected.
        logic.pedometerStatus(QStringLiteral("STOPPED"));
        QVERIFY(logic.isPedometerStill());
        QVERIFY(logic.candidates().empty());
        QCOMPARE(rec.reports.last().status, QStringLiteral("Stationary"));
        // Still: the accelerometer's strides are dropped.
        walk(logic, kT0 + 1000, 500, 4000);
        QCOMPARE(rec.steps, 0);
        logic.pedometerStatus(QStringLiteral("walking"));
        QVERIFY(!logic.isPedometerStill());
        // The same length of walk that gave nothing while still now counts, so it was the status
        // that held the steps back.
        walk(logic, kT0 + 6000, 500, 4000);
        QVERIFY(rec.steps > 0);
    }

    void watchdogDropsStaleCandidatesAndUnlocks() {
        StrideLogic logic;
        Recorder rec(logic);
        logic.candidateStride(kT0);
        // The limit is inclusive: a candidate exactly 1400 ms old stays and one of 1401 ms goes.
        // The lock below works alike, with 1800 ms.
        logic.watchdog(kT0 + 1400);
        QCOMPARE(logic.candidates().size(), size_t(1));
        logic.watchdog(kT0 + 1401);
        QVERIFY(logic.candidates().empty());

        qint64 t = kT0 + 5000;
        for (int i = 0; i < 4; ++i) logic.candidateStride(t += 500);
        QVERIFY(logic.isLocked());
        logic.watchdog(t + 1800);
        QVERIFY(logic.isLocked());
        logic.watchdog(t + 1801);
        QVERIFY(!logic.isLocked());
        QCOMPARE(rec.reports.last().status, QStringLiteral("Stationary"));
        QCOMPARE(rec.reports.last().moving, false);
    }

    void trackerListensToEverySourceAndStopsListening() {
        FakeMotionHostChannels channels;
        FakePedometer pedometer;
        FakeClock clock;
        TimerIntervals intervals(0.01);
        auto tracker = createMotionTracker(channels, pedometer, clock, intervals);
        QList<QString> statuses;
        int steps = 0;
        tracker->start([&](const QString& s, bool, double) { statuses.append(s); }, [&](int n) { steps += n; });
        QVERIFY(waitUntil([&] { return !channels.calls.isEmpty(); }));
        QCOMPARE(channels.calls, QStringList{"com.velmora/motion_control#requestPermissions"});
        QCOMPARE(channels.listeners("com.velmora/accelerometer"), 1);
        QCOMPARE(channels.listeners("com.velmora/native_steps"), 1);
        QVERIFY(pedometer.listening());

        // The first total is just the base. The loop then alternates the sources: totals 501 and
        // 503 on even turns, detector messages on odd ones, 500 ms apart. The four strides lock
        // together only because all sources feed one logic, and the rise of two still counts once.
        pedometer.sendTotal(500);
        for (int i = 0; i < 4; ++i) {
            clock.current = clock.current.addMSecs(500);
            if (i % 2) {
                channels.send("com.velmora/native_steps", QVariantMap{{"type", "detector"}});
            } else {
                pedometer.sendTotal(501 + i);
            }
        }
        QCOMPARE(steps, 4);
        QCOMPARE(statuses, QList<QString>{"Walking"});

        // The watchdog notices the walk has ended.
        clock.current = clock.current.addMSecs(2000);
        QVERIFY(waitUntil([&] { return statuses.size() == 2; }));
        QCOMPARE(statuses.last(), QStringLiteral("Stationary"));

        tracker->stop();
        QCOMPARE(channels.listeners("com.velmora/accelerometer"), 0);
        QCOMPARE(channels.listeners("com.velmora/native_steps"), 0);
        QVERIFY(!pedometer.listening());
    }

    void aMissingChannelLeavesTheOtherSources() {
        FakeMotionHostChannels channels;
        channels.refused = {"com.velmora/accelerometer", "com.velmora/native_steps"};
        FakePedometer pedometer;
        FakeClock clock;
        TimerIntervals intervals(0.01);
        HostMotionTracker tracker(channels, pedometer, clock, intervals);
        int steps = 0;
        // There is no status callback here, so the lock at the fourth stride must cope with a
        // missing one.
        tracker.start(nullptr, [&](int n) { steps += n; });
        // Zero is a valid base. If it were skipped, 1 would become the base and three strides
        // would be too few to lock.
        pedometer.sendTotal(0);
        for (int i = 1; i <= 4; ++i) {
            clock.current = clock.current.addMSecs(600);
            pedometer.sendTotal(i);
        }
        QCOMPARE(steps, 4);
    }

    void desktopSourcesAreSilentAndPermissionIsNotImplemented() {
        DesktopMotionHostChannels channels;
        DesktopPedometer pedometer;
        const auto reply = runTask(channels.invokeMethod("com.velmora/motion_control", "requestPermissions"));
        QVERIFY(!reply.ok());
        const auto refused = errorAs<ChannelError>(reply.error);
        QVERIFY(refused);
        QVERIFY(QString::fromUtf8(refused->what()).contains(QStringLiteral("not implemented")));
        FakeClock clock;
        TimerIntervals intervals(0.01);
        HostMotionTracker tracker(channels, pedometer, clock, intervals);
        int calls = 0;
        tracker.start([&](const QString&, bool, double) { ++calls; }, [&](int) { ++calls; });
        // Lets the event loop run, so that a timer firing without any walk would show up as a
        // call.
        QTest::qWait(30);
        tracker.stop();
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(HardwareMotionNativeTest)
#include "hardware_motion_native_test.moc"
