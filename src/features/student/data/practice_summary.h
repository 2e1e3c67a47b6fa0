#pragma once

// The practice summary as the Summary tab reads it: the counts of a period, the trend, the
// competency and feedback rows, and the geometry of the skills curve, worked out as pure values
// and then painted.

#include "core/json/json_util.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace PracticeSummary {

struct PeriodCounts {
    int correct = 0;
    int wrong = 0;
    int total = 0;
    double accuracy = 0;
};
// The counts under "today" or "week" (period "week"; anything else is today), with the fallbacks.
PeriodCounts periodCounts(const Json& summary, const QString& period);
QString accuracyText(double accuracy);  // one decimal and "%"

struct Trend {
    bool improving = true;
    QString headline;
    QString delta;
};
Trend trend(const Json& summary);

struct Competency {
    QString subject;
    double accuracy = 0;
    QString status;
    QString ratio;     // "7/10 (70%)"
    bool strong = false;     // 70 or more: green text and bar
    bool mastered = false;   // 85 or more: a green badge
    double barFill = 0.05;   // accuracy / 100 held between 0.05 and 1
};
Competency competency(const Json& row);

struct Feedback {
    QString title;
    bool passed = false;
    QString remedy;
    QString submission;
    QString feedback;
};
Feedback feedback(const Json& row);

// The skills curve for a canvas of width w and height h.
struct ChartPoint {
    QPointF at;
    QString day;
    std::optional<QString> valueLabel;  // "<n>%" for a sent score above 0
};
struct ChartSegment {
    QPointF from, control1, control2, to;
};
struct GridLine {
    double y = 0;
    QString label;
};
struct ChartGeometry {
    double left = 32, right = 0, top = 24, baseline = 0;
    std::vector<GridLine> grid;
    std::vector<ChartPoint> points;
    std::vector<ChartSegment> segments;
};
ChartGeometry chartGeometry(const std::vector<Json>& rows, double w, double h);

}  // namespace PracticeSummary
