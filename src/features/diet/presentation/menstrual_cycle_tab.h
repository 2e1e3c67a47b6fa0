#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class MenstrualTrackerState;
class QScrollArea;
class QVBoxLayout;

// The diet page's "Menstrual & Fertility" tab: the onboarding form until the person has cycle
// data, then the cycle view with the period-day log, the cycle settings, the conception guide,
// the phase nutrition and the past year's cycles. It draws the state and hands every action to
// it; it keeps nothing of its own between redraws.
class MenstrualCycleTab : public QWidget {
    Q_OBJECT
public:
    MenstrualCycleTab(MenstrualTrackerState& state, QWidget* parent = nullptr);

    // The page's member selector ("Tracking For:"), drawn at the top of both views.
    void setMemberSelector(std::function<QWidget*()> factory);

    enum class View { loading, failure, onboarding, cycle };
    View view() const { return view_; }

    // The pickers, as the date fields and chips open them.
    void pickStartDate(bool isCorrection);
    void openPastPeriodDialog();
    void openMoodDialog();
    void openSymptomsDialog();

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* buildLoading();
    QWidget* buildFailure();
    QWidget* buildOnboarding();
    QWidget* buildCycleView();
    QWidget* buildPeriodStartCard();
    QWidget* buildHero();
    QWidget* buildDayLogCard();
    QWidget* buildSettingsCard();
    QWidget* buildFertilityCard();
    QWidget* buildNutritionCard();
    QWidget* buildHistory();

    MenstrualTrackerState& state_;
    std::function<QWidget*()> memberSelector_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> page_;
    View view_ = View::loading;
    bool rebuildQueued_ = false;
};
