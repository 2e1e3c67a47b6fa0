#pragma once

#include "core/widgets/placeholder_screen.h"

// The owner's clinic settings.
class SettingsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    SettingsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
