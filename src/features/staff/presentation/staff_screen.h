#pragma once

#include "core/widgets/placeholder_screen.h"

// The owner's staff accounts.
class StaffScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    StaffScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
