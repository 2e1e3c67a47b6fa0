#include "features/settings/presentation/settings_screen.h"

SettingsScreen::SettingsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Clinic Settings"), false}, parent), clinicId_(std::move(clinicId)) {
}
