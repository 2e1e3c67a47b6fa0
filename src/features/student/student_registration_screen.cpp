/*
 * Sets up the shared registration wizard for students. The base class runs the form; the code here
 * only hands it a config of texts, colours and limits, with two factories for the parts that
 * differ by applicant. The factories are stored, not called, so the details step and the sign-in
 * screen are built when the wizard asks for them.
 */
#include "features/student/student_registration_screen.h"

#include "features/student/student_login_screen.h"
#include "features/student/student_registration_details.h"

RegistrationWizardConfig StudentRegistrationScreen::config() {
    RegistrationWizardConfig c;
    c.screenName = QStringLiteral("StudentRegistrationScreen");
    c.appBarTitle = QStringLiteral("Student Registration");
    c.bannerTitle = QStringLiteral("Homeopathy Student Registration");
    c.bannerText = QStringLiteral("For BHMS, MD (Homoeopathy) students & interns. Access AI Repertory, Rubric Analysis, and Daily "
                                  "Simulated Clinical Cases.");
    c.bannerLogo = false;
    c.step1Title = QStringLiteral("Step 1: Student Identity & Verification");
    c.step1Subtitle = QStringLiteral("Enter your name, email, mobile, and verify via Email OTP.");
    c.fullNameCaption = QStringLiteral("Full Name *");
    c.fullNameHint = QStringLiteral("Enter your full name");
    c.fullNameRequired = QStringLiteral("Full Name is required");
    c.emailHint = QStringLiteral("Enter your email address");
    c.referralField = true;
    c.nameCheck = QStringLiteral("Enter your full legal name as per Student/College ID.");
    c.emailCheck = QStringLiteral("Enter a valid student email address.");
    // The leading bracket closes one that the text before this ending has to open, so the two must
    // change together.
    c.verifiedEnding = QStringLiteral("). You can now fill your academic details below.");
    c.verifiedMessage = QStringLiteral("Email and phone verified! Please complete your academic details below.");
    c.lockedTitle = QStringLiteral("Academic Details Locked");
    c.lockedText = QStringLiteral("Please verify your email address in Step 1 above with the 6-digit OTP code to unlock college and "
                                  "academic enrollment fields.");
    c.submitText = QStringLiteral("Submit Student Application for Verification");
    c.busyText = QStringLiteral("Submitting Student Application...");
    // Read as 0xAARRGGBB: red 0x1E, green 0x40, blue 0xAF. This QColor constructor ignores the
    // alpha byte and makes the colour opaque.
    c.accent = QColor(0xFF1E40AF);
    c.messageColor = QColor(0xFF1E3A8A);
    c.maxWidth = 700;
    c.documentsTitle = QStringLiteral("Step 3: Student Verification Documents");
    c.removableDocuments = true;
    c.makeDetails = [](QObject* parent) -> RegistrationDetails* { return new StudentRegistrationDetails(parent); };
    // The screen is made without a parent, so the caller has to take ownership of it.
    c.makeSignInScreen = [](ServiceRegistry& services) -> QWidget* { return new StudentLoginScreen(services); };
    return c;
}

// config() can run here, before the base class is constructed, only because it is static.
StudentRegistrationScreen::StudentRegistrationScreen(ServiceRegistry& services, QWidget* parent)
    : RegistrationWizard(services, config(), parent) {}
