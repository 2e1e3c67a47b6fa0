#include "features/online_doctors/doctor_online_consultations_screen.h"

DoctorOnlineConsultationsScreen::DoctorOnlineConsultationsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Online OPD"), false}, parent), clinicId_(std::move(clinicId)) {
}
