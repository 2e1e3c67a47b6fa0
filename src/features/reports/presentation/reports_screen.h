#pragma once

#include "core/widgets/placeholder_screen.h"

// The clinic's sales reports.
class ReportsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    ReportsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
