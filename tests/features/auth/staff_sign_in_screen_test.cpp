// The clinic-staff and the student sign-in are one screen with two configurations; every test
// runs for both from the same table.

#include "features/auth/presentation/doctor_login_screen.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/onboarding/clinic_registration_screen.h"
#include "features/student/student_login_screen.h"
#include "features/student/student_registration_screen.h"
#include "sign_in_test_helpers.h"

#include "core/config/app_config.h"
#include "core/widgets/otp_code_field.h"

#include <QPointer>
#include <QTest>

using namespace signin_test;

namespace {

const QString kRequestPath = QStringLiteral("/auth/login/request-otp");
const QString kVerifyPath = QStringLiteral("/auth/login/verify-otp");

// Any kind other than "doctor" gives the student screen. The screen is created without a parent;
// the tests hand it to the navigator through asRoot or pushed.
StaffSignInScreen* makeScreen(const QString& kind, ServiceRegistry& services) {
    if (kind == QStringLiteral("doctor")) return new DoctorLoginScreen(services);
    return new StudentLoginScreen(services);
}

// The reply to an accepted code. Its user_id is the same "u-7" that the success test returns from
// /auth/me, so both replies describe one user.
Json signInReply() {
    return Json{{"access_token", "access-1"}, {"refresh_token", "refresh-1"}, {"user_id", "u-7"},
                {"full_name", "Test User"},   {"system_role", "clinic_user"}, {"doctor_stream", nullptr}};
}

}  // namespace

// Qt Test calls the _data slot of the same name before each test; that slot fills the table
// through addConfigurations, and the test then runs once per row, fetching just the columns it
// needs. Every run builds its own Harness, so server replies, request counts and the session start
// afresh and no test depends on another.
class StaffSignInScreenTest : public QObject {
    Q_OBJECT

    // One row per configuration: what the screen is, and what differs between the two.
    static void addConfigurations() {
        // Row values are matched to columns by position, so the texts streamed into both rows
        // below must stay in this order. The columns are QString because QTestData stores a
        // streamed string literal as a QString.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("portal");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cardTitle");
        QTest::addColumn<QString>("emptyIdError");
        QTest::addColumn<QString>("requestFallback");
        QTest::addColumn<QString>("verifyLabel");
        QTest::addColumn<QString>("registrationScreen");
        QTest::addColumn<QString>("apkFile");
        QTest::newRow("clinic staff") << "doctor"
                                      << "doctor"
                                      << "Velmora Clinical Practice"
                                      << "Clinical Practice Sign In"
                                      << "Please enter your registered Doctor Email, Staff ID, or Mobile."
                                      << "Invalid doctor credentials or password."
                                      << "Verify OTP & Enter Practice Suite"
                                      << "ClinicRegistrationScreen"
                                      << "velmora-doctor.apk";
        QTest::newRow("student") << "student"
                                 << "student"
                                 << "Velmora Student Academy"
                                 << "Student & Scholar Sign In"
                                 << "Please enter your registered student Email, Mobile, or ID."
                                 << "Invalid student credentials or password."
                                 << "Verify OTP & Enter Academy"
                                 << "StudentRegistrationScreen"
                                 << "velmora-student.apk";
    }

    // Types the credentials and sends the first step; returns once the code step shows.
    static bool reachCodeStep(Harness& h, StaffSignInScreen* screen, const QString& id = QStringLiteral("user@clinic.in")) {
        // The reply has to be registered before the click that sends the request. Replies for the
        // verify path are left to the tests that need them. A failed check inside type or click
        // returns only from that helper, so the bool returned here is what lets the caller stop:
        // wrap the call in QVERIFY.
        h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"message", "sent"}}));
        type(screen, QStringLiteral("loginIdField"), id);
        type(screen, QStringLiteral("passwordField"), QStringLiteral("pass word"));
        click(screen, QStringLiteral("continueButton"));
        // The step changes only after the reply has come in through the event loop, hence a wait
        // and not a direct check.
        return waitUntil([screen] { return screen->isAtCodeStep(); });
    }

private Q_SLOTS:
    void showsTheTextsOfItsConfiguration_data() { addConfigurations(); }
    void showsTheTextsOfItsConfiguration() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, cardTitle);
        QFETCH(QString, verifyLabel);
        Harness h;
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        QCOMPARE(labelText(screen, QStringLiteral("screenTitle")), title);
        QCOMPARE(labelText(screen, QStringLiteral("cardTitle")), cardTitle);
        QCOMPARE(labelText(screen, QStringLiteral("signInDivider")), QStringLiteral("ALREADY REGISTERED? SIGN IN BELOW"));
        QVERIFY(shown(screen, QStringLiteral("passwordField")));
        // shown is false for a hidden widget and also when no widget has the name, so this holds
        // whether or not the code field has been created yet.
        QVERIFY(!shown(screen, QStringLiteral("codeField")));
        QVERIFY(reachCodeStep(h, screen));
        // shownText is used because a button's own text may hold "&&" for a visible "&", while the
        // table holds what the user reads, such as "Verify OTP & Enter Academy".
        QCOMPARE(shownText(screen, QStringLiteral("verifyButton")), verifyLabel);
    }

    void emptyIdOrPasswordIsRefusedWithoutARequest_data() { addConfigurations(); }
    void emptyIdOrPasswordIsRefusedWithoutARequest() {
        QFETCH(QString, kind);
        QFETCH(QString, emptyIdError);
        Harness h;
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        // Three blanks are not an empty string, so the refusal shows that the id is trimmed before
        // it is checked.
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("   "));
        type(screen, QStringLiteral("passwordField"), QStringLiteral("secret"));
        click(screen, QStringLiteral("continueButton"));
        QCOMPARE(labelText(screen, QStringLiteral("errorBannerText")), emptyIdError);

        // setText replaces the three blanks, whereas the type helper would add its keys to them.
        // With the id now valid, the empty password is the only reason left to refuse.
        find<QLineEdit>(screen, QStringLiteral("loginIdField"))->setText(QStringLiteral("user@clinic.in"));
        find<QLineEdit>(screen, QStringLiteral("passwordField"))->clear();
        click(screen, QStringLiteral("continueButton"));
        QCOMPARE(labelText(screen, QStringLiteral("errorBannerText")), QStringLiteral("Please enter your password."));
        // The check below is that something did not happen. Without running the event loop first,
        // a request just started might not have reached the server yet, and the count would be 0
        // for the wrong reason.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kRequestPath), 0);
    }

    void codeRequestSendsTheTrimmedIdThePasswordAsTypedAndThePortal_data() { addConfigurations(); }
    void codeRequestSendsTheTrimmedIdThePasswordAsTypedAndThePortal() {
        QFETCH(QString, kind);
        QFETCH(QString, portal);
        Harness h;
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        // Two blanks on either side of the id must be gone in the request and in the notice on the
        // code step.
        QVERIFY(reachCodeStep(h, screen, QStringLiteral("  user@clinic.in  ")));

        const auto requests = h.env.server.requests("POST", kRequestPath);
        QCOMPARE(requests.size(), 1);
        // The whole body is compared, so an extra or a missing field fails as well. "pass word"
        // keeps its inner blank, and device_id is the value the Harness stored before the session
        // started.
        const Json expected = {{"email", "user@clinic.in"},       {"password", "pass word"},
                               {"doctor_stream", nullptr},        {"portal", json::toStd(portal)},
                               {"device_id", json::toStd(kDeviceId)}, {"device_label", "This device"}};
        // Comparing as QByteArray lets QCOMPARE print both bodies when they differ.
        QCOMPARE(QByteArray::fromStdString(requests.first().json().dump()), QByteArray::fromStdString(expected.dump()));
        QVERIFY(!requests.first().hasHeader("authorization"));

        QCOMPARE(labelText(screen, QStringLiteral("cardTitle")), QStringLiteral("Enter Verification Code"));
        QCOMPARE(labelText(screen, QStringLiteral("codeNotice")),
                 QStringLiteral("A 6-digit verification code has been dispatched to your email for user@clinic.in."));
        QCOMPARE(messageBarText(screen), QStringLiteral("A 6-digit verification code has been sent to your registered email."));
        auto* resend = find<QAbstractButton>(screen, QStringLiteral("resendButton"));
        // The countdown starts with the code step, so the button is disabled at once. Only the
        // start of its text is compared, because the rest changes with each tick.
        QVERIFY(!resend->isEnabled());
        QVERIFY(resend->text().startsWith(QStringLiteral("Resend in ")));
    }

    void refusedPasswordShowsTheServerReason_data() { addConfigurations(); }
    void refusedPasswordShowsTheServerReason() {
        QFETCH(QString, kind);
        Harness h;
        // The 401 carries its reason in "detail", and that text has to reach the banner word for
        // word.
        h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"detail", "Incorrect email or password"}}, 401));
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("user@clinic.in"));
        type(screen, QStringLiteral("passwordField"), QStringLiteral("wrong"));
        click(screen, QStringLiteral("continueButton"));
        QVERIFY(waitUntil([&] { return shown(screen, QStringLiteral("errorBanner")); }));
        QCOMPARE(labelText(screen, QStringLiteral("errorBannerText")), QStringLiteral("Incorrect email or password"));
        QVERIFY(!screen->isAtCodeStep());
        // The button must be usable again after the refusal, or the user could not try another
        // password.
        QVERIFY(find<QAbstractButton>(screen, QStringLiteral("continueButton"))->isEnabled());
    }

    void incompleteCodeIsRefusedAndLettersCannotBeTyped_data() { addConfigurations(); }
    void incompleteCodeIsRefusedAndLettersCannotBeTyped() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        QVERIFY(reachCodeStep(h, screen));
        // The "a" is dropped while the digits around it are kept, which leaves "1234". The "5"
        // typed next makes "12345", one digit short of the six required.
        type(screen, QStringLiteral("codeField"), QStringLiteral("12a34"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("codeField"))->text(), QStringLiteral("1234"));
        type(screen, QStringLiteral("codeField"), QStringLiteral("5"));
        click(screen, QStringLiteral("verifyButton"));
        QCOMPARE(labelText(screen, QStringLiteral("errorBannerText")), QStringLiteral("Please enter the complete 6-digit OTP code."));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kVerifyPath), 0);
    }

    void refusedCodeKeepsTheCodeStepAndTheTypedCode_data() { addConfigurations(); }
    void refusedCodeKeepsTheCodeStepAndTheTypedCode() {
        QFETCH(QString, kind);
        Harness h;
        // reachCodeStep registers a reply for the request path only, so this one for the verify
        // path still stands when the code is sent.
        h.env.server.on("POST", kVerifyPath, FakeReply::json(Json{{"detail", "Invalid or expired OTP"}}, 400));
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        QVERIFY(reachCodeStep(h, screen));
        type(screen, QStringLiteral("codeField"), QStringLiteral("123456"));
        click(screen, QStringLiteral("verifyButton"));
        QVERIFY(waitUntil([&] { return shown(screen, QStringLiteral("errorBanner")); }));
        QCOMPARE(labelText(screen, QStringLiteral("errorBannerText")), QStringLiteral("Invalid or expired OTP"));
        QVERIFY(screen->isAtCodeStep());
        // The typed digits stay, so the user can correct one of them instead of typing all six
        // again.
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("codeField"))->text(), QStringLiteral("123456"));
        QCOMPARE(h.env.auth().status(), AuthStatus::unauthenticated);
    }

    void resendBecomesAvailableAfterTheCountdownAndSendsTheSameRequest_data() { addConfigurations(); }
    void resendBecomesAvailableAfterTheCountdownAndSendsTheSameRequest() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        QVERIFY(reachCodeStep(h, screen));
        // Typed only so that the empty field checked at the end proves that resending clears it;
        // an untouched field would be empty anyway.
        type(screen, QStringLiteral("codeField"), QStringLiteral("99"));
        auto* resend = find<QAbstractButton>(screen, QStringLiteral("resendButton"));
        // Ticks are scaled to 10 ms in tests: sixty of them take well under the time allowed.
        QVERIFY(waitUntil([&] { return resend->isEnabled(); }));
        QCOMPARE(resend->text(), QStringLiteral("Resend Code"));
        QCOMPARE(screen->resendSecondsLeft(), 0);

        click(screen, QStringLiteral("resendButton"));
        // The first of the two requests is the one reachCodeStep sent.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kRequestPath) == 2; }));
        // A second wait is needed because the server can have counted the request before the
        // screen has handled its reply and disabled the button again.
        QVERIFY(waitUntil([&] { return !resend->isEnabled(); }));
        const auto requests = h.env.server.requests("POST", kRequestPath);
        QCOMPARE(requests.at(1).json().dump(), requests.at(0).json().dump());
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("codeField"))->text().isEmpty());
        // The countdown starts again at about sixty, but ticks of 10 ms may already have passed
        // during the waits. Up to nine of them are tolerated: 60 - 9 = 51 is still above 50.
        QVERIFY(screen->resendSecondsLeft() > 50);
    }

    void changeDetailsKeepsTheFieldsAndContinueSendsAtOnce_data() { addConfigurations(); }
    void changeDetailsKeepsTheFieldsAndContinueSendsAtOnce() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        QVERIFY(reachCodeStep(h, screen));
        click(screen, QStringLiteral("changeDetailsButton"));
        QVERIFY(!screen->isAtCodeStep());
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("loginIdField"))->text(), QStringLiteral("user@clinic.in"));
        // Going back does not stop the countdown. It holds back the resend button alone, so
        // Continue below sends a second request while seconds are still left. Neither field is
        // retyped before that, so the password must have been kept too.
        QVERIFY(screen->resendSecondsLeft() > 0);
        click(screen, QStringLiteral("continueButton"));
        // Both conditions are needed: the count reaches 2 when the request arrives, while the step
        // changes only once the reply has been handled.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kRequestPath) == 2 && screen->isAtCodeStep(); }));
    }

    // Each configuration runs once pushed above another page and once as the only page.
    void successfulCodeLeavesTheScreen_data() { addConfigurations(); }
    // Signs in with a correct code and checks what becomes of the screen. Above another page it is
    // popped and deleted; as the only page there is nothing to go back to, so it stays current
    // although the session is authenticated.
    void successfulCodeLeavesTheScreen() {
        QFETCH(QString, kind);
        QFETCH(QString, portal);
        for (const bool pushedAbove : {true, false}) {
            Harness h;
            h.env.server.on("POST", kVerifyPath, FakeReply::json(signInReply()));
            h.env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(Json{{"id", "u-7"}, {"system_role", "clinic_user"}}));
            StaffSignInScreen* raw = makeScreen(kind, h.env.services());
            // The QPointer turns null when the screen is deleted, which the check at the end
            // relies on. The raw pointer would dangle by then, so it is not used after this line.
            QPointer<StaffSignInScreen> screen = pushedAbove ? h.pushed(raw) : h.asRoot(raw);
            QVERIFY(reachCodeStep(h, screen, QStringLiteral(" user@clinic.in ")));
            type(screen, QStringLiteral("codeField"), QStringLiteral("654321"));
            // Return in the code field submits the code; the verify button is not clicked here.
            QTest::keyClick(find<QLineEdit>(screen, QStringLiteral("codeField")), Qt::Key_Return);
            QVERIFY(waitUntil([&] { return h.env.auth().status() == AuthStatus::authenticated; }));

            const auto verify = h.env.server.requests("POST", kVerifyPath);
            QCOMPARE(verify.size(), 1);
            // The same body as the code request, with "code" in place of "password". The id was
            // typed with blanks around it and has to be trimmed here too.
            const Json expected = {{"email", "user@clinic.in"}, {"code", "654321"},
                                   {"doctor_stream", nullptr},  {"portal", json::toStd(portal)},
                                   {"device_id", json::toStd(kDeviceId)}, {"device_label", "This device"}};
            QCOMPARE(QByteArray::fromStdString(verify.first().json().dump()), QByteArray::fromStdString(expected.dump()));
            if (pushedAbove) {
                // depth counts the pages above the root, so it was 1 after the push. The screen's
                // deletion is waited for separately, since it may come later than the pop.
                QVERIFY(waitUntil([&] { return h.nav().depth() == 0; }));
                QVERIFY(waitUntil([&] { return screen.isNull(); }));
            } else {
                QCOMPARE(h.nav().depth(), 0);
                QCOMPARE(h.nav().currentPage(), screen.data());
            }
        }
    }

    void registrationPromptsOpenTheRegistrationScreen_data() { addConfigurations(); }
    void registrationPromptsOpenTheRegistrationScreen() {
        QFETCH(QString, kind);
        QFETCH(QString, registrationScreen);
        // Each button gets its own Harness, because the first click leaves the registration screen
        // on top of the sign-in.
        for (const QString& button : {QStringLiteral("upperRegisterButton"), QStringLiteral("lowerRegisterButton")}) {
            Harness h;
            auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
            click(screen, button);
            QCOMPARE(h.nav().depth(), 1);
            QCOMPARE(QString::fromLatin1(h.nav().currentPage()->metaObject()->className()), registrationScreen);
        }
    }

    void forgotPasswordOpensTheResetScreen_data() { addConfigurations(); }
    void forgotPasswordOpensTheResetScreen() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        click(screen, QStringLiteral("forgotPasswordButton"));
        // The cast gives null for any other type of page, so this checks which screen was opened.
        QVERIFY(qobject_cast<ForgotPasswordScreen*>(h.nav().currentPage()));
    }

    void getApkOpensThePackageInTheDownloadFolder_data() { addConfigurations(); }
    void getApkOpensThePackageInTheDownloadFolder() {
        QFETCH(QString, kind);
        QFETCH(QString, apkFile);
        Harness h;
        auto* screen = h.asRoot(makeScreen(kind, h.env.services()));
        click(screen, QStringLiteral("getApkButton"));
        // There is no wait after the click, so the address has to be opened during the click
        // itself.
        QCOMPARE(h.env.urls->opened.size(), 1);
        QCOMPARE(h.env.urls->opened.first().toString(), AppConfig::downloadsUrl() + QLatin1Char('/') + apkFile);
    }

    void closingWhileTheCodeRequestRunsLeavesNothingBehind_data() { addConfigurations(); }
    void closingWhileTheCodeRequestRunsLeavesNothingBehind() {
        QFETCH(QString, kind);
        Harness h;
        FakeReply slow = FakeReply::json(Json{{"message", "sent"}});
        // The delay keeps the request under way while the page is closed; an immediate reply could
        // arrive before the pop and the case would not be tested.
        slow.delayMs = 200;
        h.env.server.on("POST", kRequestPath, slow);
        // Pushed above a root page so that there is something to pop. The QPointer shows later
        // whether the screen was really deleted.
        QPointer<StaffSignInScreen> screen = h.pushed(makeScreen(kind, h.env.services()));
        type(screen, QStringLiteral("loginIdField"), QStringLiteral("user@clinic.in"));
        type(screen, QStringLiteral("passwordField"), QStringLiteral("secret"));
        click(screen, QStringLiteral("continueButton"));
        QVERIFY(find<ProgressButton>(screen, QStringLiteral("continueButton"))->isBusy());
        h.nav().pop();
        // The session stops loading once the request is over, so the checks below look at the
        // state after the late reply and not before it.
        QVERIFY(waitUntil([&] { return !h.env.auth().isLoading(); }));
        QVERIFY(waitUntil([&] { return screen.isNull(); }));
        // A delivered code normally brings up a message. It must not appear over the page that
        // remains, and the window is asked because the screen no longer exists.
        QCOMPARE(messageBarText(h.window.get()), QString());
    }
};

QTEST_MAIN(StaffSignInScreenTest)
#include "staff_sign_in_screen_test.moc"
