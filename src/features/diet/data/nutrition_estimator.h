#pragma once

#include <QString>

// A rough local estimate of a home-made or restaurant food that the catalogue does not hold, from
// its name and the free text of its portion: the first keyword group that the name contains gives
// one typical portion, scaled by the count and the size words of the portion text.
struct NutritionEstimate {
    qint64 calories = 0;
    double protein = 0;
    double carbs = 0;
    double fat = 0;
    double fiber = 0;

    bool operator==(const NutritionEstimate&) const = default;
};

class IndianNutritionEstimator {
public:
    static NutritionEstimate estimate(const QString& name, const QString& portion);

    // The number of portions the portion text names: its first number when it lies above 0 and
    // below 25, else 1. The 12 of "12 inch" is a size, never a count.
    static double portionCount(const QString& portionLowerTrimmed);
    // The count with the size words applied (large × 1.35, small × 0.55).
    static double portionFactor(const QString& portion);
};

namespace diet {
// Rounded to one decimal place the way the figures are shown: written with one digit after the
// point and read back.
double roundToTenth(double value);
// Halves away from zero.
qint64 roundToInteger(double value);
// A decimal in its shortest form with at least one digit after the point (28 prints as 28.0).
QString decimalText(double value);
}  // namespace diet
