#include "features/online_doctors/online_medical_doctor_dashboard.h"

OnlineMedicalDoctorDashboard::OnlineMedicalDoctorDashboard(ServiceRegistry& services, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Online Doctor Dashboard"), true}, parent) {
}
