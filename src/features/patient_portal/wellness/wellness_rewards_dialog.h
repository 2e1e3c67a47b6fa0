#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <optional>

class AchievementCard;
class GamifiedStepTrackerView;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class ServiceRegistry;

// The patient's achievements: the wellness milestones the server keeps (each on an
// AchievementCard that can claim a completed milestone's coins) and, on a second tab, the phone's
// step tracker card.
class StoryAndSmartwatchRewardsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr char kLoadPath[] = "/patient-portal/nutrition/challenges";
    static constexpr char kClaimPath[] = "/patient-portal/nutrition/challenges/claim";
    static constexpr char kFailure[] = "Unable to refresh progress. Please try again.";
    static constexpr int kMaxWidth = 700;
    static constexpr int kMaxHeight = 800;
    static constexpr int kPhoneStepsGoal = 10000;

    StoryAndSmartwatchRewardsDialog(ServiceRegistry& services, QWidget* parent = nullptr);

    // Shows the dialog over parent's window; completes when it closes.
    static QCoro::Task<void> show(QWidget* parent, ServiceRegistry& services);

    // Loads the milestones, or claims the completed ones' rewards. A claim asked for while a
    // request runs is ignored.
    QCoro::Task<void> load(bool claim = false);

    const Json& badges() const { return badges_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    QList<AchievementCard*> cards() const;
    QPushButton* refreshButton() const { return refresh_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QTabWidget* tabs() const { return tabs_; }
    // Null until the "Phone steps" tab was first opened.
    GamifiedStepTrackerView* stepTracker() const;
    QString stepTrackerDay() const { return stepTrackerDay_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void rebuildCards();
    void fitToWindow();
    void showPhoneSteps();

    ServiceRegistry& services_;
    Json badges_ = Json::array();
    bool loading_ = true;
    std::optional<QString> error_;
    bool started_ = false;

    QTabWidget* tabs_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QWidget* cardBox_ = nullptr;
    QVBoxLayout* cardLayout_ = nullptr;
    QWidget* stepsPage_ = nullptr;
    QPointer<GamifiedStepTrackerView> stepTracker_;
    QString stepTrackerDay_;
};
