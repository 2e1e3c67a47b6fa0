#pragma once

#include "features/auth/presentation/staff_sign_in_screen.h"

class ServiceRegistry;

// The sign-in of everyone who works in a clinic or consults online; portal "doctor".
class DoctorLoginScreen : public StaffSignInScreen {
    Q_OBJECT
public:
    explicit DoctorLoginScreen(ServiceRegistry& services, QWidget* parent = nullptr);

    static StaffSignInConfig config();
};
