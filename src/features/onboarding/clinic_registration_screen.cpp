#include "features/onboarding/clinic_registration_screen.h"

ClinicRegistrationScreen::ClinicRegistrationScreen(ServiceRegistry& services, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Doctor & Practice Registration"), false}, parent) {
}
