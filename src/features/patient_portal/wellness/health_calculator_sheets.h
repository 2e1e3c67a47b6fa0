#pragma once

#include "features/patient_portal/wellness/wellness_figures.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;

// The calorie and macronutrient estimator: it works on the client alone, stores nothing, and
// starts from its defaults at every opening.
class CalorieMacroSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double kStartWeightKg = 68.0;
    static constexpr double kHeightCm = 170.0;
    static constexpr int kAge = 28;

    explicit CalorieMacroSheet(QWidget* parent = nullptr);

    // Opens a new sheet over the window of anyWidget; completes when it closes.
    static QCoro::Task<void> show(QWidget* anyWidget);

    double weightKg() const { return weightKg_; }
    const QString& goal() const { return goal_; }
    const QString& activity() const { return activity_; }
    wellness::CalorieEstimate estimate() const;
    void setWeightKg(double kg);
    void setGoal(const QString& goal);

private:
    void redraw();

    double weightKg_ = kStartWeightKg;
    QString goal_ = QStringLiteral("Maintain");
    QString activity_ = QStringLiteral("Moderate (3-5 workouts/wk)");
    QLabel* target_ = nullptr;
    QLabel* basis_ = nullptr;
    QLabel* protein_ = nullptr;
    QLabel* carbs_ = nullptr;
    QLabel* fats_ = nullptr;
    QLabel* bodyLine_ = nullptr;
    QSlider* weight_ = nullptr;
    QList<QPushButton*> chips_;
};

// The BMI and ideal-weight calculator; like the calorie sheet it keeps nothing.
class BmiCalculatorSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double kStartHeightCm = 170.0;
    static constexpr double kStartWeightKg = 68.0;

    // onOpenDoctors runs after the consult button closed the sheet (it shows the doctor directory).
    explicit BmiCalculatorSheet(std::function<void()> onOpenDoctors, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* anyWidget, std::function<void()> onOpenDoctors);

    double heightCm() const { return heightCm_; }
    double weightKg() const { return weightKg_; }
    wellness::BmiResult result() const { return wellness::BmiResult::compute(heightCm_, weightKg_); }
    void setHeightCm(double cm);
    void setWeightKg(double kg);

private:
    void redraw();

    std::function<void()> onOpenDoctors_;
    double heightCm_ = kStartHeightCm;
    double weightKg_ = kStartWeightKg;
    QWidget* resultCard_ = nullptr;
    QLabel* bmi_ = nullptr;
    QLabel* category_ = nullptr;
    QLabel* range_ = nullptr;
    QLabel* heightLine_ = nullptr;
    QLabel* weightLine_ = nullptr;
    QLabel* advice_ = nullptr;
    QSlider* height_ = nullptr;
    QSlider* weight_ = nullptr;
};
