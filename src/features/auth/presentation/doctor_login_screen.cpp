#include "features/auth/presentation/doctor_login_screen.h"

#include <QLabel>
#include <QVBoxLayout>

DoctorLoginScreen::DoctorLoginScreen(ServiceRegistry&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DoctorLoginScreen"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Clinic staff sign-in"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}
