#pragma once

#include "core/widgets/placeholder_screen.h"

// The clinic's in-person appointments desk.
class AppointmentsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    AppointmentsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
