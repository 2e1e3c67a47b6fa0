#pragma once

#include "core/json/json_util.h"
#include "features/diet/presentation/diet_coach_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ProgressButton;
class QPropertyAnimation;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ServiceRegistry;

// The diet coach's sheet over the meal plan tab: a column of bubbles (the conversation), the
// wizard's options or the quick prompts beneath it, and the question field at the bottom, which
// has the focus; Return sends, Esc closes. Menus it generates or shows after a swap go back to
// the tab through onMenuChanged.
class AIDietPlannerChatbotSheet : public QWidget {
    Q_OBJECT
public:
    using OnMenuChanged = DietCoachState::OnMenuChanged;
    AIDietPlannerChatbotSheet(ServiceRegistry& services, Json profileSummary, Json menu, bool alreadyGeneratedToday,
                              OnMenuChanged onMenuChanged, QWidget* parent = nullptr);

    DietCoachState& state() const { return *state_; }
    QLineEdit* input() const { return input_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Bubble {
        QPointer<QFrame> frame;
        QPointer<QLabel> text;
        QString plain;
        bool wide = false;
        QPointer<QVBoxLayout> previewHost;  // menu messages: where the preview sits
        QPointer<QWidget> preview;
        Json menu;
    };

    QWidget* header();
    QWidget* inputBar();
    void sync();
    void appendBubbles();
    void addBubble(const DietCoachState::ChatMessage& message);
    QWidget* menuPreview(const Json& menu);
    void refreshPreviews();
    void rebuildOptionsBar();
    void syncOptionsBar();
    QWidget* wizardBar(int step);
    QWidget* quickPromptsBar();
    void fitBubbles();
    void sendInput();
    void scrollToBottom();
    void updateTabOrder();
    int bubbleLimit() const;

    ServiceRegistry& services_;
    DietCoachState* state_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QList<Bubble> bubbles_;
    int shownMessages_ = 0;
    int shownOptionsRevision_ = 0;
    QVBoxLayout* optionsArea_ = nullptr;
    QPointer<QWidget> optionsBar_;
    int shownStep_ = -1;
    QLabel* cuisineCounter_ = nullptr;
    QList<QPushButton*> cuisineChips_;
    QPushButton* confirmCuisines_ = nullptr;
    ProgressButton* generateButton_ = nullptr;
    QLineEdit* input_ = nullptr;
    ProgressButton* sendButton_ = nullptr;
    bool followEnd_ = true;
    QPointer<QPropertyAnimation> slide_;
};
