#pragma once

#include "core/widgets/placeholder_screen.h"

// The owner's editor of the clinic's online doctor profiles.
class DoctorProfilesScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    DoctorProfilesScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
