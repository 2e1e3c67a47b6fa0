#pragma once

#include "core/widgets/placeholder_screen.h"

// The medical-store administrator's console.
class MedicalAdminScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit MedicalAdminScreen(ServiceRegistry& services, QWidget* parent = nullptr);
};
