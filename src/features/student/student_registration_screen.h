#pragma once

#include "core/widgets/placeholder_screen.h"

// The student application, filled in without signing in.
class StudentRegistrationScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit StudentRegistrationScreen(ServiceRegistry& services, QWidget* parent = nullptr);
};
