/*
 * Turns plain inputs such as weight, height, age or a step count into the numbers and finished
 * text that the wellness tools show. Functions such as compute, forGoal, from and forSteps fill a
 * fresh struct from their arguments, and the text methods format values that are already worked
 * out. No state is kept between calls, so the same input gives the same result. Whole figures are
 * either rounded through roundHalfAway or cut off by a cast, and the two can differ by one.
 */
#include "features/patient_portal/wellness/wellness_figures.h"

#include <algorithm>
#include <cmath>

namespace wellness {

long long roundHalfAway(double value) {
    return static_cast<long long>(std::llround(value));
}

// The sign is set aside first, so that a comma can never land right after the minus.
QString groupCommas(long long number) {
    const bool negative = number < 0;
    QString digits = QString::number(negative ? -number : number);
    // Works from the right, so each insert leaves the positions still to come unchanged: 1234567
    // gets commas at 4 and then 1, giving 1,234,567. Up to three digits the loop does not run.
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return negative ? QStringLiteral("-") + digits : digits;
}

namespace {

QString whole(double value) {
    return QString::number(roundHalfAway(value));
}

}  // namespace

// Looks for a word inside the option's text, matching case, and the first hit wins. Text with none
// of the three words gets 1.375.
double CalorieEstimate::activityFactor(const QString& activity) {
    if (activity.contains(QLatin1String("Heavy"))) return 1.65;
    if (activity.contains(QLatin1String("Moderate"))) return 1.45;
    if (activity.contains(QLatin1String("Sedentary"))) return 1.2;
    return 1.375;
}

// Example: 68 kg, 170 cm, age 28, a Moderate activity and neither goal give a bmr of 1607.5 and a
// tdee and target of 2330.875. Protein is 95.2 g, fat about 64.7 g and carbs about 341.8 g.
CalorieEstimate CalorieEstimate::compute(double weightKg, double heightCm, int age, const QString& goal,
                                         const QString& activity) {
    CalorieEstimate e;
    e.bmr = 10 * weightKg + 6.25 * heightCm - 5 * age + 5;
    e.tdee = e.bmr * activityFactor(activity);
    const bool gain = goal.contains(QLatin1String("Muscle Gain"));
    const bool loss = goal.contains(QLatin1String("Fat Loss"));
    // If the goal text held both phrases, gain would win here and in the protein line alike.
    e.target = gain ? e.tdee * 1.15 : loss ? e.tdee * 0.8 : e.tdee;
    e.proteinGrams = weightKg * (gain ? 2.0 : loss ? 1.8 : 1.4);
    e.fatGrams = 0.25 * e.target / 9;
    // Carbs take the energy left over, at 4 kcal a gram for protein and carbs and 9 for fat, so
    // target, protein and fat must be set before this line.
    e.carbGrams = (e.target - 4 * e.proteinGrams - 9 * e.fatGrams) / 4;
    return e;
}

QString CalorieEstimate::targetText() const {
    return whole(target) + QStringLiteral(" kcal / day");
}

QString CalorieEstimate::basisText() const {
    return QStringLiteral("BMR: ") + whole(bmr) + QStringLiteral(" kcal • TDEE: ") + whole(tdee) + QStringLiteral(" kcal");
}

QString CalorieEstimate::proteinText() const { return whole(proteinGrams) + QLatin1Char('g'); }
QString CalorieEstimate::carbText() const { return whole(carbGrams) + QLatin1Char('g'); }
QString CalorieEstimate::fatText() const { return whole(fatGrams) + QLatin1Char('g'); }

// Each limit belongs to the band above it: exactly 18.5 is Normal and exactly 25 is Overweight.
// The tests rely on running in rising order.
BmiCategory BmiResult::categoryFor(double bmi) {
    if (bmi < 18.5)
        return {QStringLiteral("Underweight"), QColor(0xFF2563EB),
                QStringLiteral("Focus on nutrient-dense calorie surplus, complex carbs and healthy protein.")};
    if (bmi < 25)
        return {QStringLiteral("Normal"), QColor(0xFF16A34A),
                QStringLiteral("Your BMI is in a healthy range. Maintain your active balanced diet and hydration!")};
    if (bmi < 30)
        return {QStringLiteral("Overweight"), QColor(0xFFEA580C),
                QStringLiteral("Incorporate 30 mins daily brisk walking and reduce processed refined sugars.")};
    return {QStringLiteral("Obesity"), QColor(0xFFDC2626),
            QStringLiteral("Consult a certified medical doctor or clinical nutrition specialist for a personalized "
                           "metabolic plan.")};
}

// Height must be above zero, since its square in metres is the divisor. For 170 cm and 68 kg the
// square is 2.89, which gives a bmi of about 23.5 and a range of about 53.5 to 72.0 kg.
BmiResult BmiResult::compute(double heightCm, double weightKg) {
    BmiResult r;
    const double h = heightCm / 100;
    r.bmi = weightKg / (h * h);
    r.healthyLowKg = 18.5 * h * h;
    r.healthyHighKg = 24.9 * h * h;
    r.category = categoryFor(r.bmi);
    return r;
}

QString BmiResult::bmiText() const {
    return QString::number(bmi, 'f', 1);
}

// r has to come from compute with this same height, because the text pairs the two without
// checking. The height loses its decimals: 170.9 shows as 170.
QString BmiResult::rangeText(double heightCm, const BmiResult& r) {
    return QStringLiteral("Healthy weight for %1 cm: %2 kg - %3 kg")
        .arg(static_cast<long long>(heightCm))
        .arg(QString::number(r.healthyLowKg, 'f', 1), QString::number(r.healthyHighKg, 'f', 1));
}

QString BmiResult::heightText(double heightCm) {
    // The feet are decimal, not feet and inches: 170 / 30.48 shows as 5.6.
    return QStringLiteral("Height: %1 cm (%2 ft)")
        .arg(static_cast<long long>(heightCm))
        .arg(QString::number(heightCm / 30.48, 'f', 1));
}

QString BmiResult::weightText(double weightKg) {
    return QStringLiteral("Weight: %1 kg (%2 lbs)")
        .arg(QString::number(weightKg, 'f', 1))
        .arg(static_cast<long long>(weightKg * 2.20462));
}

// A goal of 10000 gives 10,000, 7.8 km, 400 kcal and 100 mins.
StepTargetFigures StepTargetFigures::forGoal(int goal) {
    StepTargetFigures f;
    f.goalText = groupCommas(goal);
    f.distanceText = QString::number(goal * 0.00078, 'f', 1) + QStringLiteral(" km");
    f.energyText = whole(goal * 0.04) + QStringLiteral(" kcal");
    // Dividing by 100.0 keeps the fraction for the rounding: 7550 steps give 75.5 and so 76 mins,
    // where integer division would give 75.
    f.activeTimeText = whole(goal / 100.0) + QStringLiteral(" mins");
    f.adjustText = QStringLiteral("Adjust Step Goal: %1 steps").arg(goal);
    return f;
}

// The insets grow by 11.05 a ring, which is 2.55 more than kStroke. At width 200 the radii are
// 91.5, 80.45 and 69.4; a ring number outside 0 to 2 is moved to the nearest one.
double RingArc::radius(double width, int ring) {
    static constexpr double kInsets[] = {8.5, 19.55, 30.6};
    return width / 2 - kInsets[std::clamp(ring, 0, 2)];
}

std::optional<double> RingArc::sweepDegrees(double fraction) {
    // NaN needs its own test, since it compares false with everything and would pass through the
    // clamp.
    if (std::isnan(fraction) || fraction <= 0) return std::nullopt;
    // A tiny fraction is raised to 0.01, so any progress draws at least 3.6 degrees, and anything
    // over 1 stops at the full circle.
    return std::clamp(fraction, 0.01, 1.0) * 360.0;
}

StepCardFigures StepCardFigures::from(const StepCardInput& in) {
    StepCardFigures f;
    // Negative counts become 0 and a goal below 1 becomes 1, which keeps the division below
    // defined.
    const int steps = std::max(in.stepsToday, 0);
    const int goal = std::max(in.dailyGoal, 1);
    const double km = steps * kKmPerStep;
    f.stepsProgress = std::clamp(static_cast<double>(steps) / goal, 0.0, 1.0);
    f.energyProgress = std::clamp(static_cast<double>(roundHalfAway(steps * 0.04)) / 500.0, 0.0, 1.0);
    f.distanceProgress = std::clamp(km / 7.5, 0.0, 1.0);
    // Cut rather than rounded, so 9999 of 10000 steps reads 99 and 100 appears only once the goal
    // is reached.
    f.percentDone = static_cast<int>(f.stepsProgress * 100);
    f.walkingNow = in.isWalking && in.trackingEnabled;

    f.tagText = in.trackingEnabled ? QStringLiteral("AUTO") : QStringLiteral("OFF");
    // The order sets the priority: paused hides everything else, and walking is reported even when
    // there is no step source.
    if (!in.trackingEnabled) {
        f.statusLine = QStringLiteral("Tracking paused. Switch ON to resume.");
    } else if (f.walkingNow) {
        f.statusLine = QStringLiteral("Tracking footsteps automatically...");
    } else if (!in.hasStepSource) {
        f.statusLine = QStringLiteral("No step sensor on this computer");
    } else {
        f.statusLine = QStringLiteral("Sensor active & monitoring");
    }
    f.chipText = f.walkingNow ? QStringLiteral("WALKING") : QStringLiteral("STATIONARY");
    f.goalLine = QStringLiteral("of %1 steps").arg(in.dailyGoal);
    // The second percent sign has no digit after it, so arg leaves it in the text.
    f.percentText = QStringLiteral("%1% Done").arg(f.percentDone);
    f.distanceText = QString::number(km, 'f', 2) + QStringLiteral(" km");
    f.burnText = QStringLiteral("%1 kcal").arg(in.activeCalories);
    f.cadenceText = in.isWalking ? QStringLiteral("%1 SPM").arg(static_cast<long long>(in.cadenceSpm)) : QStringLiteral("--");
    f.activeTimeText = QStringLiteral("%1m").arg(in.walkingMinutes);
    f.sourceNote = in.hasStepSource
                       ? QStringLiteral("Device sensors estimate steps. Saved daily records determine achievement progress; "
                                        "sensor readings can be imperfect.")
                       : QStringLiteral("No step sensor on this computer, so no steps are counted here. Saved daily "
                                        "records determine achievement progress.");
    // Needs no lower bound, because steps is already at least 0.
    f.walkBarFraction = std::min(static_cast<double>(steps) / kWalkChallengeSteps, 1.0);
    f.walkText = QStringLiteral("%1 / %2 steps").arg(in.stepsToday).arg(kWalkChallengeSteps);
    return f;
}

// 12000 steps report 9.144 km, left unrounded, and 480 kcal, rounded to a whole number.
StepReport StepReport::forSteps(int steps) {
    return {steps, steps * StepCardFigures::kKmPerStep, static_cast<double>(roundHalfAway(steps * 0.04))};
}

}  // namespace wellness
