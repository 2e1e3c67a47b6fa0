// Scenes of the sign-in, registration, password reset and download screens.

#include "features/auth/presentation/doctor_login_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/home/presentation/app_download_portal_screen.h"
#include "features/student/student_login_screen.h"
#include "core/widgets/message_bar.h"
#include "scene_input.h"
#include "scenes.h"
#include "support/async_test.h"
#include "support/fixtures.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

using SceneInput::child;
using SceneInput::press;
using SceneInput::type;

// Starts without a session and lets the request for a code succeed, which is all a sign-in needs
// to reach its code step. Scenes that go further add their own replies after calling this.
void signedOut(TestServices& env) {
    env.startSignedOut();
    env.server.on("POST", QStringLiteral("/auth/login/request-otp"), FakeReply::json(Json{{"message", "sent"}}));
}

// Shared by the patient, clinic-staff and student sign-ins, whose screens differ in their field
// and button names. The wait at the end lets the reply arrive, so callers can type into the code
// field straight away.
void toCodeStep(QWidget* screen, const char* idField, const char* passwordField, const char* button, const QString& id) {
    type(screen, idField, id);
    type(screen, passwordField, fixtures::password());
    press(screen, button);
    QTest::qWait(400);
}

// Brings the sign-in card of the staff screens into view and clears the message bar over it.
void showSignInCard(QWidget* screen) {
    // The bar is fetched through the screen and may be absent. Callers wait for pending replies
    // first, as a bar that appears after this call would stay in the picture.
    if (MessageBar* bar = MessageBar::current(screen)) bar->dismiss();
    auto* scroll = child<QScrollArea>(screen, "staffScroll");
    auto* card = child<QWidget>(screen, "signInCard");
    // Scrolls only as far as needed, with no horizontal margin and 24 pixels kept free above or
    // below the card.
    if (scroll && card) scroll->ensureWidgetVisible(card, 0, 24);
}

QWidget* patientSignIn(TestServices& env) { return new LoginScreen(env.services()); }
// The same screen class as the sign-in; the option set to true makes it open on the registration.
QWidget* patientRegistration(TestServices& env) { return new LoginScreen(env.services(), LoginScreenOptions{true}); }

// Takes the address from the patient fixture, so the scenes follow it when the fixture changes.
void patientToCodeStep(QWidget* screen) {
    toCodeStep(screen, "loginIdField", "loginPasswordField", "loginMainButton", json::str(fixtures::patient(), "email"));
}

// Opens the password reset over the patient sign-in and types the patient's address.
void openPasswordReset(QWidget* screen) {
    // The reset page with its address field is there only after this button has been pressed,
    // hence the wait before typing.
    press(screen, "forgotPasswordButton");
    QTest::qWait(200);
    type(screen, "resetLoginIdField", json::str(fixtures::patient(), "email"));
}

// Fills in the details but does not submit them, so one scene can show the filled form and another
// can go on to the codes.
void fillRegistration(QWidget* screen) {
    type(screen, "regNameField", QStringLiteral("Asha Verma"));
    type(screen, "regEmailField", QStringLiteral("asha.verma@example.in"));
    type(screen, "regPhoneField", QStringLiteral("9876543210"));
    // The date of birth is entered through a calendar, so the box has to open it and the waits let
    // it appear and close again.
    press(screen, "dobBox");
    QTest::qWait(100);
    if (auto* calendar = child<QCalendarWidget>(screen, "dobCalendar")) calendar->setSelectedDate(QDate(1994, 8, 21));
    // Setting the date only marks it in the calendar; pressing OK hands it to the form.
    press(screen, "dobOkButton");
    QTest::qWait(100);
    type(screen, "regCityField", QStringLiteral("Pune"));
    // Chosen by position, so the state shown depends on the order of the entries in the box.
    if (auto* state = child<QComboBox>(screen, "regStateField")) state->setCurrentIndex(16);
    type(screen, "regPincodeField", QStringLiteral("411001"));
    type(screen, "regPasswordField", QStringLiteral("Care#Plan26"));
}

}  // namespace

VELMORA_SCENE(.name = "signin-patient", .description = "Patient sign-in, password step",
              .prepare = signedOut, .build = patientSignIn, .interact = {});

VELMORA_SCENE(.name = "signin-patient-error", .description = "Patient sign-in with a refused password",
              .prepare =
                  [](TestServices& env) {
                      // Calls startSignedOut() directly instead of signedOut(), so that the
                      // refusal below is the only reply registered for this route.
                      env.startSignedOut();
                      // The 401 answers the very first request, which keeps the screen at the
                      // password step. patientToCodeStep() is still used to type and submit,
                      // although no code step follows.
                      env.server.on("POST", QStringLiteral("/auth/login/request-otp"),
                                    FakeReply::json(Json{{"detail", "Incorrect email or password"}}, 401));
                  },
              .build = patientSignIn,
              .interact = [](QWidget* screen, TestServices&) { patientToCodeStep(screen); });

VELMORA_SCENE(.name = "signin-patient-code", .description = "Patient sign-in, code step",
              .prepare = signedOut,
              .build = patientSignIn,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      patientToCodeStep(screen);
                      // Four digits are typed and nothing is submitted, so the picture holds a
                      // partly entered code.
                      type(screen, "loginOtpField", QStringLiteral("4821"));
                  });

VELMORA_SCENE(.name = "registration-patient", .description = "Patient registration, details with field errors",
              .prepare = signedOut,
              .build = patientRegistration,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      type(screen, "regNameField", QStringLiteral("Asha Verma"));
                      // The address lacks the "@" and several other fields stay empty, so that
                      // submitting brings up the field errors. No replies for the later
                      // registration steps are set up, as the scene stops at the form.
                      type(screen, "regEmailField", QStringLiteral("asha.verma"));
                      press(screen, "regSubmitButton");
                  });

VELMORA_SCENE(.name = "registration-patient-filled", .description = "Patient registration, details filled in",
              .prepare = signedOut,
              .build = patientRegistration,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      fillRegistration(screen);
                      // Show the lower half of the form.
                      if (auto* scroll = child<QScrollArea>(screen, "loginScroll")) {
                          // Works on the layout left by fillRegistration(), so it has to follow
                          // it.
                          scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                      }
                  });

VELMORA_SCENE(.name = "registration-patient-codes", .description = "Patient registration, the two codes",
              .prepare =
                  [](TestServices& env) {
                      // Adds the replies in the order the registration asks for them: the address
                      // and number are free, the codes are sent, and a code is accepted.
                      signedOut(env);
                      env.server.on("GET", QStringLiteral("/auth/check-availability"),
                                    FakeReply::json(Json{{"email_available", true}, {"phone_available", true}}));
                      env.server.on("POST", QStringLiteral("/auth/otp/send"), FakeReply::json(Json{{"channel", "phone"}}));
                      env.server.on("POST", QStringLiteral("/auth/otp/verify"), FakeReply::json(Json{{"verified", true}}));
                  },
              .build = patientRegistration,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      fillRegistration(screen);
                      press(screen, "regSubmitButton");
                      // The two code fields appear once the availability check and the sending of
                      // the codes have been answered.
                      QTest::qWait(500);
                      type(screen, "regEmailOtpField", QStringLiteral("204816"));
                      // The first code is complete with six digits and this one stops at four, so
                      // one picture shows a finished and an unfinished field.
                      type(screen, "regPhoneOtpField", QStringLiteral("7731"));
                  });

VELMORA_SCENE(.name = "signin-clinic-staff", .description = "Clinic-staff sign-in, credentials step",
              .prepare = signedOut,
              .build = [](TestServices& env) -> QWidget* { return new DoctorLoginScreen(env.services()); }, .interact = {});

VELMORA_SCENE(.name = "signin-clinic-staff-code", .description = "Clinic-staff sign-in, code step",
              .prepare = signedOut,
              .build = [](TestServices& env) -> QWidget* { return new DoctorLoginScreen(env.services()); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      toCodeStep(screen, "loginIdField", "passwordField", "continueButton", json::str(fixtures::clinicOwner(), "email"));
                      // Two digits only, leaving the code unfinished on purpose; nothing is
                      // submitted.
                      type(screen, "codeField", QStringLiteral("90"));
                      // Comes last so that neither typing nor a late message bar changes the view
                      // again.
                      showSignInCard(screen);
                  });

VELMORA_SCENE(.name = "signin-student", .description = "Student sign-in, credentials step",
              .prepare = signedOut,
              .build = [](TestServices& env) -> QWidget* { return new StudentLoginScreen(env.services()); }, .interact = {});

VELMORA_SCENE(.name = "signin-student-code", .description = "Student sign-in, code step with a refused code",
              .prepare =
                  [](TestServices& env) {
                      // The request for a code still succeeds here, so the screen gets to the code
                      // step; only the check of the code is refused.
                      signedOut(env);
                      env.server.on("POST", QStringLiteral("/auth/login/verify-otp"),
                                    FakeReply::json(Json{{"detail", "Invalid or expired OTP"}}, 400));
                  },
              .build = [](TestServices& env) -> QWidget* { return new StudentLoginScreen(env.services()); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      toCodeStep(screen, "loginIdField", "passwordField", "continueButton", json::str(fixtures::student(), "email"));
                      type(screen, "codeField", QStringLiteral("123456"));
                      // Submits a full code, which the server answers with 400. The wait after it
                      // lets the error be shown before the card is scrolled into view and the
                      // message bar is dismissed.
                      press(screen, "verifyButton");
                      QTest::qWait(300);
                      showSignInCard(screen);
                  });

VELMORA_SCENE(.name = "password-reset", .description = "Password reset, pushed over the patient sign-in",
              .prepare = signedOut,
              .build = patientSignIn,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Nothing is sent in this scene; it ends with the address typed.
                      openPasswordReset(screen);
                  });

VELMORA_SCENE(.name = "password-reset-code", .description = "Password reset, code and new password",
              .prepare =
                  [](TestServices& env) {
                      signedOut(env);
                      // Sending the code succeeds and setting the password fails below. The first
                      // is needed to reach the second page, the second produces the error on it.
                      env.server.on("POST", QStringLiteral("/auth/otp/send"),
                                    FakeReply::json(Json{{"message", "A reset code was sent to asha@example.in"}}));
                      env.server.on("POST", QStringLiteral("/auth/otp/reset-password"),
                                    FakeReply::json(Json{{"detail", "Invalid or expired code"}}, 400));
                  },
              .build = patientSignIn,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      openPasswordReset(screen);
                      press(screen, "sendCodeButton");
                      // The fields for the code and the new password belong to the next step,
                      // which opens after the reply to the request.
                      QTest::qWait(400);
                      type(screen, "resetCodeField", QStringLiteral("550912"));
                      type(screen, "newPasswordField", QStringLiteral("fresh-start"));
                      press(screen, "resetPasswordButton");
                      QTest::qWait(300);
                  });

// Needs no preparation and no interaction: the screen is shown as it is built, without a session
// or any server reply set up here.
VELMORA_SCENE(.name = "download-portal", .description = "App download portal", .prepare = {},
              .build = [](TestServices& env) -> QWidget* { return new AppDownloadPortalScreen(env.services()); },
              .interact = {});
