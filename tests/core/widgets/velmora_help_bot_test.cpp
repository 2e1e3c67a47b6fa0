/*
 * Drives the help bot widget with keys, clicks and chips against a fake server, then checks the
 * messages, the requests and the views. Fixture signs a user in, sets the ticket list reply and
 * shows the modal embedded in a window. Answers and replies arrive through the event loop, so
 * tests wait for them instead of checking at once. A server reply has to be registered before the
 * step that requests it. One test awaits the modal as a sheet instead, and one checks the rendered
 * text with no widget at all.
 */
#include "core/widgets/velmora_help_bot.h"

#include "core/config/app_config.h"
#include "core/widgets/bottom_sheet.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Tickets are listed from one path and created on another, so the tests can count the two kinds of
// request apart.
const QString kTickets = QStringLiteral("/support/customer/tickets");
const QString kCreate = QStringLiteral("/support/tickets");

// Members are destroyed in reverse order: the window goes first, and env, whose services the modal
// was given, goes last. Keep env declared above window.
struct Fixture {
    TestServices env;
    QWidget window;
    VelmoraHelpBotModal* bot = nullptr;

    explicit Fixture(BotRole role = BotRole::patient, std::optional<Json> profile = std::nullopt,
                     Json tickets = Json::array()) {
        // The account is a patient whatever role is passed in; a test picks the bot's role through
        // the constructor argument alone.
        env.signInAs({{"id", "u1"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}});
        // Must come before the modal is built, because opening it already loads the list.
        env.server.on("GET", kTickets, FakeReply::json(tickets));
        window.resize(900, 760);
        bot = new VelmoraHelpBotModal(env.services(), role, std::move(profile), true, &window);
        // The window has no layout, so the modal is sized by hand.
        bot->setGeometry(window.rect());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
    }
    // The lookups go by object name: renaming a widget in the modal makes them return null here.
    QLineEdit* input() const { return bot->findChild<QLineEdit*>("helpBotInput"); }
    QListView* chat() const { return bot->findChild<QListView*>("chatList"); }
    QToolButton* toggle() const { return bot->findChild<QToolButton*>("viewToggle"); }
    const QList<ChatMessage>& messages() const { return bot->conversation().messages(); }
    void type(const QString& text) {
        input()->setFocus();
        // QTest types only Latin-1 keys; emoji go in as pasted text.
        bool latin = true;
        // Keys are used for text wholly below 0x80. One character above that, even an accented
        // letter, makes the whole text go in through insert(), which adds it at the cursor without
        // key events.
        for (QChar ch : text) latin = latin && ch.unicode() < 0x80;
        if (latin) {
            QTest::keyClicks(input(), text);
        } else {
            input()->insert(text);
        }
        QTest::keyClick(input(), Qt::Key_Return);
    }
    // Stops as soon as n messages are there and does not notice later ones; a test that needs an
    // exact count has to check it afterwards.
    bool waitForMessages(int n) {
        return waitUntil([&] { return messages().size() >= n; });
    }
    // Both numbers count from 0: row is the message, chip its place among that message's quick
    // replies. A failed QVERIFY leaves this function but not the caller, which runs on until its
    // own next check fails.
    void clickChip(int row, int chip) {
        // A chip has no valid rectangle until the list has laid out its row.
        QVERIFY(waitUntil([&] { return bot->quickReplyRect(row, chip).isValid(); }));
        const QRect r = bot->quickReplyRect(row, chip);
        QVERIFY(r.isValid());
        // An item view takes mouse events on its viewport, so the click goes there and not to the
        // list itself.
        QTest::mouseClick(chat()->viewport(), Qt::LeftButton, {}, r.center());
    }
};

}  // namespace

class VelmoraHelpBotTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithGreetingFocusAndTicketCount() {
        Fixture f(BotRole::patient, std::nullopt,
                  Json::array({{{"id", "a1"}, {"subject", "One"}}, {{"id", "a2"}, {"subject", "Two"}}}));
        QCOMPARE(f.messages().size(), 1);
        QVERIFY(f.messages()[0].text.startsWith("👋 Hello! I’m your **Velmora Care Assistant**.\n\n"));
        QTRY_VERIFY(f.input()->hasFocus());
        QCOMPARE(f.input()->placeholderText(), QStringLiteral("Ask a question or describe an issue..."));
        QCOMPARE(f.bot->findChild<QLabel*>("helpBotSubtitle")->text(),
                 QStringLiteral("Instant automated solutions & ticket escalation"));
        QVERIFY(!f.bot->findChild<QToolButton*>("closeButton"));  // embedded: no close button
        // The count appears once the list reply has arrived, hence the retrying compare.
        QTRY_COMPARE(f.toggle()->toolTip(), QStringLiteral("View My Tickets (2)"));
        QCOMPARE(f.env.server.count("GET", kTickets), 1);
    }

    void returnSendsAndTheAnswerFollows() {
        Fixture f;
        f.type("  my video will not start ");
        QCOMPARE(f.messages().size(), 2);
        QCOMPARE(f.messages()[1].text, QStringLiteral("my video will not start"));
        QVERIFY(f.messages()[1].isUser);
        QVERIFY(f.input()->text().isEmpty());
        // The typing row is visible between the question and its answer.
        QVERIFY(f.bot->findChild<QWidget*>("typingRow")->isVisible());
        QVERIFY(f.waitForMessages(3));
        QVERIFY(f.messages()[2].text.startsWith("🎥 **Troubleshooting Video Consultation:**"));
        QVERIFY(!f.bot->findChild<QWidget*>("typingRow")->isVisible());
        // Greeting, question and answer make three rows; the typing row is not part of the model.
        QCOMPARE(f.chat()->model()->rowCount(), 3);
    }

    void blanksAreNotSentAndTwoQuickQuestionsGetOneAnswer() {
        Fixture f;
        f.type("   ");
        QCOMPARE(f.messages().size(), 1);
        f.type("video");
        // Sent while the first question still waits for its answer. The newer question replaces
        // it, so the total is greeting, two questions and one answer: four messages.
        f.type("refund");
        QVERIFY(f.waitForMessages(4));
        // The wait above ends at the fourth message. This pause gives an unwanted second answer
        // time to turn up before the count is checked.
        QTest::qWait(50);
        QVERIFY(f.env.waitForReplies());
        QCOMPARE(f.messages().size(), 4);
        QCOMPARE(f.messages()[3].text.section('\n', 0, 0), QStringLiteral("💳 **Payment & Refund Support:**"));
    }

    void quickRepliesSendTheirText() {
        Fixture f(BotRole::doctor);
        f.clickChip(0, 2);  // "🖨️ Thermal printer setup"
        QVERIFY(f.waitForMessages(3));
        QCOMPARE(f.messages()[1].text, QStringLiteral("🖨️ Thermal printer setup"));
        QVERIFY(f.messages()[2].text.startsWith("🖨️ **Thermal POS Printer Setup:**"));
    }

    void theKeyboardReachesTheQuickReplies() {
        Fixture f(BotRole::student);
        QTRY_VERIFY(f.input()->hasFocus());
        // The Tab reason makes this look like focus moved by the keyboard and not by a click.
        f.chat()->setFocus(Qt::TabFocusReason);
        QVERIFY(f.chat()->hasFocus());
        // The first chip is current when the list gets the focus, so one step to the right reaches
        // the second.
        QTest::keyClick(f.chat(), Qt::Key_Right);
        QTest::keyClick(f.chat(), Qt::Key_Return);  // the greeting's second chip
        QVERIFY(f.waitForMessages(3));
        QCOMPARE(f.messages()[1].text, QStringLiteral("📝 Mock tests & scoring"));
        QVERIFY(f.messages()[2].text.startsWith("📝 **Mock Tests & Exam Simulation:**"));
    }

    void aTicketIsFiledAsFiveOrderedMultipartFields() {
        // The profile holds the phone as a number, not as text. Replying "ok" must still turn it
        // into the ten digits expected in contact_number.
        Fixture f(BotRole::student, Json{{"phone", 9123456780LL}});
        f.env.server.on("POST", kCreate, FakeReply::json({{"id", "7d3e2b1a-9c8f-4e21-b6a0-1f2e3d4c5b6a"}}));
        f.type("🚨 Report bug / incident");
        QVERIFY(f.waitForMessages(3));
        QCOMPARE(f.bot->conversation().ticketStep(), 1);
        QCOMPARE(f.input()->placeholderText(), QStringLiteral("Enter details..."));
        // Markup characters here and an ampersand in the next reply check that user text reaches
        // the server, and the success message, unchanged.
        f.type("Mock test <b>froze</b>");
        f.type("The timer stopped at 12:04 & the page went blank");
        // The third reply completes the draft and sets off the POST.
        f.type("ok");
        QTRY_VERIFY(f.messages().last().text.startsWith("✅"));
        const auto posts = f.env.server.requests("POST", kCreate);
        QCOMPARE(posts.size(), 1);
        // Exactly the five text fields, in the ticket's own order.
        QStringList names;
        for (const auto& part : posts[0].parts) {
            QVERIFY(!part.isFile);
            names << QString::fromUtf8(part.name);
        }
        QCOMPARE(names, (QStringList{"subject", "description", "contact_number", "issue_area", "issue_type"}));
        // A missing field gives an empty string, which then fails the comparison with the expected
        // value.
        auto field = [&](const char* name) {
            for (const auto& part : posts[0].parts) {
                if (part.name == name) return QString::fromUtf8(part.data);
            }
            return QString();
        };
        QCOMPARE(field("subject"), QStringLiteral("Mock test <b>froze</b>"));
        QCOMPARE(field("description"), QStringLiteral("The timer stopped at 12:04 & the page went blank"));
        QCOMPARE(field("contact_number"), QStringLiteral("9123456780"));
        QCOMPARE(field("issue_area"), QStringLiteral("Student Academy Issue"));
        QCOMPARE(field("issue_type"), QStringLiteral("STUDENT"));
        QVERIFY(posts[0].header("authorization").startsWith("Bearer "));
        // The first eight characters of the id in the create reply, in upper case.
        QVERIFY(f.messages().last().text.contains("• **Ticket ID:** `#7D3E2B1A`"));
        QVERIFY(f.messages().last().text.contains("• **Subject:** Mock test <b>froze</b>"));
        // The list is loaded again after filing.
        QTRY_COMPARE(f.env.server.count("GET", kTickets), 2);

        // The chip "View My Tickets" switches views instead of sending.
        const int before = f.messages().size();
        // The newest message is the last row, and "View My Tickets" is its first chip.
        f.clickChip(before - 1, 0);
        QTRY_VERIFY(f.bot->isTicketsView());
        QCOMPARE(f.messages().size(), before);
        QCOMPARE(f.toggle()->toolTip(), QStringLiteral("Back to Chat"));
        QCOMPARE(f.bot->findChild<QLabel*>("helpBotSubtitle")->text(), QStringLiteral("My Reported Incidents"));
    }

    void aFailedCreateShowsTheErrorAndOffersRetry() {
        Fixture f;
        // The server's "detail" text must appear in the message in place of a general one for
        // status 503.
        f.env.server.on("POST", kCreate, FakeReply::json({{"detail", "Support desk is offline"}}, 503));
        f.bot->handleSend("🙋 Talk to support");
        // Step 1 begins when the delayed answer arrives, so the replies below must not be typed
        // before that.
        QTRY_COMPARE(f.bot->conversation().ticketStep(), 1);
        f.type("s");
        f.type("d");
        f.type("+91 98765 43210");
        QTRY_VERIFY(f.messages().last().text.startsWith("⚠️ Could not save ticket"));
        QCOMPARE(f.messages().last().text, QStringLiteral("⚠️ Could not save ticket: Support desk is offline\n\nPlease try "
                                                          "again or email us directly at **") +
                                               AppConfig::supportEmail() + "**.");
        QCOMPARE(f.messages().last().quickReplies, QStringList{"🚨 Retry raising ticket"});
        QVERIFY(!f.bot->conversation().isTyping());
        // The one request is from opening the modal; a failed create does not load the list again.
        QCOMPARE(f.env.server.count("GET", kTickets), 1);
    }

    void ticketsViewListsCardsOrOffersANewTicket() {
        // The first ticket has all the fields a card shows. The second has an id and a status
        // alone, to bring out the texts used for missing fields.
        Fixture f(BotRole::patient, std::nullopt,
                  Json::array({{{"id", "5e6f7a8b-1111"}, {"status", "Resolved"}, {"subject", "Refund"},
                                {"description", "Paid twice"}, {"created_at", "2026-12-01T10:00:00Z"}},
                               {{"id", "z9"}, {"status", "closed"}}}));
        // Waits for the reply, so that the view opened next already has its two rows.
        QTRY_COMPARE(f.toggle()->toolTip(), QStringLiteral("View My Tickets (2)"));
        f.toggle()->click();
        auto* list = f.bot->findChild<QListView*>("ticketList");
        QVERIFY(list->isVisible());
        QVERIFY(!f.input()->isVisible());
        auto* model = list->model();
        QCOMPARE(model->rowCount(), 2);
        // Cards put #INC- before the short id, while the success message in the chat uses # alone.
        QCOMPARE(model->index(0, 0).data(HelpBotTicketModel::IdRole).toString(), QStringLiteral("#INC-5E6F7A8B"));
        QCOMPARE(model->index(0, 0).data(HelpBotTicketModel::StatusRole).toString(), QStringLiteral("RESOLVED"));
        QCOMPARE(model->index(0, 0).data(HelpBotTicketModel::CreatedRole).toString(), QStringLiteral("Created: 2026-12-01"));
        QCOMPARE(model->index(1, 0).data(HelpBotTicketModel::IdRole).toString(), QStringLiteral("#INC-z9"));
        QCOMPARE(model->index(1, 0).data(HelpBotTicketModel::StatusRole).toString(), QStringLiteral("IN PROGRESS"));
        QCOMPARE(model->index(1, 0).data(HelpBotTicketModel::SubjectRole).toString(), QStringLiteral("Support Request"));
        QCOMPARE(model->index(1, 0).data(HelpBotTicketModel::CreatedRole).toString(), QStringLiteral("Created: Recently"));
        f.toggle()->click();
        QVERIFY(!f.bot->isTicketsView());
    }

    void theEmptyTicketsViewStartsASupportRequest() {
        Fixture f;
        f.toggle()->click();
        QTRY_VERIFY(f.bot->findChild<QLabel*>("noTicketsLabel")->isVisible());
        // The button leaves the tickets view and opens step 1 directly, with no typing pause, so
        // the checks below need no waiting.
        f.bot->findChild<QPushButton*>("raiseTicketButton")->click();
        QVERIFY(!f.bot->isTicketsView());
        QCOMPARE(f.bot->conversation().ticketStep(), 1);
        QCOMPARE(f.bot->conversation().draft().issueArea, QStringLiteral("Support Request"));
    }

    void outsideTextIsNeverMarkup() {
        const auto doc = HelpBotChatDelegate::document("<b>hi</b> & <img src=x> **bold** *one*", QFont(), Qt::black);
        QCOMPARE(doc->toPlainText(), QStringLiteral("<b>hi</b> & <img src=x> bold *one*"));
        int boldChars = 0;
        // A text block is made of fragments with one format each, so finding the bold text takes a
        // walk over blocks and fragments.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().fontWeight() == QFont::ExtraBold) {
                    QCOMPARE(it.fragment().text(), QStringLiteral("bold"));
                    boldChars += it.fragment().length();
                }
            }
        }
        // The four letters of "bold" and nothing else; without this count, a document with no bold
        // text at all would pass the loop.
        QCOMPARE(boldChars, 4);
        // toHtml() writes a typed < as an entity, so "<img" would appear only if the text had
        // become a real image.
        QVERIFY(!doc->toHtml().contains("<img"));
    }

    void inASheetCloseAndEscapeEndIt() {
        TestServices env;
        env.server.on("GET", kTickets, FakeReply::json(Json::array()));
        QWidget window;
        window.resize(900, 760);
        window.show();
        // Both rounds use the same window, so a sheet must be fully gone before the next one
        // opens.
        for (const char* how : {"close", "escape"}) {
            bool done = false;
            // The coroutine reads its captures through the closure, so the closure must outlive it.
            auto run = [&]() -> QCoro::Task<void> {
                // Resumes when the sheet has ended, so done tells that closing it also released
                // the caller. The null phone must count as no known phone.
                co_await VelmoraHelpBotModal::show(&window, env.services(), BotRole::doctor, Json{{"phone", nullptr}});
                done = true;
            };
            // Keeps the coroutine's task for the rest of the round.
            auto task = run();
            VelmoraHelpBotModal* bot = nullptr;
            QTRY_VERIFY((bot = window.findChild<VelmoraHelpBotModal*>()) != nullptr);
            QVERIFY(!bot->conversation().knownPhone().has_value());
            // how is a plain char pointer; the QByteArray makes this a comparison of text and not
            // of addresses.
            if (QByteArray(how) == "close") {
                bot->findChild<QToolButton*>("closeButton")->click();
            } else {
                // The key is sent to the input, so the test first waits until opening the sheet
                // has given it the focus.
                QTRY_VERIFY(bot->findChild<QLineEdit*>("helpBotInput")->hasFocus());
                QTest::keyClick(bot->findChild<QLineEdit*>("helpBotInput"), Qt::Key_Escape);
            }
            QTRY_VERIFY(done);
            // Without this wait the next round's findChild could return the sheet that is just
            // closing.
            QTRY_VERIFY(!window.findChild<VelmoraHelpBotModal*>());
        }
    }
};

QTEST_MAIN(VelmoraHelpBotTest)
#include "velmora_help_bot_test.moc"
