#pragma once

#include "core/widgets/placeholder_screen.h"

// The doctor and practice application, filled in without signing in.
class ClinicRegistrationScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit ClinicRegistrationScreen(ServiceRegistry& services, QWidget* parent = nullptr);
};
