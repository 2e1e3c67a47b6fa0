#pragma once

#include "features/diet/presentation/diet_tracker_state.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class Clock;
class QButtonGroup;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class WellnessAction;

// The "Daily Tracker" tab: the day row, whose journal it is, the save status, the totals, the
// meal cards, water, the goals and the day's notes. It draws the page's state and hands every
// change to it; the only state of its own is which widgets show what.
class DailyTrackerTab : public QWidget {
    Q_OBJECT
public:
    DailyTrackerTab(DietTrackerState& state, const Clock& clock, std::function<void(int)> selectTab,
                    QWidget* parent = nullptr);

    // The actions behind the tab's buttons, awaited by tests and by the buttons themselves.
    QCoro::Task<void> openAddFoodModal(QString mealLabel);
    QCoro::Task<void> chooseWaterAmount();
    QCoro::Task<void> openEditGoalsModal();
    QCoro::Task<void> pickDateFromCalendar();
    QCoro::Task<void> chooseMealToLog();
    // What "Add a meal photo" in the meal chooser starts (the page's photo flow).
    void setMealPhotoAction(std::function<void()> action) { mealPhotoAction_ = std::move(action); }
    void removeJournalMeal(int index);
    QCoro::Task<void> saveNote();

    // The meal cards' titles in order (the four meals, then any other slots).
    QStringList mealCardTitles() const;

private:
    void build();
    void sync();
    void rebuildMembers();
    void rebuildMeals();
    QWidget* buildDayRow();
    QWidget* buildHub();
    QWidget* buildNutrition();
    QWidget* buildNotes();
    QWidget* mealCard(const QString& label, const std::vector<std::pair<int, Json>>& entries, bool canChange);
    void onFoodLogged(const Json& item);

    DietTrackerState& state_;
    const Clock& clock_;
    std::function<void(int)> selectTab_;

    QToolButton* previous_ = nullptr;
    QPushButton* calendar_ = nullptr;
    QToolButton* next_ = nullptr;
    QPushButton* today_ = nullptr;
    QPushButton* refresh_ = nullptr;

    QWidget* members_ = nullptr;
    QHBoxLayout* memberChips_ = nullptr;
    QButtonGroup* memberGroup_ = nullptr;
    QString memberSignature_;

    QFrame* dayErrorCard_ = nullptr;
    QLabel* dayErrorText_ = nullptr;
    QPushButton* reloadDay_ = nullptr;
    QFrame* saveErrorCard_ = nullptr;
    QLabel* saveErrorText_ = nullptr;
    QPushButton* retrySave_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* statusText_ = nullptr;
    WellnessAction* logMeal_ = nullptr;
    WellnessAction* addWater_ = nullptr;
    WellnessAction* walking_ = nullptr;
    WellnessAction* achievements_ = nullptr;

    QLabel* targetText_ = nullptr;
    QPushButton* editGoals_ = nullptr;
    QList<QLabel*> metricValues_;

    QVBoxLayout* meals_ = nullptr;
    QList<QWidget*> mealCards_;
    int shownItemsRevision_ = -1;
    bool shownCanChange_ = false;

    QToolButton* notesHeader_ = nullptr;
    QWidget* notesBody_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* saveNote_ = nullptr;
    int shownDayRevision_ = -1;
    bool applyingNotes_ = false;
    std::function<void()> mealPhotoAction_;
};
