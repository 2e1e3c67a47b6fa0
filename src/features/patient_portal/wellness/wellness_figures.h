#pragma once

// The figures the wellness tools show, worked out from their inputs alone, so every number on
// the sheets and the step card can be checked without a window.

#include <QColor>
#include <QString>

#include <optional>

namespace wellness {

// Half away from zero, as every whole figure of the tools is shown.
long long roundHalfAway(double value);
// "7500" → "7,500"; negative numbers keep their sign.
QString groupCommas(long long number);

// The calorie and macronutrient estimate. Values stay unrounded; only their display rounds.
struct CalorieEstimate {
    double bmr = 0;
    double tdee = 0;
    double target = 0;
    double proteinGrams = 0;
    double fatGrams = 0;
    double carbGrams = 0;

    static double activityFactor(const QString& activity);
    static CalorieEstimate compute(double weightKg, double heightCm, int age, const QString& goal,
                                   const QString& activity);

    QString targetText() const;  // "2331 kcal / day"
    QString basisText() const;   // "BMR: 1608 kcal • TDEE: 2331 kcal"
    QString proteinText() const;  // "95g"
    QString carbText() const;
    QString fatText() const;
};

struct BmiCategory {
    QString label;
    QColor color;
    QString advice;
};

struct BmiResult {
    double bmi = 0;
    double healthyLowKg = 0;
    double healthyHighKg = 0;
    BmiCategory category;

    static BmiCategory categoryFor(double bmi);
    static BmiResult compute(double heightCm, double weightKg);

    QString bmiText() const;  // one decimal
    static QString rangeText(double heightCm, const BmiResult& r);   // "Healthy weight for 170 cm: …"
    static QString heightText(double heightCm);  // "Height: 170 cm (5.6 ft)"
    static QString weightText(double weightKg);  // "Weight: 68.0 kg (149 lbs)"
};

// What a daily step goal stands for (0.78 m a step).
struct StepTargetFigures {
    QString goalText;       // with group commas
    QString distanceText;   // "5.8 km"
    QString energyText;     // "300 kcal"
    QString activeTimeText; // "75 mins"
    QString adjustText;     // "Adjust Step Goal: 7500 steps"

    static StepTargetFigures forGoal(int goal);
};

// One of the step tracker's rings: its radius from the painted width and the arc its fraction
// draws, in degrees clockwise from the top (none: the track alone).
struct RingArc {
    static double radius(double width, int ring);  // ring 0 outer, 1 middle, 2 inner
    static std::optional<double> sweepDegrees(double fraction);
    static constexpr double kStroke = 8.5;
};

// Everything the step card shows for one state of the step service.
struct StepCardInput {
    int stepsToday = 0;
    int dailyGoal = 10000;
    bool trackingEnabled = false;
    bool isWalking = false;
    double cadenceSpm = 0;
    int walkingMinutes = 0;
    int activeCalories = 0;
    bool hasStepSource = true;
};

struct StepCardFigures {
    double stepsProgress = 0;
    double energyProgress = 0;
    double distanceProgress = 0;
    int percentDone = 0;
    bool walkingNow = false;
    QString tagText;        // "AUTO" / "OFF"
    QString statusLine;
    QString chipText;       // "WALKING" / "STATIONARY"
    QString goalLine;       // "of 10000 steps"
    QString percentText;    // "100% Done"
    QString distanceText;   // "9.14 km"
    QString burnText;       // "480 kcal"
    QString cadenceText;    // "112 SPM" / "--"
    QString activeTimeText; // "109m"
    QString sourceNote;
    double walkBarFraction = 0;
    QString walkText;       // "2999 / 3000 steps"

    static StepCardFigures from(const StepCardInput& in);
    static constexpr double kKmPerStep = 0.000762;
    static constexpr int kWalkChallengeSteps = 3000;
};

// What the card reports to its host after each change of the service.
struct StepReport {
    int steps = 0;
    double distanceKm = 0;
    double calories = 0;
    static StepReport forSteps(int steps);
};

}  // namespace wellness
