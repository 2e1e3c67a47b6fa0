#pragma once

#include "core/json/json_util.h"
#include "core/utils/bold_markup.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The help assistant's audiences, in this order. The name in capitals is a ticket's issue type.
enum class BotRole { patient, doctor, student };

QString botRoleName(BotRole role);  // "patient", "doctor", "student"

// One line of the chat. The text may hold "**" bold markup and backticks, both removed on display.
struct ChatMessage {
    QString text;
    bool isUser = false;
    QStringList quickReplies;

    bool operator==(const ChatMessage&) const = default;
};

// What the assistant answers to a question, chosen locally by keywords.
struct BotAnswer {
    enum class Kind { rule, fallback, ticket };
    Kind kind = Kind::fallback;
    QString text;               // empty for a ticket: the ticket flow says its own first line
    QStringList quickReplies;
};

// The fixed texts and rules of the assistant. Pure.
namespace HelpBotRules {

inline const QString kCancelChip = QStringLiteral("❌ Cancel / Back to Help");
inline const QString kViewTicketsChip = QStringLiteral("📋 View My Tickets");
inline const QString kTalkToSupportChip = QStringLiteral("🙋 Talk to support");
inline const QString kAskAnotherChip = QStringLiteral("💬 Ask another question");
inline const QString kRetryChip = QStringLiteral("🚨 Retry raising ticket");
inline const QString kRepertoryTitle = QStringLiteral("Classical Repertory totality guide");
inline const QString kRepertoryChip = QStringLiteral("📖 ") + kRepertoryTitle;
inline const QString kKeynotesChip = QStringLiteral("📖 Pocket Manual Keynotes");
inline const QString kSupportRequestArea = QStringLiteral("Support Request");

ChatMessage greeting(BotRole role);
// The four topic chips offered after a cancelled ticket.
QStringList topicChips(BotRole role);
QString issueArea(BotRole role);
QString fallbackText(BotRole role);

// The answer to a question: the first rule of the audience whose word the text contains, else a
// ticket when the text asks for one, else the fallback.
BotAnswer automatedAnswer(BotRole role, const QString& text);
bool hasTicketIntent(const QString& text);

// Tests of a text typed during the ticket flow.
bool isCancelRequest(const QString& text);
bool isHelpRequest(const QString& text);
bool isTopicRequest(const QString& text);

// The last ten digits of a phone answer ("ok" takes the known phone); none below ten digits.
std::optional<QString> contactNumber(const QString& answer, const std::optional<QString>& knownPhone);

// The number shown for a created ticket: the reply's id, cut to 8 characters in capitals. None
// when the reply carries no id: a number that the support team cannot find helps nobody.
std::optional<QString> ticketNumber(const Json& reply);

// Card texts of a loaded ticket.
QString ticketShortId(const Json& ticket);
bool ticketIsResolved(const Json& ticket);
QString ticketStatusLabel(const Json& ticket);  // "RESOLVED" or "IN PROGRESS"
QString ticketSubject(const Json& ticket);
QString ticketCreatedText(const Json& ticket);

// A text split at every "**": odd pieces are bold. Backticks are removed.
using BoldMarkup::TextPiece;
using BoldMarkup::formatPieces;

}  // namespace HelpBotRules

// The details of a ticket being collected.
struct TicketDraft {
    QString issueArea;
    QString subject;
    QString description;
    QString contactNumber;
};

// The conversation of one assistant: messages, typing flag and the ticket flow. The view starts
// the delayed answers and the requests; everything it shows comes from here.
class HelpBotConversation {
public:
    explicit HelpBotConversation(BotRole role, std::optional<QString> knownPhone = std::nullopt);

    enum class Next {
        nothing,      // the text was blank, or the flow answered at once
        answerLater,  // answer `answerText` after the answer delay
        fileTicket,   // the phone was accepted: file `draft()`
    };
    struct SendResult {
        Next next = Next::nothing;
        QString answerText;
    };

    SendResult send(const QString& text);
    // The delayed automated answer.
    void answer(const QString& text);
    void startTicketFlow(const QString& issueArea);
    void beginFiling();
    void filed(const std::optional<QString>& number);
    void filingFailed(const QString& errorText, const QString& supportEmail);

    BotRole role() const { return role_; }
    const QList<ChatMessage>& messages() const { return messages_; }
    bool isTyping() const { return typing_; }
    int ticketStep() const { return step_; }
    const TicketDraft& draft() const { return draft_; }
    const std::optional<QString>& knownPhone() const { return knownPhone_; }

private:
    void say(const QString& text, QStringList quickReplies = {});
    void endTicketFlow();
    Next takeStepAnswer(const QString& text);

    BotRole role_;
    std::optional<QString> knownPhone_;
    QList<ChatMessage> messages_;
    bool typing_ = false;
    int step_ = 0;
    TicketDraft draft_;
};
