#include "features/staff/presentation/dispensary_screen.h"

DispensaryScreen::DispensaryScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Dispensary"), false}, parent), clinicId_(std::move(clinicId)) {
}
