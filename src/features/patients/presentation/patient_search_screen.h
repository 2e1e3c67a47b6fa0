#pragma once

#include "core/widgets/placeholder_screen.h"

// The clinic's patient list with search.
class PatientSearchScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    PatientSearchScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
