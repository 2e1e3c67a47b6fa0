#pragma once

#include "features/auth/presentation/staff_sign_in_screen.h"

class ServiceRegistry;

// The sign-in of medical students; the clinic-staff design with its own texts and portal "student".
class StudentLoginScreen : public StaffSignInScreen {
    Q_OBJECT
public:
    explicit StudentLoginScreen(ServiceRegistry& services, QWidget* parent = nullptr);

    static StaffSignInConfig config();
};
