#pragma once

#include "core/json/json_util.h"
#include "features/diet/presentation/diet_coach_sheet.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class DietTrackerState;
class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ServiceRegistry;

// The "Meal plan" tab: tomorrow's two-option menu made by the server, the pre-bed ritual, and the
// dos and don'ts of three medical systems rotated by the calendar day.
class MealPlanTab : public QWidget {
    Q_OBJECT
public:
    MealPlanTab(ServiceRegistry& services, DietTrackerState& state, QWidget* parent = nullptr);

    QCoro::Task<void> openDietChatbot();
    // The texts of the dos and the don'ts shown now.
    QStringList shownDos() const;
    QStringList shownDonts() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void rebuildMenu();
    void refitScroll();
    void syncRules();
    QWidget* plannerCard();
    QWidget* mealCard(const QString& key, const Json& slot);
    QWidget* rulesCard();

    ServiceRegistry& services_;
    DietTrackerState& state_;
    class QScrollArea* scroll_ = nullptr;
    int shownRevision_ = -1;
    bool shownLoading_ = false;

    QLabel* plannerLine_ = nullptr;
    QLabel* plannerStatus_ = nullptr;
    QPushButton* plannerButton_ = nullptr;
    QVBoxLayout* menuArea_ = nullptr;
    QList<QWidget*> menuWidgets_;
    QToolButton* rulesHeader_ = nullptr;
    QWidget* rulesBody_ = nullptr;
    QButtonGroup* streams_ = nullptr;
    QVBoxLayout* dosList_ = nullptr;
    QVBoxLayout* dontsList_ = nullptr;
    QStringList dos_;
    QStringList donts_;
    qint64 shownDay_ = -1;
};
