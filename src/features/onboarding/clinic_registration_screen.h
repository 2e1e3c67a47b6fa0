#pragma once

#include "features/onboarding/registration_wizard.h"

// The doctor and practice application, filled in without signing in.
class ClinicRegistrationScreen : public RegistrationWizard {
    Q_OBJECT
public:
    explicit ClinicRegistrationScreen(ServiceRegistry& services, QWidget* parent = nullptr);

    static RegistrationWizardConfig config();
};
