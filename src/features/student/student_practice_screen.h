#pragma once

#include "core/widgets/placeholder_screen.h"

// The signed-in student's whole application.
class StudentPracticeScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit StudentPracticeScreen(ServiceRegistry& services, QWidget* parent = nullptr);
};
