#include "features/admin/medical_admin_screen.h"

MedicalAdminScreen::MedicalAdminScreen(ServiceRegistry& services, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Medical Store Console"), true}, parent) {
}
