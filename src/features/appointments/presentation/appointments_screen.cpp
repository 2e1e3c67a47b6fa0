#include "features/appointments/presentation/appointments_screen.h"

AppointmentsScreen::AppointmentsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Appointments"), false}, parent), clinicId_(std::move(clinicId)) {
}
