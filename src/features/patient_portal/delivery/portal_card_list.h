#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

// What one card of the prescriptions or invoices page shows, worked out from its record so that
// tests read the card without painting it.
struct PortalCard {
    struct Button {
        QString action;  // "view", "download", "pay", "open"
        QString text;
        bool enabled = true;
        QString icon = {};  // Material Icons name of a symbol before the text; none when empty
    };
    struct Panel {
        QColor background;
        QStringList lines;
        QString icon = {};  // Material Icons name of a symbol before the lines; none when empty
    };
    QString icon = {};  // Material Icons name of a symbol in front of the title; none when empty
    QString title;
    QStringList lines;
    QStringList chips;
    QString amount;  // right-aligned, large (an invoice's total)
    std::optional<Panel> panel;
    std::vector<Button> topButtons;   // at the title row's end
    std::vector<Button> wideButtons;  // full width, under the panel
    // The button Return presses on a selected card: the wide one, else the first top one.
    const Button* primary() const;
};

// The records of a list page and their cards; the card function is the page's.
class PortalCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { RecordRole = Qt::UserRole + 1 };
    using CardOf = std::function<PortalCard(const Json&)>;
    PortalCardModel(CardOf cardOf, QObject* parent = nullptr);

    void setRecords(std::vector<Json> records);
    // Builds every card again (a pay button's state changed).
    void refreshCards();
    const Json& record(int row) const { return records_.at(static_cast<size_t>(row)); }
    const PortalCard& card(int row) const { return cards_.at(static_cast<size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    CardOf cardOf_;
    std::vector<Json> records_;
    std::vector<PortalCard> cards_;
};

// Paints a PortalCard and turns clicks on its buttons into actions.
class PortalCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    PortalCardDelegate(PortalCardModel* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where each button of the card at rect lies (tests click there).
    std::vector<std::pair<QString, QRect>> buttonRects(const PortalCard& card, const QRect& rect, const QFont& font) const;

Q_SIGNALS:
    void action(int row, const QString& action);

private:
    PortalCardModel* model_;
};

// The list: cards 12 apart, Return presses the selected card's main button and the context menu
// (Menu key or right button) offers all of its buttons.
class PortalCardView : public QListView {
    Q_OBJECT
public:
    PortalCardView(PortalCardModel* model, QWidget* parent = nullptr);
    PortalCardDelegate* cardDelegate() const { return delegate_; }
    // Clicks the button of that action on the card of that row (as a mouse press would).
    void press(int row, const QString& action);

Q_SIGNALS:
    void action(int row, const QString& action);

protected:
    // Every button of the card, for the keyboard (the Menu key) and the right button.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PortalCardModel* model_;
    PortalCardDelegate* delegate_;
};
