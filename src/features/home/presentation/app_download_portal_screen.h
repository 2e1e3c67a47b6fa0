#pragma once

#include <QWidget>

class ServiceRegistry;

class AppDownloadPortalScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppDownloadPortalScreen(ServiceRegistry& services, QWidget* parent = nullptr);
};
