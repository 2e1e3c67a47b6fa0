#pragma once

#include "core/widgets/placeholder_screen.h"

// The clinic's follow-up reminders.
class FollowUpsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    FollowUpsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
