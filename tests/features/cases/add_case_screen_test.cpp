// The new-case form: what it sends, what it refuses, and a failed creation.

#include "core/widgets/progress_button.h"
#include "features/cases/presentation/add_case_screen.h"
#include "features/cases/presentation/case_provider.h"
#include "support/screen_harness.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Form opens the screen with the same c1 and p1, so a change to the ids on one side alone would
// leave the request counts below at 0.
const QString kCases = QStringLiteral("/clinics/c1/patients/p1/cases");

// Pushes a fresh screen and finds its widgets by object name. findChild gives null for an unknown
// name and the tests use the pointers unchecked, so renaming a widget in the screen ends a test in
// a crash, not in a failed comparison.
struct Form {
    explicit Form(ScreenHarness& h) : h(h) {
        screen = h.push(new AddCaseScreen(h.env.services(), QStringLiteral("c1"), QStringLiteral("p1")));
        complaint = screen->findChild<QLineEdit*>(QStringLiteral("caseChiefComplaint"));
        notes = screen->findChild<QPlainTextEdit*>(QStringLiteral("caseNotes"));
        create = screen->findChild<ProgressButton*>(QStringLiteral("createCaseButton"));
    }
    // A reference, so the harness must be declared before the Form and outlive it.
    ScreenHarness& h;
    AddCaseScreen* screen = nullptr;
    QLineEdit* complaint = nullptr;
    QPlainTextEdit* notes = nullptr;
    ProgressButton* create = nullptr;
};

}  // namespace

class AddCaseScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bodies_data() {
        QTest::addColumn<QString>("complaint");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QByteArray>("body");
        // Both fields are trimmed: "  Migraine  " is sent as "Migraine", and the three blanks
        // become empty, which drops the notes key altogether instead of sending "".
        QTest::newRow("trimmed, no notes") << "  Migraine  " << "   " << QByteArray(R"({"chief_complaint":"Migraine"})");
        QTest::newRow("with notes") << "Eczema" << " Since winter " << QByteArray(R"({"chief_complaint":"Eczema","notes":"Since winter"})");
    }
    void bodies() {
        QFETCH(QString, complaint);
        QFETCH(QString, notes);
        QFETCH(QByteArray, body);
        ScreenHarness h;
        Form f(h);
        // The test never sets the focus itself, so this also checks that the screen opens with the
        // cursor in the complaint field.
        QVERIFY(waitUntil([&] { return f.complaint->hasFocus(); }));
        QTest::keyClicks(f.complaint, complaint);
        f.notes->setPlainText(notes);
        // Return in the complaint field has to submit the form; the button is not touched here.
        QTest::keyClick(f.complaint, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kCases) == 1; }));
        // This compares text, so the expected bytes must match dump() exactly, with its key order
        // and no spaces.
        QCOMPARE(QByteArray::fromStdString(h.env.server.requests("POST", kCases).front().json().dump()), body);
        QVERIFY(waitUntil([&] { return h.nav().currentPage() != f.screen; }));
        // The new case must already be in the shared list once the form has closed, without a
        // reload by the test.
        QCOMPARE(json::str(h.env.services().get<CaseProvider>().cases().front(), "id"), QStringLiteral("k-new"));
    }

    void blanksSendNothing() {
        ScreenHarness h;
        Form f(h);
        QTest::keyClicks(f.complaint, "    ");
        f.create->click();
        // A request that is never sent gives nothing to wait for, so the event loop gets 50 ms to
        // send one by mistake before the zero is counted.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kCases), 0);
        QVERIFY(f.create->isEnabled());
    }

    void oneRequestForTwoQuickPresses() {
        ScreenHarness h;
        FakeReply slow = FakeReply::json({{"id", "k9"}, {"chief_complaint", "Cough"}});
        // Holds the reply back so that the first creation is still open at the second press.
        slow.delayMs = 200;
        h.env.server.on("POST", kCases, slow);
        Form f(h);
        QTest::keyClicks(f.complaint, "Cough");
        f.create->click();
        f.create->click();
        // No event loop runs between the presses and this check, so the button must turn busy
        // inside click() itself.
        QVERIFY(f.create->isBusy());
        QVERIFY(waitUntil([&] { return h.nav().currentPage() != f.screen; }));
        QCOMPARE(h.env.server.count("POST", kCases), 1);
    }

    void failureKeepsTheTextAndSaysSo() {
        ScreenHarness h;
        h.env.server.on("POST", kCases, FakeReply::json({{"detail", "This patient already has an open draft case."}}, 409));
        Form f(h);
        QTest::keyClicks(f.complaint, "Cough");
        f.notes->setPlainText(QStringLiteral("Dry, at night"));
        f.create->click();
        QVERIFY(waitUntil([&] { return !labelText(f.screen, QStringLiteral("addCaseError")).isEmpty(); }));
        // The server's reason, not a guess about the connection.
        QCOMPARE(labelText(f.screen, QStringLiteral("addCaseError")),
                 QStringLiteral("The case could not be created: This patient already has an open draft case."));
        // After a refusal the form must be ready for another try: button free, both texts kept,
        // page still open.
        QVERIFY(!f.create->isBusy());
        QCOMPARE(f.complaint->text(), QStringLiteral("Cough"));
        QCOMPARE(f.notes->toPlainText(), QStringLiteral("Dry, at night"));
        QCOMPARE(h.nav().currentPage(), f.screen);
    }
};

QTEST_MAIN(AddCaseScreenTest)
#include "add_case_screen_test.moc"
