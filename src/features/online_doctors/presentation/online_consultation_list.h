#pragma once

#include "core/json/json_util.h"
#include "core/widgets/json_row_model.h"
#include "features/online_doctors/data/online_consultation_records.h"

#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

// One tab's consultations, one row per card, in the server's order.
class OnlineConsultationModel : public JsonRowModel {
    Q_OBJECT
public:
    OnlineConsultationModel(bool upcomingTab, QObject* parent = nullptr) : JsonRowModel(parent), upcoming_(upcomingTab) {}

    QVariant data(const QModelIndex& index, int role) const override;

    bool isUpcomingTab() const { return upcoming_; }

    // Consultations with a write of the doctor's on its way: their buttons wait for it.
    void setBusy(const QSet<QString>& ids);
    bool isBusy(const Json& row) const;

private:
    bool upcoming_;
    QSet<QString> busy_;
};

// Draws one consultation card (avatar, name, time, status chip, payment line, the actions and the
// bottom row) and hit-tests its buttons, so a tab stays one view however long it grows.
class OnlineConsultationDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where an action's button sits inside the item's rect; empty when the card has none.
    QRect actionRect(const QRect& itemRect, const QModelIndex& index, online_consultations::Action action) const;

Q_SIGNALS:
    void actionTriggered(int row, online_consultations::Action action);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    struct Button {
        online_consultations::CardAction action;
        QRect rect;
        bool bottom = false;
    };
    struct Layout {
        QRect card, avatar, name, when, chip, payment, note;
        int dividerY = 0;
        QList<Button> buttons;
        int height = 0;
    };
    Layout layout(const QRect& itemRect, const QModelIndex& index) const;
};

// The list of one tab: Return, Enter or the menu key on a card offers its enabled actions in a menu.
class OnlineConsultationListView : public QListView {
    Q_OBJECT
public:
    explicit OnlineConsultationListView(QWidget* parent = nullptr);
    OnlineConsultationDelegate* cardDelegate() const { return delegate_; }

Q_SIGNALS:
    void actionTriggered(int row, online_consultations::Action action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void offerMenu(const QModelIndex& index, const QPoint& at);
    OnlineConsultationDelegate* delegate_ = nullptr;
};
