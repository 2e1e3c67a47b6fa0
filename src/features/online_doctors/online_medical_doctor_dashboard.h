#pragma once

#include "core/widgets/placeholder_screen.h"

// The home screen of an online doctor (a clinic user of the allopathy or ayurveda stream).
class OnlineMedicalDoctorDashboard : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit OnlineMedicalDoctorDashboard(ServiceRegistry& services, QWidget* parent = nullptr);
};
