/*
 * Fills a StaffSignInConfig with the student portal's texts, icon names, colours, download details
 * and registration route, and hands it to StaffSignInScreen, which does the rest of the sign-in.
 * The constructor adds no behaviour, so a change to what students read here belongs in config().
 */
#include "features/student/student_login_screen.h"

#include "features/student/student_registration_screen.h"

StaffSignInConfig StudentLoginScreen::config() {
    StaffSignInConfig c;
    c.screenName = QStringLiteral("StudentLoginScreen");
    c.portal = QStringLiteral("student");
    c.logoFallback = u"school";
    c.title = QStringLiteral("Velmora Student Academy");
    c.subtitle = QStringLiteral("AI Clinical Simulation, Repertory Training & Mock Tests");
    c.features = {{QStringLiteral("AI Virtual Patient"), u"smart_toy"},
                  {QStringLiteral("AIAPGET & UPSC MO"), u"checklist"},
                  {QStringLiteral("Classical Repertory Lab"), u"menu_book"}};
    c.upperPromptTitle = QStringLiteral("New Student Scholar? Register First");
    c.upperPromptText = QStringLiteral("Enrolled in BHMS / BAMS / MBBS? Register for free daily AI patient cases & mock tests.");
    c.upperButton = QStringLiteral("Register New Student Account");
    c.cardTitle = QStringLiteral("Student & Scholar Sign In");
    c.cardPill = QStringLiteral("STUDENT");
    c.loginIdLabel = QStringLiteral("Student Email, Mobile, or ID");
    c.loginIdHint = QStringLiteral("name@college.edu.in or 9876543210");
    c.loginIdIcon = u"person";
    c.passwordHint = QStringLiteral("Enter your password");
    c.verifyButton = QStringLiteral("Verify OTP & Enter Academy");
    c.lowerPromptTitle = QStringLiteral("Enrolled in BHMS / MD / Homoeopathy Internship?");
    c.lowerPromptText = QStringLiteral(
        "Get free daily AI virtual patient cases, hands-on training with the classical repertory and full postgraduate "
        "entrance mock tests.");
    c.lowerButton = QStringLiteral("Create Free Student Scholar Account");
    c.downloadTitle = QStringLiteral("Download Student & Scholar App (.APK)");
    c.downloadSubtitle = QStringLiteral("Android APK (76 MB) • Virtual Patient Sim & Mock Tests");
    c.downloadFile = QStringLiteral("velmora-student.apk");
    // The literals are laid out as 0xAARRGGBB, and this QColor constructor ignores the alpha byte,
    // so the colour is opaque whatever it holds. Here 4F, 46 and E5 give red 79, green 70 and blue
    // 229.
    c.accent = QColor(0xFF4F46E5);
    c.focusAccent = QColor(0xFF6366F1);
    c.noticeForeground = QColor(0xFF4338CA);
    c.noticeBackground = QColor(0xFFEEF2FF);
    c.emptyLoginIdError = QStringLiteral("Please enter your registered student Email, Mobile, or ID.");
    c.requestFailedFallback = QStringLiteral("Invalid student credentials or password.");
    c.registrationRoute = QStringLiteral("student-registration");
    // The lambda captures nothing, so the config can outlive this call. The screen is created
    // without a parent, which leaves its placing and ownership to whoever calls the factory.
    c.makeRegistrationScreen = [](ServiceRegistry& services) -> QWidget* { return new StudentRegistrationScreen(services); };
    return c;
}

// config() is evaluated before the base class is constructed, so it has to stay static and must
// not depend on members.
StudentLoginScreen::StudentLoginScreen(ServiceRegistry& services, QWidget* parent)
    : StaffSignInScreen(services, config(), parent) {}
