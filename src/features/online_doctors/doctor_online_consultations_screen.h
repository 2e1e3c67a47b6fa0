#pragma once

#include "core/widgets/placeholder_screen.h"

// The clinic doctor's list of online consultations.
class DoctorOnlineConsultationsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    DoctorOnlineConsultationsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
