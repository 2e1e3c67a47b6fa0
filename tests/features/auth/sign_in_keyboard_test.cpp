// The sign-in of each portal with the keyboard alone, in the real application window: the focus
// starts in the login id, Tab reaches the password, Return asks for the code, the code field takes
// the focus, Return signs in and the router shows the account's home.

#include "sign_in_test_helpers.h"

#include <QTest>

using namespace signin_test;

// Qt Test keeps each table cell by its type id, so Json has to be a declared metatype before
// addColumn<Json> and QFETCH(Json, user) compile. The macro works only at global scope, outside
// the namespace below.
Q_DECLARE_METATYPE(Json)

namespace {

// Both paths serve as the fake server's route and as the key for looking up or counting what was
// sent, so the two uses can't drift apart.
const QString kRequestPath = QStringLiteral("/auth/login/request-otp");
const QString kVerifyPath = QStringLiteral("/auth/login/verify-otp");

// Turns a body into text so that QCOMPARE checks it whole: a missing, extra or changed field
// fails.
QByteArray dumped(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// Signs in by the keyboard up to the code step: login id, Tab, password, Return.
bool reachCodeStep(RouterHarness& h, const QString& codeField) {
    // Only the code request gets a reply here, because the tests that use this helper stop before
    // submitting a code.
    h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"message", "sent"}}));
    // QVERIFY can't be used in a function that returns bool, so a failed wait comes back as false
    // and the caller's QVERIFY reports it.
    if (!waitForFocus(QStringLiteral("loginIdField"))) return false;
    typeHere(QStringLiteral("asha@example.in"));
    // Where Tab lands isn't checked here. The password is typed wherever the focus is, so a broken
    // tab order shows up as a code field that never gets the focus.
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("secret"));
    press(Qt::Key_Return);
    return waitForFocus(codeField);
}

}  // namespace

// Each test slot has a twin ending in _data that fills the same portal table, so each test runs
// three times, once per row. Every run builds its own RouterHarness and the class has no fields,
// so no run depends on an earlier one.
class SignInKeyboardTest : public QObject {
    Q_OBJECT

    static void addPortals() {
        // Each row must stream its values in the order of these addColumn calls, and each QFETCH
        // must repeat a column's name and type exactly. A new column therefore needs a value in
        // all three rows.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("portal");
        QTest::addColumn<QString>("passwordField");
        QTest::addColumn<QString>("codeField");
        // Where Tab goes from the login id: the password, the main button, then the link.
        QTest::addColumn<QStringList>("tabOrder");
        QTest::addColumn<QString>("backButton");
        QTest::addColumn<QString>("resendButton");
        // The account as the server describes it; it is merged into the reply to the code and also
        // returned alone by /auth/me.
        QTest::addColumn<Json>("user");
        QTest::addColumn<QString>("home");
        // Where the focus lands on the home: the patient home's doctor search, a placeholder home's
        // sign-out button.
        QTest::addColumn<QString>("homeFocus");
        // The empty start gives the harness no address, and the patient's LoginScreen is expected
        // then.
        QTest::newRow("patient") << QString() << "LoginScreen"
                                 << "patient"
                                 << "loginPasswordField"
                                 << "loginOtpField"
                                 << QStringList{"loginPasswordField", "loginMainButton", "forgotPasswordButton"}
                                 << "backToPasswordButton"
                                 << "loginResendButton"
                                 << Json{{"id", "p1"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}}
                                 << "PremiumPatientPortal"
                                 << "homeSearch";
        // The key c1 in clinic_roles matches the id of the one clinic that /clinics/mine returns.
        // The empty last value means that no focus is expected by name on this home.
        QTest::newRow("clinic staff") << "https://app.velmora.example/#/doctor-login"
                                      << "DoctorLoginScreen"
                                      << "doctor"
                                      << "passwordField"
                                      << "codeField"
                                      << QStringList{"passwordField", "continueButton", "forgotPasswordButton"}
                                      << "changeDetailsButton"
                                      << "resendButton"
                                      << Json{{"id", "d1"},
                                              {"full_name", "Ravi Iyer"},
                                              {"system_role", "clinic_user"},
                                              {"doctor_stream", "homeopathy"},
                                              {"clinic_roles", {{"c1", "owner,doctor"}}}}
                                      << "HomeDashboard"
                                      << QString();
        // The field and button names equal those of the clinic staff row, so only the screen class
        // and the portal value tell the two sign-ins apart.
        QTest::newRow("student") << "https://app.velmora.example/#/student-login"
                                 << "StudentLoginScreen"
                                 << "student"
                                 << "passwordField"
                                 << "codeField"
                                 << QStringList{"passwordField", "continueButton", "forgotPasswordButton"}
                                 << "changeDetailsButton"
                                 << "resendButton"
                                 << Json{{"id", "s1"}, {"full_name", "Meera Das"}, {"system_role", "student"}}
                                 << "StudentPracticeScreen"
                                 << "studentTabBar";
    }

private Q_SLOTS:
    void typedSignInReachesTheHome_data() { addPortals(); }
    void typedSignInReachesTheHome() {
        QFETCH(QString, start);
        QFETCH(QString, screen);
        QFETCH(QString, portal);
        QFETCH(QString, passwordField);
        QFETCH(QString, codeField);
        QFETCH(Json, user);
        QFETCH(QString, home);
        QFETCH(QString, homeFocus);
        RouterHarness h(start);
        h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"message", "sent"}}));
        Json tokens = {{"access_token", "access-1"}, {"refresh_token", "refresh-1"}};
        // The merge gives one flat object, for the patient access_token, refresh_token, id,
        // full_name and system_role. The user value itself stays without tokens for /auth/me.
        tokens.update(user);
        h.env.server.on("POST", kVerifyPath, FakeReply::json(tokens));
        h.env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(user));
        h.env.server.on("GET", QStringLiteral("/clinics/mine"),
                        FakeReply::json(Json::array({{{"id", "c1"}, {"name", "Sunrise Clinic"}, {"address", "12 MG Road"}}})));
        h.env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", false}}));
        // This pattern also covers the two paths below, which are registered separately because
        // they answer with an array instead of an object.
        h.env.server.on("GET", QStringLiteral("/student/practice/*"), FakeReply::json(Json::object()));
        h.env.server.on("GET", QStringLiteral("/student/practice/history"), FakeReply::json(Json::array()));
        h.env.server.on("GET", QStringLiteral("/student/practice/repertory/*"), FakeReply::json(Json::array()));

        // The login id field has the same name in all portals, so its focus alone wouldn't prove
        // that the right screen opened.
        QVERIFY(waitUntil([&] { return h.screenClass() == screen; }));
        QVERIFY(waitForFocus(QStringLiteral("loginIdField")));
        typeHere(QStringLiteral("asha@example.in"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), passwordField);
        // The space in the password shows that it is typed as text and reaches the request body
        // unchanged.
        typeHere(QStringLiteral("pass word"));
        press(Qt::Key_Return);

        QVERIFY(waitForFocus(codeField));
        const auto requests = h.env.server.requests("POST", kRequestPath);
        // One Return must send exactly one request.
        QCOMPARE(requests.size(), 1);
        // doctor_stream is expected as null in all rows, even for clinic staff, whose account has
        // a stream; the portal field is what differs.
        QCOMPARE(dumped(requests.first().json()),
                 dumped({{"email", "asha@example.in"}, {"password", "pass word"}, {"doctor_stream", nullptr},
                         {"portal", json::toStd(portal)}, {"device_id", json::toStd(kDeviceId)}, {"device_label", "This device"}}));
        typeHere(QStringLiteral("123456"));
        press(Qt::Key_Return);

        QVERIFY2(waitUntil([&] { return h.screenClass() == home; }, 5000), qPrintable(h.screenClass()));
        const auto verify = h.env.server.requests("POST", kVerifyPath);
        QCOMPARE(verify.size(), 1);
        // The code takes the password's place in this body, while email, portal and device match
        // the first request.
        QCOMPARE(dumped(verify.first().json()),
                 dumped({{"email", "asha@example.in"}, {"code", "123456"}, {"doctor_stream", nullptr},
                         {"portal", json::toStd(portal)}, {"device_id", json::toStd(kDeviceId)}, {"device_label", "This device"}}));
        if (!homeFocus.isEmpty()) QVERIFY(waitForFocus(homeFocus));
    }

    void goingBackFromTheCodeStepFocusesTheLoginId_data() { addPortals(); }
    void goingBackFromTheCodeStepFocusesTheLoginId() {
        QFETCH(QString, start);
        QFETCH(QString, codeField);
        QFETCH(QString, backButton);
        RouterHarness h(start);
        QVERIFY(reachCodeStep(h, codeField));
        // The main button, then the way back; the resend waits for its countdown.
        QCOMPARE(tabThrough(2).last(), backButton);
        // Space clicks the button that has the focus, so going back needs no mouse.
        press(Qt::Key_Space);
        QVERIFY(waitForFocus(QStringLiteral("loginIdField")));
        // The login id typed earlier must survive the way back, so that it can be corrected
        // instead of retyped.
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("asha@example.in"));
    }

    void aResentCodeIsTypedIntoTheCodeFieldAgain_data() { addPortals(); }
    void aResentCodeIsTypedIntoTheCodeFieldAgain() {
        QFETCH(QString, start);
        QFETCH(QString, codeField);
        QFETCH(QString, resendButton);
        RouterHarness h(start);
        QVERIFY(reachCodeStep(h, codeField));
        auto* resend = h.window->findChild<QAbstractButton*>(resendButton);
        // Tab skips disabled widgets, so the three steps below reach this button only once it is
        // enabled: main button, way back, resend.
        QVERIFY(waitUntil([&] { return resend->isEnabled(); }));  // after the countdown
        QCOMPARE(tabThrough(3).last(), resendButton);
        press(Qt::Key_Space);
        // The first request came from reachCodeStep, the second from the resend.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kRequestPath) == 2; }));
        QVERIFY(waitForFocus(codeField));
        // Being disabled again shows that the resend can't be repeated at once.
        QVERIFY(!resend->isEnabled());
    }

    void tabGoesThroughTheFieldsBeforeTheLinks_data() { addPortals(); }
    void tabGoesThroughTheFieldsBeforeTheLinks() {
        QFETCH(QString, start);
        QFETCH(QString, passwordField);
        QFETCH(QStringList, tabOrder);
        RouterHarness h(start);
        QVERIFY(waitForFocus(QStringLiteral("loginIdField")));
        // The whole path is compared, not just its end. For the patient, three Tabs give
        // loginPasswordField, loginMainButton, forgotPasswordButton.
        QCOMPARE(tabThrough(static_cast<int>(tabOrder.size())), tabOrder);
        // The focus is on the link, the third stop, so two steps back pass the main button and
        // reach the password; one more reaches the login id.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), passwordField);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("loginIdField"));
    }

    void refusedStepsPutTheFocusOnTheFieldToCorrect_data() { addPortals(); }
    void refusedStepsPutTheFocusOnTheFieldToCorrect() {
        QFETCH(QString, start);
        QFETCH(QString, passwordField);
        QFETCH(QString, codeField);
        RouterHarness h(start);
        // The steps are written out instead of calling reachCodeStep, since the first Return has
        // to come before a password is typed.
        h.env.server.on("POST", kRequestPath, FakeReply::json(Json{{"message", "sent"}}));
        h.env.server.on("POST", kVerifyPath, FakeReply::json(Json{{"detail", "Invalid or expired code"}}, 400));
        QVERIFY(waitForFocus(QStringLiteral("loginIdField")));
        typeHere(QStringLiteral("asha@example.in"));
        press(Qt::Key_Tab);
        press(Qt::Key_Return);  // no password yet
        QVERIFY(waitForFocus(passwordField));
        // An empty password is refused on the screen, without asking the server.
        QCOMPARE(h.env.server.count("POST", kRequestPath), 0);
        typeHere(QStringLiteral("secret"));
        press(Qt::Key_Return);
        QVERIFY(waitForFocus(codeField));
        typeHere(QStringLiteral("654321"));
        press(Qt::Key_Return);
        // The code field already has the focus when Return is pressed, so waiting for the focus
        // alone could succeed before the code was even sent.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kVerifyPath) == 1; }));
        // The refused code stays in its field, which has the focus again for another try.
        QVERIFY(waitForFocus(codeField));
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("654321"));
    }
};

// Provides main, creates the application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SignInKeyboardTest)
#include "sign_in_keyboard_test.moc"
