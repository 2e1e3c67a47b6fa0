#pragma once

#include "core/json/json_util.h"
#include "core/widgets/json_row_model.h"
#include "features/appointments/data/appointment_records.h"

#include <QStyledItemDelegate>

#include <functional>
#include <vector>

// The loaded appointments, one row per card, in the server's order.
class AppointmentListModel : public JsonRowModel {
    Q_OBJECT
public:
    enum Roles { RecordRole = Qt::UserRole + 1 };

    using JsonRowModel::JsonRowModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

// Draws one appointment card: the status bar, badge, name, date line, tags, phone and the
// action buttons, which it also hit-tests, so the list stays one view however long it grows.
class AppointmentCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using ActionsFor = std::function<QList<appointments::Action>(const Json&)>;
    AppointmentCardDelegate(ActionsFor actionsFor, std::function<QString()> today, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the button of an action sits inside the item's rect; empty when the card has none.
    QRect actionRect(const QRect& itemRect, const Json& row, appointments::Action action) const;

Q_SIGNALS:
    void actionTriggered(int row, appointments::Action action);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    struct Tag {
        QString text;
        QColor color;
    };
    struct Layout {
        QRect card;
        QRect badge;
        QRect name;
        QRect dateLine;
        QRect chip;
        QList<QPair<Tag, QRect>> tags;
        QRect phone;
        int dividerY = 0;
        QList<QPair<appointments::Action, QRect>> buttons;
        QRect noActions;
        int height = 0;
    };
    Layout layout(const QRect& itemRect, const Json& row) const;
    QList<Tag> tagsOf(const Json& row) const;

    ActionsFor actionsFor_;
    std::function<QString()> today_;
};
