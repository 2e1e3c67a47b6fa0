#pragma once

#include "core/widgets/placeholder_screen.h"

// The platform administrator's console; also the home of any account flagged superadmin.
class PlatformAdminScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PlatformAdminScreen(ServiceRegistry& services, QWidget* parent = nullptr);
};
