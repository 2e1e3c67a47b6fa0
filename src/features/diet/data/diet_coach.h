#pragma once

#include "core/json/json_util.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The diet coach without widgets: its messages and their stored form, the 48-hour cut, the
// conversation sent with a question, the wizard's texts and choices, the greeting, the menu
// preview's lines and the swap notice, and the bubbles' bold markup.
namespace diet_coach {

// One message of the conversation. A failure notice is the client's own word that a question
// got no answer: it is shown, but never stored nor sent as something the coach said.
struct ChatMessage {
    bool isUser = false;
    QString text;
    QDateTime time;
    bool isMenuPreview = false;
    Json menuData;  // the whole menu of a menu message, else null
    bool isFailure = false;
    QString failedQuestion;  // the question a failure notice offers to ask again

    bool hasMenu() const { return isMenuPreview && menuData.is_object(); }
};

// ---- the stored conversation

// The five keys in their order; the time is local and without a zone.
Json toJson(const ChatMessage& message);
// Throws FormatError when "menu_data" is neither an object nor null; an unreadable time is `now`.
ChatMessage fromJson(const Json& value, const QDateTime& now);
QString timeText(const QDateTime& time);

// Whole hours since the message was made, the remainder dropped; below 48 it is kept (a time in
// the future is kept too).
bool isRecent(const ChatMessage& message, const QDateTime& now);

struct Restored {
    QList<ChatMessage> messages;  // the recent ones, oldest first
    Json lastMenu;                // the menu of the last recent menu message, else null
};
// The stored text read back. Throws FormatError when it is not a JSON array or an element's menu
// is of the wrong type; elements that are not objects are skipped.
Restored restore(const QString& stored, const QDateTime& now);
// The recent messages as the stored text; failure notices are left out.
QString storedText(const QList<ChatMessage>& messages, const QDateTime& now);

// What a question sends along: every message but the menu messages and the failure notices,
// {"role": "user" or "assistant", "content": text}, in order.
Json chatHistory(const QList<ChatMessage>& messages);

// ---- the wizard

struct Cuisine {
    QString name;
    QString icon;
};
const QList<Cuisine>& cuisineOptions();
const QStringList& proteinOptions();
const QStringList& focusOptions();
const QStringList& quickPrompts();
QString defaultCuisine();     // "South Indian"
QString defaultProtein();     // the vegetarian option
QString defaultFocus();       // the light-digestion option
constexpr int kDefaultMealFrequency = 4;

// Chips toggle: a chosen name is appended at the end; the last one left cannot be taken away.
QStringList toggledCuisine(const QStringList& selected, const QString& name);

QString step1Question();
QString mealFrequencyAnswer(int meals);
QString step2Question();
QString cuisinesAnswer(const QStringList& cuisines);
QString cuisinesConfirmed(const QStringList& cuisines);
QString step4Question();
QString setupSummary(int meals, const QStringList& cuisines, const QString& protein, const QString& focus);
QString generatingText();
QString generationFailedText();
QString menuReadyText(bool alreadyGeneratedToday);
QString menuTipsText();
QString activeMenuText();

// The greeting, leaving out what the summary does not tell.
QString greeting(const Json& profileSummary, bool alreadyGeneratedToday);

// ---- the menu preview and the swap

// "~value" as it came, or "--" when absent.
QString approx(const Json& map, std::string_view key);
QString targetLine(const Json& menu);
QString previewSlotTitle(const QString& slotKey, const Json& slot);
QString optionName(const Json& option);  // "name", else "dish_name", else "Nutritious Balanced Meal"
QString optionLine(const Json& option);
// The menu's slots in the order received: (key, slot map).
QList<QPair<QString, Json>> previewSlots(const Json& menu);
QString swapNotice(const QString& slotTitle, int newOption, const Json& chosen);
QString recipeQuestion(const QString& dishName);
QString replyText(const Json& reply);  // the reply's "reply", else a friendly line

// ---- bubbles

// A bubble's text with its "**" bold markup (backticks dropped) as markup for a label: every
// piece escaped first, so nothing of the text is read as markup; line breaks and spaces kept.
QString formattedHtml(const QString& text);

}  // namespace diet_coach
