#pragma once

#include <QWidget>

class ServiceRegistry;

class DoctorLoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit DoctorLoginScreen(ServiceRegistry& services, QWidget* parent = nullptr);
};
