#pragma once

#include "core/json/json_util.h"
#include "core/widgets/json_row_model.h"
#include "features/online_doctors/data/online_doctors_repository.h"

#include <QColor>
#include <QCoroTask>
#include <QDialog>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

class ProgressButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace whatsapp {

// "all", "inbound" (the patients' replies) or "outbound" (sent to them); the repository's path.
QString messagesPath(const QString& direction, const QString& search);
// "General" for none or empty; else words split at "_" and blanks, each with a capital.
QString formatIntent(const std::optional<QString>& intent);
QColor intentColor(const std::optional<QString>& intent);
// The first 16 characters of an ISO time with "T" as a blank; the whole text when shorter.
QString timeText(const QString& createdAt);
bool isInbound(const Json& message);
// Two messages are the same when their "id" values are equal.
bool sameMessage(const Json& a, const Json& b);

}  // namespace whatsapp

// The messages of one load, in the server's order; the selected one is marked by its "id".
class WhatsAppMessageModel : public JsonRowModel {
    Q_OBJECT
public:
    using JsonRowModel::JsonRowModel;
    QVariant data(const QModelIndex& index, int role) const override;
    const Json& message(int row) const { return record(row); }
    void setSelected(std::optional<Json> selected);
    bool isSelected(int row) const;

private:
    std::optional<Json> selected_;
};

// Paints a message card: its head row, the text and, for a patient's message, the assistant's
// answer (cut to four lines unless the card is selected), so the cards keep their own heights.
class WhatsAppMessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The WhatsApp messages the server exchanged with patients, with a reply to the patient of any of
// them.
class WhatsAppInquiriesDialog : public QDialog {
    Q_OBJECT
public:
    WhatsAppInquiriesDialog(OnlineDoctorsRepository repository, QWidget* parent = nullptr);
    ~WhatsAppInquiriesDialog() override;

    // Shows the dialog over the calling screen's window and completes when it is closed.
    static QCoro::Task<void> show(QWidget* context, OnlineDoctorsRepository repository);

    enum class View { loading, error, empty, list };
    View view() const { return view_; }
    QString direction() const { return direction_; }
    const std::optional<Json>& selected() const { return selected_; }
    WhatsAppMessageModel* model() const { return model_; }
    QListView* list() const { return list_; }
    bool isSending() const { return sending_; }

    void setDirection(const QString& direction);
    void select(std::optional<Json> message);
    QCoro::Task<void> loadMessages();
    QCoro::Task<void> sendReply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void refreshReplyBar();

    OnlineDoctorsRepository repository_;
    View view_ = View::loading;
    QString error_;
    QString direction_ = QStringLiteral("all");
    std::optional<Json> selected_;
    bool sending_ = false;
    quint64 loadSeq_ = 0;

    WhatsAppMessageModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QButtonGroup* segments_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* replyIcon_ = nullptr;
    QLabel* replyingTo_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPlainTextEdit* reply_ = nullptr;
    ProgressButton* send_ = nullptr;
};
