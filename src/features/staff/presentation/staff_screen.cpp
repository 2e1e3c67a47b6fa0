#include "features/staff/presentation/staff_screen.h"

StaffScreen::StaffScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Staff Management"), false}, parent), clinicId_(std::move(clinicId)) {
}
