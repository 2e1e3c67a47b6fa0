#pragma once

#include "core/widgets/placeholder_screen.h"

// The dispensary queue of prescriptions waiting to be dispensed.
class DispensaryScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    DispensaryScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
