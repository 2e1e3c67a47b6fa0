#include "features/patients/presentation/unified_patient_records_screen.h"

UnifiedPatientRecordsScreen::UnifiedPatientRecordsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Patient Records"), false}, parent), clinicId_(std::move(clinicId)) {
}
