#include "features/patient_portal/premium_patient_portal.h"

PremiumPatientPortal::PremiumPatientPortal(ServiceRegistry& services, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Patient Portal"), true}, parent) {
}
