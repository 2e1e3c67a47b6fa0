#include "features/reports/presentation/reports_screen.h"

ReportsScreen::ReportsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Sales Reports"), false}, parent), clinicId_(std::move(clinicId)) {
}
