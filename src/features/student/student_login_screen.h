#pragma once

#include <QWidget>

class ServiceRegistry;

class StudentLoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit StudentLoginScreen(ServiceRegistry& services, QWidget* parent = nullptr);
};
