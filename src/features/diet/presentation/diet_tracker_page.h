#pragma once

#include "core/json/json_util.h"

#include <QWidget>

#include <functional>

class ComprehensiveDietIntakeView;
class DailyTrackerTab;
class InsightsTab;
class MealPlanTab;
class MenstrualCycleTab;
class StepsRewardsTab;
class DietTrackerState;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class ServiceRegistry;

// The portal's diet and nutrition page: the journal of the patient or of a family member, with
// its five tabs. Its loads start when the portal makes it, so the journal is ready when opened;
// its widgets are built on the first show.
class DietAndNutritionTrackerPage : public QWidget {
    Q_OBJECT
public:
    DietAndNutritionTrackerPage(ServiceRegistry& services, QWidget* parent);
    ~DietAndNutritionTrackerPage() override;

    DietTrackerState& state() const { return *state_; }
    // Null before the first show.
    QTabWidget* tabs() const { return tabs_; }
    DailyTrackerTab* trackerTab() const { return tracker_; }
    MealPlanTab* mealPlanTab() const { return mealPlan_; }
    InsightsTab* insightsTab() const { return insights_; }
    StepsRewardsTab* stepsRewardsTab() const { return stepsRewards_; }
    MenstrualCycleTab* cycleTab() const { return cycle_; }
    QWidget* currentView() const;

    static QStringList tabTitles();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void showIntake();
    QWidget* memberSelector();

    ServiceRegistry& services_;
    DietTrackerState* state_ = nullptr;
    bool built_ = false;
    bool wasLoading_ = true;

    QStackedWidget* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* profileFailure_ = nullptr;
    QLabel* profileFailureText_ = nullptr;
    QWidget* intakeHost_ = nullptr;
    ComprehensiveDietIntakeView* intake_ = nullptr;
    QWidget* tabsPage_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    DailyTrackerTab* tracker_ = nullptr;
    MealPlanTab* mealPlan_ = nullptr;
    InsightsTab* insights_ = nullptr;
    StepsRewardsTab* stepsRewards_ = nullptr;
    MenstrualCycleTab* cycle_ = nullptr;
    QPushButton* settings_ = nullptr;
};
