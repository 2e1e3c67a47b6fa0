#pragma once

#include "features/patient_portal/wellness/wellness_figures.h"

#include <QCoroTask>
#include <QWidget>

class PreferenceStore;
class QLabel;
class QSlider;

// The daily step goal, kept on the device under "daily_step_target" (a whole number of steps).
// Only this sheet reads the key; the step tracker takes its goal from the page that shows it.
class DailyStepsTargetSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr char kTargetKey[] = "daily_step_target";
    static constexpr int kMinimum = 3000;
    static constexpr int kMaximum = 20000;
    static constexpr int kStep = 500;
    static constexpr double kStartTarget = 7500;

    explicit DailyStepsTargetSheet(PreferenceStore& preferences, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* anyWidget, PreferenceStore& preferences);

    double targetSteps() const { return targetSteps_; }
    // Moves the goal to the nearest allowed value, as the slider would.
    void setTargetSteps(double steps);
    // Stores the goal, closes the sheet and says what was saved.
    void saveTarget();

private:
    void loadSavedTarget();
    void redraw();

    PreferenceStore& preferences_;
    double targetSteps_ = kStartTarget;
    QLabel* goal_ = nullptr;
    QLabel* distance_ = nullptr;
    QLabel* energy_ = nullptr;
    QLabel* activeTime_ = nullptr;
    QLabel* adjust_ = nullptr;
    QSlider* slider_ = nullptr;
};
