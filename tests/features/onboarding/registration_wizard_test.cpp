// The doctor and practice application and the student application are one wizard with two
// configurations; the shared behaviour is tested for both from one table, each form's own details
// in the tests after it.

#include "features/onboarding/clinic_registration_screen.h"
#include "features/student/student_registration_screen.h"
#include "../auth/sign_in_test_helpers.h"

#include "core/widgets/otp_code_field.h"
#include "core/widgets/searchable_selection_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QLayout>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace signin_test;

namespace {

// The tests drive a real wizard screen against a scripted server that is keyed by method and path,
// and these three paths are the ones they script and count. A test fills step 1, has two codes
// sent, verifies both, fills the later steps and submits, and the helpers below each bring a fresh
// screen to one of those points. They build on one another: `reachVerified` calls `reachCodes`,
// which calls `answerCodes`, `fillIdentity` and `sendCodes`. Replies must be set before the click
// that needs them, and files must be queued before the upload button is pressed.
const QString kSend = QStringLiteral("/auth/otp/send");
const QString kVerify = QStringLiteral("/auth/otp/verify");
const QString kApply = QStringLiteral("/onboarding/clinic-registration");

// Maps "doctor" to the clinic form and any other string to the student form, so a misspelt kind in
// a data row would silently test the student form. The caller hands the new screen to the harness,
// through `pushed` or `asRoot`.
RegistrationWizard* makeScreen(const QString& kind, ServiceRegistry& services) {
    if (kind == QStringLiteral("doctor")) return new ClinicRegistrationScreen(services);
    return new StudentRegistrationScreen(services);
}

// Starts with the PDF header, because the type check reads the content as well as the name, and
// pads with 'x' up to `size`. The header has 9 bytes, so `pdf(64)` adds 55. A `size` below 9 adds
// nothing and gives the bare header. The exact length matters to the rows at the 10 MB limit.
QByteArray pdf(int size = 64) {
    QByteArray out("%PDF-1.4\n");
    out.append(QByteArray(std::max(0, size - int(out.size())), 'x'));
    return out;
}
// Starts with the 8-byte PNG signature and pads with zero bytes, so `png(64)` is the signature and
// 56 zeros. Two sizes differ in their bytes, which is how a test tells a file read again from the
// one first picked.
QByteArray png(int size = 64) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out.append(QByteArray(std::max(0, size - 8), '\0'));
    return out;
}

// Exact JSON bodies compare as their compact text, keys in the order sent.
QString dump(const Json& json) { return QString::fromStdString(json.dump()); }

// Sets standing replies that accept any number of sends and verifications. A reply queued with
// `enqueue` is used up before these, so a test can have one request refused and still let later
// ones through. The null message leaves the wizard to show its own text about the codes, where the
// SMS test supplies a message and expects to see that.
void answerCodes(Harness& h) {
    h.env.server.on("POST", kSend, FakeReply::json(Json{{"message", nullptr}}));
    h.env.server.on("POST", kVerify, FakeReply::json(Json{{"verified", true}}));
}

void fillIdentity(QWidget* screen, const QString& email = QStringLiteral("  Dr.Asha@Clinic.IN ")) {
    type(screen, QStringLiteral("fullNameField"), QStringLiteral(" Asha Rao "));
    type(screen, QStringLiteral("phoneField"), QStringLiteral("9876543210"));
    type(screen, QStringLiteral("emailField"), email);
    type(screen, QStringLiteral("passwordField"), QStringLiteral("pass word1"));
}

// Runs the posted events (layout requests among them) until none is left: a panel that has just
// appeared is laid out before it is clicked, without a fixed wait.
void settle() {
    // Handling one event can post another, such as a layout request passed up to the parent, so
    // one round may not be enough.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Lets the resend countdown run out at a millisecond per second instead of the tests' usual
// hundredth of its speed (0.6 s), then goes back to that speed.
bool runOutCountdown(Harness& h, RegistrationWizard* screen) {
    // The intervals are a service shared by the whole harness, so the scale is saved here and put
    // back below. `waitUntil` reports a timeout by returning false, so the old scale comes back in
    // that case too.
    TimerIntervals& intervals = h.env.services().get<TimerIntervals>();
    const double scale = intervals.scale();
    intervals.setScale(1e-6);
    const bool done = waitUntil([&] { return screen->resendSecondsLeft() == 0; });
    intervals.setScale(scale);
    return done;
}

// Works for a first sending as well as a later one, because it counts from the number of sends
// already logged. Success means two more requests, one for the e-mail and one for the phone, and a
// screen that is no longer loading. If the e-mail request is refused the second one does not come
// and this waits until it times out, so a test of that refusal has to click the button itself.
bool sendCodes(Harness& h, RegistrationWizard* screen) {
    const int before = h.env.server.count("POST", kSend);
    click(screen, QStringLiteral("sendCodesButton"));
    const bool sent = waitUntil([&] { return h.env.server.count("POST", kSend) >= before + 2 && !screen->isLoading(); });
    // The codes panel has just appeared: let its layout settle before it is clicked.
    settle();
    // The layout is settled whether or not the codes went out, so a false result leaves the screen
    // in a steady state too.
    return sent;
}

// Clears both fields before typing, so a second call replaces the codes of an earlier one instead
// of adding digits to them. An empty argument leaves that field empty, which is how a missing code
// is tested.
void typeCodes(QWidget* screen, const QString& email = QStringLiteral("123456"), const QString& phone = QStringLiteral("654321")) {
    find<QLineEdit>(screen, QStringLiteral("emailCodeField"))->clear();
    find<QLineEdit>(screen, QStringLiteral("mobileCodeField"))->clear();
    type(screen, QStringLiteral("emailCodeField"), email);
    type(screen, QStringLiteral("mobileCodeField"), phone);
}

// Fills step 1 and sends both codes.
bool reachCodes(Harness& h, RegistrationWizard* screen) {
    // The replies have to be in place before the click in `sendCodes`, since the requests go out
    // from there.
    answerCodes(h);
    fillIdentity(screen);
    return sendCodes(h, screen);
}

// Sends both codes, then verifies the e-mail code while the server refuses the mobile one.
bool reachEmailOnlyVerified(Harness& h, RegistrationWizard* screen) {
    // A false result here means the codes panel was not reached, so there would be no code fields
    // to type into.
    if (!reachCodes(h, screen)) return false;
    // The order of the two queued replies matters: the wizard verifies the e-mail code first and
    // the mobile code second, so the first reply accepts the e-mail and the 400 hits the mobile.
    // Once both are used up, the standing reply from `answerCodes` accepts whatever is verified
    // later.
    h.env.server.enqueue("POST", kVerify, FakeReply::json(Json{{"verified", true}}));
    h.env.server.enqueue("POST", kVerify, FakeReply::json(Json{{"detail", "Invalid or expired code."}}, 400));
    typeCodes(screen);
    click(screen, QStringLiteral("verifyCodesButton"));
    // The refusal's text is the sign that both requests were answered, as it belongs to the second
    // one.
    return waitUntil([&] { return messageBarText(screen) == QStringLiteral("Invalid or expired code."); });
}

// Types the codes and presses Verify; true once the identity is verified.
bool verifyCodes(RegistrationWizard* screen, const QString& email = QStringLiteral("123456"),
                 const QString& phone = QStringLiteral("654321")) {
    // Both codes are typed again even if one of them is already verified. Typing a verified code
    // again does not undo its verification, as the partial verification test relies on.
    typeCodes(screen, email, phone);
    click(screen, QStringLiteral("verifyCodesButton"));
    // Waits for the whole identity, so it returns false after a timeout when either code is
    // refused.
    return waitUntil([screen] { return screen->isIdentityVerified(); });
}

// Fills step 1, sends and verifies both codes.
bool reachVerified(Harness& h, RegistrationWizard* screen) {
    if (!reachCodes(h, screen)) return false;
    const bool verified = verifyCodes(screen);
    // The later steps have just been opened, and they need their layout before a test clicks in
    // them.
    settle();
    return verified;
}

// Chooses `row` in the next searchable selection dialog by typing it and pressing Return.
void pickInDialog(QWidget* screen, const QString& pickField, const QString& typed, int downPresses = 0) {
    // `downPresses` chooses the row. Text that is just part of an entry puts a row for the typed
    // text itself first, so "tamil" needs one press of Down to reach "Tamil Nadu". Text that
    // equals an entry, whatever its capitals, has no such row, so "goa" needs none. Zero presses
    // after a text that matches nothing takes the typed text as a write-in.
    auto* field = find<QLineEdit>(screen, pickField);
    // A failed QVERIFY in a helper returns from the helper and marks the test as failed, but the
    // calling test goes on with its next line. The first failure reported is therefore the one to
    // look at. The field must be read-only, because its value comes from the dialog and not from
    // typing.
    QVERIFY(field && field->isReadOnly());
    QTest::mouseClick(field, Qt::LeftButton);
    QDialog* dialog = waitForDialog(screen, QStringLiteral("searchableSelectionDialog"));
    QVERIFY(dialog);
    auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("selectionSearchField"));
    QTest::keyClicks(search, typed);
    for (int i = 0; i < downPresses; ++i) QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Return);
    // The dialog may be deleted as it closes, so the wait holds it by a QPointer, which turns null
    // then, and counts either a deleted or a hidden dialog as closed. A plain pointer could dangle
    // between two polls.
    QVERIFY(waitUntil([dialog = QPointer<QDialog>(dialog)] { return !dialog || !dialog->isVisible(); }));
    settle();
}

void chooseIndex(QWidget* screen, const QString& box, int index) {
    // Sets the index from code without opening the list. Qt then emits `currentIndexChanged` but
    // not `activated`, and nothing at all if the index is already the current one.
    auto* combo = find<QComboBox>(screen, box);
    QVERIFY(combo);
    combo->setCurrentIndex(index);
}

// `practiceType` is the index in the practice box: 0 is a new clinic with online consultation, 1
// an existing offline clinic and 2 online only. For 0 and 1 the form also asks for a clinic name
// and address, which the caller has to fill in. The later steps must be open, so this comes after
// `reachVerified`.
void fillDoctorDetails(QWidget* screen, int practiceType) {
    chooseIndex(screen, QStringLiteral("doctorStreamField"), 1);   // allopathy
    // The one press of Down in these picks steps past the write-in row to the matching entry.
    // Without it, the application would carry "mbbs" instead of "MBBS - Bachelor of Medicine,
    // Bachelor of Surgery".
    pickInDialog(screen, QStringLiteral("qualificationField"), QStringLiteral("mbbs"), 1);
    pickInDialog(screen, QStringLiteral("universityField"), QStringLiteral("christian medical"), 1);
    type(screen, QStringLiteral("registrationNumberField"), QStringLiteral("  NMC-1234 "));
    pickInDialog(screen, QStringLiteral("councilField"), QStringLiteral("national medical"), 1);
    pickInDialog(screen, QStringLiteral("stateField"), QStringLiteral("tamil"), 1);
    chooseIndex(screen, QStringLiteral("practiceTypeField"), practiceType);
}

// Stream, programme and year keep what the form opens with: homoeopathy, BHMS and "3rd Year BHMS".
// The roll number has blanks around it and is expected as "A12", inside "3rd Year BHMS (Roll:
// A12)".
void fillStudentDetails(QWidget* screen) {
    pickInDialog(screen, QStringLiteral("collegeField"), QStringLiteral("sarada krishna"), 1);
    pickInDialog(screen, QStringLiteral("collegeStateField"), QStringLiteral("tamil"), 1);
    type(screen, QStringLiteral("rollNumberField"), QStringLiteral("  A12 "));
}

// Fills the later steps of either form; the doctor's practice is online only.
void fillDetails(QWidget* screen, const QString& kind) {
    // Practice type 2 needs no clinic name or address, so the tests that run for both kinds have
    // nothing more to type for the doctor.
    if (kind == QStringLiteral("doctor")) fillDoctorDetails(screen, 2);
    else fillStudentDetails(screen);
}

// Adds the answer to one future file choice, holding one file. Note the order: `PickedFile` takes
// the path before the bytes, this helper after them. Without a path the file exists just in
// memory. With one, the wizard reads the file from disk again when the application is sent, so a
// test can delete or change it in between.
void queuePick(Harness& h, const QString& name, const QByteArray& bytes, const QString& path = {}) {
    h.env.files->picks.push_back({PickedFile{name, path, bytes}});
}

// A document's slot name is the base of its widgets' names and also the name of its part in the
// request: "profile_photo" has the button "profile_photoUpload". The pick must be queued
// beforehand, as the click asks for a file.
void upload(QWidget* screen, const QString& field) {
    click(screen, field + QStringLiteral("Upload"));
    (void)waitForPosted();
}
// Picks and uploads every document the application needs: the photo and the kind's certificates.
void uploadRequiredDocuments(Harness& h, QWidget* screen, const QString& kind) {
    // For the doctor these two are enough with practice type 2, where the degree certificate is
    // the one that counts. The student form needs all three of its documents.
    const QStringList slots = kind == QStringLiteral("doctor")
                                  ? QStringList{"profile_photo", "medical_degree_certificate"}
                                  : QStringList{"profile_photo", "college_id_card", "last_semester_marks_certificate"};
    for (const QString& slot : slots) {
        const bool photo = slot == QStringLiteral("profile_photo");
        // Name and content have to agree, since both are checked: the photo is a PNG called
        // "me.png", the others are PDFs named after their slot, such as "college_id_card.pdf".
        queuePick(h, photo ? QStringLiteral("me.png") : slot + QStringLiteral(".pdf"), photo ? png() : pdf());
        upload(screen, slot);
    }
}

// Gives the text parts as "name=value" in the order they were sent, so comparing the list checks
// names, values and order together, and an extra or missing field shows up as well.
QStringList textFields(const RecordedRequest& r) {
    QStringList out;
    for (const MultipartPart& p : r.parts) {
        if (!p.isFile) out << QString::fromUtf8(p.name + "=" + p.data);
    }
    return out;
}

// Gives the file parts as "name|file name|content type", in the order sent. The bytes are left
// out; a test that cares about them reads the part's data itself.
QStringList fileParts(const RecordedRequest& r) {
    QStringList out;
    for (const MultipartPart& p : r.parts) {
        if (p.isFile) out << QString::fromUtf8(p.name + "|" + p.fileName + "|" + p.contentType);
    }
    return out;
}

}  // namespace

// Every test builds its own harness and screen, so none depends on what another left behind and
// they can run in any order or alone. The test functions are private slots because Qt Test finds
// and runs those by itself. `addConfigurations` stands before the slots so that it is not taken
// for a test. The tests shared by both forms get one row per form from it.
class RegistrationWizardTest : public QObject {
    Q_OBJECT

    static void addConfigurations() {
        // The columns are set up first, and each row must then give a value for every column in
        // the same order. A test fetches the ones it needs by name and type. Qt Test turns the
        // plain string literals in the rows into QString values, as the columns ask for.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("nameCheck");
        QTest::addColumn<QString>("emailCheck");
        QTest::addColumn<QString>("verifiedText");
        QTest::addColumn<QString>("verifiedMessage");
        QTest::addColumn<QString>("firstDetail");
        // The row name appears in the output and can select the row on the command line. The
        // verified text shows the address as typed, with capitals and without the surrounding
        // blanks, while the requests carry it in lower case. The last value is the name of the
        // widget that takes the focus once the later steps open.
        QTest::newRow("doctor") << "doctor"
                                << "Enter your full legal name as per Medical Degree."
                                << "Enter a valid email address."
                                << "Email & Mobile Phone verified (Dr.Asha@Clinic.IN & +91 9876543210). You can now fill your medical "
                                   "credentials below."
                                << "Email and phone verified! You can now complete the remaining registration details."
                                << "doctorStreamField";
        QTest::newRow("student") << "student"
                                 << "Enter your full legal name as per Student/College ID."
                                 << "Enter a valid student email address."
                                 << "Email & Mobile Phone verified (Dr.Asha@Clinic.IN & +91 9876543210). You can now fill your academic "
                                    "details below."
                                 << "Email and phone verified! Please complete your academic details below."
                                 << "studentStreamField";
    }

private Q_SLOTS:
    // Qt Test joins a data function to its test by the name with "_data" added, so the two must be
    // renamed together.
    void openingAndClosingSendsNothingAndFocusesTheName_data() { addConfigurations(); }
    void openingAndClosingSendsNothingAndFocusesTheName() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        // The focus arrives after the screen is shown, so it is waited for rather than checked at
        // once.
        QVERIFY(waitUntil([&] { return find<QLineEdit>(screen, QStringLiteral("fullNameField"))->hasFocus(); }));
        QVERIFY(shown(screen, QStringLiteral("lockedPanel")));
        // `findChild` also finds hidden widgets, so a null here means that the submit button and
        // the documents card do not exist yet, not just that they are out of sight. They come with
        // the verified identity.
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("submitButton")));
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("documentsCard")));
        h.nav().pop();
        // That no request comes cannot be waited for as a condition, so a short time passes to let
        // a late one arrive before the log is counted. The same pattern stands wherever a test
        // expects no request.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.requests().size(), 0);
    }

    // Each row spoils one field and leaves the other three valid, so the expected message can come
    // from that field alone. The texts for name and e-mail depend on the form, those for phone and
    // password are the same in both.
    void sendingChecksTheIdentityFirst_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        for (const QString& kind : {QStringLiteral("doctor"), QStringLiteral("student")}) {
            const bool doctor = kind == QStringLiteral("doctor");
            // The prefix keeps the row names apart: both passes of the loop add the same four
            // cases.
            const QByteArray k = kind.toLatin1();
            QTest::newRow(k + ": blank name") << kind << "   " << "a@b.in" << "9876543210" << "12345678"
                                             << (doctor ? "Enter your full legal name as per Medical Degree."
                                                        : "Enter your full legal name as per Student/College ID.");
            QTest::newRow(k + ": e-mail without @") << kind << "Asha" << "asha.b.in" << "9876543210" << "12345678"
                                                   << (doctor ? "Enter a valid email address." : "Enter a valid student email address.");
            // Nine digits is one short of the ten asked for, as the seven characters in the next
            // row are one short of eight, so these rows sit right at the limits.
            QTest::newRow(k + ": nine digits") << kind << "Asha" << "a@b.in" << "987654321" << "12345678"
                                              << "Enter a valid 10-digit mobile number.";
            QTest::newRow(k + ": seven characters") << kind << "Asha" << "a@b.in" << "9876543210" << "1234567"
                                                   << "Password must be at least 8 characters.";
        }
    }
    void sendingChecksTheIdentityFirst() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, message);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        // The server would accept the codes. If a check were missing, the requests would go out
        // and be counted at the end, instead of failing for a reason of their own.
        answerCodes(h);
        type(screen, QStringLiteral("fullNameField"), name);
        type(screen, QStringLiteral("emailField"), email);
        type(screen, QStringLiteral("phoneField"), phone);
        type(screen, QStringLiteral("passwordField"), password);
        click(screen, QStringLiteral("sendCodesButton"));
        // Compared without waiting, because the checks run inside the click itself, before any
        // request.
        QCOMPARE(messageBarText(screen), message);
        QCOMPARE(MessageBar::current(screen)->kind(), MessageKind::error);
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kSend), 0);
    }

    // The password is checked by its length as typed, so eight blanks pass, unlike the name, where
    // three blanks count as empty. The number and code fields filter their input while it is
    // typed.
    void eightBlanksAreAPasswordAndLettersNeverReachTheNumberOrCodes() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("doctor"), h.env.services()));
        answerCodes(h);
        type(screen, QStringLiteral("fullNameField"), QStringLiteral("Asha"));
        // Without the letter and the dash this is 98765432109, eleven digits. The field stops at
        // ten, so the last 9 is dropped too and 9876543210 remains.
        type(screen, QStringLiteral("phoneField"), QStringLiteral("98a7654-32109"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("phoneField"))->text(), QStringLiteral("9876543210"));
        type(screen, QStringLiteral("emailField"), QStringLiteral("a@b.in"));
        type(screen, QStringLiteral("passwordField"), QStringLiteral("        "));
        // `sendCodes` succeeds just when both requests were made, which shows that the blank
        // password passed the check.
        QVERIFY(sendCodes(h, screen));
        // The letters drop out and leave 12345678, of which the field keeps the first six digits.
        type(screen, QStringLiteral("emailCodeField"), QStringLiteral("12ab345678"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("emailCodeField"))->text(), QStringLiteral("123456"));
    }

    void codesAreSentThenVerifiedAndTheLaterStepsOpen_data() { addConfigurations(); }
    // Follows the main path for both forms: Return sends the codes, incomplete codes are stopped
    // on the screen, Return verifies, and step 1 closes while the later steps open.
    void codesAreSentThenVerifiedAndTheLaterStepsOpen() {
        QFETCH(QString, kind);
        QFETCH(QString, verifiedText);
        QFETCH(QString, verifiedMessage);
        QFETCH(QString, firstDetail);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        answerCodes(h);
        fillIdentity(screen);
        // Return in the identity fields sends the codes.
        QTest::keyClick(find<QLineEdit>(screen, QStringLiteral("passwordField")), Qt::Key_Return);
        // Exactly two requests, not at least two: Return must not send the codes twice. The wait
        // for loading to end keeps the checks below from running before the answers are handled.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSend) == 2 && !screen->isLoading(); }));
        const auto sends = h.env.server.requests("POST", kSend);
        // The e-mail request comes first. The address goes out trimmed and in lower case, the
        // number as its ten digits without a country code, and the comparison covers the order of
        // the keys as well.
        QCOMPARE(dump(sends[0].json()), dump(Json{{"email", "dr.asha@clinic.in"}, {"channel", "email"}, {"purpose", "registration"}}));
        QCOMPARE(dump(sends[1].json()), dump(Json{{"phone_number", "9876543210"}, {"channel", "phone"}, {"purpose", "registration"}}));
        // The applicant has no account yet, so the request must not carry a token.
        QVERIFY(!sends[0].hasHeader("authorization"));
        QCOMPARE(messageBarText(screen),
                 QStringLiteral("Verification codes sent! WhatsApp sent to 9876543210. Check inbox/spam for email code."));
        QVERIFY(shown(screen, QStringLiteral("codesPanel")));
        QVERIFY(!shown(screen, QStringLiteral("sendCodesButton")));
        // The heading shows the address as it was typed, apart from the blanks, and so differs
        // from the lower-case form in the request.
        QCOMPARE(labelText(screen, QStringLiteral("emailCodeHeading")),
                 QStringLiteral("1. Email Verification Code (Sent to Dr.Asha@Clinic.IN)"));
        QCOMPARE(labelText(screen, QStringLiteral("mobileCodeHeading")), QStringLiteral("2. WhatsApp Code (Sent to +91 9876543210)"));
        // The countdown starts with a successful sending and blocks the resend button until it
        // reaches zero. The number of seconds moves on during the test, so just the start of the
        // button's text is compared.
        QVERIFY(screen->resendSecondsLeft() > 0);
        QVERIFY(shownText(screen, QStringLiteral("resendButton")).startsWith(QStringLiteral("Resend (")));
        QVERIFY(!find<QAbstractButton>(screen, QStringLiteral("resendButton"))->isEnabled());
        QVERIFY(waitUntil([&] { return find<QLineEdit>(screen, QStringLiteral("emailCodeField"))->hasFocus(); }));

        // A code of five digits is refused without a request.
        typeCodes(screen, QStringLiteral("12345"));
        // The mobile code is complete here, so the message can come from the e-mail code alone.
        click(screen, QStringLiteral("verifyCodesButton"));
        QCOMPARE(messageBarText(screen), QStringLiteral("Please enter the 6-digit email verification code."));
        // The e-mail code is complete now, so the check gets as far as the mobile code, which
        // comes second.
        typeCodes(screen, QStringLiteral("123456"), QStringLiteral(""));
        click(screen, QStringLiteral("verifyCodesButton"));
        QCOMPARE(messageBarText(screen), QStringLiteral("Please enter the 6-digit mobile/WhatsApp verification code."));
        // Counted after both presses: neither of them reached the server, though it would have
        // accepted any code.
        QCOMPARE(h.env.server.count("POST", kVerify), 0);

        typeCodes(screen);
        // Return in the mobile code verifies.
        QTest::keyClick(find<QLineEdit>(screen, QStringLiteral("mobileCodeField")), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return screen->isIdentityVerified(); }));
        const auto verifies = h.env.server.requests("POST", kVerify);
        // One request per code, the e-mail first, in the same order as the sending. Both repeat
        // the purpose "registration".
        QCOMPARE(verifies.size(), 2);
        QCOMPARE(dump(verifies[0].json()), dump(Json{{"email", "dr.asha@clinic.in"}, {"code", "123456"}, {"purpose", "registration"}}));
        QCOMPARE(dump(verifies[1].json()), dump(Json{{"phone_number", "9876543210"}, {"code", "654321"}, {"purpose", "registration"}}));
        QCOMPARE(messageBarText(screen), verifiedMessage);
        QCOMPARE(labelText(screen, QStringLiteral("verifiedText")), verifiedText);
        // Step 1 turns into its completed card, and the codes panel and the locked panel give way
        // to the later steps, which exist from here on.
        QVERIFY(shown(screen, QStringLiteral("step1CardCompleted")));
        QVERIFY(!shown(screen, QStringLiteral("codesPanel")));
        QVERIFY(!shown(screen, QStringLiteral("lockedPanel")));
        QVERIFY(shown(screen, QStringLiteral("documentsCard")));
        QVERIFY(shown(screen, QStringLiteral("submitButton")));
        // The verified identity is locked, so what is submitted later is what was verified. The
        // macro's second argument names the field that failed, which the line number alone would
        // not show in a loop.
        for (const QString& field : {"fullNameField", "phoneField", "emailField", "passwordField"}) {
            QVERIFY2(!find<QLineEdit>(screen, field)->isEnabled(), qPrintable(field));
        }
        // The referral code is no part of the verified identity and stays open. A form without
        // that field gives null here and skips the check.
        if (auto* referral = screen->findChild<QLineEdit*>(QStringLiteral("referralField"))) QVERIFY(referral->isEnabled());
        QVERIFY(waitUntil([&] { return find<QWidget>(screen, firstDetail)->hasFocus(); }));
    }

    void aRefusedEmailCodeRequestSendsNoMobileRequest_data() { addConfigurations(); }
    void aRefusedEmailCodeRequestSendsNoMobileRequest() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        // A standing refusal, so a wrongly sent mobile request would get it too; the count below
        // tells the cases apart. `sendCodes` cannot be used, as it waits for two requests.
        h.env.server.on("POST", kSend, FakeReply::json(Json{{"detail", "Email already registered."}}, 409));
        fillIdentity(screen);
        click(screen, QStringLiteral("sendCodesButton"));
        QVERIFY(waitUntil([&] { return messageBarText(screen) == QStringLiteral("Email already registered."); }));
        QVERIFY(waitUntil([&] { return !screen->isLoading(); }));
        // The mobile request depends on the success of the e-mail request. One refusal therefore
        // leaves the form as it was: no codes panel, no countdown, and a send button that can be
        // pressed again.
        QCOMPARE(h.env.server.count("POST", kSend), 1);
        QVERIFY(!shown(screen, QStringLiteral("codesPanel")));
        QCOMPARE(screen->resendSecondsLeft(), 0);
        QVERIFY(find<QAbstractButton>(screen, QStringLiteral("sendCodesButton"))->isEnabled());
    }

    void aPartialVerificationKeepsItsCodeUntilCodesAreSentAgain_data() { addConfigurations(); }
    // The e-mail code was accepted and the mobile code refused. The wizard remembers the accepted
    // one, marks its heading and asks the server just about the other at the next press.
    void aPartialVerificationKeepsItsCodeUntilCodesAreSentAgain() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        QVERIFY(reachEmailOnlyVerified(h, screen));
        QVERIFY(shown(screen, QStringLiteral("emailCodeHeadingMark")));
        QVERIFY(!shown(screen, QStringLiteral("mobileCodeHeadingMark")));
        QVERIFY(!screen->isIdentityVerified());

        // The next press checks only the mobile code.
        QVERIFY(verifyCodes(screen, QStringLiteral("123456"), QStringLiteral("111111")));
        const auto verifies = h.env.server.requests("POST", kVerify);
        // Two requests from the first attempt and one from this press. A fourth would mean that
        // the e-mail code had been sent for checking again.
        QCOMPARE(verifies.size(), 3);
        QCOMPARE(dump(verifies[2].json()), dump(Json{{"phone_number", "9876543210"}, {"code", "111111"}, {"purpose", "registration"}}));
    }

    void resendClearsBothMarksAndCodes_data() { addConfigurations(); }
    // New codes make the old ones useless, so a resend has to forget the verified e-mail as well:
    // it takes away the mark, empties both fields and starts the countdown again.
    void resendClearsBothMarksAndCodes() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        QVERIFY(reachEmailOnlyVerified(h, screen));
        // The button waits for the countdown's end, which the test lets run out at once.
        QVERIFY(runOutCountdown(h, screen));
        QCOMPARE(shownText(screen, QStringLiteral("resendButton")), QStringLiteral("Resend OTP"));
        click(screen, QStringLiteral("resendButton"));
        // Two sends from the start and two from the resend make four; the log has not been cleared
        // in between.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSend) == 4 && !screen->isLoading(); }));
        QVERIFY(!shown(screen, QStringLiteral("emailCodeHeadingMark")));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("emailCodeField"))->text(), QString());
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("mobileCodeField"))->text(), QString());
        QVERIFY(screen->resendSecondsLeft() > 0);
        // Both codes are checked again.
        h.env.server.clearLog();
        // The log was emptied just before this, so the count below covers this press alone. Two
        // requests show that the e-mail's earlier verification is gone.
        QVERIFY(verifyCodes(screen));
        QCOMPARE(h.env.server.count("POST", kVerify), 2);
    }

    void theSmsSwitchSendsOnlyTheMobileCodeBySms_data() { addConfigurations(); }
    // Switching to SMS sends one request, for the mobile number, and leaves the e-mail code as it
    // is. The choice then holds for later resends, in the requests as well as in the texts.
    void theSmsSwitchSendsOnlyTheMobileCodeBySms() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        QVERIFY(reachCodes(h, screen));
        // Emptying the log lets the counts below start at zero. It removes no replies: the
        // standing one from `answerCodes` still answers the resend at the end.
        h.env.server.clearLog();
        // Used up by the SMS request. Its message must appear in the bar as the server wrote it,
        // while the resend further down gets the null message and shows the wizard's own text.
        h.env.server.enqueue("POST", kSend, FakeReply::json(Json{{"message", "OTP sent via SMS."}}));
        // Allowed during the countdown; it restarts the count.
        click(screen, QStringLiteral("smsButton"));
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSend) == 1 && !screen->isLoading(); }));
        QCOMPARE(dump(h.env.server.requests("POST", kSend)[0].json()),
                 dump(Json{{"phone_number", "9876543210"}, {"channel", "sms"}, {"purpose", "registration"}}));
        QCOMPARE(messageBarText(screen), QStringLiteral("OTP sent via SMS."));
        QCOMPARE(labelText(screen, QStringLiteral("mobileCodeHeading")), QStringLiteral("2. Mobile (SMS) Code (Sent to +91 9876543210)"));
        QCOMPARE(labelText(screen, QStringLiteral("mobileCodeNote")), QStringLiteral("Enter the 6-digit verification code received via SMS."));
        QVERIFY(!shown(screen, QStringLiteral("smsButton")));
        // The wait text counts down next to the button, so just its beginning is compared while
        // the seconds still run.
        QVERIFY(labelText(screen, QStringLiteral("resendWaitText")).startsWith(QStringLiteral("Resend in ")));
        QVERIFY(runOutCountdown(h, screen));
        QCOMPARE(labelText(screen, QStringLiteral("resendWaitText")), QStringLiteral("Didn't receive code?"));
        QCOMPARE(shownText(screen, QStringLiteral("resendButton")), QStringLiteral("Resend (SMS)"));

        // Every later resend goes by SMS too.
        click(screen, QStringLiteral("resendButton"));
        // The SMS switch and the two requests of the resend make three. The e-mail goes first, so
        // index 2 is the mobile request.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kSend) == 3 && !screen->isLoading(); }));
        QCOMPARE(json::str(h.env.server.requests("POST", kSend)[2].json(), "channel"), QStringLiteral("sms"));
        QCOMPARE(messageBarText(screen), QStringLiteral("Verification codes sent! SMS sent to 9876543210. Check inbox/spam for email code."));
    }

    void editingAVerifiedAddressOrNumberClearsItsVerification_data() { addConfigurations(); }
    // A verification belongs to the address it was made for. Changing the address drops it at
    // once, even though the code field still holds the code that was accepted.
    void editingAVerifiedAddressOrNumberClearsItsVerification() {
        QFETCH(QString, kind);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        QVERIFY(reachEmailOnlyVerified(h, screen));
        QVERIFY(shown(screen, QStringLiteral("emailCodeHeadingMark")));

        // Another address was never verified: its code is checked, whatever the old one's was.
        auto* email = find<QLineEdit>(screen, QStringLiteral("emailField"));
        // `setText` emits `textChanged` but not `textEdited`, and the mark must be gone by the
        // next line, so the wizard has to react to any change of the text and without delay.
        email->setText(QStringLiteral("other@clinic.in"));
        QVERIFY(!shown(screen, QStringLiteral("emailCodeHeadingMark")));
        h.env.server.clearLog();
        QVERIFY(verifyCodes(screen));
        const auto verifies = h.env.server.requests("POST", kVerify);
        // Both codes are checked: the e-mail because its address is new, the mobile because it was
        // refused before. The request takes the address from the field as it now stands.
        QCOMPARE(verifies.size(), 2);
        QCOMPARE(json::str(verifies[0].json(), "email"), QStringLiteral("other@clinic.in"));
    }

    void aRefusedApplicationKeepsTheFormAndTheAcceptedOneShowsTheSuccessPage_data() { addConfigurations(); }
    // Submits twice, first refused and then accepted, and checks that nothing the applicant
    // entered is lost in between. It then follows the success page back to the screen beneath.
    void aRefusedApplicationKeepsTheFormAndTheAcceptedOneShowsTheSuccessPage() {
        QFETCH(QString, kind);
        const bool doctor = kind == QStringLiteral("doctor");
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        QVERIFY(reachVerified(h, screen));
        fillDetails(screen, kind);
        uploadRequiredDocuments(h, screen, kind);
        // The queued refusal answers the first submission and the standing reply below answers the
        // second, whichever of the two is set first.
        h.env.server.enqueue("POST", kApply, FakeReply::json(Json{{"detail", "Registration number already used."}}, 409));
        h.env.server.on("POST", kApply, FakeReply::json(Json{{"status", "pending"}}));
        click(screen, QStringLiteral("submitButton"));
        QVERIFY(waitUntil([&] { return messageBarText(screen) == QStringLiteral("Registration number already used."); }));
        QVERIFY(waitUntil([&] { return !screen->isLoading(); }));
        QVERIFY(!screen->isSubmitted());
        // After a refusal the button has to work again, or the applicant could not correct the
        // entry and send it once more.
        QVERIFY(find<QAbstractButton>(screen, QStringLiteral("submitButton"))->isEnabled());

        click(screen, QStringLiteral("submitButton"));
        QVERIFY(waitUntil([&] { return screen->isSubmitted(); }));
        const auto applications = h.env.server.requests("POST", kApply);
        QCOMPARE(applications.size(), 2);
        // Equal lists of fields mean that the refused attempt neither cleared nor altered anything
        // in the form.
        QCOMPARE(textFields(applications[0]), textFields(applications[1]));
        QVERIFY(!applications[1].hasHeader("authorization"));
        QVERIFY(shown(screen, QStringLiteral("successPage")));
        QVERIFY(!shown(screen, QStringLiteral("registrationAppBar")));
        // The two success pages differ in their texts and in which lines they show, so each is
        // checked by its own labels. Both use what was entered, with the address and name trimmed
        // but in their original capitals.
        if (doctor) {
            QCOMPARE(labelText(screen, QStringLiteral("successTitle")), QStringLiteral("Application Submitted for Verification!"));
            QCOMPARE(labelText(screen, QStringLiteral("successLine0")),
                     QStringLiteral("1. Once backend review team approves your application, you will receive an approval email at "
                                    "Dr.Asha@Clinic.IN."));
            QCOMPARE(shownText(screen, QStringLiteral("returnToSignInButton")), QStringLiteral("Return to Sign In"));
        } else {
            QCOMPARE(labelText(screen, QStringLiteral("successTitle")), QStringLiteral("Student Application Submitted!"));
            QCOMPARE(labelText(screen, QStringLiteral("successMessage")),
                     QStringLiteral("Thank you, Asha Rao. Your student registration has been received for review. Our team will verify "
                                    "your College ID and semester marks."));
            QCOMPARE(labelText(screen, QStringLiteral("successLine2")),
                     QStringLiteral("• College: Sarada Krishna Homoeopathic Medical College (TNMGRMU), Kulasekharam"));
            QCOMPARE(labelText(screen, QStringLiteral("successLine3")), QStringLiteral("• Stage: 3rd Year BHMS"));
            QCOMPARE(shownText(screen, QStringLiteral("returnToSignInButton")), QStringLiteral("Back to Sign In"));
        }
        // The button leads back to the screen beneath.
        QPointer<RegistrationWizard> guard(screen);
        click(screen, QStringLiteral("returnToSignInButton"));
        // The screen is deleted when it is left, and the guard turns null then. `screen` itself
        // must not be used after this point.
        QVERIFY(waitUntil([&] { return !guard; }));
        QCOMPARE(h.nav().depth(), 0);
    }

    // An empty refusal stands for a file that is taken. A file has to pass three checks: its size,
    // the extension of its name and what its first bytes say it is. The rows break them one at a
    // time.
    void documentsKeepTheSizeLimitAndTheirTypes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");   // empty: taken
        // The limit is 10 x 1024 x 1024 = 10,485,760 bytes and is itself still allowed; one byte
        // more is refused. `pdf` pads to the exact size, so the two files differ by that single
        // byte.
        const QByteArray limit = pdf(10 * 1024 * 1024);
        const QByteArray over = pdf(10 * 1024 * 1024 + 1);
        const QString tooBig = QStringLiteral("File must be under 10 MB.");
        const QString notDoc = QStringLiteral("Please choose a PDF, JPG or PNG file.");
        const QString notPhoto = QStringLiteral("Please choose a JPG, PNG or WEBP image.");
        for (const QString& kind : {QStringLiteral("doctor"), QStringLiteral("student")}) {
            const QByteArray k = kind.toLatin1();
            // Each form has its own document slots, so the size rows use one that exists in the
            // form under test.
            const QString doc = kind == QStringLiteral("doctor") ? QStringLiteral("medical_degree_certificate") : QStringLiteral("college_id_card");
            QTest::newRow(k + ": exactly 10 MB taken") << kind << doc << "degree.pdf" << limit << QString();
            QTest::newRow(k + ": one byte more refused") << kind << doc << "degree.pdf" << over << tooBig;
        }
        // The type rules are the same code for both forms; each row runs on one of them.
        QTest::newRow("doctor: capital extension") << "doctor" << "medical_degree_certificate" << "SCAN.PDF" << pdf() << QString();
        // The content is a proper PDF, so the name's extension alone causes the refusal. The next
        // row turns this round, with a good name and plain text inside.
        QTest::newRow("student: other extension") << "student" << "college_id_card" << "notes.txt" << pdf() << notDoc;
        QTest::newRow("doctor: pdf name, text inside") << "doctor" << "clinic_certificate" << "degree.pdf"
                                                      << QByteArray("hello world, not a pdf") << notDoc;
        // The length of 16 is given because the text holds zero bytes, and without it the array
        // would end after "RIFF". The same bytes are accepted as a photo in the next row, so the
        // refusal here comes from the slot and not from the file.
        QTest::newRow("student: webp is no document") << "student" << "last_semester_marks_certificate" << "card.webp"
                                                     << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) << notDoc;
        QTest::newRow("doctor: webp photo") << "doctor" << "profile_photo" << "me.webp" << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16)
                                           << QString();
        // An empty file is far below the size limit but has no first bytes to recognise, so it
        // gets the message about the type.
        QTest::newRow("doctor: empty file") << "doctor" << "medical_degree_certificate" << "empty.pdf" << QByteArray() << notDoc;
        QTest::newRow("student: pdf is no photo") << "student" << "profile_photo" << "me.pdf" << pdf() << notPhoto;
    }
    void documentsKeepTheSizeLimitAndTheirTypes() {
        QFETCH(QString, kind);
        QFETCH(QString, slot);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        QVERIFY(reachVerified(h, screen));
        // Verifying leaves a message in the bar. It is dismissed so that a refusal read below can
        // come just from the upload.
        MessageBar* before = MessageBar::current(screen);
        if (before) before->dismiss();
        queuePick(h, name, bytes);
        upload(screen, slot);
        // The file dialog is asked for the extensions that the slot accepts: photos allow webp and
        // no pdf, documents the other way round. The test picks the file regardless, so the
        // wizard's own check is still needed for a wrong one.
        QCOMPARE(h.env.files->pickRequests.last().extensions,
                 slot == QStringLiteral("profile_photo") ? QStringList({"jpg", "jpeg", "png", "webp"})
                                                         : QStringList({"jpg", "jpeg", "png", "pdf"}));
        // The student form cuts its subtitles to one line; the whole text is the tooltip.
        auto* subtitleLabel = find<QLabel>(screen, slot + QStringLiteral("Subtitle"));
        const QString subtitle = subtitleLabel->toolTip().isEmpty() ? subtitleLabel->text() : subtitleLabel->toolTip();
        if (refusal.isEmpty()) {
            // The two forms show the chosen file's name in different places, the doctor form in
            // the title of the tile, so either place counts.
            QVERIFY2(subtitle.contains(name) || labelText(screen, slot + QStringLiteral("Title")) == name, qPrintable(subtitle));
        } else {
            QCOMPARE(messageBarText(screen), refusal);
            // A refused file must leave no trace in the tile, or it would look as if it had been
            // taken.
            QVERIFY(!subtitle.contains(name));
        }
    }

    void aDocumentThatVanishedBeforeSendingStopsTheSubmission_data() { addConfigurations(); }
    // A file that was picked from disk is read again at submission. If it has gone, nothing is
    // sent, and the message names the file.
    void aDocumentThatVanishedBeforeSendingStopsTheSubmission() {
        QFETCH(QString, kind);
        const bool doctor = kind == QStringLiteral("doctor");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        {
            // The inner block closes the file, which writes its bytes out, before the wizard gets
            // to see it. The directory and its contents are removed when `dir` goes out of scope.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(png());
        }
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        QVERIFY(reachVerified(h, screen));
        fillDetails(screen, kind);
        // The path makes the photo depend on the disk. The other documents below are queued
        // without one and so cannot vanish, which leaves the photo as the one possible cause of
        // the message.
        queuePick(h, QStringLiteral("photo.png"), png(), path);
        upload(screen, QStringLiteral("profile_photo"));
        for (const QString& slot : doctor ? QStringList{"medical_degree_certificate"} : QStringList{"college_id_card", "last_semester_marks_certificate"}) {
            queuePick(h, QStringLiteral("doc.pdf"), pdf());
            upload(screen, slot);
        }
        QVERIFY(QFile::remove(path));
        h.env.server.on("POST", kApply, FakeReply::json(Json{{"status", "pending"}}));
        click(screen, QStringLiteral("submitButton"));
        // Read right after the click: the files are checked before the request is started. The
        // loading state must not stay on either, as the check after the wait shows.
        QCOMPARE(messageBarText(screen), QStringLiteral("\"photo.png\" can no longer be read. Please upload it again."));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kApply), 0);
        QVERIFY(!screen->isLoading());

        // Picked again, it goes out with what the file now holds.
        {
            // The file comes back under the same path with 100 bytes instead of 64, so bytes
            // remembered from the pick would differ from those on disk.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(png(100));
        }
        click(screen, QStringLiteral("submitButton"));
        QVERIFY(waitUntil([&] { return screen->isSubmitted(); }));
        // The index is the number of parts ahead of the photo, which is the first file. The doctor
        // form sends 18 common text fields and 4 for the practice, so the photo is at 22; the
        // student form sends 16 text fields, so it is at 16. A field added to either form moves
        // it.
        QCOMPARE(h.env.server.requests("POST", kApply)[0].parts[doctor ? 22 : 16].data, png(100));
    }

    void whileTheApplicationIsSentItCannotBeSentTwice_data() {
        // `pickersWait` says whether the buttons of the document tiles are disabled while the
        // application is sent: in the doctor form they are, in the student form they stay usable.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("busyText");
        QTest::addColumn<bool>("pickersWait");
        QTest::newRow("doctor") << "doctor" << "Submitting Application & Documents..." << true;
        QTest::newRow("student") << "student" << "Submitting Student Application..." << false;
    }
    void whileTheApplicationIsSentItCannotBeSentTwice() {
        QFETCH(QString, kind);
        QFETCH(QString, busyText);
        QFETCH(bool, pickersWait);
        const bool doctor = kind == QStringLiteral("doctor");
        Harness h;
        auto* screen = h.pushed(makeScreen(kind, h.env.services()));
        QVERIFY(reachVerified(h, screen));
        fillDetails(screen, kind);
        uploadRequiredDocuments(h, screen, kind);
        FakeReply slow = FakeReply::json(Json{{"status", "pending"}});
        // The delay keeps the request open long enough for the checks below to see the busy state.
        // With an immediate answer the success page could already be there.
        slow.delayMs = 150;
        h.env.server.on("POST", kApply, slow);
        click(screen, QStringLiteral("submitButton"));
        QVERIFY(waitUntil([&] { return screen->isLoading(); }));
        auto* submit = find<QAbstractButton>(screen, QStringLiteral("submitButton"));
        QCOMPARE(shownText(screen, QStringLiteral("submitButton")), busyText);
        QVERIFY(!submit->isEnabled());
        // `click()` on a disabled button does nothing, so this second press must not lead to a
        // second request. The count at the end confirms it.
        submit->click();
        // After an upload the doctor's tile keeps its upload button, now reading "Change", while
        // the student's tile shows a remove button in its place. Each form is checked by the
        // button it shows.
        if (doctor) {
            QCOMPARE(find<QAbstractButton>(screen, QStringLiteral("profile_photoUpload"))->isEnabled(), !pickersWait);
        } else {
            QCOMPARE(find<QAbstractButton>(screen, QStringLiteral("profile_photoRemove"))->isEnabled(), !pickersWait);
        }
        QVERIFY(waitUntil([&] { return screen->isSubmitted(); }));
        QCOMPARE(h.env.server.count("POST", kApply), 1);
    }

    // The margin of the content changes from 16 to 28 when the window becomes 768 wide. Testing
    // 767 and 768 fixes the step to that exact width.
    void sideMarginsFollowTheWindowWidth() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("student"), h.env.services()));
        const auto sideMargin = [&](int width) {
            h.window->resize(width, 700);
            (void)waitForPosted();
            // The margin is read from the layout of the widget inside the scroll area, after the
            // resize has been handled.
            return find<QScrollArea>(screen, QStringLiteral("registrationScroll"))->widget()->layout()->contentsMargins().left();
        };
        QCOMPARE(sideMargin(767), 16);
        // Makes sure that the window really took the width asked for. A minimum size could have
        // kept it wider, and the margin above would then say nothing about 767.
        QCOMPARE(screen->width(), 767);
        QCOMPARE(sideMargin(768), 28);
    }

    void withNothingBeneathTheSuccessPageLeadsToTheSignIn() {
        Harness h;
        // As the root screen there is nothing to go back to, so the button on the success page has
        // to open a sign-in screen instead of closing the form.
        auto* screen = h.asRoot(makeScreen(QStringLiteral("student"), h.env.services()));
        QVERIFY(reachVerified(h, screen));
        fillStudentDetails(screen);
        uploadRequiredDocuments(h, screen, QStringLiteral("student"));
        h.env.server.on("POST", kApply, FakeReply::json(Json{{"status", "pending"}}));
        click(screen, QStringLiteral("submitButton"));
        QVERIFY(waitUntil([&] { return screen->isSubmitted(); }));
        // The offscreen platform does not give the window back its activation after the pick dialogs.
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        // A widget has the focus in Qt's sense just while its window is active, which is why the
        // window is activated before this wait.
        QVERIFY(waitUntil([&] { return find<QWidget>(screen, QStringLiteral("returnToSignInButton"))->hasFocus(); }));
        // The focused button answers the keyboard.
        QTest::keyClick(find<QWidget>(screen, QStringLiteral("returnToSignInButton")), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return h.nav().depth() == 1; }));
        // The class name comes from the page's meta-object, so the test can recognise the screen
        // without including its header.
        QCOMPARE(QString::fromLatin1(h.nav().currentPage()->metaObject()->className()), QStringLiteral("StudentLoginScreen"));
    }

    // ---- the doctor and practice form -------------------------------------------------------

    void doctorApplicationSendsTheExactFields_data() {
        // The practice type is the index in the box. Both rows have a clinic, so both send its
        // name and address with `online_only=false`, even the new clinic that also consults
        // online; they differ in `clinic_type`.
        QTest::addColumn<int>("practiceType");
        QTest::addColumn<QStringList>("practiceFields");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("existing offline clinic") << 1
                                                 << QStringList{"clinic_type=existing", "online_only=false",
                                                                "clinic_name=Rao Clinic", "clinic_details=12 MG Road, Chennai 600001"}
                                                 << QStringList{"profile_photo|me.png|image/png",
                                                                "clinic_certificate|SCAN.PDF|application/pdf"};
        QTest::newRow("new clinic with online") << 0
                                                << QStringList{"clinic_type=new", "online_only=false", "clinic_name=Rao Clinic",
                                                               "clinic_details=12 MG Road, Chennai 600001"}
                                                << QStringList{"profile_photo|me.png|image/png",
                                                               "clinic_certificate|SCAN.PDF|application/pdf"};
    }
    void doctorApplicationSendsTheExactFields() {
        QFETCH(int, practiceType);
        QFETCH(QStringList, practiceFields);
        QFETCH(QStringList, files);
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("doctor"), h.env.services()));
        QVERIFY(reachVerified(h, screen));
        fillDoctorDetails(screen, practiceType);
        // The clinic's fields apply to the practice types in these rows, so the type is chosen in
        // `fillDoctorDetails` first. The name and the address are typed with blanks around them
        // and expected without.
        type(screen, QStringLiteral("clinicNameField"), QStringLiteral(" Rao Clinic "));
        find<QPlainTextEdit>(screen, QStringLiteral("clinicAddressField"))->setPlainText(QStringLiteral(" 12 MG Road, Chennai 600001 "));
        queuePick(h, QStringLiteral("me.png"), png());
        upload(screen, QStringLiteral("profile_photo"));
        // Only the clinic certificate: enough for a practice with a clinic.
        queuePick(h, QStringLiteral("SCAN.PDF"), pdf());
        // The capital extension must not matter to the content type, but the file's name goes out
        // just as it was, as "SCAN.PDF".
        upload(screen, QStringLiteral("clinic_certificate"));
        h.env.server.on("POST", kApply, FakeReply::json(Json{{"status", "pending"}}));
        click(screen, QStringLiteral("submitButton"));
        QVERIFY(waitUntil([&] { return screen->isSubmitted(); }));
        const RecordedRequest r = h.env.server.requests("POST", kApply).first();
        // Lists the fields in the order they are sent. The two codes go out again with the
        // application. What the test leaves untouched shows its default: "General Practice" in
        // both speciality fields, no languages, and 0 for experience and fee.
        QStringList expected{"full_name=Asha Rao",
                             "email=dr.asha@clinic.in",
                             "phone_number=9876543210",
                             "password=pass word1",
                             "otp_code=123456",
                             "phone_otp_code=654321",
                             "is_student=false",
                             "doctor_stream=allopathy",
                             "qualification=MBBS - Bachelor of Medicine, Bachelor of Surgery",
                             "college_details=Christian Medical College (CMC), Ida Scudder Road, Vellore",
                             "medical_registration_number=NMC-1234",
                             "registration_council=National Medical Commission (NMC) / Medical Council of India (MCI)",
                             "registration_state=Tamil Nadu",
                             "specialization=General Practice",
                             "specializations=General Practice",
                             "languages=",
                             "experience_years=0",
                             "consultation_fee=0"};
        // The four practice fields follow the 18 common ones and complete the list at 22.
        expected << practiceFields;
        QCOMPARE(textFields(r), expected);
        QCOMPARE(fileParts(r), files);
    }

    // Fills in a clinic first and then switches to online only. What was entered for the clinic
    // must neither be sent nor count as the required document.
    void onlineOnlyPracticeNeedsTheDegreeAndSendsNoClinic() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("doctor"), h.env.services()));
        QVERIFY(reachVerified(h, screen));
        fillDoctorDetails(screen, 0);
        type(screen, QStringLiteral("clinicNameField"), QStringLiteral("Old Clinic"));
        // Begins with the bytes of a JPEG, as the content is checked against the type, and is
        // padded to 64 bytes. The length 4 is given so that just the four marker bytes are taken.
        queuePick(h, QStringLiteral("me.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(60, 'j'));
        upload(screen, QStringLiteral("profile_photo"));
        queuePick(h, QStringLiteral("clinic.pdf"), pdf());
        upload(screen, QStringLiteral("clinic_certificate"));

        chooseIndex(screen, QStringLiteral("practiceTypeField"), 2);   // online only
        // The form rearranges itself after the switch, so this waits until the clinic's parts are
        // gone. The certificate tile may be either removed or hidden, and both are accepted. The
        // same conditions are then checked one by one, so a failure shows which of them did not
        // hold.
        QVERIFY(waitUntil([&] {
            return !shown(screen, QStringLiteral("clinicNameField")) &&
                   (!screen->findChild<QWidget*>(QStringLiteral("clinic_certificateTile")) ||
                    !shown(screen, QStringLiteral("clinic_certificateTile")));
        }));
        QVERIFY(!shown(screen, QStringLiteral("clinicNameField")));
        QVERIFY(shown(screen, QStringLiteral("onlineOnlyPanel")));
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("clinic_certificateTile")) ||
                !shown(screen, QStringLiteral("clinic_certificateTile")));
        QCOMPARE(labelText(screen, QStringLiteral("documentsCardSubtitle")),
                 QStringLiteral("Upload your profile photo (mandatory) and Medical Degree / Registration Certificate."));
        click(screen, QStringLiteral("submitButton"));
        // The clinic certificate uploaded earlier would have been enough for a practice with a
        // clinic. Online only, the degree is demanded by itself.
        QCOMPARE(messageBarText(screen), QStringLiteral("Please upload your Medical Degree / Registration Certificate."));

        queuePick(h, QStringLiteral("degree.pdf"), pdf());
        upload(screen, QStringLiteral("medical_degree_certificate"));
        // Languages and specialities chosen; the last language stays chosen.
        click(screen, QStringLiteral("languageTamil"));
        // Tamil is already on from the click before, so this makes two. The next click takes Tamil
        // off, and the last one would take off English, the sole language left, which the form
        // refuses. "languages=English" in the request confirms it.
        click(screen, QStringLiteral("languageEnglish"));
        click(screen, QStringLiteral("languageTamil"));
        click(screen, QStringLiteral("languageEnglish"));
        QVERIFY(find<QAbstractButton>(screen, QStringLiteral("languageEnglish"))->isChecked());
        // The letter is dropped while typing, which leaves 15.
        type(screen, QStringLiteral("experienceField"), QStringLiteral("1a5"));
        h.env.server.on("POST", kApply, FakeReply::json(Json{{"status", "pending"}}));
        click(screen, QStringLiteral("submitButton"));
        QVERIFY(waitUntil([&] { return screen->isSubmitted(); }));
        const RecordedRequest r = h.env.server.requests("POST", kApply).first();
        const QStringList fields = textFields(r);
        QVERIFY(fields.contains(QStringLiteral("languages=English")));
        QVERIFY(fields.contains(QStringLiteral("experience_years=15")));
        // Skips the 18 common fields and compares the four for the practice. The name is built
        // from the applicant's and replaces "Old Clinic", which was still in the hidden field.
        QCOMPARE(fields.mid(18), (QStringList{"clinic_type=online_only", "online_only=true", "clinic_name=Dr. Asha Rao Online Practice",
                                              "clinic_details=Online Video Consultation Practice"}));
        QCOMPARE(fileParts(r), (QStringList{"profile_photo|me.jpg|image/jpeg", "medical_degree_certificate|degree.pdf|application/pdf"}));
    }

    // Walks through the checks one after another, putting right what each one asks for: first the
    // fields, then the photo, then the supporting document. None of the presses may send anything.
    void doctorDocumentChecksComeInOrder() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("doctor"), h.env.services()));
        QVERIFY(reachVerified(h, screen));
        // Unfilled details stop at their own messages, without a message bar of their own.
        click(screen, QStringLiteral("submitButton"));
        // Missing details are shown at their fields, several at once, and the first of them gets
        // the focus. The clinic's own fields are not asked for until a practice type with a clinic
        // has been chosen.
        QCOMPARE(labelText(screen, QStringLiteral("doctorStreamFieldError")), QStringLiteral("Please select your medical stream"));
        QCOMPARE(labelText(screen, QStringLiteral("qualificationFieldError")), QStringLiteral("Degree/qualification is required"));
        QCOMPARE(labelText(screen, QStringLiteral("practiceTypeFieldError")), QStringLiteral("Please select practice type"));
        QVERIFY(find<QWidget>(screen, QStringLiteral("doctorStreamField"))->hasFocus());
        // Practice type 1 brings in the clinic fields, left empty on purpose so that the next
        // press stops at them. The error at the stream has to disappear, as the stream is chosen
        // now.
        fillDoctorDetails(screen, 1);
        click(screen, QStringLiteral("submitButton"));
        QCOMPARE(labelText(screen, QStringLiteral("clinicNameFieldError")), QStringLiteral("Clinic name is required"));
        QCOMPARE(labelText(screen, QStringLiteral("clinicAddressFieldError")), QStringLiteral("Clinic physical address is required"));
        QVERIFY(!shown(screen, QStringLiteral("doctorStreamFieldError")));
        type(screen, QStringLiteral("clinicNameField"), QStringLiteral("Rao Clinic"));
        find<QPlainTextEdit>(screen, QStringLiteral("clinicAddressField"))->setPlainText(QStringLiteral("Chennai"));
        click(screen, QStringLiteral("submitButton"));
        // The photo comes before the other documents, so its message is the one shown while both
        // are missing.
        QCOMPARE(messageBarText(screen), QStringLiteral("Please upload your profile photo (Mandatory for doctor verification)."));
        queuePick(h, QStringLiteral("me.png"), png());
        upload(screen, QStringLiteral("profile_photo"));
        QCOMPARE(labelText(screen, QStringLiteral("profile_photoTitle")), QStringLiteral("me.png"));
        // The PNG has 64 bytes, which is 0.0625 KB and is shown rounded to one decimal as 0.1.
        QCOMPARE(labelText(screen, QStringLiteral("profile_photoSubtitle")), QStringLiteral("Ready to submit (0.1 KB)"));
        QCOMPARE(shownText(screen, QStringLiteral("profile_photoUpload")), QStringLiteral("Change"));
        click(screen, QStringLiteral("submitButton"));
        // A practice with a clinic may prove itself by either document, so one message names both.
        QCOMPARE(messageBarText(screen),
                 QStringLiteral("Please upload at least ONE verification document: Medical Degree Certificate OR Clinic Registration Document."));
        QCOMPARE(h.env.server.count("POST", kApply), 0);
    }

    // Some lists have an entry for typing the value by hand, which opens a second field below.
    // These picks show what that field holds at first, depending on what was chosen before.
    void picksKeepTheLastOrdinaryChoiceForTheTypedField() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("doctor"), h.env.services()));
        QVERIFY(reachVerified(h, screen));
        QVERIFY(!shown(screen, QStringLiteral("otherStateField")));
        pickInDialog(screen, QStringLiteral("stateField"), QStringLiteral("goa"), 0);   // the entry itself: no write-in row
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("stateField"))->text(), QStringLiteral("Goa"));
        // The typed words are just part of the entry's text, so the write-in row comes first and
        // one press of Down is needed.
        pickInDialog(screen, QStringLiteral("stateField"), QStringLiteral("enter manually"), 1);
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("stateField"))->text(), QStringLiteral("Other State / Region (Enter Manually)"));
        QVERIFY(shown(screen, QStringLiteral("otherStateField")));
        // The typed field starts with the last ordinary choice, "Goa", and not with the text of
        // the "Other State" entry.
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("otherStateField"))->text(), QStringLiteral("Goa"));

        // A write-in with "Other" opens an empty typed field, which the submission then asks for.
        pickInDialog(screen, QStringLiteral("qualificationField"), QStringLiteral("Others"), 0);
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("qualificationField"))->text(), QStringLiteral("Others"));
        QVERIFY(shown(screen, QStringLiteral("otherQualificationField")));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("otherQualificationField"))->text(), QString());
        click(screen, QStringLiteral("submitButton"));
        QCOMPARE(labelText(screen, QStringLiteral("otherQualificationFieldError")),
                 QStringLiteral("Please enter your qualification manually"));
        // A write-in without those words fills both.
        pickInDialog(screen, QStringLiteral("universityField"), QStringLiteral("Local Institute"), 0);
        // The write-in fills the typed field even though that field stays hidden, as the next line
        // shows.
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("otherUniversityField"))->text(), QStringLiteral("Local Institute"));
        QVERIFY(!shown(screen, QStringLiteral("otherUniversityField")));
    }

    // Ticks in the dialog become the form's choice just through Done. Escape throws them away, and
    // the dialog opens the next time with the choice the form still has.
    void specialitiesDialogKeepsItsChoiceOnlyOnDone() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("doctor"), h.env.services()));
        QVERIFY(reachVerified(h, screen));
        // Opens the dialog anew for each round, since the pointer from an earlier round must not
        // be used after that dialog has closed.
        const auto open = [&] {
            click(screen, QStringLiteral("specialitiesBox"));
            return waitForDialog(screen, QStringLiteral("specialitiesDialog"));
        };
        QDialog* dialog = open();
        QVERIFY(dialog);
        dialog->findChild<QCheckBox*>(QStringLiteral("speciality7"))->click();   // Child care
        dialog->findChild<QCheckBox*>(QStringLiteral("speciality1"))->click();   // Skin & hair
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("specialitiesDone")), Qt::LeftButton);
        // The names follow the order of ticking and not the order of the list: number 7 was ticked
        // first and so stands before number 1.
        QVERIFY(waitUntil([&] { return shownText(screen, QStringLiteral("specialitiesBox")) == QStringLiteral("Child care, Skin & hair"); }));

        dialog = open();
        dialog->findChild<QCheckBox*>(QStringLiteral("speciality0"))->click();
        // Escape rejects the dialog after another box was ticked. The form's text must still show
        // the two earlier specialities.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(shownText(screen, QStringLiteral("specialitiesBox")), QStringLiteral("Child care, Skin & hair"));

        dialog = open();
        // These clicks take the ticks away, so the dialog must have opened with both set. The
        // prompt comes back just when nothing is ticked, which also shows that the box ticked
        // before Escape was not kept.
        dialog->findChild<QCheckBox*>(QStringLiteral("speciality7"))->click();
        dialog->findChild<QCheckBox*>(QStringLiteral("speciality1"))->click();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("specialitiesDone")), Qt::LeftButton);
        QVERIFY(waitUntil([&] {
            return shownText(screen, QStringLiteral("specialitiesBox")) ==
                   QStringLiteral("Tap to select specialities (Skin, Pediatrics, Respiratory, etc.)");
        }));
    }

    // ---- the student form ---------------------------------------------------------------------

    void studentApplicationSendsTheExactFields() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("student"), h.env.services()));
        // The referral code can be typed before the identity is verified. It is sent trimmed and
        // in capitals, as "STU42".
        type(screen, QStringLiteral("referralField"), QStringLiteral(" stu42 "));
        QVERIFY(reachVerified(h, screen));
        fillStudentDetails(screen);
        queuePick(h, QStringLiteral("me.png"), png());
        upload(screen, QStringLiteral("profile_photo"));
        queuePick(h, QStringLiteral("id.pdf"), pdf());
        upload(screen, QStringLiteral("college_id_card"));
        // The name ends in ".jpeg" and the bytes are those of a JPEG; the content type has to be
        // "image/jpeg", the same as for ".jpg".
        queuePick(h, QStringLiteral("marks.jpeg"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(60, 'j'));
        upload(screen, QStringLiteral("last_semester_marks_certificate"));
        h.env.server.on("POST", kApply, FakeReply::json(Json{{"status", "pending"}}));
        click(screen, QStringLiteral("submitButton"));
        QVERIFY(waitUntil([&] { return screen->isSubmitted(); }));
        const RecordedRequest r = h.env.server.requests("POST", kApply).first();
        // Several values are put together from more than one entry: the college and its state
        // share one field, the year carries the roll number, and the clinic name is made from the
        // applicant's name and programme. The student has no practice, so the clinic fields hold
        // fixed values.
        QCOMPARE(textFields(r), (QStringList{"full_name=Asha Rao", "email=dr.asha@clinic.in", "phone_number=9876543210",
                                             "password=pass word1", "otp_code=123456", "phone_otp_code=654321", "is_student=true",
                                             "doctor_stream=homeopathy",
                                             "qualification=BHMS - Bachelor of Homoeopathic Medicine and Surgery",
                                             "college_details=Sarada Krishna Homoeopathic Medical College (TNMGRMU), Kulasekharam, Tamil Nadu",
                                             "current_semester=3rd Year BHMS (Roll: A12)", "clinic_type=new", "online_only=false",
                                             "clinic_name=Asha Rao (BHMS Student)", "clinic_details=Student Practice & Training Portal",
                                             "referral_code=STU42"}));
        QCOMPARE(fileParts(r), (QStringList{"profile_photo|me.png|image/png", "college_id_card|id.pdf|application/pdf",
                                            "last_semester_marks_certificate|marks.jpeg|image/jpeg"}));
    }

    // Programme and year depend on the stream, so a change of stream sets both to the new stream's
    // defaults. The college is kept, even one that belongs to the former stream.
    void studentStreamChangeResetsProgrammeAndYear() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("student"), h.env.services()));
        QVERIFY(reachVerified(h, screen));
        auto* stream = find<QComboBox>(screen, QStringLiteral("studentStreamField"));
        auto* programme = find<QComboBox>(screen, QStringLiteral("programmeField"));
        auto* year = find<QComboBox>(screen, QStringLiteral("yearField"));
        QCOMPARE(stream->currentText(), QStringLiteral("🌿 Homoeopathy (BHMS)"));
        QCOMPARE(programme->currentText(), QStringLiteral("🌿 BHMS (Homeopathy)"));
        QCOMPARE(year->currentText(), QStringLiteral("3rd Year BHMS"));
        QCOMPARE(labelText(screen, QStringLiteral("collegeFieldErrorCaption")), QStringLiteral("Homoeopathic Medical College / University *"));
        pickInDialog(screen, QStringLiteral("collegeField"), QStringLiteral("sarada krishna"), 1);

        // Chooses a year other than the default, so that the reset below can be told from a value
        // that was simply left alone.
        year->setCurrentIndex(6);   // MD (Homoeopathy) Part 2
        stream->setCurrentIndex(1);
        QCOMPARE(programme->currentText(), QStringLiteral("🍃 BAMS (Ayurveda)"));
        QCOMPARE(year->currentText(), QStringLiteral("3rd Professional BAMS"));
        QCOMPARE(labelText(screen, QStringLiteral("collegeFieldErrorCaption")), QStringLiteral("Ayurvedic Medical College / University *"));
        QCOMPARE(find<QLineEdit>(screen, QStringLiteral("collegeField"))->text(),
                 QStringLiteral("Sarada Krishna Homoeopathic Medical College (TNMGRMU), Kulasekharam"));
        stream->setCurrentIndex(2);
        // This stream has six years, at indexes 0 to 5. The index 6 chosen earlier would not exist
        // here, so an index carried over could not work.
        QCOMPARE(year->count(), 6);
        QCOMPARE(year->currentText(), QStringLiteral("3rd MBBS Part 1"));
        stream->setCurrentIndex(0);
        // Going back gives the default year again and not the year that had been chosen before the
        // first change.
        QCOMPARE(year->currentText(), QStringLiteral("3rd Year BHMS"));
    }

    // The three documents are asked for in a fixed order: photo, college card, marks. The card is
    // removed once in between, which must make it count as missing again.
    void studentDocumentsCanBeRemovedAndAreAllRequired() {
        Harness h;
        auto* screen = h.pushed(makeScreen(QStringLiteral("student"), h.env.services()));
        QVERIFY(reachVerified(h, screen));
        fillStudentDetails(screen);
        click(screen, QStringLiteral("submitButton"));
        QCOMPARE(messageBarText(screen), QStringLiteral("Please upload your Student Photo (Mandatory)."));
        queuePick(h, QStringLiteral("me.png"), png());
        upload(screen, QStringLiteral("profile_photo"));
        queuePick(h, QStringLiteral("id.pdf"), pdf());
        upload(screen, QStringLiteral("college_id_card"));
        // A filled tile of the student form offers removal in place of upload, and after the
        // removal it offers upload again. The two buttons are not shown together.
        QVERIFY(shown(screen, QStringLiteral("college_id_cardRemove")));
        QVERIFY(!shown(screen, QStringLiteral("college_id_cardUpload")));
        click(screen, QStringLiteral("college_id_cardRemove"));
        QVERIFY(shown(screen, QStringLiteral("college_id_cardUpload")));
        click(screen, QStringLiteral("submitButton"));
        QCOMPARE(messageBarText(screen), QStringLiteral("Please upload your College Student ID card (Mandatory)."));
        queuePick(h, QStringLiteral("id.pdf"), pdf());
        upload(screen, QStringLiteral("college_id_card"));
        click(screen, QStringLiteral("submitButton"));
        QCOMPARE(messageBarText(screen),
                 QStringLiteral("Please upload your Latest Semester Marks Memo or Bonafide Certificate (Mandatory)."));
        // The roll number was valid until now and is emptied while the marks are still missing, to
        // show that the form's fields are checked again at each press.
        find<QLineEdit>(screen, QStringLiteral("rollNumberField"))->clear();
        click(screen, QStringLiteral("submitButton"));
        QCOMPARE(labelText(screen, QStringLiteral("rollNumberFieldError")),
                 QStringLiteral("Student roll number / enrollment ID is required"));
        QCOMPARE(h.env.server.count("POST", kApply), 0);
    }
};

// Creates the application object and runs the tests of the class. The include after it brings in
// the meta-object code, which a class with Q_OBJECT needs when it is defined in a source file;
// without it the program would not link.
QTEST_MAIN(RegistrationWizardTest)
#include "registration_wizard_test.moc"
