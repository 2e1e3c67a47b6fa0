// The WhatsApp inquiries dialog against the loopback server: the query of each filter and search,
// the intent chips, the time text, the selection across reloads, the reply and a stale reply.

#include "features/online_doctors/presentation/whatsapp_inquiries_dialog.h"

#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "support/async_test.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the real dialog with simulated clicks and keys against a fake server in the same process,
// then looks at both ends: the requests the server recorded and the state the widgets show. The
// Inquiries fixture signs in, sets the server's answers and opens the dialog, which loads at once,
// so a test first waits for loaded(). Request counts run on from that first load, which is why
// later checks expect 2, 3 or 4. Replies arrive through the event loop, so effects are awaited
// instead of being checked straight after a click.
const QString kMessages = QStringLiteral("/whatsapp/messages");

// Each message covers a different shape: the first has every field, with a numeric patient id and
// an assistant answer; the second is outbound without an id; the third lacks name, phone and time
// and has an empty answer. Tests pick them by position, so the order matters.
Json messages() {
    return Json::array({
        Json{{"id", 1}, {"direction", "inbound"}, {"patient_name", "Ravi"}, {"phone", "+919800000001"}, {"patient_id", 42},
             {"intent", "book_consultation"}, {"created_at", "2025-03-04T09:15:27Z"}, {"message_text", "Can I book for fever?"},
             {"reply_text", "Sure, here are the open slots."}},
        Json{{"id", 2}, {"direction", "outbound"}, {"patient_name", "Ravi"}, {"phone", "+919800000001"},
             {"created_at", "2025-03-04T09:20:00Z"}, {"message_text", "Booked for 5 PM."}},
        Json{{"id", 3}, {"direction", "inbound"}, {"message_text", "Hello"}, {"reply_text", ""}},
    });
}

// Members are destroyed in reverse order: the window goes first and takes the dialog, its child,
// with it, and only then the services the dialog uses. Keep env declared before window.
struct Inquiries {
    TestServices env;
    QWidget window;
    WhatsAppInquiriesDialog* dialog = nullptr;
    explicit Inquiries(const Json& reply = messages()) {
        env.signInAs(Json{{"id", "d1"}, {"system_role", "doctor"}});
        // The answers are set before the dialog opens, because opening it already sends the first
        // request.
        env.server.on("GET", kMessages, FakeReply::json(reply));
        env.server.on("POST", QStringLiteral("/whatsapp/reply"), FakeReply::json(Json{{"ok", true}}));
        window.resize(1200, 900);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        dialog = new WhatsAppInquiriesDialog(env.api(), &window);
        dialog->open();
        (void)QTest::qWaitForWindowExposed(dialog);
    }
    // Ends on any view other than loading, an error or empty one included, so a test that needs
    // the list must check the view itself.
    bool loaded() const {
        return waitUntil([&] { return dialog->view() != WhatsAppInquiriesDialog::View::loading; });
    }
    template <typename T>
    T* child(const char* name) const {
        // The result is null if no child has both this name and this type, and callers use it
        // unchecked; a renamed widget therefore crashes the test instead of failing it neatly.
        return dialog->findChild<T*>(QLatin1String(name));
    }
    // The target is the text as sent, still percent-encoded, so the tests see the encoding too. At
    // least one request must have been recorded.
    QByteArray lastTarget() const { return env.server.requests("GET", kMessages).last().target; }
    void clickRow(int row) {
        QListView* list = dialog->list();
        const QRect r = list->visualRect(dialog->model()->index(row));
        // visualRect is given in the viewport's coordinates, so the click goes to the viewport and
        // not to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
};

}  // namespace

class WhatsAppInquiriesDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void query_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("path");
        // "all" adds no direction key to the path.
        QTest::newRow("all, no search") << "all" << "" << "/whatsapp/messages?limit=100";
        QTest::newRow("replies, fever cold") << "inbound" << "fever cold" << "/whatsapp/messages?limit=100&direction=inbound&search=fever%20cold";
        // A search of blanks is left out altogether instead of being sent as an empty value.
        QTest::newRow("sent, blanks") << "outbound" << "   " << "/whatsapp/messages?limit=100&direction=outbound";
        // The text is trimmed and then encoded: "&" becomes %26 and "=" becomes %3D, so it stays
        // one search value and cannot set a direction.
        QTest::newRow("search that could add a key") << "all" << " a&direction=x " << "/whatsapp/messages?limit=100&search=a%26direction%3Dx";
    }
    void query() {
        QFETCH(QString, direction);
        QFETCH(QString, search);
        QFETCH(QString, path);
        QCOMPARE(whatsapp::messagesPath(direction, search), path);
    }

    void theDialogSendsTheQueryOnReturnClearAndSegments() {
        Inquiries w;
        QVERIFY(w.loaded());
        QCOMPARE(w.lastTarget(), QByteArray("/whatsapp/messages?limit=100"));
        QCOMPARE(QApplication::focusWidget(), w.child<QLineEdit>("whatsAppSearch"));
        QTest::keyClicks(w.child<QLineEdit>("whatsAppSearch"), QStringLiteral("fever cold"));
        // Gives a request started by typing the time to reach the server; without the pause the
        // count below could pass too early.
        QTest::qWait(20);
        QVERIFY(w.env.waitForReplies());
        QCOMPARE(w.env.server.count("GET", kMessages), 1);  // typing alone loads nothing
        w.child<QPushButton>("whatsAppSegment_inbound")->click();
        QVERIFY(waitUntil([&] { return w.env.server.count("GET", kMessages) == 2; }));
        // Choosing a segment also sends the search text typed so far, though Return was never
        // pressed.
        QCOMPARE(w.lastTarget(), QByteArray("/whatsapp/messages?limit=100&direction=inbound&search=fever%20cold"));
        // Return loads again even though neither text nor filter has changed.
        QTest::keyClick(w.child<QLineEdit>("whatsAppSearch"), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return w.env.server.count("GET", kMessages) == 3; }));
        QVERIFY(w.child<QToolButton>("whatsAppClear")->isVisible());
        w.child<QToolButton>("whatsAppClear")->click();
        QVERIFY(waitUntil([&] { return w.env.server.count("GET", kMessages) == 4; }));
        // Clearing drops the search but keeps the chosen direction.
        QCOMPARE(w.lastTarget(), QByteArray("/whatsapp/messages?limit=100&direction=inbound"));
        QVERIFY(!w.child<QToolButton>("whatsAppClear")->isVisible());
    }

    void intents_data() {
        QTest::addColumn<QString>("intent");  // "-" for none
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("escalate") << "escalate_to_clinic" << "Escalate To Clinic" << QColor(211, 47, 47);
        QTest::newRow("slot") << "select_consultation_slot" << "Select Consultation Slot" << QColor(2, 132, 199);
        QTest::newRow("book") << "book_consultation" << "Book Consultation" << QColor(2, 132, 199);
        QTest::newRow("payment") << "awaiting_consultation_payment" << "Awaiting Consultation Payment" << QColor(255, 143, 0);
        QTest::newRow("medicine") << "medicine_tracking" << "Medicine Tracking" << QColor(5, 150, 105);
        QTest::newRow("dosage") << "prescription_dosage" << "Prescription Dosage" << QColor(123, 31, 162);
        // An empty intent and a missing one give the same label and colour.
        QTest::newRow("empty") << "" << "General" << QColor(96, 125, 139);
        QTest::newRow("none") << "-" << "General" << QColor(96, 125, 139);
        // Each underscore becomes one blank, so two of them leave two blanks. An unknown intent is
        // still formatted but gets the same colour as General.
        QTest::newRow("unknown, double blank") << "ask__doctor x" << "Ask  Doctor X" << QColor(96, 125, 139);
        // The label is the same as for the lower-case intent, but the colour is not: colours are
        // matched with regard to case.
        QTest::newRow("case differs") << "Escalate_To_Clinic" << "Escalate To Clinic" << QColor(96, 125, 139);
    }
    void intents() {
        QFETCH(QString, intent);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        const std::optional<QString> value = intent == QLatin1String("-") ? std::nullopt : std::optional(intent);
        QCOMPARE(whatsapp::formatIntent(value), text);
        QCOMPARE(whatsapp::intentColor(value), colour);
    }

    void timeText() {
        // The hour stays 09 whatever the machine's time zone. Seconds and zone mark are dropped
        // and the "T" becomes a blank.
        QCOMPARE(whatsapp::timeText(QStringLiteral("2025-03-04T09:15:27Z")), QStringLiteral("2025-03-04 09:15"));
        // Text shorter than a full time is kept as far as it goes.
        QCOMPARE(whatsapp::timeText(QStringLiteral("2025-03-04T09")), QStringLiteral("2025-03-04 09"));
        QCOMPARE(whatsapp::timeText(QString()), QString());
    }

    void cardsHaveTheirOwnHeights() {
        Inquiries w;
        QVERIFY(w.loaded());
        QCOMPARE(w.dialog->view(), WhatsAppInquiriesDialog::View::list);
        QListView* list = w.dialog->list();
        const int withBot = list->visualRect(w.dialog->model()->index(0)).height();
        const int plain = list->visualRect(w.dialog->model()->index(1)).height();
        const int emptyBot = list->visualRect(w.dialog->model()->index(2)).height();
        // Only the first message has an assistant answer, so its card needs room for the extra
        // box.
        QVERIFY(withBot > plain);
        QCOMPARE(emptyBot, plain);  // an empty assistant answer shows no box
    }

    void selectionSurvivesReloadsAndTheReplyGoesToIt() {
        Inquiries w;
        QVERIFY(w.loaded());
        auto* reply = w.child<QPlainTextEdit>("whatsAppReply");
        auto* send = w.child<ProgressButton>("whatsAppSend");
        QVERIFY(!reply->isEnabled());
        QVERIFY(!send->isEnabled());
        // isHidden reports the widget's own hidden flag, whereas isVisible would also depend on
        // its parents being shown.
        QVERIFY(w.child<QLabel>("whatsAppReplyIcon")->isHidden());
        w.clickRow(0);
        QVERIFY(w.dialog->selected());
        QCOMPARE(w.child<QLabel>("whatsAppReplyingTo")->text(), QStringLiteral("Replying to Ravi (+919800000001)"));
        QVERIFY(!w.child<QLabel>("whatsAppReplyIcon")->isHidden());
        // The focus change is awaited, since it need not have happened by the time the click
        // returns.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == reply; }));
        // A new filter leaves the message out; it stays selected.
        w.env.server.on("GET", kMessages, FakeReply::json(Json::array({messages()[1]})));
        w.child<QPushButton>("whatsAppSegment_outbound")->click();
        // The server counts a request before the dialog has handled the answer, so the count alone
        // would be too early; the view is awaited as well.
        QVERIFY(waitUntil([&] { return w.env.server.count("GET", kMessages) == 2 && w.dialog->view() == WhatsAppInquiriesDialog::View::list; }));
        QVERIFY(w.dialog->selected());
        // The answer now holds only the second message, so the recipient must come from the
        // dialog's remembered selection and not from the loaded rows.
        QCOMPARE(w.child<QLabel>("whatsAppReplyingTo")->text(), QStringLiteral("Replying to Ravi (+919800000001)"));
        // Spaces alone send nothing.
        reply->setPlainText(QStringLiteral("   "));
        send->click();
        QTest::qWait(20);
        QVERIFY(w.env.waitForReplies());
        QCOMPARE(w.env.server.count("POST", QStringLiteral("/whatsapp/reply")), 0);
        reply->setPlainText(QStringLiteral("  Take the remedy at night. "));
        // Ctrl+Return sends just as the button does.
        QTest::keyClick(reply, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return w.env.server.count("POST", QStringLiteral("/whatsapp/reply")) == 1; }));
        // The text goes out trimmed, and the numeric patient id 42 is sent as the string "42".
        QCOMPARE(QString::fromStdString(w.env.server.requests("POST", QStringLiteral("/whatsapp/reply")).first().json().dump()),
                 QStringLiteral(R"({"phone":"+919800000001","message":"Take the remedy at night.","patient_name":"Ravi","patient_id":"42"})"));
        // A delivered reply triggers a reload of its own, which makes this the third GET.
        QVERIFY(waitUntil([&] { return w.env.server.count("GET", kMessages) == 3 && !w.dialog->isSending(); }));
        QVERIFY(reply->toPlainText().isEmpty());
        QCOMPARE(MessageBar::current(w.dialog)->text(), QStringLiteral("WhatsApp message delivered to Ravi (+919800000001)"));
        // Sending empties the text field but keeps the recipient, so another reply can follow.
        QVERIFY(w.dialog->selected());
        // Cancel clears the selection.
        w.child<QPushButton>("whatsAppCancel")->click();
        QVERIFY(!w.dialog->selected());
        QVERIFY(!reply->isEnabled());
    }

    // The second click on a row undoes the first, so clicking works as a toggle.
    void clickingTheSelectedCardClearsIt() {
        Inquiries w;
        QVERIFY(w.loaded());
        w.clickRow(2);
        QVERIFY(w.dialog->selected());
        QVERIFY(w.dialog->model()->isSelected(2));
        w.clickRow(2);
        QVERIFY(!w.dialog->selected());
    }

    void aMessageWithoutPhoneOrPatientGoesWithBlanksAndNull() {
        Inquiries w;
        QVERIFY(w.loaded());
        w.clickRow(2);
        // A missing name is replaced by "Patient" and a missing phone by nothing, which leaves the
        // empty brackets.
        QCOMPARE(w.child<QLabel>("whatsAppReplyingTo")->text(), QStringLiteral("Replying to Patient ()"));
        w.child<QPlainTextEdit>("whatsAppReply")->setPlainText(QStringLiteral("Hi"));
        w.child<ProgressButton>("whatsAppSend")->click();
        QVERIFY(waitUntil([&] { return w.env.server.count("POST", QStringLiteral("/whatsapp/reply")) == 1; }));
        // The fallback name is sent as well, while the missing id must be a JSON null and not an
        // empty string.
        QCOMPARE(QString::fromStdString(w.env.server.requests("POST", QStringLiteral("/whatsapp/reply")).first().json().dump()),
                 QStringLiteral(R"({"phone":"","message":"Hi","patient_name":"Patient","patient_id":null})"));
    }

    void aFailedReplyKeepsTheText() {
        Inquiries w;
        // Replaces the fixture's successful answer; this is early enough because no reply is sent
        // before the click below.
        w.env.server.on("POST", QStringLiteral("/whatsapp/reply"), FakeReply::json(Json{{"detail", "Number not on WhatsApp"}}, 400));
        QVERIFY(w.loaded());
        w.clickRow(0);
        w.child<QPlainTextEdit>("whatsAppReply")->setPlainText(QStringLiteral("Hello"));
        w.child<ProgressButton>("whatsAppSend")->click();
        QVERIFY(waitUntil([&] {
            // The server's "detail" text is appended to the dialog's own wording.
            return messageBarText(w.dialog) == QStringLiteral("Failed to deliver WhatsApp message: Number not on WhatsApp");
        }));
        QCOMPARE(w.child<QPlainTextEdit>("whatsAppReply")->toPlainText(), QStringLiteral("Hello"));
        QVERIFY(w.dialog->selected());
        QVERIFY(!w.dialog->isSending());
        QVERIFY(w.child<QPlainTextEdit>("whatsAppReply")->isEnabled());
        // Unlike a delivered reply, a failed one does not reload the messages.
        QCOMPARE(w.env.server.count("GET", kMessages), 1);
    }

    void aStaleReplyIsDropped() {
        Inquiries w;
        QVERIFY(w.loaded());
        // The "All" reload answers slowly with every message; "Replies" answers at once.
        FakeReply slow = FakeReply::json(messages());
        slow.delayMs = 300;
        w.env.server.on("GET", kMessages, [&](const RecordedRequest& r) {
            // Only the "Replies" filter puts a direction in the query, so its presence tells the
            // two requests apart.
            if (r.query.hasQueryItem(QStringLiteral("direction"))) return FakeReply::json(Json::array({messages()[0]}));
            return slow;
        });
        w.child<QPushButton>("whatsAppRefresh")->click();
        // The slow request must have reached the server before the filter changes; otherwise there
        // would be no older answer to arrive late.
        QVERIFY(waitUntil([&] { return w.env.server.count("GET", kMessages) == 2; }));
        w.child<QPushButton>("whatsAppSegment_inbound")->click();
        // The list held three messages before, so a single row shows that the quick answer is in
        // place.
        QVERIFY(waitUntil([&] { return w.dialog->view() == WhatsAppInquiriesDialog::View::list && w.dialog->model()->rowCount() == 1; }));
        QVERIFY(w.env.waitForReplies());  // the slow reply has come and gone
        // If the late answer were taken over, the count would be back at 3.
        QCOMPARE(w.dialog->model()->rowCount(), 1);
        QVERIFY(whatsapp::isInbound(w.dialog->model()->message(0)));
    }

    void failedLoadShowsTheErrorAndTryAgain() {
        Inquiries w(Json{{"detail", "WhatsApp log unavailable"}});
        w.env.server.on("GET", kMessages, FakeReply::json(Json{{"detail", "WhatsApp log unavailable"}}, 503));
        w.child<QPushButton>("whatsAppRefresh")->click();
        QVERIFY(waitUntil([&] { return w.dialog->view() == WhatsAppInquiriesDialog::View::error; }));
        // As with a failed reply, the server's "detail" text ends up behind the dialog's own
        // prefix.
        QCOMPARE(w.child<QLabel>("whatsAppErrorText")->text(), QStringLiteral("Error loading messages: WhatsApp log unavailable"));
        // The retry succeeds but brings an object where an array is expected. The dialog must
        // treat that as no messages and show the empty view, not the error.
        w.env.server.on("GET", kMessages, FakeReply::json(Json::object()));
        w.child<QPushButton>("whatsAppRetry")->click();
        QVERIFY(waitUntil([&] { return w.dialog->view() == WhatsAppInquiriesDialog::View::empty; }));  // not a list
    }
};

// Widgets, focus and the event loop need a QApplication, which this macro creates before it runs
// the slots.
QTEST_MAIN(WhatsAppInquiriesDialogTest)
#include "whatsapp_inquiries_dialog_test.moc"
