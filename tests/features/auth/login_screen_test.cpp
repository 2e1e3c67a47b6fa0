// The patient sign-in: both steps, the resend countdown, leaving after sign-in, the mode switch and
// the options the screen reads from the start address.

#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/onboarding/clinic_registration_screen.h"
#include "features/student/student_registration_screen.h"
#include "sign_in_test_helpers.h"

#include "app/start_address.h"
#include "core/config/app_config.h"
#include "core/theme/wellness_widgets.h"

#include <QPointer>
#include <QTest>

using namespace signin_test;

namespace {
// Drives the real patient sign-in screen against a scripted server and checks both what the screen
// shows and what it sent. A test scripts the replies, puts the screen into a harness window, types
// and clicks through widgets found by object name, and then waits for the asynchronous result
// before comparing. Replies must be scripted before the click that needs them, and an address that
// the screen should read must be provided before the screen is built. Each test builds its own
// harness, so recorded requests, page depth and session state do not carry over.
const QString kRequestPath = QStringLiteral("/auth/login/request-otp");
const QString kVerifyPath = QStringLiteral("/auth/login/verify-otp");

// Bodies are compared as serialised text, so a failing QCOMPARE prints both JSON documents instead
// of only reporting that they differ.
QByteArray dumped(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// The exact body expected for a code request. The id is passed in the form the server should
// receive, without outer blanks, while the password goes in untouched. The null doctor_stream is
// part of the expectation: a body that left the key out would not compare equal.
Json requestBody(const QString& id, const QString& password) {
    return {{"email", json::toStd(id)}, {"password", json::toStd(password)}, {"doctor_stream", nullptr},
            {"portal", "patient"},      {"device_id", json::toStd(kDeviceId)}, {"device_label", "This device"}};
}
}  // namespace

// Only the private slots run as tests. The static helper above them is an ordinary member, so Qt
// Test does not call it. A slot whose name ends in _data fills the table for the slot of the same
// name, which then runs once per row.
class LoginScreenTest : public QObject {
    Q_OBJECT

    static bool reachCodeStep(Harness& h, LoginScreen* screen) {
        // Brings a new screen to the code step with a valid id and password. It scripts the code
        // request itself, replacing an earlier reply for that path, so a test that wants a later
        // request to fail must change the reply after this returns.
        h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"message", "sent"}}));
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("asha@example.in"));
        type(screen, QStringLiteral("loginPasswordField"), QStringLiteral("secret"));
        click(screen, QStringLiteral("loginMainButton"));
        // The step changes only once the reply has arrived, so this waits instead of reading the
        // state at once. It returns the outcome because QVERIFY cannot be used in a function that
        // returns a value; callers wrap the call in QVERIFY.
        return waitUntil([screen] { return screen->isAtLoginCodeStep(); });
    }

private Q_SLOTS:
    // An id made of blanks counts as empty, while the password is left untouched. Both errors must
    // appear straight after the click, with no wait, because this check happens in the screen and
    // not on the server.
    void emptyIdOrPasswordMarksTheFieldsAndSendsNothing() {
        Harness h;
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("   "));
        click(screen, QStringLiteral("loginMainButton"));
        QCOMPARE(screen->fieldErrors(), (QSet<QString>{QStringLiteral("loginId"), QStringLiteral("password")}));
        QVERIFY(shown(screen, QStringLiteral("loginIdError")));
        QCOMPARE(labelText(screen, QStringLiteral("loginPasswordError")), QStringLiteral("Please enter your password"));

        // Typing into one field removes that field's error only: the id error goes, the password
        // error stays until the password is edited.
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("a"));
        QCOMPARE(screen->fieldErrors(), QSet<QString>{QStringLiteral("password")});
        QVERIFY(!shown(screen, QStringLiteral("loginIdError")));
        // Gives a request sent by mistake time to reach the fake server. Without the pause and the
        // wait for replies, the count of 0 could pass simply because the request was still on its
        // way.
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kRequestPath), 0);
    }

    void codeRequestSendsThePatientPortalAndMovesToTheCodeStep() {
        Harness h;
        h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"message", "sent"}}));
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        // The blanks around the number must be gone in the request, so "  9876543210 " is expected
        // as "9876543210". The password takes the opposite rule: its three blanks are sent exactly
        // as typed.
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("  9876543210 "));
        type(screen, QStringLiteral("loginPasswordField"), QStringLiteral("   "));  // blanks count as a password
        // Return in the password field has to submit the form just as the main button does. The
        // count of exactly one request below also shows that the key does not submit twice.
        QTest::keyClick(find<QLineEdit>(screen, QStringLiteral("loginPasswordField")), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return screen->isAtLoginCodeStep(); }));
        const auto requests = h.env.server.requests("POST", kRequestPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(dumped(requests.first().json()), dumped(requestBody(QStringLiteral("9876543210"), QStringLiteral("   "))));
        // The same heading and main button serve both steps, so their texts are checked to have
        // changed along with the step.
        QCOMPARE(labelText(screen, QStringLiteral("loginHeading")), QStringLiteral("Email Verification"));
        QCOMPARE(shownText(screen, QStringLiteral("loginMainButton")), QStringLiteral("Verify & Sign In"));
        QCOMPARE(messageBarText(screen), QStringLiteral("A 6-digit login verification code has been sent to your registered email."));
        QVERIFY(screen->fieldErrors().isEmpty());
    }

    void refusedPasswordShowsTheServerReasonInTheBanner() {
        Harness h;
        h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"detail", "Incorrect email or password"}}, 401));
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("asha@example.in"));
        type(screen, QStringLiteral("loginPasswordField"), QStringLiteral("wrong"));
        click(screen, QStringLiteral("loginMainButton"));
        // Waiting for the banner first proves that the refusal has been handled. Only then does
        // the check that the screen is still at the password step mean anything, since before the
        // reply it would hold in any case.
        QVERIFY(waitUntil([&] { return shown(screen, QStringLiteral("loginErrorBanner")); }));
        QCOMPARE(labelText(screen, QStringLiteral("loginErrorBannerText")), QStringLiteral("Incorrect email or password"));
        QVERIFY(!screen->isAtLoginCodeStep());
    }

    // The field drops the letter, so "12x345" leaves the five digits "12345", one short of a full
    // code. The refusal shows in two places, as an error under the field and as a message bar,
    // with different wording.
    void shortCodeIsRefusedWithoutARequest() {
        Harness h;
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(reachCodeStep(h, screen));
        type(screen, QStringLiteral("loginOtpField"), QStringLiteral("12x345"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("loginOtpField"))->text(), QStringLiteral("12345"));
        click(screen, QStringLiteral("loginMainButton"));
        QVERIFY(shown(screen, QStringLiteral("loginOtpError")));
        QCOMPARE(labelText(screen, QStringLiteral("loginOtpError")), QStringLiteral("Please enter the 6-digit OTP"));
        QCOMPARE(messageBarText(screen), QStringLiteral("Please enter the complete 6-digit verification code."));
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kVerifyPath), 0);
    }

    // A refused code must neither sign the patient in nor throw them back to the password. The
    // verify reply can be scripted first because reachCodeStep sets only the reply of the code
    // request.
    void wrongCodeShowsTheServerReasonAndStaysAtTheCodeStep() {
        Harness h;
        h.env.server.on("POST", kVerifyPath, FakeReply::json(Json{{"detail", "Invalid or expired OTP"}}, 400));
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(reachCodeStep(h, screen));
        type(screen, QStringLiteral("loginOtpField"), QStringLiteral("111111"));
        click(screen, QStringLiteral("loginMainButton"));
        QVERIFY(waitUntil([&] { return shown(screen, QStringLiteral("loginErrorBanner")); }));
        QCOMPARE(labelText(screen, QStringLiteral("loginErrorBannerText")), QStringLiteral("Invalid or expired OTP"));
        QVERIFY(screen->isAtLoginCodeStep());
        QCOMPARE(h.env.auth().status(), AuthStatus::unauthenticated);
    }

    void resendWaitsForTheCountdownWhichBackToPasswordDoesNotStop() {
        Harness h;
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(reachCodeStep(h, screen));
        // The button is looked up once and used through the whole test, so it has to survive the
        // change to the password step and back.
        auto* resend = find<QAbstractButton>(screen, QStringLiteral("loginResendButton"));
        QVERIFY(!resend->isEnabled());
        QVERIFY(resend->text().startsWith(QStringLiteral("Resend in ")));

        // Going back changes the step but leaves the countdown running, otherwise the wait for the
        // resend could be avoided by leaving the code step and returning.
        click(screen, QStringLiteral("backToPasswordButton"));
        QVERIFY(!screen->isAtLoginCodeStep());
        QVERIFY(screen->resendSecondsLeft() > 0);
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("loginIdField"))->text(), QStringLiteral("asha@example.in"));
        // A new request from the password step starts the count again at 60.
        QVERIFY(waitUntil([&] { return screen->resendSecondsLeft() < 40; }));
        // Nothing is typed again before this click, so the request can only succeed if going back
        // kept the password as well as the id. The earlier wait for a count below 40 matters here:
        // a value above 55 afterwards can only come from a restart, not from the old countdown
        // still running.
        click(screen, QStringLiteral("loginMainButton"));
        QVERIFY(waitUntil([&] { return screen->isAtLoginCodeStep() && screen->resendSecondsLeft() > 55; }));

        QVERIFY(waitUntil([&] { return resend->isEnabled(); }));
        QCOMPARE(resend->text(), QStringLiteral("Resend Code"));
        click(screen, QStringLiteral("loginResendButton"));
        // Three requests in total: the one in reachCodeStep, the one from the password step and
        // this resend. The count says only that the request has arrived at the server, so the next
        // line waits separately for the reply to start the countdown.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kRequestPath) == 3; }));
        QVERIFY(waitUntil([&] { return screen->resendSecondsLeft() > 0; }));
        QCOMPARE(messageBarText(screen), QStringLiteral("Fresh verification code sent to your email. Check inbox/spam folder."));
        const auto requests = h.env.server.requests("POST", kRequestPath);
        // Index 2 is the resend. It repeats the full request with id and password, so the screen
        // has to keep both while it shows the code step.
        QCOMPARE(dumped(requests.at(2).json()), dumped(requestBody(QStringLiteral("asha@example.in"), QStringLiteral("secret"))));
    }

    void failedResendReportsAndKeepsTheCountdownStopped() {
        Harness h;
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(reachCodeStep(h, screen));
        auto* resend = find<QAbstractButton>(screen, QStringLiteral("loginResendButton"));
        QVERIFY(waitUntil([&] { return resend->isEnabled(); }));
        // Replaced only now, because the first request had to succeed to reach the code step. From
        // here on a code request on this path is answered with 429.
        h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"detail", "Too many codes requested"}}, 429));
        click(screen, QStringLiteral("loginResendButton"));
        QVERIFY(waitUntil([&] { return messageBarText(screen) == QStringLiteral("Too many codes requested"); }));
        QCOMPARE(MessageBar::current(screen)->kind(), MessageKind::error);
        // The countdown starts only after a successful send. Since this one failed, the count
        // stays at 0 and the button stays enabled, so the patient can try again at once.
        QCOMPARE(screen->resendSecondsLeft(), 0);
        QVERIFY(resend->isEnabled());
    }

    // Two ways to host the screen, which must end differently after sign-in: a page pushed above
    // another one is left and destroyed, while a root page has nothing beneath it and stays.
    void successfulCodeGoesBackOrToTheRoot_data() {
        QTest::addColumn<bool>("pushedAbove");
        QTest::newRow("pushed above another page") << true;
        QTest::newRow("the only page") << false;
    }
    void successfulCodeGoesBackOrToTheRoot() {
        QFETCH(bool, pushedAbove);
        Harness h;
        h.env.server.on("POST", kVerifyPath,
                        FakeReply::json(Json{{"access_token", "a"}, {"refresh_token", "r"}, {"user_id", "p1"}, {"system_role", "patient"}}));
        h.env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(Json{{"id", "p1"}, {"system_role", "patient"}}));
        auto* raw = new LoginScreen(h.env.services());
        // The guarded pointer turns null when the screen is deleted, so the test can watch for its
        // destruction without touching freed memory.
        QPointer<LoginScreen> screen = pushedAbove ? h.pushed(raw) : h.asRoot(raw);
        QVERIFY(reachCodeStep(h, screen));
        type(screen, QStringLiteral("loginOtpField"), QStringLiteral("123456"));
        QTest::keyClick(find<QLineEdit>(screen, QStringLiteral("loginOtpField")), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.env.auth().status() == AuthStatus::authenticated; }));
        const auto verify = h.env.server.requests("POST", kVerifyPath);
        QCOMPARE(verify.size(), 1);
        // The verify body carries the code in place of the password and repeats the portal and
        // device details of the first request.
        QCOMPARE(dumped(verify.first().json()),
                 dumped({{"email", "asha@example.in"}, {"code", "123456"}, {"doctor_stream", nullptr}, {"portal", "patient"},
                         {"device_id", json::toStd(kDeviceId)}, {"device_label", "This device"}}));
        // Depth counts the pages above the root. For the pushed screen this waits until it has
        // been left; for the root screen the depth was 0 from the start, so there only the
        // comparison of the current page tells something.
        QVERIFY(waitUntil([&] { return h.nav().depth() == 0; }));
        if (pushedAbove) {
            QVERIFY(waitUntil([&] { return screen.isNull(); }));
        } else {
            QCOMPARE(h.nav().currentPage(), screen.data());
        }
    }

    void modeSwitchClearsBothForms() {
        Harness h;
        // Must be provided before the screen is built, because the screen takes its starting mode
        // and referral code from it. The ref parameter alone is enough to open the registration
        // form with the code filled in.
        h.env.services().provide(std::make_unique<StartAddress>(QUrl(QStringLiteral("https://app.velmora.example/?ref=AB12"))));
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(screen->isRegistration());
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("regReferralField"))->text(), QStringLiteral("AB12"));
        type(screen, QStringLiteral("regNameField"), QStringLiteral("Asha"));
        click(screen, QStringLiteral("signInTab"));
        QVERIFY(!screen->isRegistration());
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("asha@example.in"));
        type(screen, QStringLiteral("loginPasswordField"), QStringLiteral("secret"));
        click(screen, QStringLiteral("registerTab"));
        QVERIFY(screen->isRegistration());
        // The referral from the start address is used once: after a switch to sign-in and back it
        // is gone, like the text the patient typed.
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("regReferralField"))->text().isEmpty());
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("regNameField"))->text().isEmpty());
        click(screen, QStringLiteral("signInTab"));
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("loginIdField"))->text().isEmpty());
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("loginPasswordField"))->text().isEmpty());
    }

    // Without a reason to start in registration the form does not exist yet, so code that
    // refreshes the screen has to cope with its missing fields.
    void registrationFormIsBuiltOnTheFirstSwitch() {
        Harness h;
        h.env.server.on("POST", QStringLiteral("/auth/check-availability"),
                        FakeReply::json(Json{{"email_available", true}, {"phone_available", true}}));
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("registrationForm")));
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("regNameField")));
        // A countdown tick or a session change refreshes a screen that has no registration form.
        Q_EMIT h.env.services().get<AuthProvider>().changed();

        click(screen, QStringLiteral("registerTab"));
        QVERIFY(shown(screen, QStringLiteral("registrationForm")));
        QVERIFY(!shown(screen, QStringLiteral("loginForm")));
        type(screen, QStringLiteral("regNameField"), QStringLiteral("Asha"));
        // Only the name is filled, so the submit must complain about the e-mail and not about the
        // name. This shows that the form built late is connected to the same checks as one that
        // was there from the start.
        click(screen, QStringLiteral("regSubmitButton"));
        // The new form checks its fields and keeps the typed text through the refresh.
        QVERIFY(screen->fieldErrors().contains(QStringLiteral("email")));
        QVERIFY(!screen->fieldErrors().contains(QStringLiteral("name")));
        QVERIFY(shown(screen, QStringLiteral("regEmailError")));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("regNameField"))->text(), QStringLiteral("Asha"));

        // Switching back and forth reuses the one form.
        click(screen, QStringLiteral("signInTab"));
        QVERIFY(!shown(screen, QStringLiteral("registrationForm")));
        click(screen, QStringLiteral("registerTab"));
        // Hidden widgets are found too, so a count of 1 proves that no second form was built
        // behind the visible one.
        QCOMPARE(screen->findChildren<QWidget*>(QStringLiteral("registrationForm")).size(), 1);
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("regNameField"))->text().isEmpty());
    }

    void modeSwitchIsDisabledWhileACodeIsRequested() {
        Harness h;
        FakeReply slow = FakeReply::json(Json::object());
        // The delay keeps the request open long enough to look at the screen while it waits.
        // Without it the reply could come before the checks. The empty reply object also shows
        // that the code step does not depend on the content of the answer.
        slow.delayMs = 150;
        h.env.server.on("POST", kRequestPath, slow);
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("asha@example.in"));
        type(screen, QStringLiteral("loginPasswordField"), QStringLiteral("secret"));
        click(screen, QStringLiteral("loginMainButton"));
        // Read directly after the click: both buttons must be locked before control returns to the
        // event loop, so that neither a second request nor a mode change can slip in.
        QVERIFY(!find<QAbstractButton>(screen, QStringLiteral("registerTab"))->isEnabled());
        QVERIFY(!find<QAbstractButton>(screen, QStringLiteral("loginMainButton"))->isEnabled());
        QVERIFY(waitUntil([&] { return screen->isAtLoginCodeStep(); }));
        QVERIFY(find<QAbstractButton>(screen, QStringLiteral("registerTab"))->isEnabled());
    }

    // Each row pairs a start address and the start option with the expected mode, referral code
    // and screen opened on top. Mode and pushed screen are separate results: the fragment
    // register-doctor gives both, clinic-registration opens the screen but leaves the sign-in
    // mode.
    void startAddressChoosesModeReferralAndRegistrationScreen_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("startInRegistration");
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("referral");
        QTest::addColumn<QString>("pushedScreen");
        QTest::newRow("no address") << "" << false << false << "" << "";
        QTest::newRow("option alone") << "" << true << true << "" << "";
        QTest::newRow("fragment register-doctor") << "https://app.velmora.example/#/register-doctor" << false << true << ""
                                                  << "ClinicRegistrationScreen";
        QTest::newRow("fragment clinic-registration") << "https://app.velmora.example/#/clinic-registration" << false << false << ""
                                                      << "ClinicRegistrationScreen";
        QTest::newRow("role doctor") << "https://app.velmora.example/?role=Doctor" << false << false << ""
                                     << "ClinicRegistrationScreen";
        QTest::newRow("role student") << "https://app.velmora.example/?role=student" << false << false << ""
                                      << "StudentRegistrationScreen";
        QTest::newRow("fragment register-student") << "https://app.velmora.example/#/register-student" << false << true << ""
                                                   << "StudentRegistrationScreen";
        QTest::newRow("role patient") << "https://app.velmora.example/?role=patient" << false << true << "" << "";
        QTest::newRow("mode register") << "https://app.velmora.example/?mode=REGISTER" << false << true << "" << "";
        // The referral is trimmed and capitalised, so "%20ab12%20" becomes "AB12".
        QTest::newRow("ref with blanks") << "https://app.velmora.example/?ref=%20ab12%20" << false << true << "AB12" << "";
        // An empty ref does not end the search: the code inside the fragment is taken instead, and
        // "xy9" becomes "XY9".
        QTest::newRow("empty ref, code in the fragment") << "https://app.velmora.example/?ref=#/register?code=xy9" << false << true
                                                         << "XY9" << "";
        QTest::newRow("referral before code") << "https://app.velmora.example/?referral=vl9&code=zz1" << false << true << "VL9"
                                              << "";
        // A ref holding only blanks counts as none, so it neither fills the field nor opens the
        // registration.
        QTest::newRow("blank ref only") << "https://app.velmora.example/?ref=%20%20" << false << false << "" << "";
    }
    void startAddressChoosesModeReferralAndRegistrationScreen() {
        QFETCH(QString, address);
        QFETCH(bool, startInRegistration);
        QFETCH(bool, registration);
        QFETCH(QString, referral);
        QFETCH(QString, pushedScreen);
        Harness h;
        // An empty address means that no start address is provided at all, which is a different
        // case from providing an empty one.
        if (!address.isEmpty()) h.env.services().provide(std::make_unique<StartAddress>(QUrl(address)));
        auto* screen = h.asRoot(new LoginScreen(h.env.services(), LoginScreenOptions{startInRegistration}));
        QVERIFY(waitForPosted());  // the registration screens open after the first frame
        if (pushedScreen.isEmpty()) {
            QCOMPARE(h.nav().depth(), 0);
        } else {
            QCOMPARE(h.nav().depth(), 1);
            // The class is compared by its meta-object name, so the table can hold plain text,
            // with an empty text for no pushed screen.
            QCOMPARE(QString::fromLatin1(h.nav().currentPage()->metaObject()->className()), pushedScreen);
            // Going back from the registration screen shows this one.
            h.nav().pop();
            QCOMPARE(h.nav().currentPage(), screen);
        }
        QCOMPARE(screen->isRegistration(), registration);
        QCOMPARE(shown(screen, QStringLiteral("registrationForm")), registration);
        // The registration form is built when first needed, so a sign-in screen without a referral
        // code has no referral field yet.
        auto* referralField = find<QLineEdit>(screen, QStringLiteral("regReferralField"));
        QCOMPARE(referralField ? referralField->text() : QString(), referral);
    }

    // At 1280 the wide hero shows, at 900 the narrow one, at 600 neither. No row expects both at
    // once.
    void heroFollowsTheWindowWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wideHero");
        QTest::addColumn<bool>("narrowHero");
        QTest::newRow("wide: hero with its scene beside the card") << 1280 << true << false;
        QTest::newRow("medium: hero above the card") << 900 << false << true;
        QTest::newRow("small: card alone") << 600 << false << false;
    }
    void heroFollowsTheWindowWidth() {
        QFETCH(int, width);
        QFETCH(bool, wideHero);
        QFETCH(bool, narrowHero);
        Harness h;
        h.window->resize(width, 820);
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(waitUntil([&] {
            auto* wide = screen->findChild<WellnessHero*>(QStringLiteral("wellnessHeroWide"));
            auto* narrow = screen->findChild<WellnessHero*>(QStringLiteral("wellnessHero"));
            // A narrow hero that was not built counts as not visible, so the 1280 and 600 rows
            // pass whether or not it exists.
            return wide && wide->isVisible() == wideHero && (narrow && narrow->isVisible()) == narrowHero;
        }));
        auto* wide = find<WellnessHero>(screen, QStringLiteral("wellnessHeroWide"));
        // The narrow hero is built only once a window is narrow enough to show it.
        auto* narrow = screen->findChild<WellnessHero*>(QStringLiteral("wellnessHero"));
        QCOMPARE(wide->isVisible(), wideHero);
        QCOMPARE(narrow && narrow->isVisible(), narrowHero);
        QVERIFY(wide->showsScene());
        if (narrow) QVERIFY(!narrow->showsScene());
        // Checked at all three widths: the card stays at 500 pixels or less, even where the window
        // has far more room.
        QVERIFY(find<QWidget>(screen, QStringLiteral("patientCard"))->width() <= 500);
    }

    void narrowingTheWindowPutsTheHeroAboveTheCardAndWideningTakesItAway() {
        Harness h;
        h.window->resize(1280, 820);
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(waitUntil([screen] {
            auto* wide = screen->findChild<WellnessHero*>(QStringLiteral("wellnessHeroWide"));
            return wide && wide->isVisible();
        }));
        auto* wide = find<WellnessHero>(screen, QStringLiteral("wellnessHeroWide"));
        auto* card = find<QWidget>(screen, QStringLiteral("patientCard"));
        // The second round repeats the change with a narrow hero that already exists. It must be
        // shown again and not built anew, which the count of 1 below checks.
        for (int round = 0; round < 2; ++round) {
            h.window->resize(900, 820);
            QVERIFY(waitUntil([screen] {
                auto* narrow = screen->findChild<WellnessHero*>(QStringLiteral("wellnessHero"));
                return narrow && narrow->isVisible();
            }));
            auto* narrow = find<WellnessHero>(screen, QStringLiteral("wellnessHero"));
            QVERIFY(!wide->isVisible());
            // The layout may settle after the hero becomes visible, hence the wait. Both
            // rectangles are relative to the parent widget, so the comparison needs the two to
            // share one.
            QVERIFY(waitUntil([narrow, card] { return narrow->geometry().bottom() < card->geometry().top(); }));
            QCOMPARE(screen->findChildren<WellnessHero*>(QStringLiteral("wellnessHero")).size(), 1);

            h.window->resize(1280, 820);
            QVERIFY(waitUntil([wide] { return wide->isVisible(); }));
            QVERIFY(!narrow->isVisible());
        }
    }

    // The opened addresses are recorded in click order, website first. The support button has to
    // put "mailto:" in front of the configured address.
    void headerAndFooterOpenTheConfiguredAddresses() {
        Harness h;
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        click(screen, QStringLiteral("websiteButton"));
        click(screen, QStringLiteral("contactSupportButton"));
        QCOMPARE(h.env.urls->opened.size(), 2);
        QCOMPARE(h.env.urls->opened.at(0).toString(), AppConfig::websiteUrl());
        QCOMPARE(h.env.urls->opened.at(1).toString(), QStringLiteral("mailto:") + AppConfig::supportEmail());
    }

    // The page is read right after the click, without a wait, so the reset screen has to be pushed
    // during the click itself.
    void forgotPasswordOpensTheResetScreen() {
        Harness h;
        auto* screen = h.asRoot(new LoginScreen(h.env.services()));
        click(screen, QStringLiteral("forgotPasswordButton"));
        QVERIFY(qobject_cast<ForgotPasswordScreen*>(h.nav().currentPage()));
    }
};

// Supplies main() with the application object that widgets need, then runs the slots above. The
// moc file is included after it because the class with Q_OBJECT lives in this source file and not
// in a header.
QTEST_MAIN(LoginScreenTest)
#include "login_screen_test.moc"
