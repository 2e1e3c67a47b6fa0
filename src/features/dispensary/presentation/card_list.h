#pragma once

#include "core/widgets/material_icons.h"

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

// One card of the dispensary's lists (queue, orders, sale history, stock alerts, ledger), drawn by
// CardDelegate. Every part is optional; texts are drawn as plain text.
struct CardRow {
    QString chip;           // a code in a filled chip before the title
    QString title;          // bold
    QString subtitle;       // grey; may hold line breaks
    QString body;           // lines under a divider (a prescription's medicines)
    std::optional<QStringView> icon;  // drawn at the left in leadingColor
    QString leading;        // bold text at the left (an amount, an arrow)
    QColor leadingColor;
    QString badge;          // small filled badge under the leading text
    QString trailing;       // at the right
    QColor trailingColor;
    bool trailingBold = false;
    QString hint;           // grey footer hint
    QString action;         // footer button in the error colour
    QColor accent;          // border colour; invalid: the outline colour
};

class CardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kRowRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<CardRow> rows);
    const CardRow& row(int index) const { return rows_.at(static_cast<size_t>(index)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<CardRow> rows_;
};

class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the footer button of a card stands inside its rect (empty without one).
    static QRect actionRect(const CardRow& row, const QRect& rect);

Q_SIGNALS:
    void actionClicked(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// A list of cards: a click or Return opens a card (rowActivated); the footer button, or Delete
// on the current card, runs its action (actionTriggered).
class CardListView : public QListView {
    Q_OBJECT
public:
    explicit CardListView(QWidget* parent = nullptr);
    CardListModel* cards() const { return model_; }

Q_SIGNALS:
    void rowActivated(int row);
    void actionTriggered(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CardListModel* model_ = nullptr;
};
