#pragma once

#include "core/widgets/placeholder_screen.h"

// The clinic's stock with its movements and alerts.
class InventoryScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    InventoryScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
