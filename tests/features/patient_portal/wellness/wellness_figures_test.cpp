// The wellness tools' figures: the calorie estimate, BMI, the step goal, the rings and the step card.

#include "features/patient_portal/wellness/wellness_figures.h"

#include <QTest>

using namespace wellness;

// Checks the calculations behind the wellness tools without opening a window. Plain numbers go
// into static functions such as compute, forGoal and from, and the returned values, mostly texts
// and fractions ready for display, are compared with table rows. A _data slot declares the
// columns, and its namesake fetches them by the same names and types, so the two must be changed
// together. Several expected texts also appear in the sheet and card tests, so a change in
// rounding or wording has to be made in those tests too.
class WellnessFiguresTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void calorieEstimate_data() {
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("protein");
        QTest::addColumn<QString>("carbs");
        QTest::addColumn<QString>("fats");
        // The BMR of 1607.5 shows as 1608.
        QTest::newRow("start values") << 68.0 << "Maintain" << "2331 kcal / day" << "BMR: 1608 kcal • TDEE: 2331 kcal" << "95g"
                                      << "342g" << "65g";
        // Traced for fat loss: 2330.875 × 0.8 = 1864.7, shown as 1865. Protein and fat take 122 ×
        // 4 + 52 × 9 = 956 kcal, and the remaining 909 kcal at 4 kcal per gram give 227 g of
        // carbohydrate.
        QTest::newRow("fat loss") << 68.0 << "Fat Loss (-20%)" << "1865 kcal / day" << "BMR: 1608 kcal • TDEE: 2331 kcal"
                                  << "122g" << "227g" << "52g";
        // Protein depends on the goal as well as on weight. At 68 kg the three rows agree with
        // 1.4, 1.8 and 2.0 g per kilogram: 95.2, 122.4 and 136.
        QTest::newRow("muscle gain") << 68.0 << "Muscle Gain (+15%)" << "2681 kcal / day"
                                     << "BMR: 1608 kcal • TDEE: 2331 kcal" << "136g" << "367g" << "74g";
    }
    void calorieEstimate() {
        QFETCH(double, weight);
        QFETCH(QString, goal);
        // Height, age and activity stay fixed, so the rows differ by goal alone. This activity
        // text gives the factor 1.45.
        const auto e = CalorieEstimate::compute(weight, 170, 28, goal, QStringLiteral("Moderate (3-5 workouts/wk)"));
        QTEST(e.targetText(), "target");
        QTEST(e.basisText(), "basis");
        QTEST(e.proteinText(), "protein");
        QTEST(e.carbText(), "carbs");
        QTEST(e.fatText(), "fats");
    }

    void activityFactorsKeepAllFourRows_data() {
        QTest::addColumn<QString>("activity");
        QTest::addColumn<double>("factor");
        // The text contains both words, so the row proves that "Heavy" wins over "Moderate";
        // testing them in the other order would give 1.45.
        QTest::newRow("heavy first") << "Heavy and Moderate" << 1.65;
        QTest::newRow("moderate (the fixed text)") << "Moderate (3-5 workouts/wk)" << 1.45;
        QTest::newRow("sedentary") << "Sedentary desk job" << 1.2;
        // A text that matches none of the known words falls back to 1.375 and is not an error.
        QTest::newRow("anything else") << "Light" << 1.375;
    }
    void activityFactorsKeepAllFourRows() {
        QFETCH(QString, activity);
        QTEST(CalorieEstimate::activityFactor(activity), "factor");
    }

    void carbohydratesStayAboveZeroOverTheWeightRange() {
        for (const QString& goal : {QStringLiteral("Fat Loss (-20%)"), QStringLiteral("Maintain"), QStringLiteral("Muscle Gain (+15%)")}) {
            // These are the limits of the sheet's weight slider, so each whole kilogram a patient
            // can choose is tried with each goal.
            for (int kg = 35; kg <= 140; ++kg) {
                const auto e = CalorieEstimate::compute(kg, 170, 28, goal, QStringLiteral("Moderate (3-5 workouts/wk)"));
                // The message names the goal and weight, because a loop has no row name to show
                // which pair failed.
                QVERIFY2(e.carbGrams > 0, qPrintable(QStringLiteral("%1 at %2 kg").arg(goal).arg(kg)));
            }
        }
    }

    void bmi_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("bmi");
        QTest::addColumn<QString>("category");
        QTest::newRow("start values") << 170.0 << 68.0 << "23.5" << "Normal";
        // Limits belong to the higher category: 74 / 2.0² is exactly 18.5 and already Normal, just
        // as 25 is Overweight and 30 is Obesity.
        QTest::newRow("200 cm, 74 kg: exactly 18.5") << 200.0 << 74.0 << "18.5" << "Normal";
        QTest::newRow("200 cm, 100 kg: exactly 25") << 200.0 << 100.0 << "25.0" << "Overweight";
        QTest::newRow("200 cm, 120 kg: exactly 30") << 200.0 << 120.0 << "30.0" << "Obesity";
        // The shortest and heaviest input: 160 / 1.2² = 111.1. The next row is the opposite
        // corner, 30 / 2.2² = 6.2.
        QTest::newRow("120 cm, 160 kg") << 120.0 << 160.0 << "111.1" << "Obesity";
        QTest::newRow("220 cm, 30 kg") << 220.0 << 30.0 << "6.2" << "Underweight";
    }
    void bmi() {
        QFETCH(double, height);
        QFETCH(double, weight);
        const auto r = BmiResult::compute(height, weight);
        QTEST(r.bmiText(), "bmi");
        // The label is the bare category name; the sheet's own text puts "Category: " in front of
        // it.
        QTEST(r.category.label, "category");
    }

    void bmiStartTexts() {
        const auto r = BmiResult::compute(170, 68);
        // The range depends on height alone: 18.5 × 1.7² = 53.5 and 24.9 × 1.7² = 72.0.
        QCOMPARE(BmiResult::rangeText(170, r), QStringLiteral("Healthy weight for 170 cm: 53.5 kg - 72.0 kg"));
        // Feet are shown as a decimal, not as feet and inches: 170 / 30.48 = 5.58, shown as 5.6.
        QCOMPARE(BmiResult::heightText(170), QStringLiteral("Height: 170 cm (5.6 ft)"));
        // 68 kg is about 149.9 lb, and the fraction is dropped.
        QCOMPARE(BmiResult::weightText(68), QStringLiteral("Weight: 68.0 kg (149 lbs)"));
        QCOMPARE(r.category.advice,
                 QStringLiteral("Your BMI is in a healthy range. Maintain your active balanced diet and hydration!"));
    }

    void stepTarget_data() {
        QTest::addColumn<int>("goal");
        QTest::addColumn<QString>("goalText");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("energy");
        QTest::addColumn<QString>("time");
        // 7500 × 0.00078 is held just below 5.85, so one decimal gives 5.8.
        QTest::newRow("default") << 7500 << "7,500" << "5.8 km" << "300 kcal" << "75 mins";
        // 3000 × 0.00078 = 2.34 km, 3000 × 0.04 = 120 kcal and 3000 / 100 = 30 minutes. The step
        // card uses 0.000762 km per step instead, so the same count gives a slightly different
        // distance there.
        QTest::newRow("lowest") << 3000 << "3,000" << "2.3 km" << "120 kcal" << "30 mins";
        QTest::newRow("highest") << 20000 << "20,000" << "15.6 km" << "800 kcal" << "200 mins";
    }
    void stepTarget() {
        QFETCH(int, goal);
        const auto f = StepTargetFigures::forGoal(goal);
        QTEST(f.goalText, "goalText");
        QTEST(f.distanceText, "distance");
        QTEST(f.energyText, "energy");
        QTEST(f.activeTimeText, "time");
        // This text shows the goal without a comma, unlike goalText.
        QCOMPARE(f.adjustText, QStringLiteral("Adjust Step Goal: %1 steps").arg(goal));
    }

    void groupCommas_data() {
        QTest::addColumn<qlonglong>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0LL << "0";
        QTest::newRow("999") << 999LL << "999";
        // The smallest number that needs a comma; 999 in the row above is the largest that does
        // not.
        QTest::newRow("1000") << 1000LL << "1,000";
        QTest::newRow("10000") << 10000LL << "10,000";
        QTest::newRow("1234567") << 1234567LL << "1,234,567";
        // The minus sign must not be counted as a digit when the groups of three are formed.
        QTest::newRow("negative") << -20000LL << "-20,000";
    }
    void groupCommas() {
        QFETCH(qlonglong, number);
        // The namespace has to be written out, because inside the class the plain name finds this
        // slot and not the function under test.
        QTEST(wellness::groupCommas(number), "text");
    }

    void ringArcs_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("sweep");  // -1: the track alone
        // A small positive fraction is raised to 0.01 so that it stays visible: 0.01 × 360 = 3.6
        // degrees. Zero gets no arc at all.
        QTest::newRow("0.004 draws a hundredth of a turn") << 0.004 << 3.6;
        QTest::newRow("1.7 draws a full ring") << 1.7 << 360.0;
        QTest::newRow("0 draws the track alone") << 0.0 << -1.0;
        QTest::newRow("below 0") << -0.2 << -1.0;
        // NaN fails every ordered comparison, so it needs its own row to prove that it ends up
        // with no arc.
        QTest::newRow("not a number") << std::nan("") << -1.0;
        QTest::newRow("half") << 0.5 << 180.0;
    }
    void ringArcs() {
        QFETCH(double, fraction);
        QFETCH(double, sweep);
        const auto got = RingArc::sweepDegrees(fraction);
        // A negative sweep in the table stands for an empty result, which means that no arc is
        // drawn over the track.
        if (sweep < 0) {
            QVERIFY(!got.has_value());
        } else {
            QVERIFY(got.has_value());
            QCOMPARE(*got, sweep);
        }
    }

    void ringRadiiComeFromTheWidth() {
        // Index 0 is the outermost ring, and each step inwards takes 11.05 off the radius: 106.5,
        // 95.45, 84.4.
        QCOMPARE(RingArc::radius(230, 0), 106.5);
        QCOMPARE(RingArc::radius(230, 1), 95.45);
        QCOMPARE(RingArc::radius(230, 2), 84.4);
    }

    void stepCard_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("goal");
        QTest::addColumn<double>("stepsRing");
        QTest::addColumn<double>("energyRing");
        QTest::addColumn<double>("distanceRing");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("burn");
        QTest::addColumn<QString>("walk");
        QTest::addColumn<double>("walkBar");
        QTest::newRow("12,000 of 10,000") << 12000 << 10000 << 1.0 << 0.96 << 1.0 << "100% Done" << "9.14 km" << "480 kcal"
                                          << "12000 / 3000 steps" << 1.0;
        // The energy ring uses the rounded calories: 2999 × 0.04 = 119.96 becomes 120, and 120 /
        // 500 = 0.24. The percentage is cut instead, so 99.97 shows as 99.
        QTest::newRow("2,999 of 3,000") << 2999 << 3000 << 2999.0 / 3000 << 120.0 / 500 << 2999 * 0.000762 / 7.5 << "99% Done"
                                        << "2.29 km" << "120 kcal" << "2999 / 3000 steps" << 2999.0 / 3000;
        QTest::newRow("0 steps") << 0 << 10000 << 0.0 << 0.0 << 0.0 << "0% Done" << "0.00 km" << "0 kcal" << "0 / 3000 steps"
                                 << 0.0;
        // Treating 0 as 1 avoids a division by zero: 5 / 1 is held at 1.0, a full ring. The energy
        // ring stays empty because 5 × 0.04 = 0.2 rounds to 0 kcal.
        QTest::newRow("a goal below 1 counts as 1") << 5 << 0 << 1.0 << 0.0 << 5 * 0.000762 / 7.5 << "100% Done" << "0.00 km"
                                                    << "0 kcal" << "5 / 3000 steps" << 5.0 / 3000;
    }
    void stepCard() {
        QFETCH(int, steps);
        QFETCH(int, goal);
        StepCardInput in;
        in.stepsToday = steps;
        in.dailyGoal = goal;
        in.trackingEnabled = true;
        // Calories are an input to the card figures and are not worked out from the steps there,
        // so the test has to supply the rounded number.
        in.activeCalories = static_cast<int>(roundHalfAway(steps * 0.04));
        const auto f = StepCardFigures::from(in);
        QTEST(f.stepsProgress, "stepsRing");
        QTEST(f.energyProgress, "energyRing");
        QTEST(f.distanceProgress, "distanceRing");
        QTEST(f.percentText, "percent");
        QTEST(f.distanceText, "distance");
        QTEST(f.burnText, "burn");
        QTEST(f.walkText, "walk");
        QTEST(f.walkBarFraction, "walkBar");
    }

    void stepCardStates_data() {
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<bool>("walking");
        QTest::addColumn<bool>("source");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("cadence");
        QTest::newRow("tracking off") << false << false << true << "OFF" << "Tracking paused. Switch ON to resume."
                                      << "STATIONARY" << "--";
        QTest::newRow("on, no walk") << true << false << true << "AUTO" << "Sensor active & monitoring" << "STATIONARY" << "--";
        QTest::newRow("on, walking") << true << true << true << "AUTO" << "Tracking footsteps automatically..." << "WALKING"
                                     << "112 SPM";
        // The cadence reads the walking status alone, whatever the switch says.
        QTest::newRow("off while the sensor walks") << false << true << true << "OFF" << "Tracking paused. Switch ON to resume."
                                                    << "STATIONARY" << "112 SPM";
        QTest::newRow("on, no step sensor") << true << false << false << "AUTO" << "No step sensor on this computer"
                                            << "STATIONARY" << "--";
        // With tracking off, the paused text wins over the missing sensor in the status line; only
        // the source note still mentions the sensor.
        QTest::newRow("off, no step sensor") << false << false << false << "OFF" << "Tracking paused. Switch ON to resume."
                                             << "STATIONARY" << "--";
    }
    void stepCardStates() {
        QFETCH(bool, tracking);
        QFETCH(bool, walking);
        QFETCH(bool, source);
        StepCardInput in;
        in.trackingEnabled = tracking;
        in.isWalking = walking;
        // Set in every row, so the rows showing "--" prove that a cadence is hidden when nobody
        // walks. When shown, 112.8 is cut to 112.
        in.cadenceSpm = 112.8;
        in.hasStepSource = source;
        const auto f = StepCardFigures::from(in);
        QTEST(f.tagText, "tag");
        QTEST(f.statusLine, "status");
        QTEST(f.chipText, "chip");
        QTEST(f.cadenceText, "cadence");
        // The note follows the step source alone, whatever tracking and walking say.
        QCOMPARE(f.sourceNote.startsWith(QLatin1String("No step sensor on this computer")), !source);
    }

    void stepReport() {
        const auto r = StepReport::forSteps(1000);
        QCOMPARE(r.steps, 1000);
        // The report carries plain numbers at full precision, where the card would show 0.76 km.
        QCOMPARE(r.distanceKm, 0.762);
        QCOMPARE(r.calories, 40.0);
    }
};

// The guiless main creates no QApplication, so widgets cannot be used in these tests.
QTEST_GUILESS_MAIN(WellnessFiguresTest)
#include "wellness_figures_test.moc"
