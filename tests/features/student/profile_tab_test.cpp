// The student's Profile tab against the loopback server: the header's fallbacks and counters, the
// conversion card in each state, the conversion dialog's checks and body, and the account's
// deletion cancelled and confirmed.

#include "features/student/student_practice_screen.h"

#include "features/student/presentation/profile_tab.h"
#include "features/student/student_test_helpers.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Compares the dumped texts, so a failure prints both sides in full. An expected value written
// with braces needs its own parentheses at the call, since the preprocessor would otherwise split
// it at its commas. QCOMPARE returns from the calling function when it fails, so use this only
// directly in a void test slot.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

// Opens the window on the Profile tab. Each argument replaces one piece of the server's or the
// student's data and the defaults give a student without a conversion request. The replies must be
// set before the window is shown, and the tab is chosen only once loading has ended, so the tests
// meet a filled page.
struct Profile : student_test::StudentWindow {
    explicit Profile(const Json& conversion = Json::object(), const Json& user = fixtures::student(), const Json& referral = Json{{"total_referred", 4}})
        : StudentWindow(user) {
        student_test::serveLoads(env.server, {.referral = referral, .conversion = conversion});
        student_test::serveEmptyRepertory(env.server);
        show(1000);
        (void)waitUntil([this] { return !screen->state().loading(); });
        screen->tabs()->setCurrentIndex(6);
    }
    // Looked up afresh on each call rather than kept, so a test does not hold on to a card the
    // page may have replaced.
    QWidget* conversionCard() { return screen->findChild<QWidget*>(QStringLiteral("conversionCard")); }
};

}  // namespace

class ProfileTabTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theHeaderAndCounters() {
        // Works on a copy of the fixture with the name missing and the email present but empty,
        // which covers both ways a field can have nothing to show.
        Json user = fixtures::student();
        user.erase("full_name");
        user["email"] = "";
        Profile p(Json::object(), user);
        QCOMPARE(p.label(QStringLiteral("profileName")), QStringLiteral("Homeopathic Student Intern"));
        // The avatar's letter comes from the fallback name, not from the missing one.
        QCOMPARE(p.label(QStringLiteral("profileAvatar")), QStringLiteral("H"));
        QCOMPARE(p.label(QStringLiteral("profileContact")), QStringLiteral("9988776655"));
        QCOMPARE(p.label(QStringLiteral("streakDays")), QStringLiteral("6 / 100"));
        QCOMPARE(p.label(QStringLiteral("casesSolved")), QStringLiteral("11"));
        // The fixture's 4 referred students are worth 10 coins each.
        QCOMPARE(p.label(QStringLiteral("referralCoins")), QStringLiteral("40"));
    }

    void theConversionCard_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("opens");
        // The status is matched without regard to case. A pending request must not open the
        // dialog, so a second application cannot be started from the card.
        QTest::newRow("pending in capitals") << R"({"status":"PENDING"})" << "Doctor Conversion Under Review"
                                             << "Your credentials and council registration are under review by our medical board. You can continue using your student account in the meantime."
                                             << "Under Review" << false;
        // The reviewer's comment comes first and the cooling period follows on its own line. While
        // days remain the card stays shut.
        QTest::newRow("rejected, cooling") << R"({"status":"rejected","cooling_days_remaining":5,"reviewer_comment":"Registration not found."})"
                                           << "Account Conversion Rejected" << "Registration not found.\nCooling Period: You can re-apply in 5 days."
                                           << "5 d left" << false;
        // Missing days count as 0, which opens the card again, and a missing comment leaves no
        // blank line before the cooling text.
        QTest::newRow("rejected, cooled") << R"({"status":"rejected"})" << "Account Conversion Rejected"
                                          << "Cooling Period: You can re-apply in 0 days." << "0 d left" << true;
        // A status that is neither pending nor rejected gets the plain invitation with an empty
        // chip.
        QTest::newRow("none") << R"({"status":"approved"})" << "Convert to Doctor Account"
                              << "Graduated from college? Submit registration details to convert to Doctor." << "" << true;
    }
    void theConversionCard() {
        QFETCH(QString, status);
        QFETCH(bool, opens);
        Profile p(Json::parse(status.toStdString()));
        QTEST(p.label(QStringLiteral("conversionTitle")), "title");
        QTEST(p.label(QStringLiteral("conversionSubtitle")), "subtitle");
        QTEST(p.label(QStringLiteral("conversionChip")), "chip");
        QWidget* card = p.conversionCard();
        // The card is worked from the keyboard here; the dialog test below uses the mouse, so both
        // ways in are covered.
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Return);
        if (opens) {
            QVERIFY(waitUntil([] { return openDialogNamed(QStringLiteral("ConvertDoctorDialog")) != nullptr; }));
        } else {
            // There is nothing to wait for when no dialog should come, so the test leaves time for
            // a wrong one to appear before the check below.
            QTest::qWait(30);
            QVERIFY(waitForPosted());
        }
        QCOMPARE(openDialogNamed(QStringLiteral("ConvertDoctorDialog")) != nullptr, opens);
        // An open dialog is dismissed before the window goes out of scope at the end of the row.
        if (opens) dialogButton(QStringLiteral("Cancel"))->click();
    }

    void theConversionDialogChecksAndSends() {
        Profile p;
        p.env.server.on("POST", QStringLiteral("/student/practice/convert-to-doctor"), FakeReply::json({{"message", "Application received."}}));
        QTest::mouseClick(p.conversionCard(), Qt::LeftButton);
        QDialog* d = nullptr;
        QVERIFY(waitUntil([&] { return (d = openDialogNamed(QStringLiteral("ConvertDoctorDialog"))) != nullptr; }));
        // The cast relies on the object name alone to tell the dialog's type, so that name must
        // stay with this class.
        auto* dialog = static_cast<ConvertDoctorDialog*>(d);
        QCOMPARE(dialog->field(3)->text(), QStringLiteral("BHMS"));
        // The spaces around the number are deliberate: they must survive in the field when the
        // dialog is opened again, yet be gone from the body that is sent.
        dialog->field(0)->setText(QStringLiteral(" CCH/12345/2026 "));
        dialog->field(1)->setText(QStringLiteral("Maharashtra Council of Homoeopathy"));
        // Blanks alone count as an empty field, so submitting must bring up the notice and send
        // nothing.
        dialog->field(2)->setText(QStringLiteral("   "));
        dialogButton(QStringLiteral("Submit Application"))->click();
        QDialog* notice = nullptr;
        QVERIFY(waitUntil([&] { return (notice = openDialogNamed(QStringLiteral("alertDialog"))) != nullptr; }));
        QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("dialogText"))->text(), QStringLiteral("Please fill in your medical registration details!"));
        dialogButton(QStringLiteral("Close"))->click();
        // The notice has to be gone before the dialog beneath it is used again.
        QVERIFY(waitUntil([&] { return !openDialogNamed(QStringLiteral("alertDialog")); }));
        QCOMPARE(p.env.server.count("POST", QStringLiteral("/student/practice/convert-to-doctor")), 0);
        // Closed and opened again, it shows what was typed.
        dialogButton(QStringLiteral("Cancel"))->click();
        // Without this wait the next lookup could find the dialog that is still closing and take
        // it for the new one.
        QVERIFY(waitUntil([&] { return !openDialogNamed(QStringLiteral("ConvertDoctorDialog")); }));
        QTest::mouseClick(p.conversionCard(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return (d = openDialogNamed(QStringLiteral("ConvertDoctorDialog"))) != nullptr; }));
        // The pointer is taken again because the second opening may have made a new dialog.
        dialog = static_cast<ConvertDoctorDialog*>(d);
        QCOMPARE(dialog->field(0)->text(), QStringLiteral(" CCH/12345/2026 "));
        dialog->field(2)->setText(QStringLiteral("Maharashtra"));
        // Return in a field submits, just as the button does.
        QTest::keyClick(dialog->field(2), Qt::Key_Return);
        // The request can be counted before its reply has been dealt with, so the loading flag is
        // waited for as well.
        QVERIFY(waitUntil([&] { return p.env.server.count("POST", QStringLiteral("/student/practice/convert-to-doctor")) == 1 && !p.screen->state().loading(); }));
        // The number arrives trimmed, the qualification is the one filled in beforehand, and the
        // untouched college goes out as an empty string instead of being left out.
        QCOMPARE_JSON(p.env.server.requests("POST", QStringLiteral("/student/practice/convert-to-doctor")).first().json(),
                      (Json{{"registration_number", "CCH/12345/2026"}, {"registration_council", "Maharashtra Council of Homoeopathy"},
                            {"registration_state", "Maharashtra"}, {"qualification", "BHMS"}, {"medical_college", ""}}));
    }

    void deletionCancelledSendsNothing() {
        Profile p;
        // The task stays open until its question is answered, and the answer is given further down
        // in this same test, so it must not be waited for here.
        fireAndForget(p.screen->deleteAccount());
        QVERIFY(waitUntil([] { return dialogButton(QStringLiteral("Delete Permanently")) != nullptr; }));
        dialogButton(QStringLiteral("Cancel"))->click();
        // Leaves time for a request that should not be sent, since a count of 0 read at once would
        // prove nothing.
        QTest::qWait(30);
        QVERIFY(p.env.waitForReplies());
        QCOMPARE(p.env.server.count("POST", QStringLiteral("/student/practice/delete-account")), 0);
        QCOMPARE(p.env.auth().status(), AuthStatus::authenticated);
    }

    void deletionConfirmedSignsOut() {
        Profile p;
        p.env.server.on("POST", QStringLiteral("/student/practice/delete-account"), FakeReply::json({{"message", "Account deleted."}}));
        fireAndForget(p.screen->deleteAccount());
        QVERIFY(waitUntil([] { return dialogButton(QStringLiteral("Delete Permanently")) != nullptr; }));
        dialogButton(QStringLiteral("Delete Permanently"))->click();
        // Being signed out is the last visible effect of a successful deletion, so waiting for it
        // also covers the request and its reply.
        QVERIFY(waitUntil([&] { return p.env.auth().status() == AuthStatus::unauthenticated; }));
        QCOMPARE(p.env.server.count("POST", QStringLiteral("/student/practice/delete-account")), 1);
        // The request carries no body at all, not even an empty JSON object.
        QVERIFY(p.env.server.requests("POST", QStringLiteral("/student/practice/delete-account")).first().body.isEmpty());
    }

    void aFailedDeletionKeepsTheStudentSignedIn() {
        Profile p;
        p.env.server.on("POST", QStringLiteral("/student/practice/delete-account"), FakeReply::json({{"detail", "Try later"}}, 503));
        fireAndForget(p.screen->deleteAccount());
        QVERIFY(waitUntil([] { return dialogButton(QStringLiteral("Delete Permanently")) != nullptr; }));
        dialogButton(QStringLiteral("Delete Permanently"))->click();
        QDialog* notice = nullptr;
        // The notice is looked up on each pass and tested before its text is read, because the
        // first passes run before it exists. Its text must be the detail the server sent.
        QVERIFY(waitUntil([&] {
            notice = openDialogNamed(QStringLiteral("alertDialog"));
            return notice && notice->findChild<QLabel*>(QStringLiteral("dialogText"))->text() == QLatin1String("Try later");
        }));
        // Only a deletion the server accepted may end the session; after a refusal the student
        // stays signed in and the screen is usable again.
        QCOMPARE(p.env.auth().status(), AuthStatus::authenticated);
        QVERIFY(!p.screen->state().loading());
    }
};

QTEST_MAIN(ProfileTabTest)
#include "profile_tab_test.moc"
