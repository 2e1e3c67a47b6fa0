/*
 * Supplies the texts, icons, colours and registration page that make the shared staff sign-in
 * screen the one for the "doctor" portal. The class adds no behaviour of its own: config() fills a
 * StaffSignInConfig and the constructor hands it to StaffSignInScreen.
 */
#include "features/auth/presentation/doctor_login_screen.h"

#include "features/onboarding/clinic_registration_screen.h"

StaffSignInConfig DoctorLoginScreen::config() {
    StaffSignInConfig c;
    c.screenName = QStringLiteral("DoctorLoginScreen");
    c.portal = QStringLiteral("doctor");
    c.logoFallback = u"medical_services";
    c.title = QStringLiteral("Velmora Clinical Practice");
    c.subtitle = QStringLiteral("Doctor, Receptionist & Dispensary Practice Suite");
    c.features = {{QStringLiteral("Unified Patient Records"), u"badge"},
                  {QStringLiteral("Smart Repertorization"), u"menu_book"},
                  {QStringLiteral("Reception & Dispensary"), u"medical_services"}};
    c.upperPromptTitle = QStringLiteral("New Doctor or Clinic? Register First");
    c.upperPromptText = QStringLiteral("Create your clinic account to manage patients, smart repertory, staff, and pharmacy.");
    c.upperButton = QStringLiteral("Register New Practice / Clinic");
    c.cardTitle = QStringLiteral("Clinical Practice Sign In");
    c.cardPill = QStringLiteral("DOCTOR & STAFF");
    c.loginIdLabel = QStringLiteral("Doctor Email, Staff ID, or Mobile");
    c.loginIdHint = QStringLiteral("Email or 10-digit mobile");
    c.loginIdIcon = u"badge";
    c.passwordHint = QStringLiteral("Enter your account password");
    c.verifyButton = QStringLiteral("Verify OTP & Enter Practice Suite");
    c.lowerPromptTitle = QStringLiteral("Starting a New Homoeopathic Practice or Hospital?");
    c.lowerPromptText = QStringLiteral(
        "Register your clinic to onboard receptionists, pharmacists, associate doctors, and manage unified patient "
        "histories.");
    c.lowerButton = QStringLiteral("Register New Clinic / Practice");
    c.downloadTitle = QStringLiteral("Download Doctor & Clinic App (.APK)");
    c.downloadSubtitle = QStringLiteral("Android APK (76 MB) • Windows Workstation (12 MB)");
    c.downloadFile = QStringLiteral("velmora-doctor.apk");
    // QColor built from a number in this form ignores the leading alpha byte, so these colours are
    // opaque.
    c.accent = QColor(0xFF245DC1);
    c.focusAccent = QColor(0xFF245DC1);
    c.noticeForeground = QColor(0xFF15803D);
    c.noticeBackground = QColor(0xFFF0FDF4);
    c.emptyLoginIdError = QStringLiteral("Please enter your registered Doctor Email, Staff ID, or Mobile.");
    c.requestFailedFallback = QStringLiteral("Invalid doctor credentials or password.");
    // LoginScreen uses the same route name when it opens this registration page from the start
    // address, so the two should change together.
    c.registrationRoute = QStringLiteral("register-doctor");
    // The page is created only when this function is called. It is returned without a parent, so
    // the caller has to take ownership of it.
    c.makeRegistrationScreen = [](ServiceRegistry& services) -> QWidget* { return new ClinicRegistrationScreen(services); };
    return c;
}

// config() has to stay static: it is called in the initializer list, before the base class has
// been constructed.
DoctorLoginScreen::DoctorLoginScreen(ServiceRegistry& services, QWidget* parent)
    : StaffSignInScreen(services, config(), parent) {}
