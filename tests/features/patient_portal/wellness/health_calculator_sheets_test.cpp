// The calorie and BMI sheets as the patient uses them: start values, goals, keyboard sliders,
// closing, and a fresh start at every opening.

#include "features/patient_portal/wellness/health_calculator_sheets.h"
#include "wellness_host.h"

#include <QPushButton>
#include <QSlider>

namespace {

// Drives the calorie and BMI sheets through their own widgets. A test makes a WellnessHost, opens
// a sheet in its window and waits until it shows, then moves sliders or clicks buttons and reads
// the labels by object name. The closing checks wait until no sheet of that type is left, which
// also lets the deferred deletion run. The chip helper picks a goal button by its exact text and
// gives null when there is none.
QPushButton* chip(CalorieMacroSheet* s, const QString& label) {
    // The goal chips share one object name, so only the text tells them apart.
    for (auto* b : s->findChildren<QPushButton*>(QStringLiteral("calorieGoalChip")))
        if (b->text() == label) return b;
    return nullptr;
}

}  // namespace

// Qt Test runs the private slots as tests, while a slot ending in _data fills the rows for its
// namesake. The class has no fields and the tests build their own hosts, so no test depends on
// another having run.
class HealthCalculatorSheetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void calorieSheetOpensAtItsStartValues() {
        WellnessHost host;
        auto* s = host.open<CalorieMacroSheet>(CalorieMacroSheet::show(&host.window));
        // The wait inside open can run out and give null, so this check has to come before the
        // first use of the pointer.
        QVERIFY(s);
        QCOMPARE(BottomSheet::of(s)->heightFraction(), 0.85);
        // These figures agree with a BMR of 1607.5 times the moderate activity factor: 1607.5 ×
        // 1.45 = 2330.875, shown as 2331.
        QCOMPARE(textOf(s, "calorieTarget"), QStringLiteral("2331 kcal / day"));
        QCOMPARE(textOf(s, "calorieBasis"), QStringLiteral("BMR: 1608 kcal • TDEE: 2331 kcal"));
        // The grams are rounded one by one, so they need not add up to the target: 95 × 4 + 342 ×
        // 4 + 65 × 9 = 2333 kcal against 2331.
        QCOMPARE(textOf(s, "calorieProtein"), QStringLiteral("95g"));
        QCOMPARE(textOf(s, "calorieCarbs"), QStringLiteral("342g"));
        QCOMPARE(textOf(s, "calorieFats"), QStringLiteral("65g"));
        QCOMPARE(textOf(s, "calorieBodyLine"), QStringLiteral("Body Weight: 68 kg • Height: 170 cm • Age: 28"));
        QVERIFY(chip(s, QStringLiteral("Maintain Weight"))->isChecked());
        QVERIFY(!chip(s, QStringLiteral("Fat Loss (-20%)"))->isChecked());
    }

    void goalChipsSetTheGoalAndCannotBeCleared() {
        WellnessHost host;
        auto* s = host.open<CalorieMacroSheet>(CalorieMacroSheet::show(&host.window));
        chip(s, QStringLiteral("Fat Loss (-20%)"))->click();
        QCOMPARE(s->goal(), QStringLiteral("Fat Loss (-20%)"));
        // One fifth less than the unrounded 2330.875 is 1864.7, shown as 1865. Protein goes up
        // from 95 g to 122 g although the energy goes down.
        QCOMPARE(textOf(s, "calorieTarget"), QStringLiteral("1865 kcal / day"));
        QCOMPARE(textOf(s, "calorieProtein"), QStringLiteral("122g"));
        // Tapping the selected chip again keeps it selected.
        chip(s, QStringLiteral("Fat Loss (-20%)"))->click();
        QVERIFY(chip(s, QStringLiteral("Fat Loss (-20%)"))->isChecked());
        QVERIFY(!chip(s, QStringLiteral("Maintain Weight"))->isChecked());
        chip(s, QStringLiteral("Muscle Gain (+15%)"))->click();
        QCOMPARE(textOf(s, "calorieTarget"), QStringLiteral("2681 kcal / day"));
        QCOMPARE(textOf(s, "calorieCarbs"), QStringLiteral("367g"));
        QCOMPARE(textOf(s, "calorieFats"), QStringLiteral("74g"));
    }

    void weightSliderMovesWithTheKeyboard() {
        WellnessHost host;
        auto* s = host.open<CalorieMacroSheet>(CalorieMacroSheet::show(&host.window));
        auto* slider = s->findChild<QSlider*>(QStringLiteral("calorieWeightSlider"));
        QCOMPARE(QList<int>({slider->minimum(), slider->maximum()}), QList<int>({35, 140}));
        slider->setFocus();
        // From 68 kg an arrow key moves one kilogram to 69, a page key moves five to 74, and Home
        // jumps to the minimum of 35.
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(s->weightKg(), 69.0);
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(s->weightKg(), 74.0);
        QCOMPARE(textOf(s, "calorieBodyLine"), QStringLiteral("Body Weight: 74 kg • Height: 170 cm • Age: 28"));
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(s->weightKg(), 35.0);
    }

    void reopeningStartsAgainAndApplyOnlyCloses() {
        WellnessHost host;
        auto* s = host.open<CalorieMacroSheet>(CalorieMacroSheet::show(&host.window));
        // Weight and goal are both moved off their start values, so the checks after reopening
        // would notice either one being carried over.
        s->setWeightKg(120);
        s->setGoal(QStringLiteral("Muscle Gain (+15%)"));
        s->findChild<QPushButton*>(QStringLiteral("calorieApply"))->click();
        // Once this holds the old sheet is deleted and s dangles, which is why s is assigned again
        // before its next use.
        QVERIFY(host.closed<CalorieMacroSheet>());
        // Counts the requests since the host was made, so opening the sheet must not contact the
        // server either.
        QCOMPARE(host.env.server.requests().size(), 0);
        s = host.open<CalorieMacroSheet>(CalorieMacroSheet::show(&host.window));
        QCOMPARE(s->weightKg(), 68.0);
        // The goal's value is "Maintain" while its chip reads "Maintain Weight"; the other two
        // goals use one text for both.
        QCOMPARE(s->goal(), QStringLiteral("Maintain"));
        QCOMPARE(textOf(s, "calorieTarget"), QStringLiteral("2331 kcal / day"));
    }

    void escapeClosesTheSheet() {
        WellnessHost host;
        auto* s = host.open<CalorieMacroSheet>(CalorieMacroSheet::show(&host.window));
        // Focus sits on a slider inside the sheet, so Escape has to work from a child widget and
        // not just from the sheet itself.
        s->findChild<QSlider*>(QStringLiteral("calorieWeightSlider"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(host.closed<CalorieMacroSheet>());
    }

    void bmiSheetOpensAtItsStartValues() {
        WellnessHost host;
        auto* s = host.open<BmiCalculatorSheet>(BmiCalculatorSheet::show(&host.window, {}));
        QCOMPARE(BottomSheet::of(s)->heightFraction(), 0.82);
        QCOMPARE(textOf(s, "bmiValue"), QStringLiteral("23.5"));
        QCOMPARE(textOf(s, "bmiCategory"), QStringLiteral("Category: Normal"));
        // The limits agree with BMI 18.5 and 24.9 at 1.70 m: 18.5 × 2.89 = 53.5 and 24.9 × 2.89 =
        // 72.0.
        QCOMPARE(textOf(s, "bmiRange"), QStringLiteral("Healthy weight for 170 cm: 53.5 kg - 72.0 kg"));
        QCOMPARE(textOf(s, "bmiHeightLine"), QStringLiteral("Height: 170 cm (5.6 ft)"));
        QCOMPARE(textOf(s, "bmiWeightLine"), QStringLiteral("Weight: 68.0 kg (149 lbs)"));
    }

    void bmiSlidersReachTheBoundaries_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("bmi");
        QTest::addColumn<QString>("category");
        // At 200 cm the squared height is 4, so whole kilograms land exactly on a limit: 74 / 4 =
        // 18.5. A value on a limit belongs to the higher category.
        QTest::newRow("18.5") << 200 << 74 << "18.5" << "Category: Normal";
        QTest::newRow("25.0") << 200 << 100 << "25.0" << "Category: Overweight";
        QTest::newRow("30.0") << 200 << 120 << "30.0" << "Category: Obesity";
        QTest::newRow("shortest and heaviest") << 120 << 160 << "111.1" << "Category: Obesity";
        QTest::newRow("tallest and lightest") << 220 << 30 << "6.2" << "Category: Underweight";
    }
    void bmiSlidersReachTheBoundaries() {
        QFETCH(int, height);
        QFETCH(int, weight);
        WellnessHost host;
        auto* s = host.open<BmiCalculatorSheet>(BmiCalculatorSheet::show(&host.window, {}));
        // QSlider clamps setValue to its range, so the two extreme rows also prove that the
        // sliders reach 120 to 220 cm and 30 to 160 kg.
        s->findChild<QSlider*>(QStringLiteral("bmiHeightSlider"))->setValue(height);
        s->findChild<QSlider*>(QStringLiteral("bmiWeightSlider"))->setValue(weight);
        QTEST(textOf(s, "bmiValue"), "bmi");
        QTEST(textOf(s, "bmiCategory"), "category");
    }

    void bmiWeightSliderPagesAndTheConsultButtonOpensTheDoctors() {
        WellnessHost host;
        int opened = 0;
        auto* s = host.open<BmiCalculatorSheet>(BmiCalculatorSheet::show(&host.window, [&] { ++opened; }));
        auto* weight = s->findChild<QSlider*>(QStringLiteral("bmiWeightSlider"));
        weight->setFocus();
        QTest::keyClick(weight, Qt::Key_PageDown);
        QCOMPARE(s->weightKg(), 63.0);
        QTest::keyClick(weight, Qt::Key_Left);
        // 62 kg is about 136.7 lb, so the pounds are cut and not rounded.
        QCOMPARE(textOf(s, "bmiWeightLine"), QStringLiteral("Weight: 62.0 kg (136 lbs)"));
        s->findChild<QPushButton*>(QStringLiteral("bmiConsult"))->click();
        // One click must call the callback exactly once and close the sheet as well.
        QCOMPARE(opened, 1);
        QVERIFY(host.closed<BmiCalculatorSheet>());
        s = host.open<BmiCalculatorSheet>(BmiCalculatorSheet::show(&host.window, {}));
        QCOMPARE(s->weightKg(), 68.0);
        QCOMPARE(s->heightCm(), 170.0);
    }
};

QTEST_MAIN(HealthCalculatorSheetsTest)
#include "health_calculator_sheets_test.moc"
