#include "features/auth/presentation/login_screen.h"

#include <QLabel>
#include <QVBoxLayout>

LoginScreen::LoginScreen(ServiceRegistry&, Options options, QWidget* parent) : QWidget(parent), options_(options) {
    setObjectName(QStringLiteral("LoginScreen"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Patient sign-in"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}
