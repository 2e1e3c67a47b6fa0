/*
 * Fills the shared registration wizard with the texts, colours, limits and factories of the doctor
 * and practice application. The class adds no behaviour of its own: its constructor hands config()
 * to RegistrationWizard, and the two factories supply the doctor details and the sign-in screen
 * when they are called.
 */
#include "features/onboarding/clinic_registration_screen.h"

#include "features/auth/presentation/doctor_login_screen.h"
#include "features/onboarding/doctor_registration_details.h"

RegistrationWizardConfig ClinicRegistrationScreen::config() {
    RegistrationWizardConfig c;
    c.screenName = QStringLiteral("ClinicRegistrationScreen");
    c.appBarTitle = QStringLiteral("Registration for Doctors Only");
    c.bannerTitle = QStringLiteral("Doctor & Practice Registration");
    c.bannerText = QStringLiteral("Official onboarding for Homeopathy, Allopathy, and Ayurveda Doctors. Verified via Email OTP and "
                                  "Platform Admin Review.");
    c.bannerLogo = true;
    c.step1Title = QStringLiteral("Step 1: Practitioner Identity & Verification");
    c.step1Subtitle = QStringLiteral("Enter your name, mobile, email, password, and verify with Email OTP.");
    c.fullNameCaption = QStringLiteral("Full Name (as per degree) *");
    c.fullNameRequired = QStringLiteral("Full Name as per degree is required");
    c.nameCheck = QStringLiteral("Enter your full legal name as per Medical Degree.");
    c.emailCheck = QStringLiteral("Enter a valid email address.");
    // Starts with a closing bracket, so the text placed before it has to open one.
    c.verifiedEnding = QStringLiteral("). You can now fill your medical credentials below.");
    c.verifiedMessage = QStringLiteral("Email and phone verified! You can now complete the remaining registration details.");
    c.lockedTitle = QStringLiteral("Professional Details Locked");
    c.lockedText = QStringLiteral("Please verify your email address in Step 1 above with the 6-digit OTP code to unlock medical "
                                  "credentials and practice setup.");
    c.submitText = QStringLiteral("Submit Application for Verification");
    c.busyText = QStringLiteral("Submitting Application & Documents...");
    // As red, green and blue this is 0, 105, 92; QColor ignores the leading FF alpha byte and
    // makes the colour opaque.
    c.accent = QColor(0xFF00695C);
    c.messageColor = QColor(0xFF00695C);
    c.maxWidth = 720;
    c.documentsTitle = QStringLiteral("Step 4: Photo & Verification Documents");
    c.removableDocuments = false;
    // The explicit return type turns the derived pointer into the base pointer the config expects.
    c.makeDetails = [](QObject* parent) -> RegistrationDetails* { return new DoctorRegistrationDetails(parent); };
    // Made without a parent, so whoever calls this must take ownership of the screen.
    c.makeSignInScreen = [](ServiceRegistry& services) -> QWidget* { return new DoctorLoginScreen(services); };
    return c;
}

// config() is static, so it can run here before the base class has been constructed.
ClinicRegistrationScreen::ClinicRegistrationScreen(ServiceRegistry& services, QWidget* parent)
    : RegistrationWizard(services, config(), parent) {}
