/*
 * Keeps the diet coach's conversation as one message list and steers it with a wizard step number.
 * start() comes first: it restores the stored conversation or opens a new one, and the wizard's
 * answers are then accepted at steps 1 to 4, each by its own method. generateMenu() leads to step
 * 6, where the menu is active, and swaps and questions add further messages. New messages are
 * followed by a notification, the appended() signal and a save, in that order where all three
 * occur. Generation and questions wait on the repository, so they check that this object lives and
 * is not closed before going on.
 */
#include "features/diet/presentation/diet_coach_state.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/storage/preference_store.h"
#include "features/auth/presentation/auth_provider.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace dc = diet_coach;

namespace {

constexpr int kNextQuestionDelayMs = 350;

// Gives an empty id when no AuthProvider is registered or nobody is signed in; the chat history is
// opened with that id.
QString accountOf(ServiceRegistry& services) {
    const AuthProvider* auth = services.find<AuthProvider>();
    return auth && auth->status() == AuthStatus::authenticated ? json::str(auth->user(), "id") : QString();
}

}  // namespace

// menu is copied into tabMenu_ before it is moved into menu_. Members are initialised in the order
// the header declares them, so tabMenu_ must stay declared ahead of menu_. A summary or menu that
// is not an object is replaced by a default Json.
DietCoachState::DietCoachState(ServiceRegistry& services, Json profileSummary, Json menu, bool alreadyGeneratedToday,
                               OnMenuChanged onMenuChanged, QObject* parent)
    : Observable(parent),
      repository_(services),
      clock_(services.get<Clock>()),
      intervals_(services.get<TimerIntervals>()),
      history_(services.find<PreferenceStore>(), accountOf(services)),
      profileSummary_(profileSummary.is_object() ? std::move(profileSummary) : Json()),
      tabMenu_(menu.is_object() ? menu : Json()),
      onMenuChanged_(std::move(onMenuChanged)),
      menu_(menu.is_object() ? std::move(menu) : Json()),
      alreadyGeneratedToday_(alreadyGeneratedToday) {
    // These defaults fill the choices before any question is answered, so generateMenu() has a
    // full set to send even when the wizard was not walked through.
    choices_.mealFrequency = dc::kDefaultMealFrequency;
    choices_.cuisines = {dc::defaultCuisine()};
    choices_.proteinSources = dc::defaultProtein();
    choices_.energyFocus = dc::defaultFocus();
}

QDateTime DietCoachState::now() const { return clock_.nowUtc().toLocalTime(); }

DietCoachState::ChatMessage DietCoachState::message(bool isUser, const QString& text) const {
    ChatMessage m;
    m.isUser = isUser;
    m.text = text;
    m.time = now();
    return m;
}

void DietCoachState::append(ChatMessage m) { messages_.append(std::move(m)); }

// Writes the whole conversation each time. A refused write is logged and the chat goes on.
void DietCoachState::save() {
    if (!history_.isAvailable()) return;
    if (!history_.write(dc::storedText(messages_, now()))) qDebug() << "Failed to save diet chat history: the preference store refused it";
}

// ---- start

void DietCoachState::start() {
    // Four cases fall through to a fresh chat below: nothing stored, an empty text, a text that
    // restores to no messages, and one that throws.
    if (const std::optional<QString> stored = history_.read(); stored && !stored->isEmpty()) {
        try {
            dc::Restored restored = dc::restore(*stored, now());
            if (!restored.messages.isEmpty()) {
                messages_ = std::move(restored.messages);
                // The last stored menu is the one the conversation talks about.
                if (restored.lastMenu.is_object()) {
                    // tabMenu_ stays as it was, so swapMealOption() can tell a restored menu from
                    // the one the tab holds.
                    menu_ = std::move(restored.lastMenu);
                    wizardStep_ = 6;
                } else {
                    wizardStep_ = 1;
                }
                notifyListeners();
                Q_EMIT appended();
                return;
            }
        } catch (const FormatError& e) {
            qDebug() << "Failed to load diet chat history:" << e.message();
        } catch (const std::exception& e) {
            qDebug() << "Failed to load diet chat history:" << e.what();
        }
    }
    initializeChat();
}

void DietCoachState::initializeChat() {
    append(message(false, dc::greeting(profileSummary_, alreadyGeneratedToday_)));
    // Both conditions are needed to skip the wizard: with the flag set but no menu object there is
    // nothing to preview, and the questions start at step 1.
    if (!alreadyGeneratedToday_ || !menu_.is_object()) {
        wizardStep_ = 1;
        append(message(false, dc::step1Question()));
    } else {
        wizardStep_ = 6;
        ChatMessage m = message(false, dc::activeMenuText());
        m.isMenuPreview = true;
        m.menuData = menu_;
        append(std::move(m));
    }
    notifyListeners();
    Q_EMIT appended();
    save();
}

// ---- the wizard

void DietCoachState::answer(const QString& answerText, int nextStep, std::function<QString()> nextQuestion) {
    append(message(true, answerText));
    // The step moves on before the next question appears, so a second tap on the same options
    // fails the caller's step check.
    wizardStep_ = nextStep;
    notifyListeners();
    Q_EMIT appended();
    save();
    QPointer<DietCoachState> self(this);
    // The question's text is built when the timer fires, which is why callers capture copies of
    // the choices they need. Using this as context cancels the call if the object is destroyed;
    // closed_ covers a sheet that has closed while the object still exists.
    QTimer::singleShot(intervals_.scaledMs(kNextQuestionDelayMs), this, [self, nextQuestion = std::move(nextQuestion)] {
        if (!self || self->closed_) return;
        self->append(self->message(false, nextQuestion()));
        self->notifyListeners();
        Q_EMIT self->appended();
        self->save();
    });
}

void DietCoachState::selectMealFrequency(int meals) {
    if (wizardStep_ != 1) return;
    // Anything but 3 counts as 4, so 5 is stored as 4.
    choices_.mealFrequency = meals == 3 ? 3 : 4;
    answer(dc::mealFrequencyAnswer(choices_.mealFrequency), 2, [] { return dc::step2Question(); });
}

void DietCoachState::toggleCuisine(const QString& name) {
    if (wizardStep_ != 2) return;
    const QStringList next = dc::toggledCuisine(choices_.cuisines, name);
    if (next == choices_.cuisines) return;
    choices_.cuisines = next;
    notifyListeners();
}

void DietCoachState::confirmCuisineSelection() {
    if (wizardStep_ != 2) return;
    // Confirming with nothing selected puts the default cuisine back, so the menu request has at
    // least one.
    if (choices_.cuisines.isEmpty()) choices_.cuisines.append(dc::defaultCuisine());
    const QStringList cuisines = choices_.cuisines;
    answer(dc::cuisinesAnswer(cuisines), 3, [cuisines] { return dc::cuisinesConfirmed(cuisines); });
}

void DietCoachState::selectProtein(const QString& label) {
    if (wizardStep_ != 3) return;
    choices_.proteinSources = label;
    answer(label, 4, [] { return dc::step4Question(); });
}

void DietCoachState::selectFocus(const QString& label) {
    if (wizardStep_ != 4) return;
    choices_.energyFocus = label;
    const DietRepository::MenuChoices c = choices_;
    answer(label, 5, [c] { return dc::setupSummary(c.mealFrequency, c.cuisines, c.proteinSources, c.energyFocus); });
}

// ---- the menu

void DietCoachState::handBack(const Json& menu, bool alreadyGeneratedToday) {
    // Recorded before the callback, so that a later swap finds menu_ equal to tabMenu_ and is
    // passed on to the tab.
    tabMenu_ = menu;
    if (onMenuChanged_) onMenuChanged_(menu, alreadyGeneratedToday);
}

QCoro::Task<void> DietCoachState::generateMenu() {
    // One generation at a time: a second call returns without adding a message.
    if (generating_) co_return;
    QPointer<DietCoachState> self(this);
    generating_ = true;
    append(message(false, dc::generatingText()));
    notifyListeners();
    Q_EMIT appended();
    Outcome<Json> outcome = co_await attempt(repository_.generateNextDayMenu(choices_));
    if (!self || closed_) co_return;
    generating_ = false;
    const Json reply = outcome.ok() ? *outcome.value : Json();
    const Json& menu = json::at(reply, "menu");
    // Nothing to read (an empty reply included) or a menu of the wrong kind: the generation failed.
    if (!outcome.ok() || !reply.is_object() || (!menu.is_null() && !menu.is_object())) {
        append(message(false, dc::generationFailedText()));
        notifyListeners();
        Q_EMIT appended();
        save();
        co_return;
    }
    const bool generatedBefore = json::isTrue(reply, "already_generated_today");
    // A reply object whose menu is null also gets here: menu_ is emptied, the step becomes 6 and
    // no menu message follows.
    menu_ = menu.is_object() ? menu : Json();
    alreadyGeneratedToday_ = generatedBefore;
    wizardStep_ = 6;
    notifyListeners();
    if (menu_.is_object()) {
        handBack(menu_, generatedBefore);
        // The callback runs the owner's code, which may destroy this object, so it is checked
        // again before members are used.
        if (!self) co_return;
        ChatMessage m = message(false, dc::menuReadyText(generatedBefore));
        m.isMenuPreview = true;
        m.menuData = menu_;
        append(std::move(m));
        append(message(false, dc::menuTipsText()));
        notifyListeners();
        Q_EMIT appended();
    }
    save();
}

void DietCoachState::swapMealOption(const QString& slotKey, const QString& slotTitle, const Json& option1, const Json& option2) {
    // A slot that was never swapped counts as option 1, so the first swap selects 2 and the next
    // one 1 again.
    const int next = activeOption(slotKey) == 1 ? 2 : 1;
    activeOptions_[slotKey] = next;
    ++optionsRevision_;
    append(message(false, dc::swapNotice(slotTitle, next, next == 2 ? option2 : option1)));
    notifyListeners();
    Q_EMIT appended();
    save();
    // The tab learns of the menu only when it is the tab's own or the tab has none: a menu from
    // an older stored conversation never replaces today's. The flag is the one last known.
    if (menu_.is_object() && (!tabMenu_.is_object() || tabMenu_ == menu_)) handBack(menu_, alreadyGeneratedToday_);
}

// ---- questions

QCoro::Task<void> DietCoachState::sendPrompt(QString text) {
    if (text.isEmpty() || typing_) co_return;
    QPointer<DietCoachState> self(this);
    append(message(true, text));
    typing_ = true;
    notifyListeners();
    Q_EMIT appended();
    // Saved before the wait, so the question is kept even if the sheet closes before the answer
    // comes.
    save();
    Outcome<Json> outcome = co_await attempt(repository_.dietChat(text, dc::chatHistory(messages_)));
    if (!self || closed_) co_return;
    typing_ = false;
    if (outcome.ok() && outcome.value->is_object()) {
        append(message(false, dc::replyText(*outcome.value)));
    } else {
        // Shown as what it is, with the question offered again; the coach said nothing.
        QString reason;
        if (outcome.error) {
            reason = errorTextWithoutPrefix(outcome.error);
        } else {
            // Without an error there is a value, but not an object: null is reported as no answer,
            // anything else, such as an array, as unreadable.
            reason = outcome.value->is_null() ? QStringLiteral("The server sent no answer.")
                                              : QStringLiteral("The server's reply could not be read.");
        }
        ChatMessage failure = message(false, QStringLiteral("The coach could not answer your question. ") + reason);
        failure.isFailure = true;
        failure.failedQuestion = text;
        append(std::move(failure));
    }
    notifyListeners();
    Q_EMIT appended();
    save();
}

QCoro::Task<void> DietCoachState::askQuickRecipe(QString dishName) {
    co_await sendPrompt(dc::recipeQuestion(dishName));
}
