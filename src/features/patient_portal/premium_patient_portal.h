#pragma once

#include "core/widgets/placeholder_screen.h"

// The signed-in patient's or customer's whole application.
class PremiumPatientPortal : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PremiumPatientPortal(ServiceRegistry& services, QWidget* parent = nullptr);
};
