#include "features/student/student_login_screen.h"

#include <QLabel>
#include <QVBoxLayout>

StudentLoginScreen::StudentLoginScreen(ServiceRegistry&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StudentLoginScreen"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Student sign-in"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}
