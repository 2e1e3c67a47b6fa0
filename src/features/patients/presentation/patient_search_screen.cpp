#include "features/patients/presentation/patient_search_screen.h"

PatientSearchScreen::PatientSearchScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("All Patients"), false}, parent), clinicId_(std::move(clinicId)) {
}
