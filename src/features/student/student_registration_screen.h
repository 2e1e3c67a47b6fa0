#pragma once

#include "features/onboarding/registration_wizard.h"

// The student application, filled in without signing in.
class StudentRegistrationScreen : public RegistrationWizard {
    Q_OBJECT
public:
    explicit StudentRegistrationScreen(ServiceRegistry& services, QWidget* parent = nullptr);

    static RegistrationWizardConfig config();
};
