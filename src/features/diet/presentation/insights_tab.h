#pragma once

#include "core/json/json_util.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class DietTrackerState;
class QHBoxLayout;
class QVBoxLayout;

// The texts and colours the Insights tab derives from the server's figures.
namespace insights {
QString periodHeading(const QString& period);
// "180.5g / 220g (82%)": the average to one decimal, the reference, and the share clamped to 0..100.
QString macroText(double average, double reference);
int macroPercent(double average, double reference);
// Red for "Obese", amber for "Overweight", blue for "Underweight", else green.
QColor bmiColor(const QString& category);
// The score always with a decimal point: 23 reads "23.0".
QString bmiScoreText(double score);
// The assessment's score, "--" when it has none; its category's colour, a neutral grey when it has
// no category.
QString bmiScoreText(const Json& assessment);
QColor bmiColor(const Json& assessment);
}  // namespace insights

// The diet page's "Insights" tab: the server's analytics of the selected journal over 7, 30 or
// 365 days, the BMI assessment of the plan, fixed general rules and the logged days, each of
// which opens in the Daily Tracker.
class InsightsTab : public QWidget {
    Q_OBJECT
public:
    // `goToTracker` switches the page to its Daily Tracker tab.
    InsightsTab(DietTrackerState& state, std::function<void()> goToTracker, QWidget* parent = nullptr);

private:
    void rebuild();
    QHBoxLayout* periodButtons();
    void restoreFocus(const QString& focusName);

    DietTrackerState& state_;
    std::function<void()> goToTracker_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> page_;
    bool queued_ = false;
};
