/*
 * Turns route names and start addresses into screen choices, and screen choices into widgets. Two
 * separate word matchers choose: forName() for a named route and signedOutScreen() for a start
 * address. Both return at the first rule that matches, so the order of the tests is part of the
 * result. A choice then goes to build(), which makes the widget or returns null; open() joins
 * forName() and build() and takes null as the way back to the root page. offerToken() stands apart
 * and only extracts a token.
 */
#include "app/route_table.h"

#include "core/navigation/navigator.h"
#include "features/admin/medical_admin_screen.h"
#include "features/admin/platform_admin_screen.h"
#include "features/auth/presentation/doctor_login_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/clinics/presentation/clinic_setup_screen.h"
#include "features/home/presentation/app_download_portal_screen.h"
#include "features/home/presentation/home_dashboard.h"
#include "features/onboarding/clinic_registration_screen.h"
#include "features/onboarding/doctor_offer_response_screen.h"
#include "features/online_doctors/online_medical_doctor_dashboard.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "features/student/student_login_screen.h"
#include "features/student/student_practice_screen.h"
#include "features/student/student_registration_screen.h"

#include <QUrl>
#include <QUrlQuery>

#include <initializer_list>

namespace {

// The test is case-sensitive and matches inside longer words. Callers pass lower-cased text, so a
// word with a capital letter would never match.
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text.contains(QLatin1String(word))) return true;
    }
    return false;
}

// The lower-cased places of an address that the rules look into.
struct Places {
    QString fragment;  // F
    QString path;      // P
    // Holds scheme, host and query as well, so a word found only in a query value counts here but
    // not in the fragment or path.
    QString whole;     // A
    QString host;
    std::optional<QString> role;
    std::optional<QString> mode;
};

// StartAddress::query() keeps the case of a value, so role and mode are lowered here:
// "?role=Doctor" is read as "doctor". The parameter names themselves must be written in lower
// case.
Places placesOf(const StartAddress& start) {
    Places p;
    p.fragment = start.fragment();
    p.path = start.path();
    p.whole = start.whole();
    p.host = start.host();
    if (const auto role = start.query(QStringLiteral("role"))) p.role = role->toLower();
    if (const auto mode = start.query(QStringLiteral("mode"))) p.mode = mode->toLower();
    return p;
}

// An absent parameter equals nothing, and the whole value must match, not a part of it.
bool isValue(const std::optional<QString>& value, const char* expected) {
    return value && *value == QLatin1String(expected);
}

}  // namespace

namespace RouteTable {

// Only sign-in, registration and download screens can come out of a name; dashboards and admin
// pages have no rule here. A bare "/login" matches none of the words either and gives RootRouter,
// which open() answers by going back to the root page.
ScreenChoice forName(const QString& rawName) {
    const QString name = rawName.toLower();
    // A name that cannot be read as an address contributes nothing beyond the name itself.
    const QUrl url(rawName, QUrl::TolerantMode);
    const QString path = url.isValid() ? url.path().toLower() : QString();
    const QString fragment = url.isValid() ? url.fragment(QUrl::FullyDecoded).toLower() : QString();
    // The path and fragment are percent-decoded, so "doctor%2Dlogin" is still found although the
    // raw name does not contain the word.
    const auto anywhere = [&](const char* word) {
        const QLatin1String w(word);
        return name.contains(w) || path.contains(w) || fragment.contains(w);
    };

    if (anywhere("doctor-login")) return ScreenChoice::of(RouteScreen::DoctorLogin);
    if (anywhere("student-login")) return ScreenChoice::of(RouteScreen::StudentLogin);
    if (anywhere("register-doctor") || name.contains(QLatin1String("clinic-registration")))
        return ScreenChoice::of(RouteScreen::ClinicRegistration);
    if (anywhere("student-registration") || name.contains(QLatin1String("register-student")))
        return ScreenChoice::of(RouteScreen::StudentRegistration);
    // Must stay below the doctor and student rules: "register-doctor" and "register-student" also
    // contain "register" and would open the patient registration. It also comes before "download",
    // the reverse of signedOutScreen().
    if (anywhere("register-patient") || name.contains(QLatin1String("register"))) return ScreenChoice::login(true);
    if (anywhere("download")) return ScreenChoice::of(RouteScreen::AppDownloadPortal);
    return ScreenChoice::of(RouteScreen::RootRouter);
}

std::optional<QString> offerToken(const StartAddress& start) {
    // The offer word is matched as written: "Doctor-Offer" is not an offer link.
    const QString rawFragment = start.rawFragment();
    if (!rawFragment.contains(QLatin1String("doctor-offer")) && !start.rawPath().contains(QLatin1String("doctor-offer")))
        return std::nullopt;

    // A token in the address's own query wins. Even an empty one, as in "?token=", stops the
    // search of the fragment and ends as no token.
    std::optional<QString> token = start.query(QStringLiteral("token"));
    if (!token && rawFragment.contains(QLatin1String("token="))) {
        // "#/doctor-offer?token=…": the fragment carries its own path and query. It is read in its
        // encoded form so that an escaped "&" inside the token stays part of it.
        QString fragment = start.url().fragment(QUrl::FullyEncoded);
        if (fragment.startsWith(QLatin1Char('/'))) fragment.remove(0, 1);
        // The host is only a base that lets QUrl split the fragment into path and query; nothing
        // is requested from it. "/doctor-offer?token=a%26b" becomes a query whose token decodes to
        // "a&b"; decoded beforehand, it would have been cut to "a".
        const QUrl inner(QStringLiteral("http://offer.invalid/") + fragment, QUrl::StrictMode);
        if (inner.isValid()) {
            const QUrlQuery query(inner);
            if (query.hasQueryItem(QStringLiteral("token")))
                token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        }
    }
    if (!token || token->isEmpty()) return std::nullopt;
    return token;
}

// An empty address passes every test and reaches the last line, the plain sign-in. Specific words
// come before general ones, so "#/register-doctor" opens the clinic registration and "#/register"
// the sign-in screen in registration mode.
ScreenChoice signedOutScreen(const StartAddress& start) {
    const Places p = placesOf(start);
    const QString& F = p.fragment;
    const QString& P = p.path;
    const QString& A = p.whole;

    // Both branches return, so on a "doctor." host none of the keyword rules below apply:
    // "/download" there still gives the doctor sign-in. The "student." host works the same way.
    if (p.host.startsWith(QLatin1String("doctor."))) {
        if (F.contains(QLatin1String("register")) || P.contains(QLatin1String("register")) || isValue(p.role, "doctor") ||
            A.contains(QLatin1String("doctor-registration")))
            return ScreenChoice::of(RouteScreen::ClinicRegistration);
        return ScreenChoice::of(RouteScreen::DoctorLogin);
    }
    if (p.host.startsWith(QLatin1String("student."))) {
        if (F.contains(QLatin1String("register")) || P.contains(QLatin1String("register")) ||
            isValue(p.role, "student") || A.contains(QLatin1String("student-registration")))
            return ScreenChoice::of(RouteScreen::StudentRegistration);
        return ScreenChoice::of(RouteScreen::StudentLogin);
    }

    const auto inFPA = [&](const char* word) {
        const QLatin1String w(word);
        return F.contains(w) || P.contains(w) || A.contains(w);
    };
    if (inFPA("doctor-login")) return ScreenChoice::of(RouteScreen::DoctorLogin);
    if (inFPA("student-login")) return ScreenChoice::of(RouteScreen::StudentLogin);
    // The login words were tested first, so "/doctor-login?role=doctor" opens the sign-in and not
    // the registration.
    if (containsAny(F, {"register-doctor", "clinic-registration"}) ||
        containsAny(P, {"register-doctor", "clinic-registration"}) || isValue(p.role, "doctor") ||
        A.contains(QLatin1String("doctor-registration")))
        return ScreenChoice::of(RouteScreen::ClinicRegistration);
    if (containsAny(F, {"student-registration", "register-student"}) ||
        containsAny(P, {"student-registration", "register-student"}) || isValue(p.role, "student") ||
        A.contains(QLatin1String("student-registration")))
        return ScreenChoice::of(RouteScreen::StudentRegistration);
    // Tested before the general "register" rule: an address holding both words opens the download
    // page, unless a doctor or student rule above took it.
    if (inFPA("download")) return ScreenChoice::of(RouteScreen::AppDownloadPortal);
    // The bare word counts only in the fragment or path. "?next=register" therefore falls through
    // to the plain sign-in, while "?mode=register" matches.
    if (F.contains(QLatin1String("register")) || P.contains(QLatin1String("register")) || isValue(p.mode, "register") ||
        isValue(p.role, "customer") || isValue(p.role, "patient") ||
        containsAny(A, {"register-consultation", "patient-register", "register-patient"}))
        return ScreenChoice::login(true);
    // Gives the same screen as the last line, but has to come before the "website" rule:
    // "/login?from=website" stays on the sign-in, whereas "/?from=website" opens the download
    // page.
    if (F.contains(QLatin1String("login")) || P.contains(QLatin1String("login"))) return ScreenChoice::login(false);
    if (inFPA("website")) return ScreenChoice::of(RouteScreen::AppDownloadPortal);
    return ScreenChoice::login(false);
}

// Without a parent the new widget belongs to the caller. The offer token and the registration flag
// are read only for the screens that take them. The switch has no default case, so a compiler that
// warns about unhandled enumerators can point out a screen missing here.
QWidget* build(ServiceRegistry& services, const ScreenChoice& choice, QWidget* parent) {
    switch (choice.screen) {
    case RouteScreen::DoctorOffer:
        return new DoctorOfferResponseScreen(services, choice.offerToken, parent);
    case RouteScreen::PatientPortal:
        return new PremiumPatientPortal(services, parent);
    case RouteScreen::StudentPractice:
        return new StudentPracticeScreen(services, parent);
    case RouteScreen::OnlineDoctorDashboard:
        return new OnlineMedicalDoctorDashboard(services, parent);
    case RouteScreen::MedicalAdmin:
        return new MedicalAdminScreen(services, parent);
    case RouteScreen::PlatformAdmin:
        return new PlatformAdminScreen(services, parent);
    case RouteScreen::ClinicSetup:
        return new ClinicSetupScreen(services, parent);
    case RouteScreen::HomeDashboard:
        return new HomeDashboard(services, parent);
    case RouteScreen::Login:
        return new LoginScreen(services, LoginScreenOptions{choice.startInRegistration}, parent);
    case RouteScreen::DoctorLogin:
        return new DoctorLoginScreen(services, parent);
    case RouteScreen::StudentLogin:
        return new StudentLoginScreen(services, parent);
    case RouteScreen::ClinicRegistration:
        return new ClinicRegistrationScreen(services, parent);
    case RouteScreen::StudentRegistration:
        return new StudentRegistrationScreen(services, parent);
    case RouteScreen::AppDownloadPortal:
        return new AppDownloadPortalScreen(services, parent);
    case RouteScreen::Progress:
    case RouteScreen::RootRouter:
        break;
    }
    // Reached for Progress as well as RootRouter, so a caller that may pass either has to handle
    // null.
    return nullptr;
}

// forName() never gives Progress, so a null page here means the root router. The task is handed to
// the lambda as a parameter because a coroutine keeps its parameters in its own frame; a capture
// would die with the temporary lambda at the end of the statement.
void open(Navigator& navigator, ServiceRegistry& services, const QString& name) {
    const ScreenChoice choice = forName(name);
    QWidget* page = build(services, choice);
    if (!page) {
        navigator.popToRoot();
        return;
    }
    // The pushed name always starts with a slash, so "download" and "/download" give the same
    // route name; its case is kept.
    QString routeName = name;
    if (!routeName.startsWith(QLatin1Char('/'))) routeName.prepend(QLatin1Char('/'));
    // Nobody waits for a named route's result; the task ends when the page closes.
    [](QCoro::Task<QVariant> task) -> QCoro::Task<void> { co_await std::move(task); }(navigator.push(page, routeName));
}

QString screenName(RouteScreen screen) {
    switch (screen) {
    case RouteScreen::Progress: return QStringLiteral("Progress");
    case RouteScreen::DoctorOffer: return QStringLiteral("DoctorOfferResponseScreen");
    case RouteScreen::PatientPortal: return QStringLiteral("PremiumPatientPortal");
    case RouteScreen::StudentPractice: return QStringLiteral("StudentPracticeScreen");
    case RouteScreen::OnlineDoctorDashboard: return QStringLiteral("OnlineMedicalDoctorDashboard");
    case RouteScreen::MedicalAdmin: return QStringLiteral("MedicalAdminScreen");
    case RouteScreen::PlatformAdmin: return QStringLiteral("PlatformAdminScreen");
    case RouteScreen::ClinicSetup: return QStringLiteral("ClinicSetupScreen");
    case RouteScreen::HomeDashboard: return QStringLiteral("HomeDashboard");
    case RouteScreen::Login: return QStringLiteral("LoginScreen");
    case RouteScreen::DoctorLogin: return QStringLiteral("DoctorLoginScreen");
    case RouteScreen::StudentLogin: return QStringLiteral("StudentLoginScreen");
    case RouteScreen::ClinicRegistration: return QStringLiteral("ClinicRegistrationScreen");
    case RouteScreen::StudentRegistration: return QStringLiteral("StudentRegistrationScreen");
    case RouteScreen::AppDownloadPortal: return QStringLiteral("AppDownloadPortalScreen");
    case RouteScreen::RootRouter: return QStringLiteral("RootRouter");
    }
    // Only a value outside the enum gets here; it yields a null string.
    return {};
}

}  // namespace RouteTable
