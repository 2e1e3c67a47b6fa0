#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/diet/data/diet_coach.h"
#include "features/diet/data/diet_coach_history.h"
#include "features/diet/data/diet_repository.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

class Clock;
class ServiceRegistry;
class TimerIntervals;

// The diet coach's conversation while its sheet is open: the wizard that leads to tomorrow's menu,
// the generation, the menu's option swaps, the questions to the coach, and the stored copy of the
// signed-in account's last 48 hours. The sheet draws it; everything runs on the UI thread.
class DietCoachState : public Observable {
    Q_OBJECT
public:
    using OnMenuChanged = std::function<void(const Json& menu, bool alreadyGeneratedToday)>;
    using ChatMessage = diet_coach::ChatMessage;

    DietCoachState(ServiceRegistry& services, Json profileSummary, Json menu, bool alreadyGeneratedToday, OnMenuChanged onMenuChanged,
                   QObject* parent = nullptr);

    // Restores the stored conversation, else greets and starts the wizard or shows the active menu.
    void start();
    // The sheet has closed: answers and delayed questions that come later change nothing.
    void close() { closed_ = true; }

    const QList<ChatMessage>& messages() const { return messages_; }
    // 1 meal frequency, 2 cuisines, 3 protein, 4 focus, 5 generate, 6 menu active.
    int wizardStep() const { return wizardStep_; }
    int mealFrequency() const { return choices_.mealFrequency; }
    const QStringList& selectedCuisines() const { return choices_.cuisines; }
    const QString& proteinSources() const { return choices_.proteinSources; }
    const QString& energyFocus() const { return choices_.energyFocus; }
    int activeOption(const QString& slotKey) const { return activeOptions_.value(slotKey, 1) == 2 ? 2 : 1; }
    bool isGenerating() const { return generating_; }
    bool isTyping() const { return typing_; }
    const Json& menu() const { return menu_; }
    bool alreadyGeneratedToday() const { return alreadyGeneratedToday_; }
    // Bumped at every swap: every menu preview on show is drawn again.
    int optionsRevision() const { return optionsRevision_; }

    void selectMealFrequency(int meals);
    void toggleCuisine(const QString& name);
    void confirmCuisineSelection();
    void selectProtein(const QString& label);
    void selectFocus(const QString& label);
    QCoro::Task<void> generateMenu();
    void swapMealOption(const QString& slotKey, const QString& slotTitle, const Json& option1, const Json& option2);
    // A question to the coach; ignored when empty or while an answer is awaited.
    QCoro::Task<void> sendPrompt(QString text);
    QCoro::Task<void> askQuickRecipe(QString dishName);

Q_SIGNALS:
    // A message was added: the conversation scrolls to its end.
    void appended();

private:
    QDateTime now() const;
    ChatMessage message(bool isUser, const QString& text) const;
    void append(ChatMessage message);
    void save();
    // The wizard's answer, then the coach's next question a moment later.
    void answer(const QString& answerText, int nextStep, std::function<QString()> nextQuestion);
    void initializeChat();
    void handBack(const Json& menu, bool alreadyGeneratedToday);

    DietRepository repository_;
    const Clock& clock_;
    const TimerIntervals& intervals_;
    DietCoachHistory history_;
    Json profileSummary_;
    // The menu the meal plan tab holds: a menu restored from an older conversation never replaces it.
    Json tabMenu_;
    OnMenuChanged onMenuChanged_;

    QList<ChatMessage> messages_;
    int wizardStep_ = 1;
    DietRepository::MenuChoices choices_;
    QHash<QString, int> activeOptions_;
    bool generating_ = false;
    bool typing_ = false;
    Json menu_;
    bool alreadyGeneratedToday_ = false;
    int optionsRevision_ = 0;
    bool closed_ = false;
};
