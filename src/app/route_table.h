#pragma once

#include "app/start_address.h"

#include <QString>

#include <optional>

class Navigator;
class QWidget;
class ServiceRegistry;

// Every first screen that the router or a named route can show.
enum class RouteScreen {
    Progress,
    DoctorOffer,
    PatientPortal,
    StudentPractice,
    OnlineDoctorDashboard,
    MedicalAdmin,
    PlatformAdmin,
    ClinicSetup,
    HomeDashboard,
    Login,
    DoctorLogin,
    StudentLogin,
    ClinicRegistration,
    StudentRegistration,
    AppDownloadPortal,
    RootRouter,
};

// Which screen, with the one argument some of them take.
struct ScreenChoice {
    RouteScreen screen = RouteScreen::Progress;
    QString offerToken;                 // DoctorOffer only
    bool startInRegistration = false;   // Login only

    bool operator==(const ScreenChoice&) const = default;

    static ScreenChoice of(RouteScreen screen) { return ScreenChoice{screen, {}, false}; }
    static ScreenChoice login(bool registration) { return ScreenChoice{RouteScreen::Login, {}, registration}; }
    static ScreenChoice offer(const QString& token) { return ScreenChoice{RouteScreen::DoctorOffer, token, false}; }
};

namespace RouteTable {

// The screen of a named route ("/" and anything unknown give the root router).
ScreenChoice forName(const QString& name);

// The offer token of a doctor offer link, or nothing when the address is no offer link or
// carries no usable token.
std::optional<QString> offerToken(const StartAddress& start);

// The sign-in, registration or download screen that the start address names while signed out:
// the host rules first, then the keyword rules.
ScreenChoice signedOutScreen(const StartAddress& start);

// Builds the screen. RootRouter is not built here: the root page is the router, so a named route
// that leads to it goes back to the root instead (see open()). A screen made with the parent it
// will live in is styled once; moving a finished screen into another parent styles it again.
QWidget* build(ServiceRegistry& services, const ScreenChoice& choice, QWidget* parent = nullptr);

// Opens a named route: pushes its screen, or shows the root page for a route that leads to the
// router.
void open(Navigator& navigator, ServiceRegistry& services, const QString& name);

// The class name of the screen, for messages and tests.
QString screenName(RouteScreen screen);

}  // namespace RouteTable
