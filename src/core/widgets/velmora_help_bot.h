#pragma once

#include "core/json/json_util.h"
#include "core/widgets/velmora_help_bot_engine.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTextDocument;
class QTimer;
class QToolButton;
class ServiceRegistry;

// The chat lines of a conversation, one row per message.
class HelpBotChatModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TextRole = Qt::UserRole + 1, IsUserRole, QuickRepliesRole };

    explicit HelpBotChatModel(const HelpBotConversation& conversation, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Announces the messages added since the last call.
    void sync();

private:
    const HelpBotConversation& conversation_;
    int shown_ = 0;
};

// Draws a chat row: the bubble (the user's at the right on the primary colour, the assistant's at
// the left) and its quick-reply chips, and reports a pressed chip.
class HelpBotChatDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HelpBotChatDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    struct Layout {
        QRectF bubble;
        QPointF textOrigin;
        QList<QRectF> chips;  // relative to the row's top left
        int height = 0;
    };
    Layout layoutFor(const QModelIndex& index, int width) const;

    // The bubble's text: outside text goes in literally; only the "**" markup turns into bold.
    static std::unique_ptr<QTextDocument> document(const QString& text, const QFont& font, const QColor& color);

    // The chip that the keyboard is on (drawn highlighted while the list has the focus).
    void setFocusedChip(int row, int chip);
    int focusedRow() const { return focusRow_; }
    int focusedChip() const { return focusChip_; }

Q_SIGNALS:
    void chipPressed(const QString& text);

private:
    QListView* view_;
    int focusRow_ = -1;
    int focusChip_ = -1;
};

// The tickets of the user as flat cards.
class HelpBotTicketModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void setTickets(std::vector<Json> tickets);
    const std::vector<Json>& tickets() const { return tickets_; }

    enum Role { IdRole = Qt::UserRole + 1, StatusRole, ResolvedRole, SubjectRole, DescriptionRole, CreatedRole };

private:
    std::vector<Json> tickets_;
};

class HelpBotTicketDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The in-app help desk: a chat that answers with fixed texts chosen by keywords and files support
// tickets. Embedded as a page (patients) or shown in a bottom sheet (doctors, students).
class VelmoraHelpBotModal : public QWidget {
    Q_OBJECT
public:
    VelmoraHelpBotModal(ServiceRegistry& services, BotRole role, std::optional<Json> userProfile = std::nullopt,
                        bool embedded = false, QWidget* parent = nullptr);
    ~VelmoraHelpBotModal() override;

    // Opens the assistant in a bottom sheet of 85 % of the window's height; completes when it closes.
    static QCoro::Task<void> show(QWidget* context, ServiceRegistry& services, BotRole role,
                                  std::optional<Json> userProfile = std::nullopt);

    // Sends a text as the send button does (quick replies use it too).
    void handleSend(const QString& text);

    const HelpBotConversation& conversation() const { return conversation_; }
    const std::vector<Json>& tickets() const { return ticketModel_->tickets(); }
    bool isTicketsView() const;
    void setTicketsView(bool tickets);
    // Where the chip of a message row is drawn, in the chat list's viewport (for tests).
    QRect quickReplyRect(int row, int chip) const;

    static constexpr int kAnswerDelayMs = 500;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onChip(const QString& text);
    // Moves the keyboard's chip by step through the chips of every message; 0 picks the newest
    // message's first chip.
    void moveChipFocus(int step);
    void refresh();
    void scrollToBottom();
    QCoro::Task<void> fetchMyTickets();
    QCoro::Task<void> submitTicket();

    ServiceRegistry& services_;
    bool embedded_;
    HelpBotConversation conversation_;
    HelpBotChatModel* chatModel_ = nullptr;
    HelpBotTicketModel* ticketModel_ = nullptr;
    QListView* chatList_ = nullptr;
    QListView* ticketList_ = nullptr;
    QWidget* typingRow_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QStackedWidget* ticketPages_ = nullptr;
    QWidget* inputBar_ = nullptr;
    QLineEdit* input_ = nullptr;
    QToolButton* sendButton_ = nullptr;
    QToolButton* viewToggle_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QTimer* answerTimer_ = nullptr;
    QString pendingQuestion_;
};
