/*
 * Checks how steps become a daily count, coins and minutes, and how that count is saved, sent to
 * the server and closed at midnight in India. Most tests go through Fixture: a report pushed into
 * the fake tracker reaches the service, which updates its totals, writes them to the settings file
 * after a delay and posts them on a timer. Stored values, clock and replies are set up before the
 * step that reads them, then come make(), initialize() and the switch, as a tracker exists only
 * once counting is on. The last test takes the service from the registry instead and feeds it host
 * sensor events.
 */
#include "core/services/auto_step_tracker_service.h"

#include "support/async_test.h"
#include "support/motion_fakes.h"
#include "support/test_services.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSync = QStringLiteral("/diet/smart-journal/log-mobile-pedometer");

// A service over a fake tracker, a fake clock and a private settings file.
struct Fixture {
    // Members are destroyed in reverse order, so the service goes first, while the clock, server
    // and settings folder it was given still exist. Keep env at the top and service at the bottom.
    TestServices env;
    QTemporaryDir dir;
    QString settingsFile = dir.filePath(QStringLiteral("prefs.ini"));
    // Non-owning: the factory hands each tracker to the service and notes its address here. The
    // size tells how often the service has asked for one.
    QList<FakeMotionTracker*> trackers;
    std::unique_ptr<AutoStepTrackerService> service;

    Fixture() {
        env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(6, 0), Qt::UTC);  // 11:30 in India
        env.server.on("POST", kSync, FakeReply::json({{"verified", true}}));
    }
    // Kept apart from the constructor so that a test can store preferences or move the clock
    // first. The factory runs only when the service wants a tracker, not here, and an empty file
    // name selects the fixture's own settings file.
    void make(QString file = {}) {
        service = std::make_unique<AutoStepTrackerService>(
            *env.clock, env.services().get<TimerIntervals>(),
            [this] {
                auto t = std::make_unique<FakeMotionTracker>();
                trackers.append(t.get());
                return t;
            },
            file.isEmpty() ? settingsFile : file);
    }
    QSettings prefs() const { return QSettings(settingsFile, QSettings::IniFormat); }
    // Writes the state an earlier run would have left, so call it before initialize(), which reads
    // it. The local QSettings writes its changes out when it goes out of scope.
    void store(const QString& day, int steps, int coins, bool enabled) {
        QSettings s = prefs();
        s.setValue("auto_steps_tracker_date", day);
        s.setValue("auto_steps_tracker_steps_today", steps);
        s.setValue("auto_steps_tracker_coins", coins);
        s.setValue("auto_steps_tracker_enabled", enabled);
    }
    // The newest tracker. Valid only after counting has been switched on at least once, since
    // last() needs a list that isn't empty.
    FakeMotionTracker& tracker() { return *trackers.last(); }
    void step(int n) { tracker().steps(n); }
};

}  // namespace

class AutoStepTrackerServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Coins are 5 for each full block of 500 steps, plus 50 once the goal is reached: 10000 gives
    // 20 × 5 + 50 = 150, while 9999 gives 19 × 5 = 95. Minutes fit 110 steps each, rounded down,
    // so 499 gives 4; yet 55 steps already count as one.
    void coinsAndActiveMinutes_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("goal");
        QTest::addColumn<int>("coins");
        QTest::addColumn<int>("minutes");
        QTest::newRow("goal reached") << 10000 << 10000 << 150 << 90;
        QTest::newRow("one short of the goal") << 9999 << 10000 << 95 << 90;
        QTest::newRow("under a block of 500") << 499 << 10000 << 0 << 4;
        QTest::newRow("55 steps are one minute") << 55 << 10000 << 0 << 1;
        QTest::newRow("330 steps are three minutes") << 330 << 10000 << 0 << 3;
        QTest::newRow("a small goal") << 1000 << 800 << 60 << 9;
    }
    void coinsAndActiveMinutes() {
        QFETCH(int, steps);
        QFETCH(int, goal);
        QTEST(AutoStepTrackerService::coinsFor(steps, goal), "coins");
        QTEST(AutoStepTrackerService::activeMinutesFor(steps), "minutes");
    }

    // India is five and a half hours ahead of UTC, so its midnight falls at 18:30 UTC. The two
    // times are one second apart and lie on either side of it.
    void dayIsTheCalendarDateInIndia() {
        QCOMPARE(AutoStepTrackerService::dayIso(QDateTime(QDate(2026, 12, 17), QTime(18, 29, 59), Qt::UTC)),
                 QStringLiteral("2026-12-17"));
        QCOMPARE(AutoStepTrackerService::dayIso(QDateTime(QDate(2026, 12, 17), QTime(18, 30), Qt::UTC)),
                 QStringLiteral("2026-12-18"));
    }

    // The stored day is the one before the fixture's clock. The reset must also reach the file
    // during initialize(), or the old count would still be there under the old date.
    void aStoredEarlierDayIsReset() {
        Fixture f;
        f.store("2026-12-16", 4200, 40, false);
        f.make();
        f.service->initialize(f.env.api(), std::nullopt, 8000);
        QVERIFY(f.service->isInitialized());
        QCOMPARE(f.service->stepsToday(), 0);
        QCOMPARE(f.service->coinsEarned(), 0);
        QCOMPARE(f.service->dailyGoal(), 8000);
        QSettings s = f.prefs();
        QCOMPARE(s.value("auto_steps_tracker_date").toString(), QStringLiteral("2026-12-17"));
        QCOMPARE(s.value("auto_steps_tracker_steps_today").toInt(), 0);
        QCOMPARE(s.value("auto_steps_tracker_coins").toInt(), 0);
    }

    void todaysStoredCountIsKeptAndTheSwitchResumesCounting() {
        Fixture f;
        f.store("2026-12-17", 4200, 40, true);
        f.make();
        QSignalSpy changed(f.service.get(), &Observable::changed);
        f.service->initialize(f.env.api(), std::nullopt, 0);
        QCOMPARE(f.service->stepsToday(), 4200);
        QCOMPARE(f.service->coinsEarned(), 40);
        // A count restored from the file is taken as already sent, so only further steps make a
        // new post due.
        QCOMPARE(f.service->lastSyncedSteps(), 4200);
        QCOMPARE(f.service->dailyGoal(), 10000);  // 0 keeps the goal
        QVERIFY(f.service->isTrackingEnabled());
        QCOMPARE(f.trackers.size(), 1);
        QVERIFY(f.tracker().started);
        QVERIFY(!changed.isEmpty());

        // Later calls only take the new client, goal and journal day.
        f.service->initialize(f.env.api(), QStringLiteral("2026-12-17"), 12000);
        QCOMPARE(f.trackers.size(), 1);
        QCOMPARE(f.service->dailyGoal(), 12000);
    }

    void stepsCountWhileSwitchedOnAndAreSavedAfterTheBurst() {
        Fixture f;
        f.make();
        f.service->initialize(f.env.api(), std::nullopt, 1000);
        f.service->setTrackingEnabled(true);
        QVERIFY(f.prefs().value("auto_steps_tracker_enabled").toBool());
        f.tracker().status("Walking", true, 118.0);
        QVERIFY(f.service->isMoving());
        QCOMPARE(f.service->cadence(), 118.0);
        f.step(4);
        // Reports are increments, so 4 and then 996 single steps make 1000. That reaches the goal:
        // 2 × 5 + 50 = 60 coins, and 40 calories at 0.04 a step.
        for (int i = 0; i < 996; ++i) f.step(1);
        QCOMPARE(f.service->stepsToday(), 1000);
        QCOMPARE(f.service->activeMinutes(), 9);
        QCOMPARE(f.service->coinsEarned(), 60);
        QCOMPARE(f.service->activeCalories(), 40);
        // The save is delayed until the burst has settled, so the file has to be waited for,
        // whereas the totals above are right at once.
        QVERIFY(waitUntil([&] { return f.prefs().value("auto_steps_tracker_steps_today").toInt() == 1000; }));
        QCOMPARE(f.prefs().value("auto_steps_tracker_coins").toInt(), 60);

        // A higher goal lowers the estimate, but the estimate never goes down within a day.
        f.service->initialize(f.env.api(), std::nullopt, 5000);
        f.step(1);
        QCOMPARE(f.service->coinsEarned(), 60);
    }

    void switchingOffSavesAtOnceAndShowsStillness() {
        Fixture f;
        f.make();
        f.service->initialize(f.env.api(), std::nullopt, 10000);
        f.service->setTrackingEnabled(true);
        FakeMotionTracker* tracker = &f.tracker();
        tracker->status("Running", true, 150.0);
        f.step(700);
        f.service->setTrackingEnabled(false);
        QVERIFY(tracker->stopped);
        QVERIFY(!f.service->hasTracker());
        QVERIFY(!f.service->isMoving());
        QCOMPARE(f.service->cadence(), 0.0);
        // Read without waiting, unlike after a burst: switching off may not leave the count to the
        // delayed save.
        QCOMPARE(f.prefs().value("auto_steps_tracker_steps_today").toInt(), 700);
        QCOMPARE(f.prefs().value("auto_steps_tracker_enabled").toBool(), false);
        // Reports of the stopped tracker change nothing.
        tracker->steps(5);
        QCOMPARE(f.service->stepsToday(), 700);
    }

    void aSecondSwitchDuringTheFirstIsIgnored() {
        Fixture f;
        f.make();
        f.service->initialize(f.env.api(), std::nullopt, 10000);
        bool asked = false;
        // The signal fires while setTrackingEnabled(true) is still running, so the call in this
        // handler is nested inside it and must have no effect. The flag is set before that call,
        // so a further signal can't repeat it, and it later proves that the nested call took
        // place.
        connect(f.service.get(), &Observable::changed, this, [&] {
            if (asked) return;
            asked = true;
            f.service->setTrackingEnabled(false);
        });
        f.service->setTrackingEnabled(true);
        QVERIFY(asked);
        QVERIFY(f.service->isTrackingEnabled());
        QVERIFY(f.service->hasTracker());
    }

    void anUnwritableSwitchNeitherStartsNorStops() {
        Fixture f;
        // A regular file stands where the settings path needs a folder, so the write fails
        // whatever the user's rights. When the switch can't be stored, no tracker is made, but
        // listeners still get one signal.
        QFile blocker(f.dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.make(f.dir.filePath("blocker/prefs.ini"));  // a folder that cannot exist
        f.service->initialize(f.env.api(), std::nullopt, 10000);
        QSignalSpy changed(f.service.get(), &Observable::changed);
        f.service->setTrackingEnabled(true);
        QVERIFY(f.trackers.isEmpty());
        QCOMPARE(changed.size(), 1);
    }

    void syncSendsTheWholeCountAndRetriesUntilVerified() {
        Fixture f;
        f.env.server.reset();
        // The queued reply is used up by the first post and the standing one answers from then on.
        // A successful response without "verified" leaves the count unsent, so the next tick tries
        // again.
        f.env.server.enqueue("POST", kSync, FakeReply::json({{"ok", true}}));
        f.env.server.on("POST", kSync, FakeReply::json({{"verified", true}}));
        f.make();
        f.service->initialize(f.env.api(), std::nullopt, 10000);
        f.service->setTrackingEnabled(true);
        f.step(4);
        f.step(1096);
        // Ticks every 450 ms at test speed: the first reply is not a confirmation, the second is.
        QVERIFY(waitUntil([&] { return f.service->lastSyncedSteps() == 1100; }));
        const auto posts = f.env.server.requests("POST", kSync);
        QCOMPARE(posts.size(), 2);
        // Worked out from 1100 steps: 0.000762 km each makes 0.8382 km, 0.04 calories each makes
        // 44, and 1100 / 110 makes 10 minutes. The date comes from the clock because initialize()
        // got no journal day.
        const Json expected = {{"steps", 1100},
                               {"distance_km", 1100 * 0.000762},
                               {"calories_burned", 44},
                               {"walking_duration_minutes", 10},
                               {"device_model", "Mobile Pedometer Hardware Motion Sensor"},
                               {"log_date", "2026-12-17"}};
        QCOMPARE(QString::fromStdString(posts[1].json().dump()), QString::fromStdString(expected.dump()));
        // The retry repeats the whole day's count rather than a difference, so a post that did
        // arrive the first time isn't added twice by its content.
        QVERIFY(posts[0].json() == posts[1].json());

        // Ticks without new steps send nothing.
        QTest::qWait(1000);
        QVERIFY(f.env.waitForReplies());
        QCOMPARE(f.env.server.count("POST", kSync), 2);
    }

    void syncAnswersFalseWithoutStepsOrOnFailure() {
        Fixture f;
        f.make();
        // Comparing with an optional that holds false also shows that the task finished normally;
        // one that threw would leave no value.
        QCOMPARE(runTask(f.service->syncToBackendSilently()).value, std::optional<bool>(false));  // no client
        f.service->initialize(f.env.api(), QStringLiteral("2026-12-15"), 10000);
        QCOMPARE(runTask(f.service->syncToBackendSilently()).value, std::optional<bool>(false));  // no steps
        QCOMPARE(f.env.server.count("POST", kSync), 0);

        f.service->setTrackingEnabled(true);
        f.step(5);
        f.env.server.on("POST", kSync, FakeReply::json({{"detail", "Not allowed"}}, 403));
        QCOMPARE(runTask(f.service->syncToBackendSilently()).value, std::optional<bool>(false));
        // A refused post doesn't move the synced count, so these five steps remain due for a later
        // attempt.
        QCOMPARE(f.service->lastSyncedSteps(), 0);
        const auto posts = f.env.server.requests("POST", kSync);
        QCOMPARE(json::str(posts.last().json(), "log_date"), QStringLiteral("2026-12-15"));  // the journal's day when given
    }

    void aNewDayClosesTheOldDayAndStartsFromZero() {
        Fixture f;
        f.env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(18, 20), Qt::UTC);  // 23:50 in India
        f.make();
        f.service->initialize(f.env.api(), QStringLiteral("2026-12-17"), 10000);
        f.service->setTrackingEnabled(true);
        f.step(4);
        f.step(2996);
        QCOMPARE(f.service->coinsEarned(), 30);

        // Moving the clock changes nothing by itself; the next step report finds that the day has
        // changed. Its 4 steps belong to the new day, so the count is 4 and not 3004.
        f.env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(18, 31), Qt::UTC);  // 00:01 the next day
        f.step(4);
        QCOMPARE(f.service->stepsToday(), 4);
        QCOMPARE(f.service->coinsEarned(), 0);
        QCOMPARE(f.service->countDay(), QStringLiteral("2026-12-18"));

        // At least two, because the timer may add posts. The order matters: the old day's 3000
        // steps must go out first under the old date, with 3000 / 110 rounded down to 27 minutes.
        QVERIFY(waitUntil([&] { return f.env.server.count("POST", kSync) >= 2; }));
        const auto posts = f.env.server.requests("POST", kSync);
        QCOMPARE(json::integer(posts[0].json(), "steps"), 3000);
        QCOMPARE(json::str(posts[0].json(), "log_date"), QStringLiteral("2026-12-17"));
        QCOMPARE(json::integer(posts[0].json(), "walking_duration_minutes"), 27);
        // The journal's day was the old one; the new count goes under the new day.
        QCOMPARE(json::integer(posts[1].json(), "steps"), 4);
        QCOMPARE(json::str(posts[1].json(), "log_date"), QStringLiteral("2026-12-18"));

        QVERIFY(waitUntil([&] { return f.prefs().value("auto_steps_tracker_date").toString() == "2026-12-18"; }));
        QCOMPARE(f.prefs().value("auto_steps_tracker_steps_today").toInt(), 4);
    }

    void aPendingSaveIsWrittenOnDispose() {
        Fixture f;
        f.make();
        f.service->initialize(f.env.api(), std::nullopt, 10000);
        f.service->setTrackingEnabled(true);
        f.step(4);
        f.step(250);
        // The 254 steps are still only in memory here. The missing key reads as 0, which shows
        // that the later value was written by dispose().
        QCOMPARE(f.prefs().value("auto_steps_tracker_steps_today").toInt(), 0);
        // Attached after the steps, so it counts only signals from dispose() and what follows. A
        // disposed service ignores both reports and the switch, and tells nobody.
        QSignalSpy changed(f.service.get(), &Observable::changed);
        f.service->dispose();
        QCOMPARE(f.prefs().value("auto_steps_tracker_steps_today").toInt(), 254);
        QVERIFY(f.tracker().stopped);
        f.tracker().steps(3);
        f.service->setTrackingEnabled(false);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(f.service->stepsToday(), 254);
    }

    // Being registered is not being made: the service appears at the first get(), and the second
    // returns the same object. Asking isMade() has to come before either.
    void theRegistryMakesOneServiceOnFirstUse() {
        TestServices env;
        QVERIFY(env.services().has<AutoStepTrackerService>());
        QVERIFY(!env.services().isMade<AutoStepTrackerService>());
        auto& service = env.services().get<AutoStepTrackerService>();
        QCOMPARE(&env.services().get<AutoStepTrackerService>(), &service);
        QVERIFY(!service.isInitialized());

        // Counting from the host's step detector, end to end.
        service.initialize(env.api(), std::nullopt, 10000);
        service.setTrackingEnabled(true);
        QCOMPARE(env.motion->listeners("com.velmora/native_steps"), 1);
        for (int i = 0; i < 5; ++i) {
            // The clock moves before each event because cadence is worked out from the time
            // between steps: 520 ms apart gives 60000 / 520, about 115.4 a minute. Each detector
            // event counts as one step.
            env.clock->current = env.clock->current.addMSecs(520);
            env.motion->send("com.velmora/native_steps", QVariantMap{{"type", "detector"}});
        }
        QCOMPARE(service.stepsToday(), 5);
        QVERIFY(service.isMoving());
        QVERIFY(std::abs(service.cadence() - 60000.0 / 520) < 0.01);
        service.setTrackingEnabled(false);
        QCOMPARE(env.motion->listeners("com.velmora/native_steps"), 0);
        QSettings stored(env.preferencesDir.filePath("preferences.ini"), QSettings::IniFormat);
        QCOMPARE(stored.value("auto_steps_tracker_steps_today").toInt(), 5);
    }
};

QTEST_MAIN(AutoStepTrackerServiceTest)
#include "auto_step_tracker_service_test.moc"
