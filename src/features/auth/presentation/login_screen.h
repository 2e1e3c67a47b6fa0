#pragma once

#include <QWidget>

class ServiceRegistry;

struct LoginScreenOptions {
    bool startInRegistration = false;
};

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    using Options = LoginScreenOptions;
    explicit LoginScreen(ServiceRegistry& services, Options options = {}, QWidget* parent = nullptr);
    bool startsInRegistration() const { return options_.startInRegistration; }

private:
    Options options_;
};
