/*
 * Checks the help bot's routing rules, text helpers and ticket conversation with no window and no
 * server. The table-driven tests feed one input per row to static HelpBotRules functions. The
 * later tests drive a HelpBotConversation by hand: send() takes the user's text and tells in its
 * result what has to happen next, and the test then plays the caller's part through answer(),
 * beginFiling(), filed() or filingFailed(). Conversations are local to their test, so no state
 * passes from one to another.
 */
#include "core/widgets/velmora_help_bot_engine.h"

#include <QTest>

// Lets QVariant carry a BotRole, which addColumn<BotRole> and QFETCH need. It has to stand at
// global scope, ahead of the first use.
Q_DECLARE_METATYPE(BotRole)

namespace {

// The first line of an answer: its heading.
QString heading(const QString& text) {
    // Text without a newline comes back whole, and empty text gives an empty heading.
    return text.section(QLatin1Char('\n'), 0, 0);
}

}  // namespace

// Qt Test runs each private slot as a test and feeds a slot X from a slot named X_data, so the two
// names of such a pair must change together.
class VelmoraHelpBotEngineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Values are streamed by position, so a row has to give role, text and heading in that order.
    // Several texts fit more than one rule, and their rows pin down which rule wins.
    void routing_data() {
        QTest::addColumn<BotRole>("role");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("heading");  // "ticket" for a ticket flow, "fallback" for the fallback

        const BotRole p = BotRole::patient, d = BotRole::doctor, s = BotRole::student;
        QTest::newRow("patient video chip") << p << "🩺 Video call issue" << "🎥 **Troubleshooting Video Consultation:**";
        // "recall" holds "call" inside it and still gets the video answer, so keywords match as
        // substrings and not as whole words.
        QTest::newRow("patient recall contains call") << p << "Please recall my data" << "🎥 **Troubleshooting Video Consultation:**";
        // The text names both video and payment. The video heading is expected, so that rule has
        // to win over the payment one.
        QTest::newRow("patient video before payment") << p << "video payment failed" << "🎥 **Troubleshooting Video Consultation:**";
        QTest::newRow("patient order chip") << p << "💊 Track medicine order" << "💊 **Medicine Dispensing & Delivery Status:**";
        QTest::newRow("patient prescription chip") << p << "📄 Download prescription" << "📄 **Downloading Prescriptions:**";
        // The keyword must match whatever its case.
        QTest::newRow("patient PDF in capitals") << p << "Where is my PDF" << "📄 **Downloading Prescriptions:**";
        QTest::newRow("patient refund") << p << "💳 Payment / refund issue" << "💳 **Payment & Refund Support:**";
        // Both "raise ticket" and "refund" occur. The topic answer wins, so no ticket flow starts
        // while a rule can help.
        QTest::newRow("patient rule beats ticket intent") << p << "raise ticket for my refund" << "💳 **Payment & Refund Support:**";
        QTest::newRow("patient incident chip") << p << "🚨 Raise incident ticket" << "ticket";
        QTest::newRow("patient talk to support") << p << "🙋 Talk to support" << "ticket";
        QTest::newRow("patient retry chip") << p << "🚨 Retry raising ticket" << "ticket";
        QTest::newRow("patient ask another") << p << "💬 Ask another question" << "fallback";
        // Same words as the row above with another emoji: the words decide, not the emoji. The
        // success message after filing offers this second spelling.
        QTest::newRow("patient ask another, other emoji") << p << "❓ Ask another question" << "fallback";
        QTest::newRow("patient nonsense") << p << "hello there" << "fallback";

        QTest::newRow("doctor queue chip") << d << "🏥 OPD queue & next patient chime" << "🏥 **OPD Queue & Reception Chime:**";
        // Neither "queue" nor "OPD" occurs here, yet the queue answer is expected, ahead of
        // anything "rubric" might match.
        QTest::newRow("doctor any patient") << d << "my patient cannot see the rubric" << "🏥 **OPD Queue & Reception Chime:**";
        QTest::newRow("doctor repertory chip") << d << HelpBotRules::kRepertoryChip << "📖 **Smart Classical Repertory Totality:**";
        QTest::newRow("doctor grade") << d << "grade weights" << "📖 **Smart Classical Repertory Totality:**";
        QTest::newRow("doctor materia chip") << d << "📚 Materia Medica flashcards" << "📚 **Clinical Materia Medica Reference:**";
        QTest::newRow("doctor printer chip") << d << "🖨️ Thermal printer setup" << "🖨️ **Thermal POS Printer Setup:**";
        QTest::newRow("doctor fee chip") << d << "💰 Consultation fee settlement" << "💰 **Consultation Fee & Instant UPI QR:**";
        QTest::newRow("doctor incident chip") << d << "🚨 Raise technical incident" << "ticket";
        QTest::newRow("doctor contact support") << d << "Contact Support please" << "ticket";
        QTest::newRow("doctor ask another") << d << "💬 Ask another question" << "fallback";

        QTest::newRow("student virtual chip") << s << "🤖 AI Virtual Patient help" << "🤖 **AI Virtual Patient Simulator:**";
        QTest::newRow("student mock chip") << s << "📝 Mock tests & scoring" << "📝 **Mock Tests & Exam Simulation:**";
        // The doctor rows use this same text and expect another heading, so the role takes part in
        // the choice. The repertory chip is shared between the two roles in the same way.
        QTest::newRow("student flashcards chip") << s << "📚 Materia Medica flashcards" << "📚 **Materia Medica Flashcards & Keynotes Deck:**";
        // This chip is offered under the flashcards answer itself (see ruleQuickReplies), and
        // sending it gives that answer again.
        QTest::newRow("student keynotes chip leads back") << s << HelpBotRules::kKeynotesChip << "📚 **Materia Medica Flashcards & Keynotes Deck:**";
        QTest::newRow("student modalities chip") << s << "🔍 Remedy Modalities" << "📚 **Materia Medica Flashcards & Keynotes Deck:**";
        QTest::newRow("student study chip") << s << "🎓 Study Guidance" << "🎓 **Homoeopathic Study Blueprint & Entrance Exam Strategy:**";
        QTest::newRow("student repertory chip") << s << HelpBotRules::kRepertoryChip << "📖 **Classical Repertory Totality Lab & Synthesis:**";
        QTest::newRow("student organon") << s << "Organon & Philosophy" << "⚖️ **Organon & Homoeopathic Philosophy Mastery:**";
        QTest::newRow("student vital force") << s << "what is vital force" << "⚖️ **Organon & Homoeopathic Philosophy Mastery:**";
        QTest::newRow("student bug chip") << s << "🚨 Report bug / incident" << "ticket";
        QTest::newRow("student fallback") << s << "hmm" << "fallback";
    }

    // The heading column holds either a real heading or one of two marker words. A "ticket" row
    // checks the kind alone, a "fallback" row also checks the text and the chips, and any other
    // value is compared with the answer's first line.
    void routing() {
        QFETCH(BotRole, role);
        QFETCH(QString, text);
        QFETCH(QString, heading);
        const BotAnswer a = HelpBotRules::automatedAnswer(role, text);
        if (heading == "ticket") {
            QCOMPARE(a.kind, BotAnswer::Kind::ticket);
        } else if (heading == "fallback") {
            QCOMPARE(a.kind, BotAnswer::Kind::fallback);
            QCOMPARE(a.text, HelpBotRules::fallbackText(role));
            // The extra parentheses keep the macro from splitting its arguments at the commas
            // inside the braces.
            QCOMPARE(a.quickReplies, (QStringList{"🙋 Talk to support", "💬 Ask another question"}));
        } else {
            QCOMPARE(a.kind, BotAnswer::Kind::rule);
            // QFETCH has declared a local string called heading, so the leading :: is needed to
            // reach the function of that name.
            QCOMPARE(::heading(a.text), heading);
        }
    }

    // The lists are compared in order as well as by content, because a chip's position is what the
    // user sees. The patient answer closes with the general support chips, while the doctor and
    // student answers lead on to related topics.
    void ruleQuickReplies() {
        QCOMPARE(HelpBotRules::automatedAnswer(BotRole::patient, "video").quickReplies,
                 (QStringList{"🙋 Talk to support", "💬 Ask another question"}));
        QCOMPARE(HelpBotRules::automatedAnswer(BotRole::doctor, "rubric").quickReplies,
                 (QStringList{"📚 Materia Medica flashcards", "🏥 OPD queue & next patient chime", "🙋 Talk to support"}));
        QCOMPARE(HelpBotRules::automatedAnswer(BotRole::student, "deck").quickReplies,
                 (QStringList{HelpBotRules::kKeynotesChip, "🔍 Remedy Modalities", "🎓 Study Guidance"}));
        // contains() is case-sensitive here, so the chip must keep both phrases with exactly this
        // capitalisation.
        QVERIFY(HelpBotRules::kRepertoryChip.contains("Repertory") && HelpBotRules::kRepertoryChip.contains("totality guide"));
    }

    // Rows for text typed while a ticket step waits for an answer: it may be that answer, a wish
    // to stop, or a question that should leave the flow.
    void flowInterruptions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");  // 0 answer to the step, 1 cancel, 2 help or topic
        QTest::newRow("cancel chip") << HelpBotRules::kCancelChip << 1;
        QTest::newRow("CANCEL") << "CANCEL" << 1;
        QTest::newRow("Never Mind") << "Never Mind" << 1;
        QTest::newRow("exit ticket") << "exit ticket" << 1;
        // A cancel word counts when it is the whole message, not when it merely opens a sentence.
        // Otherwise a subject such as this one would end the ticket.
        QTest::newRow("cancel with more words") << "cancel my order" << 0;
        QTest::newRow("payment chip") << "💳 Payment / refund issue" << 2;
        QTest::newRow("topic words") << "Study Guidance" << 2;
        // Upper-casing the title checks that topics are recognised whatever their case.
        QTest::newRow("repertory title") << HelpBotRules::kRepertoryTitle.toUpper() << 2;
        QTest::newRow("plain subject") << "App crashes on login" << 0;
    }
    void flowInterruptions() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        // Cancel is asked first, so text that also matched a help or topic test would count as 1.
        const int found = HelpBotRules::isCancelRequest(text)                                       ? 1
                          : HelpBotRules::isHelpRequest(text) || HelpBotRules::isTopicRequest(text) ? 2
                                                                                                     : 0;
        QCOMPARE(found, kind);
    }

    void contactNumbers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("known");  // empty: no known phone
        QTest::addColumn<QString>("number");  // empty: refused
        // The typed text has twelve digits; dropping the +91, the space and the dash leaves the
        // ten that are expected.
        QTest::newRow("country code, spaces, dashes") << "+91 98765-43210" << "" << "9876543210";
        QTest::newRow("nine digits") << "987654321" << "" << "";
        // The known phone is normalised in the same way as a typed one: its prefix and dash are
        // gone from the result.
        QTest::newRow("ok with a known phone") << "OK" << "+91-9123456780" << "9123456780";
        QTest::newRow("ok without a known phone") << "ok" << "" << "";
        QTest::newRow("a typed number beats the known one") << "9000000001" << "9123456780" << "9000000001";
    }
    void contactNumbers() {
        QFETCH(QString, answer);
        QFETCH(QString, known);
        QFETCH(QString, number);
        // The table column is a plain string, so an empty value is turned into "no known phone"
        // here.
        const auto got = HelpBotRules::contactNumber(answer, known.isEmpty() ? std::nullopt : std::optional<QString>(known));
        // A refused answer holds no value and is compared as an empty string, which is how the
        // table marks a refusal.
        QCOMPARE(got.value_or(QString()), number);
    }

    // The number is the first eight characters of the id in upper case. A shorter id is used
    // whole, so "ab" gives "AB", and the numeric id 42 becomes the text "42". A null id, or a
    // reply that is not an object, gives no number at all.
    void ticketNumbers() {
        QCOMPARE(HelpBotRules::ticketNumber({{"id", "3f2a9c1e-aaaa-bbbb-cccc-1234567890ab"}}), std::optional<QString>("3F2A9C1E"));
        QCOMPARE(HelpBotRules::ticketNumber({{"id", "ab"}}), std::optional<QString>("AB"));
        QCOMPARE(HelpBotRules::ticketNumber({{"id", 42}}), std::optional<QString>("42"));
        QVERIFY(!HelpBotRules::ticketNumber({{"id", nullptr}}).has_value());
        QVERIFY(!HelpBotRules::ticketNumber(Json::array()).has_value());
        QVERIFY(!HelpBotRules::ticketNumber(Json()).has_value());
    }

    // Card texts must cope with missing fields, so the test uses a full ticket, one with just an
    // id and a status, and an empty object.
    void ticketCards() {
        const Json closed = {{"id", "9c1e3f2a-0000"}, {"status", "closed"}, {"subject", "Video froze"},
                             {"created_at", "2026-12-10T08:00:00Z"}};
        QCOMPARE(HelpBotRules::ticketShortId(closed), QStringLiteral("9C1E3F2A"));
        // A status of "closed" is shown as IN PROGRESS, as is a missing one; of the statuses tried
        // here, RESOLVED alone keeps its own label.
        QCOMPARE(HelpBotRules::ticketStatusLabel(closed), QStringLiteral("IN PROGRESS"));
        QCOMPARE(HelpBotRules::ticketCreatedText(closed), QStringLiteral("Created: 2026-12-10"));
        const Json bare = {{"id", "x7"}, {"status", "RESOLVED"}};
        // A short id keeps its case on a card, unlike in ticketNumber(), where "ab" becomes "AB".
        QCOMPARE(HelpBotRules::ticketShortId(bare), QStringLiteral("x7"));
        QCOMPARE(HelpBotRules::ticketStatusLabel(bare), QStringLiteral("RESOLVED"));
        QCOMPARE(HelpBotRules::ticketSubject(bare), QStringLiteral("Support Request"));
        QCOMPARE(HelpBotRules::ticketCreatedText(bare), QStringLiteral("Created: Recently"));
        QCOMPARE(HelpBotRules::ticketStatusLabel(Json::object()), QStringLiteral("IN PROGRESS"));
        QCOMPARE(HelpBotRules::ticketShortId(Json::object()), QString());
    }

    // A pair of double asterisks makes a bold piece and is removed, as are backticks. Single
    // asterisks stay as typed, and plain text running on after a bold piece forms one piece.
    void formatting() {
        using P = HelpBotRules::TextPiece;
        QCOMPARE(HelpBotRules::formatPieces("a **b** c *d* `#e`"),
                 (QList<P>{{"a ", false}, {"b", true}, {" c *d* #e", false}}));
        // Angle brackets and ampersands pass through unchanged, inside bold text as well, so what
        // shows the pieces must treat them as plain text.
        QCOMPARE(HelpBotRules::formatPieces("<b>x</b> & **<i>y</i>**"),
                 (QList<P>{{"<b>x</b> & ", false}, {"<i>y</i>", true}}));
    }

    // Walks one ticket from the chip to the success message. The order is fixed: the first send()
    // asks for a later answer, answer() opens step 1, three accepted replies fill the draft, and
    // the last of them asks the caller to file it.
    void conversationAsksThreeStepsAndFiles() {
        HelpBotConversation c(BotRole::doctor, QStringLiteral("+91 91234 56780"));
        QCOMPARE(c.messages().size(), 1);
        QVERIFY(c.messages()[0].text.contains("**Velmora Clinic Assistant**"));
        // Blank input adds no message and asks for nothing, so the greeting remains the one
        // message.
        QCOMPARE(c.send("   ").next, HelpBotConversation::Next::nothing);
        QCOMPARE(c.messages().size(), 1);

        auto r = c.send(" 🚨 Raise technical incident ");
        QCOMPARE(r.next, HelpBotConversation::Next::answerLater);
        // The text to answer comes back trimmed. The caller holds on to it and passes it to
        // answer() when the typing pause is over.
        QCOMPARE(r.answerText, QStringLiteral("🚨 Raise technical incident"));
        QVERIFY(c.isTyping());
        c.answer(r.answerText);
        QCOMPARE(c.ticketStep(), 1);
        QCOMPARE(c.draft().issueArea, QStringLiteral("Doctor Clinical ERP Issue"));
        QVERIFY(!c.isTyping());
        QVERIFY(c.messages().last().text.startsWith("🚨 **Raise an Incident Ticket**\n\nI will collect"));
        QCOMPARE(c.messages().last().quickReplies, QStringList{HelpBotRules::kCancelChip});

        // Inside the flow the next prompt is added by send() itself, so there is no later answer
        // to deliver.
        QCOMPARE(c.send("Printer offline").next, HelpBotConversation::Next::nothing);
        QCOMPARE(c.ticketStep(), 2);
        QVERIFY(c.messages().last().text.startsWith("Thanks. **Step 2:**"));
        c.send("It stopped after the update");
        QCOMPARE(c.ticketStep(), 3);
        // The hint shows the known phone as it was given, with its spaces; it is normalised when
        // the user accepts it.
        QCOMPARE(c.messages().last().text,
                 QStringLiteral("Got it. **Step 3:** What is your **10-digit Phone number** (+91) for updates?\n"
                                "*(Reply with your number or type 'ok' to use +91 91234 56780)*"));
        c.send("12345");
        // Five digits are refused: the step stays at 3 and the same question can be answered
        // again.
        QCOMPARE(c.ticketStep(), 3);
        QVERIFY(c.messages().last().text.startsWith("⚠️ Please enter a valid 10-digit"));
        QCOMPARE(c.send("Ok").next, HelpBotConversation::Next::fileTicket);
        // The flow is already over when filing is requested, but the draft must be kept, since the
        // ticket and the success message are made from it.
        QCOMPARE(c.ticketStep(), 0);
        QCOMPARE(c.draft().contactNumber, QStringLiteral("9123456780"));

        c.beginFiling();
        QVERIFY(c.isTyping());
        // The number arrives already shortened. The message adds the # to it and the +91 to the
        // contact number.
        c.filed(QStringLiteral("3F2A9C1E"));
        QCOMPARE(c.messages().last().text,
                 QStringLiteral("✅ **Incident Ticket Created Successfully!**\n\n• **Ticket ID:** `#3F2A9C1E`\n"
                                "• **Subject:** Printer offline\n• **Status:** OPEN (Assigned to Support)\n"
                                "• **Contact:** +91 9123456780\n\nOur clinical support team has received your ticket "
                                "and will reach out via WhatsApp / phone shortly."));
        QCOMPARE(c.messages().last().quickReplies, (QStringList{"📋 View My Tickets", "❓ Ask another question"}));
        QVERIFY(!c.isTyping());
    }

    void aReplyWithoutIdNamesNoTicket() {
        HelpBotConversation c(BotRole::patient);
        // Starts at step 1 with the given issue area, without a chip or a call to answer(). The
        // three replies below are the subject, the description and the phone.
        c.startTicketFlow("General Patient Issue");
        c.send("s");
        c.send("d");
        c.send("9876543210");
        c.filed(std::nullopt);
        QVERIFY(c.messages().last().text.startsWith("✅ **Incident Ticket Created Successfully!**"));
        // Without an id from the server the message leaves the line out and must not make up a
        // number.
        QVERIFY(!c.messages().last().text.contains("Ticket ID"));
        QVERIFY(!c.messages().last().text.contains("INC-"));
    }

    void cancelAndHelpEndTheFlow() {
        HelpBotConversation c(BotRole::student);
        c.startTicketFlow("Student Academy Issue");
        c.send("subject");
        auto r = c.send("STOP");
        QCOMPARE(r.next, HelpBotConversation::Next::nothing);
        QCOMPARE(c.ticketStep(), 0);
        // Cancelling clears the draft, so nothing typed earlier can slip into the next ticket.
        QVERIFY(c.draft().subject.isEmpty() && c.draft().issueArea.isEmpty());
        QCOMPARE(c.messages().last().text,
                 QStringLiteral("❌ Ticket creation cancelled. Returning to help chat. How else can I assist you?"));
        QCOMPARE(c.messages().last().quickReplies, HelpBotRules::topicChips(BotRole::student));
        QVERIFY(!c.isTyping());

        // Starting again on the same conversation shows that a cancelled flow leaves it usable.
        c.startTicketFlow("Student Academy Issue");
        r = c.send("📝 Mock tests & scoring");
        QCOMPARE(r.next, HelpBotConversation::Next::answerLater);
        // The topic chip ends the flow inside send(), before its answer is given.
        QCOMPARE(c.ticketStep(), 0);
        c.answer(r.answerText);
        QVERIFY(c.messages().last().text.startsWith("📝 **Mock Tests & Exam Simulation:**"));
    }

    // The conversation puts the caller's error text and address into the message as they are. The
    // retry chip starts a new ticket flow when sent, as the routing table shows.
    void filingFailureOffersRetry() {
        HelpBotConversation c(BotRole::patient);
        c.filingFailed("Something went wrong (500).", "help@example.org");
        QCOMPARE(c.messages().last().text,
                 QStringLiteral("⚠️ Could not save ticket: Something went wrong (500).\n\nPlease try again or email us "
                                "directly at **help@example.org**."));
        QCOMPARE(c.messages().last().quickReplies, QStringList{"🚨 Retry raising ticket"});
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc file has to be included below, after the class
// it describes.
QTEST_MAIN(VelmoraHelpBotEngineTest)
#include "velmora_help_bot_engine_test.moc"
