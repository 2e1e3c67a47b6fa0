// The 4-7-8 routine with driven time: each second is one tick of the sheet's timer, delivered by
// the test while the timer runs, so a whole routine takes no real time.

#include "core/platform/platform_services.h"
#include "features/patient_portal/wellness/breathwork_sheet.h"
#include "wellness_host.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

// Opens the sheet in a host of its own and gives the tests a hand-driven clock. The routine
// advances when seconds() calls tick(), while buttons and keys go through the real widgets.
struct Studio {
    Studio() {
        // Real seconds: no tick arrives by itself while a test runs.
        host.env.services().get<TimerIntervals>().setScale(1.0);
        sheet = host.open<GuidedBreathworkStudioSheet>(
            GuidedBreathworkStudioSheet::show(&host.window, host.env.services().get<TimerIntervals>()));
    }
    // Lets n seconds pass; every one of them must come from the running tick timer.
    bool seconds(int n) {
        for (int i = 0; i < n; ++i) {
            // The timer is checked before each tick, so a routine that stopped too early makes
            // this return false. After a fresh start seconds(76) succeeds, but a 77th second would
            // fail because the timer stops at the end.
            if (!sheet->tickTimer()->isActive()) return false;
            sheet->tick();
        }
        return true;
    }
    QString big() const { return sheet->circle()->bigText(); }
    QString small() const { return sheet->circle()->smallText(); }
    QPushButton* button(const char* name) const { return sheet->findChild<QPushButton*>(QString::fromLatin1(name)); }

    WellnessHost host;
    GuidedBreathworkStudioSheet* sheet = nullptr;
};

}  // namespace

// The expected values follow from one cycle of 4 s inhale, 7 s hold and 8 s exhale, 19 s together,
// repeated four times. The tests start the routine with its button or a key, pass seconds, and
// read the cycle line, the two texts in the circle and the animation controller. Pausing and
// resetting are checked against the same clock, as is closing the sheet while the timer runs.
class BreathworkSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensReady() {
        Studio s;
        QCOMPARE(BottomSheet::of(s.sheet)->heightFraction(), 0.85);
        QCOMPARE(s.sheet->cycleText(), QStringLiteral("Cycle 1 of 4"));
        QCOMPARE(s.big(), QStringLiteral("4-7-8"));
        QCOMPARE(s.small(), QStringLiteral("READY"));
        QCOMPARE(textOf(s.sheet, "breathworkInstruction"), QStringLiteral("Tap Start to begin clinically guided 4-7-8 breathing"));
        QVERIFY(s.button("breathworkStart")->isVisible());
        QVERIFY(!s.button("breathworkPause")->isVisible());
        QVERIFY(!s.button("breathworkReset")->isVisible());
        // Opening alone must not start the clock; the timer runs only after Start.
        QVERIFY(!s.sheet->tickTimer()->isActive());
        QCOMPARE(s.sheet->circle()->scale(), 1.0);
    }

    void phasesFollowTheClock() {
        Studio s;
        s.button("breathworkStart")->click();
        QCOMPARE(s.sheet->cycleText(), QStringLiteral("Cycle 1 of 4"));
        QCOMPARE(s.big(), QStringLiteral("4"));
        QCOMPARE(s.small(), QStringLiteral("INHALE"));
        QCOMPARE(textOf(s.sheet, "breathworkInstruction"), QStringLiteral("Inhale quietly through your nose"));
        QCOMPARE(textOf(s.sheet, "breathworkSub"), QStringLiteral("Fill your abdomen, expand your lungs"));
        QCOMPARE(s.sheet->controller()->direction(), QAbstractAnimation::Forward);
        // The growth lasts exactly as long as the inhale, 4 s, so the circle and the countdown end
        // together.
        QCOMPARE(s.sheet->controller()->duration(), 4000);
        // The big number is the time left in the phase: 4 - 3 = 1.
        QVERIFY(s.seconds(3));
        QCOMPARE(s.big(), QStringLiteral("1"));
        // The fourth tick goes straight to the next phase, so the display passes from 1 to 7 and
        // shows no 0.
        QVERIFY(s.seconds(1));  // 4 s
        QCOMPARE(s.big(), QStringLiteral("7"));
        QCOMPARE(s.small(), QStringLiteral("HOLD"));
        QVERIFY(s.seconds(7));  // 11 s
        QCOMPARE(s.big(), QStringLiteral("8"));
        QCOMPARE(s.small(), QStringLiteral("EXHALE"));
        QCOMPARE(textOf(s.sheet, "breathworkInstruction"), QStringLiteral("Exhale completely through your mouth"));
        // The exhale plays the inhale's animation backward, stretched to 8 s, so the circle
        // shrinks over the whole phase.
        QCOMPARE(s.sheet->controller()->direction(), QAbstractAnimation::Backward);
        QCOMPARE(s.sheet->controller()->duration(), 8000);
        QVERIFY(s.seconds(8));  // 19 s
        QCOMPARE(s.sheet->cycleText(), QStringLiteral("Cycle 2 of 4"));
        QCOMPARE(s.big(), QStringLiteral("4"));
        QCOMPARE(s.small(), QStringLiteral("INHALE"));
        QCOMPARE(s.host.message(), QString());
    }

    void aWholeRoutineTakes76SecondsAndCanRunAgain() {
        Studio s;
        s.button("breathworkStart")->click();
        // Three cycles take 57 s, so 75 s is 18 s into the fourth. Inhale and hold use 11 of
        // those, and 7 s of the exhale have passed, leaving 1.
        QVERIFY(s.seconds(75));
        QCOMPARE(s.sheet->cycleText(), QStringLiteral("Cycle 4 of 4"));
        QCOMPARE(s.big(), QStringLiteral("1"));
        QCOMPARE(s.small(), QStringLiteral("EXHALE"));
        QCOMPARE(s.host.message(), QString());
        // 4 x 19 = 76, so this tick ends the routine. The message appears here and not one second
        // earlier.
        QVERIFY(s.seconds(1));  // 76 s
        QCOMPARE(s.host.message(),
                 QStringLiteral("✨ Session complete! Your parasympathetic vagus nerve is activated and relaxed."));
        QCOMPARE(s.sheet->cycleText(), QStringLiteral("Cycle 1 of 4"));
        QCOMPARE(s.big(), QStringLiteral("4-7-8"));
        QCOMPARE(s.small(), QStringLiteral("READY"));
        QVERIFY(s.button("breathworkStart")->isVisible());
        QVERIFY(!s.sheet->tickTimer()->isActive());
        QCOMPARE(s.sheet->circle()->scale(), 1.0);
        QVERIFY(s.sheet->isVisible());  // the sheet stays open
        // A second full run shows that finishing restored the starting state: with a cycle or
        // second left over, the routine would not end after exactly 76 ticks.
        s.button("breathworkStart")->click();
        QVERIFY(s.seconds(76));
        QCOMPARE(s.small(), QStringLiteral("READY"));
    }

    void pauseDuringTheExhaleRestartsItInFull() {
        Studio s;
        s.button("breathworkStart")->click();
        // The exhale begins at 11 s, and 3 s into it 8 - 3 = 5 remain.
        QVERIFY(s.seconds(11 + 3));
        QCOMPARE(s.big(), QStringLiteral("5"));
        s.button("breathworkPause")->click();
        QVERIFY(!s.sheet->tickTimer()->isActive());
        // The circle's text returns to READY on pause although the routine keeps its phase, so the
        // label alone does not tell a paused sheet from a new one.
        QCOMPARE(s.small(), QStringLiteral("READY"));
        // Paused, the sheet still wears the exhale's colour and cycle.
        QCOMPARE(s.sheet->routine().phaseIndex(), 2);
        QCOMPARE(s.sheet->controller()->state(), QAbstractAnimation::Paused);
        s.button("breathworkStart")->click();
        // Starting again begins the phase anew: 8 s, not the 5 s that were left.
        QCOMPARE(s.big(), QStringLiteral("8"));
        QCOMPARE(s.small(), QStringLiteral("EXHALE"));
        // The circle jumps back to full size and shrinks again.
        QCOMPARE(s.sheet->controller()->state(), QAbstractAnimation::Running);
        QCOMPARE(s.sheet->controller()->direction(), QAbstractAnimation::Backward);
        // The controller runs from 0 to 1 and the circle's scale from 1.0 to 1.3. The value is
        // read right after the click, before the event loop can move the animation.
        QCOMPARE(s.sheet->controllerValue(), 1.0);
        QCOMPARE(s.sheet->circle()->scale(), 1.3);
        // The full 8 s are needed to reach cycle 2, which confirms that the earlier 3 s of exhale
        // no longer count.
        QVERIFY(s.seconds(8));
        QCOMPARE(s.sheet->cycleText(), QStringLiteral("Cycle 2 of 4"));
    }

    void pauseDuringTheHoldKeepsTheEnlargedCircle() {
        Studio s;
        s.button("breathworkStart")->click();
        // Let the inhale's growth finish, as four real seconds would.
        s.sheet->controller()->setCurrentTime(s.sheet->controller()->duration());
        // The hold begins at 4 s, and 2 s into it 7 - 2 = 5 remain.
        QVERIFY(s.seconds(4 + 2));
        QCOMPARE(s.big(), QStringLiteral("5"));
        QCOMPARE(s.sheet->circle()->scale(), 1.3);
        s.button("breathworkPause")->click();
        s.button("breathworkStart")->click();
        QCOMPARE(s.big(), QStringLiteral("7"));
        QCOMPARE(s.small(), QStringLiteral("HOLD"));
        // The hold has no movement of its own. If resuming started the controller here, the circle
        // would change size while the breath is held.
        QVERIFY(s.sheet->controller()->state() != QAbstractAnimation::Running);
        QCOMPARE(s.sheet->circle()->scale(), 1.3);
        QVERIFY(s.seconds(7));
        QCOMPARE(s.small(), QStringLiteral("EXHALE"));
    }

    void resetInCycle3ReturnsToReady() {
        Studio s;
        s.button("breathworkStart")->click();
        // 19 x 2 + 6 = 44 s lies in the third cycle, 2 s into its hold, so the reset has a cycle,
        // a phase and an enlarged circle to undo.
        QVERIFY(s.seconds(19 * 2 + 6));
        QCOMPARE(s.sheet->cycleText(), QStringLiteral("Cycle 3 of 4"));
        s.button("breathworkReset")->click();
        QCOMPARE(s.sheet->cycleText(), QStringLiteral("Cycle 1 of 4"));
        QCOMPARE(s.big(), QStringLiteral("4-7-8"));
        QCOMPARE(s.small(), QStringLiteral("READY"));
        // Unlike a pause, a reset also takes the routine itself back to the inhale with its full 4
        // s.
        QCOMPARE(s.sheet->routine().phaseIndex(), 0);
        QCOMPARE(s.sheet->routine().secondsLeft(), 4);
        QCOMPARE(s.sheet->controllerValue(), 0.0);
        QCOMPARE(s.sheet->circle()->scale(), 1.0);
        QVERIFY(!s.sheet->tickTimer()->isActive());
    }

    void spaceStartsAndPauses() {
        Studio s;
        s.button("breathworkStart")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(s.sheet->routine().isRunning());
        QCOMPARE(s.small(), QStringLiteral("INHALE"));
        // The key goes to whichever widget has the focus after starting, not to a named button.
        // Starting must therefore leave the focus where Space pauses.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!s.sheet->routine().isRunning());
        QVERIFY(!s.sheet->tickTimer()->isActive());
    }

    void closingWhileRunningLeavesNoTickAndNoMessage() {
        Studio s;
        // Set before Start, so the running timer uses the short interval and a tick left over
        // after closing would arrive within the wait below.
        s.host.env.services().get<TimerIntervals>().setScale(0.001);  // a second lasts 1 ms
        s.button("breathworkStart")->click();
        // Stops 6 s short of the 76, close enough to the end that a timer still running would
        // finish the routine and show its message.
        QVERIFY(s.seconds(70));
        // Guarded pointers become null when their object is deleted, so the checks after closing
        // do not touch freed memory.
        QPointer<QTimer> timer = s.sheet->tickTimer();
        QPointer<GuidedBreathworkStudioSheet> sheet = s.sheet;
        s.sheet->findChild<QToolButton*>(QStringLiteral("breathworkClose"))->click();
        // Right after the click the sheet may still exist, so a stopped timer is enough here. Once
        // the sheet has closed, both objects must be gone.
        QVERIFY(!timer || !timer->isActive());
        QVERIFY(s.host.closed<GuidedBreathworkStudioSheet>());
        QVERIFY(!sheet);
        QVERIFY(!timer);
        QTest::qWait(30);  // far longer than the rest of the routine at this scale
        QVERIFY(s.host.env.waitForReplies());
        QCOMPARE(s.host.message(), QString());
    }
};

QTEST_MAIN(BreathworkSheetTest)
#include "breathwork_sheet_test.moc"
