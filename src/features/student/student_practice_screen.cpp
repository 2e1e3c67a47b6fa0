#include "features/student/student_practice_screen.h"

StudentPracticeScreen::StudentPracticeScreen(ServiceRegistry& services, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Student Practice"), true}, parent) {
}
