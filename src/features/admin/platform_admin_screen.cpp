#include "features/admin/platform_admin_screen.h"

PlatformAdminScreen::PlatformAdminScreen(ServiceRegistry& services, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Platform Console"), true}, parent) {
}
