#include "features/online_doctors/doctor_profiles_screen.h"

DoctorProfilesScreen::DoctorProfilesScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Doctor Profiles"), false}, parent), clinicId_(std::move(clinicId)) {
}
