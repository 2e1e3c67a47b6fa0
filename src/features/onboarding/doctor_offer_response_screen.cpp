#include "features/onboarding/doctor_offer_response_screen.h"

DoctorOfferResponseScreen::DoctorOfferResponseScreen(ServiceRegistry& services, QString token, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Doctor Offer"), false}, parent), token_(std::move(token)) {
}
