#pragma once

#include "features/patient_portal/wellness/step_tracker_view.h"

#include <QPointer>
#include <QWidget>

class DietTrackerState;
class QVBoxLayout;
class ServiceRegistry;

// The diet page's "Steps & rewards" tab: today's phone steps for the patient's own journal, and
// the walking and meal-journal milestones with their one-time CareCoins claim.
class StepsRewardsTab : public QWidget {
    Q_OBJECT
public:
    StepsRewardsTab(DietTrackerState& state, ServiceRegistry& services, QWidget* parent = nullptr);

    GamifiedStepTrackerView* stepTracker() const { return tracker_; }

private:
    void sync();
    void syncTracker();
    void rebuildMilestones();

    DietTrackerState& state_;
    ServiceRegistry& services_;
    QVBoxLayout* column_ = nullptr;
    QPointer<GamifiedStepTrackerView> tracker_;
    QString trackerDay_;
    QPointer<QWidget> milestones_;
    bool queued_ = false;
};

namespace DietRewards {
// The 30-day milestone's celebration, shown without waiting; "Share to Instagram" opens the
// rewards dialog.
void showBadgeCelebration(QWidget* parent, ServiceRegistry& services);
}  // namespace DietRewards
