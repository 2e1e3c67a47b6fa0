// The daily step goal: the default, the stored goal, saving it and closing without saving.

#include "core/storage/preference_store.h"
#include "features/patient_portal/wellness/daily_steps_target_sheet.h"
#include "wellness_host.h"

#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QToolButton>

namespace {

// Opens the preferences file directly, apart from the application's own store. Used as a
// temporary, the QSettings object writes pending changes in its destructor at the end of the
// statement, so a value set this way is on disk before the sheet opens.
QSettings prefs(WellnessHost& host) {
    return QSettings(host.env.preferencesDir.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
}

DailyStepsTargetSheet* open(WellnessHost& host) {
    return host.open<DailyStepsTargetSheet>(
        DailyStepsTargetSheet::show(&host.window, host.env.services().get<PreferenceStore>()));
}

}  // namespace

// Each test has its own host and so its own preferences file, which is what the sheet and prefs()
// share. A goal is put there beforehand or saved through the sheet, then read back from the other
// side.
class DailyStepsTargetSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withNothingStoredItShowsTheDefault() {
        WellnessHost host;
        auto* s = open(host);
        QCOMPARE(s->targetSteps(), 7500.0);
        QCOMPARE(textOf(s, "stepTargetGoal"), QStringLiteral("7,500"));
        // The expected figures fit 0.78 m and 0.04 kcal a step and 100 steps a minute: 7500 steps
        // give 5.85 km, shown as 5.8, then 300 kcal and 75 minutes.
        QCOMPARE(textOf(s, "stepTargetDistance"), QStringLiteral("5.8 km"));
        QCOMPARE(textOf(s, "stepTargetEnergy"), QStringLiteral("300 kcal"));
        QCOMPARE(textOf(s, "stepTargetActiveTime"), QStringLiteral("75 mins"));
        QCOMPARE(textOf(s, "stepTargetAdjust"), QStringLiteral("Adjust Step Goal: 7500 steps"));
    }

    void theSliderRunsFrom3000To20000InStepsOf500() {
        WellnessHost host;
        auto* s = open(host);
        auto* slider = s->findChild<QSlider*>(QStringLiteral("stepTargetSlider"));
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(s->targetSteps(), 8000.0);
        // One page moves four positions, 4 x 500 = 2000 steps, from 8000 to 10000.
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(s->targetSteps(), 10000.0);
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(textOf(s, "stepTargetGoal"), QStringLiteral("3,000"));
        QCOMPARE(textOf(s, "stepTargetDistance"), QStringLiteral("2.3 km"));
        QCOMPARE(textOf(s, "stepTargetActiveTime"), QStringLiteral("30 mins"));
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(textOf(s, "stepTargetGoal"), QStringLiteral("20,000"));
        QCOMPARE(textOf(s, "stepTargetDistance"), QStringLiteral("15.6 km"));
        QCOMPARE(textOf(s, "stepTargetEnergy"), QStringLiteral("800 kcal"));
        QCOMPARE(textOf(s, "stepTargetActiveTime"), QStringLiteral("200 mins"));
        // The slider counts steps of 500, not single steps: (20000 - 3000) / 500 = 34.
        QCOMPARE(slider->maximum() - slider->minimum(), 34);
    }

    void savingStoresTheWholeNumberAndReopeningShowsIt() {
        WellnessHost host;
        auto* s = open(host);
        s->setTargetSteps(10000);
        s->findChild<QPushButton*>(QStringLiteral("stepTargetSave"))->click();
        QVERIFY(host.closed<DailyStepsTargetSheet>());
        QCOMPARE(host.message(), QStringLiteral("Target set to 10,000 daily steps!"));
        const QVariant stored = prefs(host).value(QStringLiteral("daily_step_target"));
        QCOMPARE(stored.toInt(), 10000);
        // The text form is checked too, so the goal has to be stored as a plain whole number with
        // no decimal part.
        QCOMPARE(stored.toString(), QStringLiteral("10000"));
        // The first sheet has closed, so s is pointed at a new one, which can know the goal only
        // from what was stored.
        s = open(host);
        QCOMPARE(textOf(s, "stepTargetGoal"), QStringLiteral("10,000"));
        // Position 14 is (10000 - 3000) / 500.
        QCOMPARE(s->findChild<QSlider*>(QStringLiteral("stepTargetSlider"))->value(), 14);
        // The goal stays on the device: saving and reopening send nothing to the server.
        QCOMPARE(host.env.server.requests().size(), 0);
    }

    void closingWithoutSavingKeepsTheStoredGoal() {
        WellnessHost host;
        prefs(host).setValue(QStringLiteral("daily_step_target"), 12000);
        auto* s = open(host);
        QCOMPARE(textOf(s, "stepTargetGoal"), QStringLiteral("12,000"));
        // Position 0 is the minimum of 3000. The sheet's text follows at once, while the stored
        // 12000 must survive the close.
        s->findChild<QSlider*>(QStringLiteral("stepTargetSlider"))->setValue(0);
        QCOMPARE(textOf(s, "stepTargetGoal"), QStringLiteral("3,000"));
        s->findChild<QToolButton*>(QStringLiteral("stepTargetClose"))->click();
        QVERIFY(host.closed<DailyStepsTargetSheet>());
        QCOMPARE(prefs(host).value(QStringLiteral("daily_step_target")).toInt(), 12000);
        QCOMPARE(host.message(), QString());
    }

    void aStoredValueThatIsNoNumberLeavesTheDefault() {
        WellnessHost host;
        // Text that cannot be read as a number is treated like a missing goal, so the sheet shows
        // 7,500 and not a goal of 0.
        prefs(host).setValue(QStringLiteral("daily_step_target"), QStringLiteral("lots"));
        auto* s = open(host);
        QCOMPARE(textOf(s, "stepTargetGoal"), QStringLiteral("7,500"));
    }
};

QTEST_MAIN(DailyStepsTargetSheetTest)
#include "daily_steps_target_sheet_test.moc"
