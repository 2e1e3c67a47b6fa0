// The "New Registration" mode of the patient sign-in screen: the details, the availability checks,
// the two codes and the account creation.

#include "core/widgets/availability_check.h"
#include "features/auth/presentation/indian_states.h"
#include "features/auth/presentation/login_screen.h"
#include "sign_in_test_helpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QTest>

using namespace signin_test;

namespace {
// Runs the registration form of the sign-in screen through its stages against a scripted server:
// typing looks up the address and the number in the background, submit repeats the look-up for
// both together, two codes are sent, both are verified, and the account is created and signed in.
// The static helpers build on one another, from filling the form to reaching the code stage, and
// they wait for the background look-ups before submitting so that later request counts are
// predictable. A normal pass to the code stage leaves exactly two sends on record, and the tests
// count on from there.
const QString kCheckPath = QStringLiteral("/auth/check-availability");
const QString kSendPath = QStringLiteral("/auth/otp/send");
const QString kVerifyPath = QStringLiteral("/auth/otp/verify");
const QString kRegisterPath = QStringLiteral("/auth/register");

QByteArray dumped(const Json& value) { return QByteArray::fromStdString(value.dump()); }
// The recorded body goes through the same conversion as the expected one, so layout differences in
// the text that was sent do not matter.
QByteArray body(const RecordedRequest& request) { return dumped(request.json()); }

// The harmless answer to a look-up: neither detail belongs to an account. It answers single
// look-ups as well, where only one of the two values was asked for.
Json bothFree() { return Json{{"email_available", true}, {"phone_available", true}}; }
}  // namespace

// The members before the slots are helpers that Qt Test does not run. Those that can time out
// return false or a null pointer, and the test has to check this, because QVERIFY works only in
// functions that return nothing.
class PatientRegistrationTest : public QObject {
    Q_OBJECT

    // The sign-in screen as the window's root, opened on its registration form.
    static LoginScreen* openRegistration(Harness& h) {
        return h.asRoot(new LoginScreen(h.env.services(), LoginScreenOptions{true}));
    }

    // Chooses a birth date through the real dialog. Setting the date on the calendar directly
    // avoids paging through months; the OK button then takes it over. The helper returns only
    // after the dialog is hidden, so that the next input goes to the form.
    static void pickDate(LoginScreen* screen, const QDate& date) {
        click(screen, QStringLiteral("dobBox"));
        QDialog* picker = waitForDialog(screen, QStringLiteral("dobPickerDialog"));
        QVERIFY(picker);
        find<QCalendarWidget>(picker, QStringLiteral("dobCalendar"))->setSelectedDate(date);
        click(picker, QStringLiteral("dobOkButton"));
        QVERIFY(waitUntil([picker] { return !picker->isVisible(); }));
        (void)waitForPosted();
    }

    // A complete, valid profile typed into the real fields.
    static void fillValidForm(LoginScreen* screen) {
        type(screen, QStringLiteral("regNameField"), QStringLiteral("  Asha Verma "));
        type(screen, QStringLiteral("regEmailField"), QStringLiteral(" Asha.Verma@Example.in "));
        type(screen, QStringLiteral("regPhoneField"), QStringLiteral("9876543210"));
        click(screen, QStringLiteral("genderOther"));
        pickDate(screen, QDate(1994, 8, 5));
        type(screen, QStringLiteral("regCityField"), QStringLiteral(" Pune "));
        // The position in the list of states is used as the position in the combo box, so this
        // picks Maharashtra only while the box holds the same entries in the same order with
        // nothing before them.
        find<QComboBox>(screen, QStringLiteral("regStateField"))->setCurrentIndex(kIndianStates().indexOf(QStringLiteral("Maharashtra")));
        type(screen, QStringLiteral("regPincodeField"), QStringLiteral("411001"));
        type(screen, QStringLiteral("regPasswordField"), QStringLiteral("Care plan 26"));
        // Expected on the server as "VL55": without the blanks and in capitals.
        type(screen, QStringLiteral("regReferralField"), QStringLiteral(" vl55 "));
    }

    // Waits until the background look-ups of the typed address and number have gone out. A slow
    // machine may send one for an address typed halfway too, but none can follow these.
    static bool typedValuesChecked(Harness& h) {
        // Goes through the recorded look-ups again at every poll until one asked for the complete
        // address alone and one for the complete number alone. Look-ups that carry both values are
        // left out, since those belong to the submit.
        return waitUntil([&h] {
            bool email = false;
            bool phone = false;
            for (const auto& r : h.env.server.requests("GET", kCheckPath)) {
                // The at sign travels as %40, so the value has to be fully decoded before it is
                // compared. The look-up already uses the address in small letters, although it was
                // typed with capitals.
                email |= r.query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded) == QStringLiteral("asha.verma@example.in") &&
                         !r.query.hasQueryItem(QStringLiteral("phone_number"));
                phone |= r.query.queryItemValue(QStringLiteral("phone_number")) == QStringLiteral("9876543210") &&
                         !r.query.hasQueryItem(QStringLiteral("email"));
            }
            return email && phone;
        });
    }

    // Scripts free look-ups and successful sends. The optional reply answers sends that are not
    // for e-mail, which lets a test make the server report another channel for the mobile code.
    static void scriptCodes(Harness& h, const Json& phoneReply = Json{{"channel", "phone"}}) {
        h.env.server.on("GET", kCheckPath, FakeReply::json(bothFree()));
        // One path serves both codes, so the reply is chosen by the channel in the body: "email"
        // gets an empty object, while "phone" and "sms" get phoneReply. That value is captured by
        // copy because the function runs long after this helper has returned.
        h.env.server.on("POST", kSendPath, [phoneReply](const RecordedRequest& r) {
            return json::str(r.json(), "channel") == QStringLiteral("email") ? FakeReply::json(Json::object())
                                                                            : FakeReply::json(phoneReply);
        });
    }

    // Both codes verify, the account is created and its session signs in.
    static void scriptAccountCreation(Harness& h) {
        // The same answer serves both codes, since it does not look at the body. A test that needs
        // one code refused scripts this path itself.
        h.env.server.on("POST", kVerifyPath, FakeReply::json(Json{{"verified", true}}));
        h.env.server.on("POST", kRegisterPath, FakeReply::json(Json{{"access_token", "acc"}, {"refresh_token", "ref"}}));
        h.env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(Json{{"id", "c1"}, {"system_role", "customer"}}));
    }

    // The body of the account creation for the profile fillValidForm types, but for these two.
    static Json registration(const char* email, const char* dateOfBirth) {
        // Holds the cleaned values, not the typed ones. The otp_code is the e-mail code "111111";
        // the mobile code "222222" does not appear here, having been used only in its own verify
        // request.
        return {{"phone_number", "9876543210"},
                {"password", "Care plan 26"},
                {"full_name", "Asha Verma"},
                {"system_role", "customer"},
                {"email", email},
                {"date_of_birth", dateOfBirth},
                {"gender", "Other"},
                {"city", "Pune"},
                {"state", "Maharashtra"},
                {"pincode", "411001"},
                {"otp_code", "111111"},
                {"referral_code", "VL55"}};
    }

    // The background checks report both free; the check before sending finds one detail taken.
    static void scriptCombinedCheck(Harness& h, bool emailTaken) {
        // Only the request that carries both values reports something taken. With emailTaken false
        // it answers that the address is free and the number is not; with true it is the other way
        // round. If the single look-ups reported it too, submit would stop earlier and the
        // combined check would not be reached.
        h.env.server.on("GET", kCheckPath, [emailTaken](const RecordedRequest& r) {
            const bool combined = r.query.hasQueryItem(QStringLiteral("email")) && r.query.hasQueryItem(QStringLiteral("phone_number"));
            return FakeReply::json(combined ? Json{{"email_available", !emailTaken}, {"phone_available", emailTaken}} : bothFree());
        });
    }

    // Submits the valid profile once its details were looked up; the dialog naming the taken one.
    static QDialog* submitToDuplicateDialog(Harness& h, LoginScreen* screen) {
        // Returns a null pointer when the look-ups do not go out, so the caller's one check of the
        // dialog covers that failure too.
        fillValidForm(screen);
        if (!typedValuesChecked(h)) return nullptr;
        click(screen, QStringLiteral("regSubmitButton"));
        return waitForDialog(screen, QStringLiteral("duplicateAccountDialog"));
    }

    static bool reachCodeStage(Harness& h, LoginScreen* screen) {
        fillValidForm(screen);
        // The combined check before sending is then the last look-up.
        if (!typedValuesChecked(h)) return false;
        click(screen, QStringLiteral("regSubmitButton"));
        // The stage can appear while the second send is still to come, so both are awaited.
        // Callers can then rely on exactly two sends: a further single code makes three, a full
        // resend makes four.
        return waitUntil([screen] { return screen->isAtRegistrationCodeStage(); }) &&
               waitUntil([&h] { return h.env.server.count("POST", kSendPath) == 2; });
    }

private Q_SLOTS:
    // Gender and referral code are missing from the expected set, so an untouched form is not
    // refused because of them. The eight names listed are compared as a whole, which means that an
    // extra error fails the test as well.
    void emptyFormMarksEveryRequiredFieldAndSendsNothing() {
        Harness h;
        auto* screen = openRegistration(h);
        click(screen, QStringLiteral("regSubmitButton"));
        const QSet<QString> all = {QStringLiteral("name"), QStringLiteral("email"),   QStringLiteral("phone"),
                                   QStringLiteral("dob"),  QStringLiteral("city"),    QStringLiteral("state"),
                                   QStringLiteral("pincode"), QStringLiteral("regPassword")};
        QCOMPARE(screen->fieldErrors(), all);
        QCOMPARE(labelText(screen, QStringLiteral("regDobError")),
                 QStringLiteral("Date of birth is required to personalize your health features"));
        QVERIFY(shown(screen, QStringLiteral("regDobError")));
        // The date box is not a line edit, so its error state is read from a dynamic property on
        // the widget.
        QVERIFY(find<QWidget>(screen, QStringLiteral("dobBox"))->property("error").toBool());
        QCOMPARE(messageBarText(screen), QStringLiteral("Please fill all mandatory profile fields correctly before requesting OTP."));
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        // Counts requests on every path, so an availability look-up for an empty field would fail
        // the test too. The pause before it gives such a request time to arrive.
        QCOMPARE(h.env.server.requests().size(), 0);
    }

    // Each row spoils one field of an otherwise valid profile. The rows that pass mark the limits
    // of the rules: an address needs an at sign but no dot, and a password needs eight characters,
    // of which all may be blanks.
    void eachRuleRefusesOnlyItsOwnField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");  // empty: the profile passes
        QTest::newRow("e-mail without an at sign") << "regEmailField" << "asha.example.in" << "email";
        QTest::newRow("e-mail without a dot passes") << "regEmailField" << "asha@example" << "";
        QTest::newRow("nine-digit mobile") << "regPhoneField" << "987654321" << "phone";
        QTest::newRow("five-digit pincode") << "regPincodeField" << "41100" << "pincode";
        QTest::newRow("seven-character password") << "regPasswordField" << "1234567" << "regPassword";
        QTest::newRow("eight blanks pass") << "regPasswordField" << "        " << "";
        QTest::newRow("name of blanks") << "regNameField" << "   " << "name";
        QTest::newRow("city of blanks") << "regCityField" << "  " << "city";
    }
    void eachRuleRefusesOnlyItsOwnField() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);
        Harness h;
        // Needed by the rows that pass, which go on through the look-ups to the sending of codes.
        // In the refused rows the send path must stay unused.
        h.env.server.on("GET", kCheckPath, FakeReply::json(bothFree()));
        h.env.server.on("POST", kSendPath, FakeReply::json(Json::object()));
        auto* screen = openRegistration(h);
        fillValidForm(screen);
        // The field still holds its valid value from fillValidForm, so it is emptied before the
        // row's value is typed.
        find<QLineEdit>(screen, field)->clear();
        type(screen, field, value);
        click(screen, QStringLiteral("regSubmitButton"));
        if (error.isEmpty()) {
            QVERIFY(waitUntil([&] { return screen->isAtRegistrationCodeStage(); }));
        } else {
            QCOMPARE(screen->fieldErrors(), QSet<QString>{error});
            QTest::qWait(30);
            QVERIFY(h.env.waitForReplies());
            QCOMPARE(h.env.server.count("POST", kSendPath), 0);
            // Editing the field takes its error away.
            type(screen, field, QStringLiteral("1"));
            // The error goes because the field was edited, not because the value became valid: the
            // e-mail row still has no at sign after the "1" and yet shows no error.
            QVERIFY(screen->fieldErrors().isEmpty());
        }
    }

    // Characters other than digits are dropped first and the rest is then cut to length. "+91
    // 98765-4321099" holds fourteen digits, of which the first ten remain, so a typed country code
    // is not removed but uses up two places. In the same way "4110 012" becomes "411001".
    void numberFieldsTakeOnlyTheirDigitsAndTheReferralIsCapitalised() {
        Harness h;
        auto* screen = openRegistration(h);
        type(screen, QStringLiteral("regPhoneField"), QStringLiteral("+91 98765-4321099"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("regPhoneField"))->text(), QStringLiteral("9198765432"));
        type(screen, QStringLiteral("regPincodeField"), QStringLiteral("4110 012"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("regPincodeField"))->text(), QStringLiteral("411001"));
        type(screen, QStringLiteral("regReferralField"), QStringLiteral("vl12ab"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("regReferralField"))->text(), QStringLiteral("VL12AB"));
    }

    void datePickerOpensTwentyFourYearsBackAndStopsAtTodayAnd1920() {
        Harness h;  // the fake clock stands at 17 December 2026
        auto* screen = openRegistration(h);
        // Submitting the empty form creates the date error that the rest of the test watches:
        // Cancel has to leave it in place and a chosen date has to remove it.
        click(screen, QStringLiteral("regSubmitButton"));
        QVERIFY(screen->fieldErrors().contains(QStringLiteral("dob")));
        click(screen, QStringLiteral("dobBox"));
        QDialog* picker = waitForDialog(screen, QStringLiteral("dobPickerDialog"));
        QVERIFY(picker);
        auto* calendar = find<QCalendarWidget>(picker, QStringLiteral("dobCalendar"));
        // Counted from the year of the fake clock: 2026 less 24 gives 2002, always on 1 January.
        // The latest date allowed is the clock's own day, so no future birth date can be picked.
        QCOMPARE(calendar->selectedDate(), QDate(2002, 1, 1));
        QCOMPARE(calendar->minimumDate(), QDate(1920, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2026, 12, 17));
        click(picker, QStringLiteral("dobCancelButton"));
        QVERIFY(waitUntil([picker] { return !picker->isVisible(); }));
        QVERIFY(screen->fieldErrors().contains(QStringLiteral("dob")));

        // One day short of a birthday: on 17 December 2026 somebody born on 18 December 1996 is
        // still 29, although the years differ by 30. The date is shown with the day first.
        pickDate(screen, QDate(1996, 12, 18));
        QVERIFY(!screen->fieldErrors().contains(QStringLiteral("dob")));
        QCOMPARE(labelText(screen, QStringLiteral("dobText")), QStringLiteral("18/12/1996"));
        QCOMPARE(labelText(screen, QStringLiteral("ageTag")), QStringLiteral("29 yrs old"));
    }

    // The difference of the years is lowered by one while the birthday of this year is still to
    // come. From 1 July 1996 to 30 June 2026 that is 30 less 1. The leap-day row does the same: 28
    // February comes before the 29th, so 26 less 1 gives 25.
    void ageCountsWholeYears_data() {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::newRow("a day before the birthday") << QDate(1996, 6, 16) << QDate(2026, 6, 15) << 29;
        QTest::newRow("on the birthday") << QDate(1996, 6, 15) << QDate(2026, 6, 15) << 30;
        QTest::newRow("earlier month") << QDate(1996, 7, 1) << QDate(2026, 6, 30) << 29;
        QTest::newRow("leap day in a common year") << QDate(2000, 2, 29) << QDate(2026, 2, 28) << 25;
    }
    void ageCountsWholeYears() {
        QFETCH(QDate, birth);
        QFETCH(QDate, today);
        QFETCH(int, age);
        // The function takes both dates as arguments and needs no screen. It may return no age,
        // which would show up here as -1, a value that no row expects.
        QCOMPARE(LoginScreen::ageOn(birth, today).value_or(-1), age);
    }

    void fullRegistrationVerifiesBothCodesAndCreatesTheAccount() {
        Harness h;
        scriptCodes(h);
        scriptAccountCreation(h);
        auto* screen = openRegistration(h);
        QVERIFY(reachCodeStage(h, screen));

        const auto checks = h.env.server.requests("GET", kCheckPath);
        QVERIFY(!checks.isEmpty());
        // The last look-up is the combined one made on submit, because reachCodeStage waited for
        // the background ones first. The raw target is compared here, so the at sign appears in
        // its encoded form.
        QCOMPARE(QString::fromLatin1(checks.last().target),
                 kCheckPath + QStringLiteral("?email=asha.verma%40example.in&phone_number=9876543210"));
        const auto sends = h.env.server.requests("POST", kSendPath);
        // The order is fixed: the e-mail code is sent first and its request names the number too,
        // while the second request carries the number alone.
        QCOMPARE(body(sends.at(0)), dumped({{"email", "asha.verma@example.in"}, {"phone_number", "9876543210"},
                                            {"channel", "email"}, {"purpose", "registration"}}));
        QCOMPARE(body(sends.at(1)), dumped({{"phone_number", "9876543210"}, {"channel", "phone"}, {"purpose", "registration"}}));
        // Nobody is signed in yet, so the sends must go out without an authorization header.
        for (const auto& request : sends) QVERIFY(!request.hasHeader("authorization"));
        QCOMPARE(messageBarText(screen),
                 QStringLiteral("Verification codes sent! WhatsApp code sent to 9876543210. Check email for email code."));
        // The address is shown with the capitals the patient typed but without the blanks, unlike
        // the one in the requests, which is in small letters.
        QCOMPARE(labelText(screen, QStringLiteral("emailSentTo")), QStringLiteral("Sent to: Asha.Verma@Example.in (Check Spam/Junk)"));
        QCOMPARE(labelText(screen, QStringLiteral("mobileSentTo")), QStringLiteral("Sent via WhatsApp to +91 9876543210"));
        QVERIFY(!find<QAbstractButton>(screen, QStringLiteral("regResendButton"))->isEnabled());

        type(screen, QStringLiteral("regEmailOtpField"), QStringLiteral("111111"));
        type(screen, QStringLiteral("regPhoneOtpField"), QStringLiteral("222222"));
        // Return in the second code field starts the verification, just as the button does.
        QTest::keyClick(find<QLineEdit>(screen, QStringLiteral("regPhoneOtpField")), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.env.auth().status() == AuthStatus::authenticated; }));

        const auto verifies = h.env.server.requests("POST", kVerifyPath);
        QCOMPARE(verifies.size(), 2);
        // The e-mail code is verified before the mobile code, and each request names only the
        // detail its code was sent to.
        QCOMPARE(body(verifies.at(0)), dumped({{"email", "asha.verma@example.in"}, {"code", "111111"}, {"purpose", "registration"}}));
        QCOMPARE(body(verifies.at(1)), dumped({{"phone_number", "9876543210"}, {"code", "222222"}, {"purpose", "registration"}}));
        const auto registers = h.env.server.requests("POST", kRegisterPath);
        QCOMPARE(registers.size(), 1);
        // The date goes out with the year first, "1994-08-05", whereas the screen shows it as
        // 05/08/1994.
        QCOMPARE(body(registers.first()), dumped(registration("asha.verma@example.in", "1994-08-05")));
        // The router, not the screen, changes the page once the session is signed in.
        QCOMPARE(h.nav().depth(), 0);
        QCOMPARE(h.nav().currentPage(), screen);
    }

    // Goes through the whole registration without a single click, so it fails when a field drops
    // out of the Tab order, a key stops working or the focus does not follow a change of stage. It
    // starts on the sign-in form in order to include the mode switch.
    void keyboardAloneRegistersThePatient() {
        Harness h;
        scriptCodes(h);
        scriptAccountCreation(h);
        h.asRoot(new LoginScreen(h.env.services()));
        QVERIFY(waitForFocus(QStringLiteral("loginIdField")));
        // Past the sign-in's fields, main button and link to the mode switch, whose segments
        // are one Tab stop and switch with the arrow keys.
        QCOMPARE(tabThrough(4).last(), QStringLiteral("signInTab"));
        // The arrow does more than move the focus: it switches the mode, and the focus then goes
        // to the first field of the registration form.
        press(Qt::Key_Right);
        QVERIFY(waitForFocus(QStringLiteral("regNameField")));

        // Return moves on from field to field, Tab as well; the chips and the date box in between.
        typeHere(QStringLiteral("Asha Verma"));
        press(Qt::Key_Return);
        typeHere(QStringLiteral("asha@example.in"));
        press(Qt::Key_Return);
        typeHere(QStringLiteral("9876543210"));
        // The chips are one Tab stop too: the arrows choose.
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("genderFemale"));
        // Two steps to the right lead from genderFemale past one chip to genderOther, the value
        // that the expected body holds.
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("genderOther"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("dobBox"));
        press(Qt::Key_Space);
        QDialog* picker = waitForDialog(h.window.get(), QStringLiteral("dobPickerDialog"));
        QVERIFY(picker);
        // Keys go to the focused widget of the active window, so the dialog has to be active
        // before the next key is pressed.
        QVERIFY(waitUntil([picker] { return QApplication::activeWindow() == picker; }));
        // This is the object name that Qt gives the day grid inside QCalendarWidget. With the
        // focus there, the arrows and Return act on dates straight away.
        QCOMPARE(focusedName(), QStringLiteral("qt_calendar_calendarview"));
        press(Qt::Key_Return);  // the date it opens on: 1 January, 24 years back
        QVERIFY(waitUntil([picker] { return !picker->isVisible(); }));
        // A window manager gives the window back its activation; the offscreen platform does not.
        h.window->activateWindow();
        QVERIFY(waitForFocus(QStringLiteral("dobBox")));
        press(Qt::Key_Tab);
        typeHere(QStringLiteral("Pune"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("regStateField"));
        // Typing selects the entry that begins with these letters, so "Maha" is enough for
        // Maharashtra.
        typeHere(QStringLiteral("Maha"));
        press(Qt::Key_Tab);
        typeHere(QStringLiteral("411001"));
        press(Qt::Key_Tab);
        typeHere(QStringLiteral("Care plan 26"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("regReferralField"));
        typeHere(QStringLiteral("vl55"));
        // In the last field Return has no next field to move to, so it submits the form.
        press(Qt::Key_Return);

        QVERIFY(waitForFocus(QStringLiteral("regEmailOtpField")));
        // The focus can reach the code field before the second send has gone out, so the test
        // waits for both sends before it enters the codes.
        QVERIFY(waitUntil([&h] { return h.env.server.count("POST", kSendPath) == 2; }));
        typeHere(QStringLiteral("111111"));
        // Return in the first code field moves to the second one; only there does it start the
        // verification.
        press(Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("regPhoneOtpField"));
        typeHere(QStringLiteral("222222"));
        press(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.env.auth().status() == AuthStatus::authenticated; }));
        const auto registers = h.env.server.requests("POST", kRegisterPath);
        QCOMPARE(registers.size(), 1);
        // The birth date is the one the dialog opened on, 1 January 2002, because Return accepted
        // it unchanged.
        QCOMPARE(body(registers.first()), dumped(registration("asha@example.in", "2002-01-01")));
    }

    void refusedDetailsPutTheFocusOnTheFirstFieldToCorrect() {
        Harness h;
        auto* screen = openRegistration(h);
        QVERIFY(waitForFocus(QStringLiteral("regNameField")));
        typeHere(QStringLiteral("Asha Verma"));
        press(Qt::Key_Return);
        typeHere(QStringLiteral("no-at-sign"));
        // The name is valid and the e-mail is not, while the number and others further down are
        // still empty. The focus must land on the first wrong field in form order, not on the last
        // one or on the name.
        click(screen, QStringLiteral("regSubmitButton"));
        QVERIFY(waitForFocus(QStringLiteral("regEmailField")));
        QVERIFY(screen->fieldErrors().contains(QStringLiteral("email")));
        QVERIFY(!screen->fieldErrors().contains(QStringLiteral("name")));
    }

    void takenAddressFromTheBackgroundCheckStopsSubmitAtOnce() {
        Harness h;
        // Unlike the scripts of the other duplicate tests, this one answers single look-ups with a
        // taken address, so the screen knows about it before submit.
        h.env.server.on("GET", kCheckPath,
                        FakeReply::json(Json{{"email_available", false}, {"email_error", "Email already registered"}}));
        auto* screen = openRegistration(h);
        fillValidForm(screen);
        QVERIFY(typedValuesChecked(h));
        // typedValuesChecked shows only that the look-ups were sent. Waiting until one of the
        // checks holds an error makes sure that the answer has arrived, otherwise submit could
        // still take the other way through the combined check.
        const auto checks = screen->findChildren<AvailabilityCheck*>();
        QVERIFY(waitUntil([&checks] {
            return std::any_of(checks.begin(), checks.end(), [](AvailabilityCheck* c) { return c->takenError().has_value(); });
        }));
        const int looksUps = h.env.server.count("GET", kCheckPath);
        click(screen, QStringLiteral("regSubmitButton"));
        QDialog* dialog = waitForDialog(screen, QStringLiteral("duplicateAccountDialog"));
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, QStringLiteral("duplicateMessage")), QStringLiteral("Email already registered"));
        // The number of look-ups is unchanged after submit: the known result opened the dialog
        // without asking the server again, and the dialog shows the server's own wording.
        QCOMPARE(h.env.server.count("GET", kCheckPath), looksUps);
        QCOMPARE(h.env.server.count("POST", kSendPath), 0);
        click(dialog, QStringLiteral("duplicateOkButton"));
        QVERIFY(waitUntil([dialog] { return !dialog->isVisible(); }));
        // OK only closes the dialog. The patient stays on the registration form and can correct
        // the address.
        QVERIFY(screen->isRegistration());
    }

    // The scripted reply holds only the two flags and no error text, so these are the screen's own
    // messages for each taken detail.
    void combinedCheckNamesTheTakenAccountDetail_data() {
        QTest::addColumn<bool>("emailTaken");
        QTest::addColumn<QString>("message");
        QTest::newRow("mobile number") << false << QStringLiteral("This mobile number is already in use by an existing account.");
        QTest::newRow("e-mail address") << true << QStringLiteral("This email is already in use by an existing account.");
    }
    void combinedCheckNamesTheTakenAccountDetail() {
        QFETCH(bool, emailTaken);
        QFETCH(QString, message);
        Harness h;
        scriptCombinedCheck(h, emailTaken);
        auto* screen = openRegistration(h);
        QDialog* dialog = submitToDuplicateDialog(h, screen);
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, QStringLiteral("duplicateMessage")), message);
        // A taken detail must stop the registration before any code is sent.
        QCOMPARE(h.env.server.count("POST", kSendPath), 0);
        click(dialog, QStringLiteral("duplicateOkButton"));
        QVERIFY(waitUntil([dialog] { return !dialog->isVisible(); }));
    }

    void combinedCheckNamesTheTakenNumberAndGoToLogInFillsTheId() {
        Harness h;
        scriptCombinedCheck(h, false);
        auto* screen = openRegistration(h);
        QDialog* dialog = submitToDuplicateDialog(h, screen);
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, QStringLiteral("duplicateMessage")),
                 QStringLiteral("This mobile number is already in use by an existing account."));
        QCOMPARE(h.env.server.count("POST", kSendPath), 0);

        click(dialog, QStringLiteral("goToLoginButton"));
        QVERIFY(waitUntil([&] { return !screen->isRegistration(); }));
        // The e-mail address is filled in even though the mobile number was the one taken. It
        // keeps its capitals and loses its outer blanks.
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("loginIdField"))->text(), QStringLiteral("Asha.Verma@Example.in"));
        // What is left to type is the password.
        h.window->activateWindow();
        QVERIFY(waitForFocus(QStringLiteral("loginPasswordField")));
        // The registration form kept its text; the switch clears both forms.
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("regCityField"))->text(), QStringLiteral(" Pune "));
        // The way through the dialog leaves the registration text alone, but a click on a tab
        // clears. This is why the city is still there before the click and gone after it.
        click(screen, QStringLiteral("registerTab"));
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("regCityField"))->text().isEmpty());
        click(screen, QStringLiteral("signInTab"));
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("loginIdField"))->text().isEmpty());
    }

    void failedAvailabilityCheckLetsTheRegistrationGoOn() {
        Harness h;
        // Background look-ups and the combined check all fail with 503. An unanswered question
        // about availability does not count as taken, so the code stage must still be reached.
        h.env.server.on("GET", kCheckPath, FakeReply::json(Json{{"detail", "down"}}, 503));
        h.env.server.on("POST", kSendPath, FakeReply::json(Json::object()));
        auto* screen = openRegistration(h);
        fillValidForm(screen);
        click(screen, QStringLiteral("regSubmitButton"));
        QVERIFY(waitUntil([&] { return screen->isAtRegistrationCodeStage(); }));
    }

    void smsChannelFromTheServerSwitchesTheMobileTexts() {
        Harness h;
        // The screen asked for the "phone" channel, but the reply names "sms". The screen has to
        // follow the reply, and the server's message is placed in the middle of its own text.
        scriptCodes(h, Json{{"channel", "sms"}, {"message", "SMS fallback used."}});
        auto* screen = openRegistration(h);
        QVERIFY(reachCodeStage(h, screen));
        QVERIFY(screen->usesSmsForMobileCode());
        QCOMPARE(messageBarText(screen), QStringLiteral("Verification codes sent! SMS fallback used. Check email for email code."));
        QCOMPARE(labelText(screen, QStringLiteral("mobileCodeTitle")), QStringLiteral("2. Mobile (SMS) Verification Code"));
        QCOMPARE(labelText(screen, QStringLiteral("mobileSentTo")), QStringLiteral("Sent via SMS to +91 9876543210"));
        // The mobile code already comes by SMS, so the button that would switch to it is hidden.
        QVERIFY(!shown(screen, QStringLiteral("sendSmsButton")));

        auto* resend = find<QAbstractButton>(screen, QStringLiteral("regResendButton"));
        QVERIFY(waitUntil([&] { return resend->isEnabled(); }));
        QCOMPARE(resend->text(), QStringLiteral("Resend (SMS)"));
        click(screen, QStringLiteral("regResendButton"));
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSendPath) == 4; }));
        // The resend sends both codes again, making four in total. The mobile one is the last, and
        // it now asks for "sms" directly instead of starting with "phone" again.
        QCOMPARE(json::str(h.env.server.requests("POST", kSendPath).at(3).json(), "channel"), QStringLiteral("sms"));
    }

    void sendOtpToMobileSendsOnlyTheSmsCode() {
        Harness h;
        scriptCodes(h);
        auto* screen = openRegistration(h);
        QVERIFY(reachCodeStage(h, screen));
        // Waiting for 0 makes the later check useful: a count above 0 after the click can then
        // only come from a new countdown.
        QVERIFY(waitUntil([&] { return screen->resendSecondsLeft() == 0; }));
        click(screen, QStringLiteral("sendSmsButton"));
        // Exactly one more send: the e-mail code is not requested again.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSendPath) == 3; }));
        QCOMPARE(body(h.env.server.requests("POST", kSendPath).at(2)),
                 dumped({{"phone_number", "9876543210"}, {"channel", "sms"}, {"purpose", "registration"}}));
        QVERIFY(waitUntil([&] { return screen->resendSecondsLeft() > 0; }));
        QCOMPARE(messageBarText(screen), QStringLiteral("Verification code sent via SMS to 9876543210."));
        // The scripted reply to this request still names the "phone" channel, so here the change
        // to SMS comes from the patient's choice and not from the server's answer.
        QVERIFY(screen->usesSmsForMobileCode());
        QVERIFY(!shown(screen, QStringLiteral("sendSmsButton")));
    }

    void shortCodesAreRefusedWithoutARequest() {
        Harness h;
        scriptCodes(h);
        auto* screen = openRegistration(h);
        QVERIFY(reachCodeStage(h, screen));
        type(screen, QStringLiteral("regEmailOtpField"), QStringLiteral("12345"));
        click(screen, QStringLiteral("verifyCreateButton"));
        // The mobile code is still empty at this point, yet only the e-mail code is marked. The
        // codes are checked in order and the first short one ends the attempt.
        QCOMPARE(screen->fieldErrors(), QSet<QString>{QStringLiteral("regEmailOtp")});
        QCOMPARE(labelText(screen, QStringLiteral("regEmailOtpError")), QStringLiteral("Enter 6-digit email code"));
        QCOMPARE(messageBarText(screen), QStringLiteral("Please enter the 6-digit verification code sent to your email."));
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kVerifyPath), 0);
    }

    void acceptedEmailCodeIsNotCheckedAgainAfterAWrongMobileCode() {
        Harness h;
        scriptCodes(h);
        // An e-mail code is accepted whatever it is, while the mobile code must be "222222". The
        // two are told apart by the field in the body, since both use the same path.
        h.env.server.on("POST", kVerifyPath, [](const RecordedRequest& r) {
            if (json::has(r.json(), "email")) return FakeReply::json(Json{{"verified", true}});
            return json::str(r.json(), "code") == QStringLiteral("222222") ? FakeReply::json(Json{{"verified", true}})
                                                                          : FakeReply::json(Json{{"detail", "Wrong code"}}, 400);
        });
        h.env.server.on("POST", kRegisterPath, FakeReply::json(Json{{"access_token", "acc"}}));
        h.env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(Json{{"id", "c1"}, {"system_role", "customer"}}));
        auto* screen = openRegistration(h);
        QVERIFY(reachCodeStage(h, screen));
        type(screen, QStringLiteral("regEmailOtpField"), QStringLiteral("111111"));
        type(screen, QStringLiteral("regPhoneOtpField"), QStringLiteral("999999"));
        click(screen, QStringLiteral("verifyCreateButton"));
        QVERIFY(waitUntil([&] { return messageBarText(screen) == QStringLiteral("Phone verification failed: Wrong code"); }));
        // The first code was accepted before the second one failed, and this partial result has to
        // stay visible. The account must not be requested until both have passed.
        QVERIFY(shown(screen, QStringLiteral("emailVerifiedIcon")));
        QVERIFY(!shown(screen, QStringLiteral("phoneVerifiedIcon")));
        QCOMPARE(h.env.server.count("POST", kRegisterPath), 0);

        auto* phoneCode = find<QLineEdit>(screen, QStringLiteral("regPhoneOtpField"));
        phoneCode->clear();
        type(screen, QStringLiteral("regPhoneOtpField"), QStringLiteral("222222"));
        click(screen, QStringLiteral("verifyCreateButton"));
        QVERIFY(waitUntil([&] { return h.env.auth().status() == AuthStatus::authenticated; }));
        const auto verifies = h.env.server.requests("POST", kVerifyPath);
        // Three in all: the e-mail code, the wrong mobile code and the right one. A fourth would
        // mean that the accepted e-mail code had been sent again, and the last body confirms that
        // the retry was for the number.
        QCOMPARE(verifies.size(), 3);
        QVERIFY(json::has(verifies.at(2).json(), "phone_number"));
    }

    void failedAccountCreationShowsTheReasonAndRepeatsOnlyTheCreation() {
        Harness h;
        scriptCodes(h);
        h.env.server.on("POST", kVerifyPath, FakeReply::json(Json{{"verified", true}}));
        // The queued reply is used up by the first attempt to create the account; the standing
        // reply set on the next line answers the second.
        h.env.server.enqueue("POST", kRegisterPath, FakeReply::json(Json{{"detail", "Referral code is not valid"}}, 400));
        h.env.server.on("POST", kRegisterPath, FakeReply::json(Json{{"access_token", "acc"}}));
        h.env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(Json{{"id", "c1"}, {"system_role", "customer"}}));
        auto* screen = openRegistration(h);
        QVERIFY(reachCodeStage(h, screen));
        type(screen, QStringLiteral("regEmailOtpField"), QStringLiteral("111111"));
        type(screen, QStringLiteral("regPhoneOtpField"), QStringLiteral("222222"));
        click(screen, QStringLiteral("verifyCreateButton"));
        QVERIFY(waitUntil([&] { return messageBarText(screen) == QStringLiteral("Referral code is not valid"); }));
        QCOMPARE(h.env.auth().status(), AuthStatus::unauthenticated);
        // The message can appear while the screen is still finishing the failed attempt, and a
        // click on a disabled button would do nothing, so the test waits until the button is
        // usable.
        QVERIFY(waitUntil([&] { return find<QAbstractButton>(screen, QStringLiteral("verifyCreateButton"))->isEnabled(); }));
        click(screen, QStringLiteral("verifyCreateButton"));
        QVERIFY(waitUntil([&] { return h.env.auth().status() == AuthStatus::authenticated; }));
        // Both codes were verified once, during the first attempt. The second click repeats only
        // the creation, which is why that path counts two as well.
        QCOMPARE(h.env.server.count("POST", kVerifyPath), 2);
        QCOMPARE(h.env.server.count("POST", kRegisterPath), 2);
    }

    void resendEmptiesBothCodesAndAsksForBothAgain() {
        Harness h;
        scriptCodes(h);
        // Accepts the e-mail code and refuses the mobile one, so that there is an accepted code
        // whose state the resend has to undo.
        h.env.server.on("POST", kVerifyPath, [](const RecordedRequest& r) {
            return json::has(r.json(), "email") ? FakeReply::json(Json{{"verified", true}})
                                                : FakeReply::json(Json{{"detail", "Wrong code"}}, 400);
        });
        auto* screen = openRegistration(h);
        QVERIFY(reachCodeStage(h, screen));
        type(screen, QStringLiteral("regEmailOtpField"), QStringLiteral("111111"));
        type(screen, QStringLiteral("regPhoneOtpField"), QStringLiteral("999999"));
        click(screen, QStringLiteral("verifyCreateButton"));
        QVERIFY(waitUntil([&] { return shown(screen, QStringLiteral("emailVerifiedIcon")); }));

        auto* resend = find<QAbstractButton>(screen, QStringLiteral("regResendButton"));
        QVERIFY(waitUntil([&] { return resend->isEnabled(); }));
        QCOMPARE(resend->text(), QStringLiteral("Resend OTP"));
        click(screen, QStringLiteral("regResendButton"));
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSendPath) == 4; }));
        // New codes replace the old ones, so the mark of the accepted e-mail code must go together
        // with both texts. It would otherwise vouch for a code that is no longer the current one.
        QVERIFY(waitUntil([&] { return !shown(screen, QStringLiteral("emailVerifiedIcon")); }));
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("regEmailOtpField"))->text().isEmpty());
        QVERIFY(find<QLineEdit>(screen, QStringLiteral("regPhoneOtpField"))->text().isEmpty());
        QVERIFY(resend->text().startsWith(QStringLiteral("Resend (")));
    }

    void editDetailsKeepsTheValuesAndTheCountdown() {
        Harness h;
        scriptCodes(h);
        auto* screen = openRegistration(h);
        QVERIFY(reachCodeStage(h, screen));
        click(screen, QStringLiteral("editDetailsButton"));
        QVERIFY(!screen->isAtRegistrationCodeStage());
        QVERIFY(screen->resendSecondsLeft() > 0);
        // The blanks around the name are still there: values are cleaned for the requests, not in
        // the fields.
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("regNameField"))->text(), QStringLiteral("  Asha Verma "));
        QCOMPARE(labelText(screen, QStringLiteral("dobText")), QStringLiteral("05/08/1994"));
        // "Submit" is not held back by the countdown.
        click(screen, QStringLiteral("regSubmitButton"));
        // Two more sends go out while the resend countdown is still running. It holds back the
        // resend button only, not a new submit with edited details.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSendPath) == 4; }));
    }
};

// Gives this test its own main() and application object, so it runs as a separate program. The moc
// include has to stay at the end of the file, after the class it describes.
QTEST_MAIN(PatientRegistrationTest)
#include "patient_registration_test.moc"
