// The step card over the step-counting service: what it shows in each state, its reports to the
// host, the switch, and a desktop without a step sensor.

#include "core/platform/platform_services.h"
#include "core/services/auto_step_tracker_service.h"
#include "features/patient_portal/wellness/step_tracker_view.h"
#include "support/motion_fakes.h"
#include "wellness_host.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Runs the step card over an AutoStepTrackerService fed by a fake motion tracker. Card first
// writes the preferences file, then builds the service on it, then the view on the service; that
// order matters, because each stage uses the one before. Tests push steps or a walking status in
// through tracker(), and the change travels through the service to the view's labels, rings and
// switch, and to the callback that fills the reports list. Report holds the arguments of one such
// callback.
struct Report {
    int steps;
    double km;
    double kcal;
    QString source;
};

// A card in the window over a service with a fake motion tracker and a private preferences file.
struct Card {
    explicit Card(int storedSteps = 0, bool enabled = false, int goal = 10000) {
        // The reply is registered before the service and view exist, so a step log sent as early
        // as the first show gets an answer.
        host.env.server.on("POST", QStringLiteral("/diet/smart-journal/log-mobile-pedometer"), FakeReply::json({{"verified", true}}));
        QSettings s(file, QSettings::IniFormat);
        // This is the same day that the view is given below, so the stored count stands as
        // today's.
        s.setValue("auto_steps_tracker_date", QStringLiteral("2026-12-17"));
        s.setValue("auto_steps_tracker_steps_today", storedSteps);
        s.setValue("auto_steps_tracker_enabled", enabled);
        // Writes the values out to the file before the service is built on it.
        s.sync();
        service = std::make_unique<AutoStepTrackerService>(
            *host.env.clock, host.env.services().get<TimerIntervals>(),
            [this] {
                auto t = std::make_unique<FakeMotionTracker>();
                // The plain pointer is noted before ownership passes to the caller, so the list
                // only borrows it; it is valid for as long as that owner keeps the tracker.
                trackers.append(t.get());
                return t;
            },
            file);
        // The window is the parent and owns the view. The goal goes to the view alone, not to the
        // service.
        view = new GamifiedStepTrackerView(*service, host.env.api(), host.env.services().get<TimerIntervals>(), goal,
                                           QStringLiteral("2026-12-17"),
                                           [this](int steps, double km, double kcal, const QString& source) {
                                               reports.append({steps, km, kcal, source});
                                           },
                                           &host.window);
        view->resize(520, 900);
        view->show();
    }
    QString text(const char* name) const { return textOf(view, name); }
    // Needs a tracker to have been created already, since last() must not be called on an empty
    // list. The tests that use it start with tracking enabled.
    FakeMotionTracker& tracker() { return *trackers.last(); }

    WellnessHost host;
    QTemporaryDir dir;
    // Built from dir, so dir must stay declared above it: members are initialised in order of
    // declaration.
    QString file = dir.filePath(QStringLiteral("prefs.ini"));
    QList<FakeMotionTracker*> trackers;
    std::unique_ptr<AutoStepTrackerService> service;
    // A QPointer does not own the view and turns null when the view is deleted.
    QPointer<GamifiedStepTrackerView> view;
    QList<Report> reports;
};

}  // namespace

class StepTrackerViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showingTheCardInitialisesTheService() {
        Card c(0, false, 8000);
        // Card never initialises the service itself, so this and the goal of 8000 can only have
        // come from showing the view.
        QVERIFY(c.service->isInitialized());
        QCOMPARE(c.service->dailyGoal(), 8000);
        QCOMPARE(c.view->pulse()->state(), QAbstractAnimation::Running);
        QCOMPARE(c.text("stepTrackerGoal"), QStringLiteral("of 8000 steps"));
    }

    void trackingOff() {
        Card c(0, false);
        QCOMPARE(c.text("stepTrackerTag"), QStringLiteral("OFF"));
        QCOMPARE(c.text("stepTrackerStatus"), QStringLiteral("Tracking paused. Switch ON to resume."));
        QCOMPARE(c.view->chip()->text(), QStringLiteral("STATIONARY"));
        QCOMPARE(c.text("stepMetricCadence"), QStringLiteral("--"));
        QVERIFY(!c.view->showsVerifiedSource());
        QVERIFY(!c.view->trackingSwitch()->isChecked());
    }

    void trackingOnAndWalking() {
        Card c(0, true);
        QCOMPARE(c.text("stepTrackerTag"), QStringLiteral("AUTO"));
        QCOMPARE(c.text("stepTrackerStatus"), QStringLiteral("Sensor active & monitoring"));
        QCOMPARE(c.view->chip()->text(), QStringLiteral("STATIONARY"));
        c.tracker().status(QStringLiteral("Walking"), true, 104.6);
        QCOMPARE(c.text("stepTrackerStatus"), QStringLiteral("Tracking footsteps automatically..."));
        QCOMPARE(c.view->chip()->text(), QStringLiteral("WALKING"));
        // The cadence is cut to a whole number: 104.6 shows as 104.
        QCOMPARE(c.text("stepMetricCadence"), QStringLiteral("104 SPM"));
        QVERIFY(c.view->showsVerifiedSource());
        // Turning the switch off while walking changes the card as the service reports it.
        c.view->trackingSwitch()->click();
        // The click has to reach the service first; the checks after it show that the card
        // followed.
        QVERIFY(!c.service->isTrackingEnabled());
        QCOMPARE(c.text("stepTrackerTag"), QStringLiteral("OFF"));
        QCOMPARE(c.view->chip()->text(), QStringLiteral("STATIONARY"));
        QVERIFY(!c.view->showsVerifiedSource());
        QVERIFY(!c.view->trackingSwitch()->isChecked());
    }

    void aCountAgainstTheGoal() {
        Card c(12000, false);
        QCOMPARE(c.text("stepTrackerSteps"), QStringLiteral("12000"));
        // 12000 of 10000 steps is 120%, but the percentage and the ring stop at full, while the
        // step count and the walk text keep the real number.
        QCOMPARE(c.text("stepTrackerPercent"), QStringLiteral("100% Done"));
        QCOMPARE(c.text("stepMetricDistance"), QStringLiteral("9.14 km"));
        QCOMPARE(c.text("stepMetricBurn"), QStringLiteral("480 kcal"));
        // Rings in order: steps, 1.2 held at 1; energy, 480 / 500 = 0.96; distance, 9.144 / 7.5 =
        // 1.22 held at 1. Arrays are compared exactly, without the tolerance QCOMPARE gives single
        // doubles.
        QCOMPARE(c.view->rings()->fractions(), (std::array<double, 3>{1.0, 0.96, 1.0}));
        QCOMPARE(c.text("stepWalkText"), QStringLiteral("12000 / 3000 steps"));
        // The bar counts in thousandths, so a full walk is 1000.
        QCOMPARE(c.view->findChild<QProgressBar*>(QStringLiteral("stepWalkBar"))->value(), 1000);
    }

    void justBelowTheGoal() {
        Card c(2999, false, 3000);
        // 2999 / 3000 is 99.97%, which is cut and not rounded, so 100% appears only once the goal
        // is reached.
        QCOMPARE(c.text("stepTrackerPercent"), QStringLiteral("99% Done"));
    }

    void noSteps() {
        Card c(0, true);
        QCOMPARE(c.text("stepTrackerPercent"), QStringLiteral("0% Done"));
        QCOMPARE(c.text("stepMetricDistance"), QStringLiteral("0.00 km"));
        QCOMPARE(c.text("stepMetricBurn"), QStringLiteral("0 kcal"));
        QCOMPARE(c.view->rings()->fractions(), (std::array<double, 3>{0, 0, 0}));
        QCOMPARE(c.view->findChild<QProgressBar*>(QStringLiteral("stepWalkBar"))->value(), 0);
        QCOMPARE(c.text("stepWalkText"), QStringLiteral("0 / 3000 steps"));
    }

    void everyChangeIsReportedToTheHost() {
        Card c(0, true);
        // Drops anything reported while the card was opening, so the next check can only see the
        // effect of the new steps.
        c.reports.clear();
        c.tracker().steps(1000);
        QVERIFY(!c.reports.isEmpty());
        // One change may cause more than one report, so the latest is the one examined.
        const Report r = c.reports.last();
        QCOMPARE(r.steps, 1000);
        // 1000 steps × 0.000762 km = 0.762 km, and 1000 × 0.04 = 40 kcal.
        QCOMPARE(r.km, 0.762);
        QCOMPARE(r.kcal, 40.0);
        QCOMPARE(r.source, QStringLiteral("Mobile Phone Pedometer Telemetry (Hardware Sensor)"));
        QCOMPARE(c.text("stepTrackerSteps"), QStringLiteral("1000"));
        QCOMPARE(c.text("stepMetricActiveTime"), QStringLiteral("9m"));
        // A hidden card neither redraws nor reports; the service keeps counting.
        c.view->hide();
        QCOMPARE(c.view->pulse()->state(), QAbstractAnimation::Stopped);
        const int before = c.reports.size();
        c.tracker().steps(10);
        QCOMPARE(c.reports.size(), before);
        QCOMPARE(c.service->stepsToday(), 1010);
        // Closing the card leaves the service counting.
        delete c.view;
        c.tracker().steps(5);
        QCOMPARE(c.service->stepsToday(), 1015);
    }

    void withoutAStepSourceTheCardSaysSo() {
        Card c(4200, true);
        // The source is taken away after the card is shown, so the card must redraw from the
        // service's change. Tracking stays on here; with it off, the paused text would take the
        // status line instead.
        c.service->setHasStepSource(false);
        QCOMPARE(c.text("stepTrackerStatus"), QStringLiteral("No step sensor on this computer"));
        QVERIFY(c.text("stepSourceNote").startsWith(QLatin1String("No step sensor on this computer")));
        QVERIFY(!c.view->showsVerifiedSource());
        // What the service holds is drawn as it is: a count kept elsewhere is never lowered.
        QCOMPARE(c.text("stepTrackerSteps"), QStringLiteral("4200"));
        QCOMPARE(c.service->stepsToday(), 4200);
    }

    void ringsRedrawOnlyWhenAFractionChanges() {
        const double nan = std::nan("");
        QVERIFY(!ConcentricRings::differs({0.5, 0.2, 0.1}, {0.5, 0.2, 0.1}));
        QVERIFY(ConcentricRings::differs({0.5, 0.2, 0.1}, {0.5, 0.2, 0.11}));
        // NaN is unequal to itself, so two sets holding NaN in the same place still count as
        // different.
        QVERIFY(ConcentricRings::differs({0.5, nan, 0.1}, {0.5, nan, 0.1}));
        Card c(0, true);
        QVERIFY(!c.view->rings()->setFractions({0, 0, 0}));
        // The widget stores the fractions as given, even above 1; limiting them to a drawable arc
        // is left to RingArc.
        QVERIFY(c.view->rings()->setFractions({0.004, 1.7, 0}));
        QCOMPARE(c.view->rings()->fractions(), (std::array<double, 3>{0.004, 1.7, 0}));
        // The drawn fractions reach the new target over time, so the test waits for them instead
        // of comparing at once.
        QVERIFY(waitUntil([&] { return c.view->rings()->shownFractions() == c.view->rings()->fractions(); }));
    }

    void theWalkingChipPulses() {
        QCOMPARE(WalkingChip::opacityFor(0), 0.7);
        QCOMPARE(WalkingChip::opacityFor(1), 1.0);
        Card c(0, true);
        // In Qt a loop count of -1 repeats until the animation is stopped.
        QCOMPARE(c.view->pulse()->loopCount(), -1);
        // The value peaks halfway and is back at 0 at the end, which takes the chip's opacity up
        // to 1.0 and down again to 0.7.
        QCOMPARE(c.view->pulse()->keyValueAt(0.5).toDouble(), 1.0);
        QCOMPARE(c.view->pulse()->keyValueAt(1.0).toDouble(), 0.0);
    }

    void theApplicationsCounterHasNoStepSourceOnADesktop() {
        // As the application makes it (no test override): a desktop has no pedometer.
        AppServicesOptions options;
        options.apiBaseUrl = QStringLiteral("http://127.0.0.1:9");
        options.secretStore = std::make_unique<MemorySecretStore>();
        // The options own the secret store through a unique_ptr and cannot be copied, so they are
        // moved in and must not be used afterwards.
        auto registry = createAppServices(std::move(options));
        QVERIFY(!registry->get<AutoStepTrackerService>().hasStepSource());
    }
};

QTEST_MAIN(StepTrackerViewTest)
#include "step_tracker_view_test.moc"
