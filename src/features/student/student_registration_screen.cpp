#include "features/student/student_registration_screen.h"

StudentRegistrationScreen::StudentRegistrationScreen(ServiceRegistry& services, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Student Registration"), false}, parent) {
}
