/*
 * Drives the forgot-password screen through simulated clicks and keys against a fake server, then
 * checks what the screen shows and what it sent. A test builds its own harness, tells the fake
 * server how to answer, puts the screen on the navigator and acts on widgets found by object name.
 * Sending a login id leads to step two, where a code and new password are sent; a successful reset
 * closes the screen. Replies arrive through the event loop, so their effects are waited for, while
 * local refusals are checked right after the click.
 */
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "sign_in_test_helpers.h"

#include <QPointer>
#include <QTest>

using namespace signin_test;

namespace {
// The same constants are used to set up replies and to count requests, so a test cannot prepare
// one path and count another.
const QString kSendPath = QStringLiteral("/auth/otp/send");
const QString kResetPath = QStringLiteral("/auth/otp/reset-password");

// Expected and received bodies both go through dump(), so tests compare the content of the JSON
// and not the spacing used on the wire. As byte arrays, a mismatch is printed in full by QCOMPARE.
QByteArray body(const RecordedRequest& request) { return QByteArray::fromStdString(request.json().dump()); }
QByteArray dumped(const Json& value) { return QByteArray::fromStdString(value.dump()); }
}  // namespace

// Qt Test runs the private slots as tests and pairs a slot with its table by name: renaming one
// means renaming its _data function too. The helpers stay outside the slots section so that they
// are not run as tests. No state is kept in the class, so tests do not depend on their order.
class ForgotPasswordScreenTest : public QObject {
    Q_OBJECT

    static void toStepTwo(Harness& h, QWidget* screen, const QString& id) {
        // The reply has to be in place before the click sends the request. Its text, "Code sent",
        // is what later checks find in the message line.
        h.env.server.on("POST", kSendPath, FakeReply::json(Json{{"message", "Code sent"}}));
        type(screen, QStringLiteral("resetLoginIdField"), id);
        click(screen, QStringLiteral("sendCodeButton"));
        // The cast is unchecked, so callers must pass a ForgotPasswordScreen. A failed QVERIFY
        // returns from this helper only; the calling test goes on to its next line.
        QVERIFY(waitUntil([screen] { return static_cast<ForgotPasswordScreen*>(screen)->step() == 2; }));
    }

    // The screen at its second step once the server refused the code and password sent from it.
    static ForgotPasswordScreen* refusedReset(Harness& h) {
        // A six-digit code and a seven-character password pass the screen's own checks, so the
        // refusal can only come from this 400 reply.
        h.env.server.on("POST", kResetPath, FakeReply::json(Json{{"detail", "Invalid or expired code"}}, 400));
        auto* screen = h.pushed(new ForgotPasswordScreen(h.env.services()));
        toStepTwo(h, screen, QStringLiteral("asha@example.in"));
        type(screen, QStringLiteral("resetCodeField"), QStringLiteral("123456"));
        type(screen, QStringLiteral("newPasswordField"), QStringLiteral("newpass"));
        click(screen, QStringLiteral("resetPasswordButton"));
        // QVERIFY cannot be used in a function that returns a value, so failure is reported as a
        // null pointer. Callers verify the pointer before using it.
        return waitUntil([&] { return shown(screen, QStringLiteral("resetError")); }) ? screen : nullptr;
    }

private Q_SLOTS:
    // Three blanks count as no id at all: the text is trimmed before it is tested for being empty.
    void emptyIdIsRefusedWithoutARequest() {
        Harness h;
        auto* screen = h.pushed(new ForgotPasswordScreen(h.env.services()));
        type(screen, QStringLiteral("resetLoginIdField"), QStringLiteral("   "));
        click(screen, QStringLiteral("sendCodeButton"));
        QCOMPARE(labelText(screen, QStringLiteral("resetError")), QStringLiteral("Enter your email or phone number"));
        // A count of zero proves nothing straight after the click, because a request would leave
        // through the event loop. The pause lets a wrongly started one go out, and the wait lets
        // it finish, before counting.
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kSendPath), 0);
    }

    // The id is trimmed first, then goes under "phone_number" only if exactly ten digits are left.
    // " 9876543210 " trims to ten digits and is a number; "98765 43210" has ten digits but eleven
    // characters, so it goes under "email", as do nine or eleven digits and a leading plus.
    void tenDigitsAreAMobileNumberAnythingElseAnEmail_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ten digits") << "9876543210" << dumped({{"phone_number", "9876543210"}, {"purpose", "password_reset"}});
        QTest::newRow("ten digits with blanks around") << " 9876543210 "
                                                       << dumped({{"phone_number", "9876543210"}, {"purpose", "password_reset"}});
        QTest::newRow("nine digits") << "987654321" << dumped({{"email", "987654321"}, {"purpose", "password_reset"}});
        QTest::newRow("eleven digits") << "98765432101" << dumped({{"email", "98765432101"}, {"purpose", "password_reset"}});
        QTest::newRow("leading plus") << "+919876543210" << dumped({{"email", "+919876543210"}, {"purpose", "password_reset"}});
        QTest::newRow("blank inside") << "98765 43210" << dumped({{"email", "98765 43210"}, {"purpose", "password_reset"}});
        // Only the outer blanks go; the capitals must reach the server unchanged.
        QTest::newRow("address kept as typed") << " Asha@Example.in " << dumped({{"email", "Asha@Example.in"}, {"purpose", "password_reset"}});
    }
    void tenDigitsAreAMobileNumberAnythingElseAnEmail() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, expected);
        Harness h;
        h.env.server.on("POST", kSendPath, FakeReply::json(Json::object()));
        auto* screen = h.pushed(new ForgotPasswordScreen(h.env.services()));
        type(screen, QStringLiteral("resetLoginIdField"), typed);
        click(screen, QStringLiteral("sendCodeButton"));
        // Waiting for the request to be counted guarantees that first() below is not called on an
        // empty list.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSendPath) == 1; }));
        const RecordedRequest request = h.env.server.requests("POST", kSendPath).first();
        QCOMPARE(body(request), expected);
        // The user is not signed in here, so the request must carry no credentials.
        QVERIFY(!request.hasHeader("authorization"));
    }

    // A 200 reply moves on to step two whatever its body holds. The body only decides the text:
    // its "message" if there is one, otherwise the screen's own sentence.
    void codeRequestShowsTheServerMessageOrItsOwn_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("server message") << QByteArray(R"({"message":"We sent a code to a***@example.in"})")
                                        << "We sent a code to a***@example.in";
        QTest::newRow("no message") << QByteArray(R"({"ok":true})") << "Code sent to your email";
        QTest::newRow("empty body") << QByteArray() << "Code sent to your email";
    }
    void codeRequestShowsTheServerMessageOrItsOwn() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        Harness h;
        // A raw reply is used because one row needs a body with no bytes, which a JSON value
        // cannot express.
        h.env.server.on("POST", kSendPath, FakeReply::raw(200, reply));
        auto* screen = h.pushed(new ForgotPasswordScreen(h.env.services()));
        // The blanks around the id show that step two displays the trimmed id, not the text as
        // typed.
        type(screen, QStringLiteral("resetLoginIdField"), QStringLiteral(" asha@example.in "));
        click(screen, QStringLiteral("sendCodeButton"));
        QVERIFY(waitUntil([&] { return screen->step() == 2; }));
        QCOMPARE(labelText(screen, QStringLiteral("resetMessage")), message);
        QCOMPARE(labelText(screen, QStringLiteral("resetHeading")), QStringLiteral("Enter the code sent to your email"));
        QCOMPARE(labelText(screen, QStringLiteral("resetIdBox")), QStringLiteral("asha@example.in"));
        QVERIFY(!shown(screen, QStringLiteral("resetError")));
    }

    // Two separate signs lead to the dialog: a detail text saying so, even with status 400, or
    // status 404 with nothing in the body.
    void notRegisteredOpensTheDialogInsteadOfARedLine_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("detail says not registered") << 400 << QByteArray(R"({"detail":"This account is not registered"})");
        QTest::newRow("404 without detail") << 404 << QByteArray();
    }
    void notRegisteredOpensTheDialogInsteadOfARedLine() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        Harness h;
        h.env.server.on("POST", kSendPath, FakeReply::raw(status, reply));
        // Leaving through the dialog at the end closes this screen, and a QPointer turns null
        // instead of dangling when its object is deleted.
        QPointer<ForgotPasswordScreen> screen = h.pushed(new ForgotPasswordScreen(h.env.services()));
        type(screen, QStringLiteral("resetLoginIdField"), QStringLiteral("nobody@example.in"));
        click(screen, QStringLiteral("sendCodeButton"));
        QDialog* dialog = waitForDialog(screen, QStringLiteral("notRegisteredDialog"));
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, QStringLiteral("notRegisteredText")),
                 QStringLiteral("This email or phone number is not registered. Please register first."));
        QVERIFY(!shown(screen, QStringLiteral("resetError")));
        QCOMPARE(screen->step(), 1);
        // The screen is usable again while the dialog shows.
        QVERIFY(find<QAbstractButton>(screen, QStringLiteral("sendCodeButton"))->isEnabled());

        // Closing the dialog must leave the user on this screen with the id still typed, since the
        // next two sends reuse it without typing again.
        click(dialog, QStringLiteral("notRegisteredClose"));
        QVERIFY(waitUntil([&] { return !dialog->isVisible(); }));
        QCOMPARE(h.nav().currentPage(), screen.data());

        // Escape closes it as "Close" does.
        click(screen, QStringLiteral("sendCodeButton"));
        dialog = waitForDialog(screen, QStringLiteral("notRegisteredDialog"));
        QVERIFY(dialog);
        // Key presses name no target widget, so the dialog has to be the active window before
        // Escape is sent.
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
        press(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !dialog->isVisible(); }));
        QCOMPARE(h.nav().currentPage(), screen.data());

        // "Register First" has the focus: Return leaves for the sign-in.
        h.window->activateWindow();
        click(screen, QStringLiteral("sendCodeButton"));
        dialog = waitForDialog(screen, QStringLiteral("notRegisteredDialog"));
        QVERIFY(dialog);
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
        QCOMPARE(focusedName(), QStringLiteral("notRegisteredRegister"));
        press(Qt::Key_Return);
        // Depth zero means the pushed screen has been taken off and only the root page is left.
        QVERIFY(waitUntil([&] { return h.nav().depth() == 0; }));
    }

    // A failure that does not mean "not registered" stays on step one and shows the server's
    // detail word for word, with no dialog created.
    void otherFailuresShowTheirTextInRed() {
        Harness h;
        h.env.server.on("POST", kSendPath, FakeReply::json(Json{{"detail", "Too many attempts. Try again later."}}, 429));
        auto* screen = h.pushed(new ForgotPasswordScreen(h.env.services()));
        type(screen, QStringLiteral("resetLoginIdField"), QStringLiteral("asha@example.in"));
        click(screen, QStringLiteral("sendCodeButton"));
        QVERIFY(waitUntil([&] { return shown(screen, QStringLiteral("resetError")); }));
        QCOMPARE(labelText(screen, QStringLiteral("resetError")), QStringLiteral("Too many attempts. Try again later."));
        QCOMPARE(screen->step(), 1);
        QVERIFY(!find<QWidget>(screen, QStringLiteral("notRegisteredDialog")));
    }

    // Each row breaks one rule and keeps the other: "12345" comes with a valid password, and
    // "abcde", one character short of six, comes with a valid code. The error therefore names the
    // rule that was broken.
    void resetChecksTheCodeAndTheMinimumLengthBeforeSending_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("five-digit code") << "12345"
                                         << "secret1"
                                         << "Enter the 6-digit code";
        QTest::newRow("five-character password") << "123456"
                                                  << "abcde"
                                                  << "Password must be 6+ characters";
    }
    void resetChecksTheCodeAndTheMinimumLengthBeforeSending() {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, error);
        Harness h;
        auto* screen = h.pushed(new ForgotPasswordScreen(h.env.services()));
        toStepTwo(h, screen, QStringLiteral("asha@example.in"));
        type(screen, QStringLiteral("resetCodeField"), code);
        type(screen, QStringLiteral("newPasswordField"), password);
        click(screen, QStringLiteral("resetPasswordButton"));
        QCOMPARE(labelText(screen, QStringLiteral("resetError")), error);
        // As with the empty id, time is given for a stray request to arrive before its absence is
        // counted.
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kResetPath), 0);
    }

    // Uses a real sign-in as the root page, because the outcome is partly seen there: the typed id
    // must survive and the success message must appear on it.
    void successfulResetClosesTheScreenOverTheUntouchedSignIn() {
        Harness h;
        h.env.server.on("POST", kResetPath, FakeReply::json(Json::object()));
        auto* signIn = h.asRoot(new LoginScreen(h.env.services()));
        type(signIn, QStringLiteral("loginIdField"), QStringLiteral("typed-before"));
        click(signIn, QStringLiteral("forgotPasswordButton"));
        // The page is read right after the click, so opening the screen must not depend on a later
        // event. The screen goes away when the reset succeeds, hence the QPointer.
        QPointer<ForgotPasswordScreen> screen = qobject_cast<ForgotPasswordScreen*>(h.nav().currentPage());
        QVERIFY(screen);
        toStepTwo(h, screen, QStringLiteral("9876543210"));
        type(screen, QStringLiteral("resetCodeField"), QStringLiteral("123456"));
        // The password is neither trimmed for the length check nor before sending, unlike the id.
        type(screen, QStringLiteral("newPasswordField"), QStringLiteral("      "));  // six blanks count
        click(screen, QStringLiteral("resetPasswordButton"));
        QVERIFY(waitUntil([&] { return h.nav().depth() == 0; }));

        const auto resets = h.env.server.requests("POST", kResetPath);
        QCOMPARE(resets.size(), 1);
        // The id goes under "email" even when the code went to a mobile number.
        QCOMPARE(body(resets.first()), dumped({{"email", "9876543210"}, {"code", "123456"}, {"new_password", "      "}}));
        QVERIFY(!resets.first().hasHeader("authorization"));
        QCOMPARE(messageBarText(signIn), QStringLiteral("Password reset! Please log in."));
        QCOMPARE(find<QLineEdit>(signIn, QStringLiteral("loginIdField"))->text(), QStringLiteral("typed-before"));
        // A reset does not sign the user in; they still have to log in with the new password.
        QCOMPARE(h.env.auth().status(), AuthStatus::unauthenticated);
    }

    // Follows the whole path without the mouse, so it also fixes the tab order and where the focus
    // lands after each change of page or step.
    void keyboardAloneResetsThePasswordFromTheSignIn() {
        Harness h;
        h.env.server.on("POST", kSendPath, FakeReply::json(Json{{"message", "Code sent"}}));
        h.env.server.on("POST", kResetPath, FakeReply::json(Json::object()));
        h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(waitForFocus(QStringLiteral("loginIdField")));
        // Three tabs from the id field must end on the button, so adding or moving a focusable
        // widget between them breaks this check.
        QCOMPARE(tabThrough(3).last(), QStringLiteral("forgotPasswordButton"));
        press(Qt::Key_Space);
        QVERIFY(waitForFocus(QStringLiteral("resetLoginIdField")));
        auto* screen = qobject_cast<ForgotPasswordScreen*>(h.nav().currentPage());
        QVERIFY(screen);

        typeHere(QStringLiteral("asha@example.in"));
        // Return in the id sends nothing: the code goes out with the button.
        press(Qt::Key_Return);
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kSendPath), 0);
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("sendCodeButton"));
        press(Qt::Key_Space);

        // The focus moves to the code field by itself once the reply has opened step two; typing
        // below relies on that.
        QVERIFY(waitForFocus(QStringLiteral("resetCodeField")));
        QCOMPARE(screen->step(), 2);
        QCOMPARE(body(h.env.server.requests("POST", kSendPath).first()),
                 dumped({{"email", "asha@example.in"}, {"purpose", "password_reset"}}));
        typeHere(QStringLiteral("123456"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("newPasswordField"));
        typeHere(QStringLiteral("new secret"));
        // Return in the password field does submit, in contrast to Return in the id field.
        press(Qt::Key_Return);

        QVERIFY(waitUntil([&] { return h.nav().depth() == 0; }));
        const auto resets = h.env.server.requests("POST", kResetPath);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(body(resets.first()), dumped({{"email", "asha@example.in"}, {"code", "123456"}, {"new_password", "new secret"}}));
        // Back on the sign-in, where the user left it.
        QVERIFY(waitForFocus(QStringLiteral("forgotPasswordButton")));
    }

    // The message from sending the code and the error from the reset have separate lines, so a
    // refusal adds the error without removing "Code sent".
    void refusedResetKeepsBothLinesAndTheStep() {
        Harness h;
        auto* screen = refusedReset(h);
        QVERIFY(screen);
        QCOMPARE(labelText(screen, QStringLiteral("resetError")), QStringLiteral("Invalid or expired code"));
        QCOMPARE(labelText(screen, QStringLiteral("resetMessage")), QStringLiteral("Code sent"));
        QCOMPARE(screen->step(), 2);
        QCOMPARE(h.nav().currentPage(), screen);
    }

    void resendClearsBothLinesAndKeepsTheTypedValues() {
        Harness h;
        auto* screen = refusedReset(h);
        QVERIFY(screen);

        FakeReply slow = FakeReply::json(Json::object());
        // The delay keeps the request running while the checks right after the click are made; an
        // instant reply could bring the message back first.
        slow.delayMs = 150;
        h.env.server.enqueue("POST", kSendPath, slow);
        click(screen, QStringLiteral("resetResendButton"));
        // While it runs, both lines are gone and nothing else can be sent.
        QVERIFY(!shown(screen, QStringLiteral("resetError")));
        QVERIFY(!shown(screen, QStringLiteral("resetMessage")));
        QVERIFY(!find<QAbstractButton>(screen, QStringLiteral("resetPasswordButton"))->isEnabled());
        QVERIFY(!find<QAbstractButton>(screen, QStringLiteral("resetResendButton"))->isEnabled());
        QVERIFY(waitUntil([&] { return shown(screen, QStringLiteral("resetMessage")); }));
        const auto sends = h.env.server.requests("POST", kSendPath);
        // The first send came from reaching step two and the second from the resend button; equal
        // bodies show that the resend uses the same id and purpose.
        QCOMPARE(sends.size(), 2);
        QCOMPARE(body(sends.at(1)), body(sends.at(0)));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("resetCodeField"))->text(), QStringLiteral("123456"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("newPasswordField"))->text(), QStringLiteral("newpass"));
    }

    // The reply is one that would open the dialog if the screen were still there. Its delay makes
    // sure that the screen is popped before the answer comes.
    void closingWhileARequestRunsChangesNothing() {
        Harness h;
        FakeReply slow = FakeReply::json(Json{{"detail", "not registered"}}, 404);
        slow.delayMs = 150;
        h.env.server.on("POST", kSendPath, slow);
        QPointer<ForgotPasswordScreen> screen = h.pushed(new ForgotPasswordScreen(h.env.services()));
        type(screen, QStringLiteral("resetLoginIdField"), QStringLiteral("asha@example.in"));
        click(screen, QStringLiteral("sendCodeButton"));
        h.nav().pop();
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSendPath) == 1; }));
        // The answer must be in and the screen deleted before looking for the dialog, or the check
        // would pass simply by being too early.
        QVERIFY(h.env.waitForReplies());
        QVERIFY(waitUntil([&] { return screen.isNull(); }));
        // The search starts at the window because the screen no longer exists, and it covers all
        // descendants, wherever a dialog might have been attached.
        QVERIFY(!h.window->findChild<QDialog*>(QStringLiteral("notRegisteredDialog")));
    }
};

QTEST_MAIN(ForgotPasswordScreenTest)
#include "forgot_password_screen_test.moc"
