/*
 * Turns a page's records into cards and shows them in a list whose buttons are painted, not
 * widgets. The model keeps one finished card beside each record; the delegate hands that card to
 * walk(), a single layout routine that serves painting, height measuring and button finding. A
 * click, Return or a menu entry ends in the view's action signal, with the row and the button's
 * action name. Text wraps, so a card's height depends on the list's width and the view lays its
 * items out again after a resize.
 */
#include "features/patient_portal/delivery/portal_card_list.h"

#include "core/widgets/card_list_setup.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/delivery/medicine_delivery.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPad = 16;
constexpr int kGap = 6;
// Half of this gap, 6, is kept free above a card and half below it, so two neighbouring cards
// stand 12 apart.
constexpr int kSpacing = 12;
constexpr int kButtonHeight = 30;
constexpr int kCardIcon = 34;
constexpr int kPanelIcon = 18;

// Panel text moves right by 18 + 6 = 24 when the panel has an icon, else by 0. walk() and paint()
// both ask here, so wrapping and drawing use the same line width.
int panelIndent(const PortalCard& card) {
    return card.panel && !card.panel->icon.isEmpty() ? kPanelIcon + kGap : 0;
}

// Works on a copy, so the option's font stays as it is. Titles and amounts are measured and
// painted with this font; using another in one of the two places would make the wrapped text miss
// its rectangle.
QFont titleFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    MedicineDelivery::scaleFont(f, 1.15);
    return f;
}

// Height of the text when wrapped at the given width. The 10000 is just a rectangle tall enough
// not to limit the result.
int textHeight(const QFont& font, const QString& text, int width) {
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}

constexpr int kButtonIcon = 16;

// Text width plus 24 of padding, and 22 more for an icon and its gap: a 50 wide text with an icon
// gives 50 + 24 + 22 = 96.
int buttonWidth(const PortalCard::Button& b, const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(b.text) + 24 + (b.icon.isEmpty() ? 0 : kButtonIcon + kGap);
}

// Counts a gap after the last button too, which keeps the title's text off the leftmost button.
int topButtonsWidth(const PortalCard& card, const QFont& font) {
    int w = 0;
    for (const auto& b : card.topButtons) w += buttonWidth(b, font) + kGap;
    return w;
}

// The button's text, with its symbol before it, centred in the button.
void paintButtonFace(QPainter* p, const QRect& r, const PortalCard::Button& b, const QColor& color) {
    // The text is measured with the painter's current font, so the caller has to set that font
    // first.
    p->setPen(color);
    if (b.icon.isEmpty()) {
        p->drawText(r, Qt::AlignCenter, b.text);
        return;
    }
    const int textWidth = p->fontMetrics().horizontalAdvance(b.text);
    // Centres icon, gap and text as one block: in a button 96 wide with 50 of text, x is left +
    // (96 - 50 - 16 - 6) / 2 = left + 12.
    const int x = r.left() + (r.width() - textWidth - kButtonIcon - kGap) / 2;
    MaterialIcons::paint(*p, QRectF(x, r.center().y() - kButtonIcon / 2.0, kButtonIcon, kButtonIcon), b.icon, color);
    p->drawText(QRect(x + kButtonIcon + kGap, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, b.text);
}

struct CardLayout {
    int height = 0;
};

// Lays the card out top to bottom; the same walk paints, measures and finds the buttons.
template <typename Visit>
int walk(const PortalCard& card, const QRect& rect, const QFont& font, Visit&& visit) {
    // Calls visit(kind, rectangle, button, text) for each piece and returns the full item height.
    // The button pointer is set for "button" pieces and null for the others; it points into the
    // card's own vectors, so it is good for as long as the card is.
    const QFont title = titleFont(font);
    const int inner = rect.width() - 2 * kPad;
    // The content starts 6 + 16 = 22 below the item's top: half the gap between cards, then the
    // card's padding.
    int y = rect.top() + kSpacing / 2 + kPad;
    const int left = rect.left() + kPad;
    int topRight = rect.right() - kPad;
    // Top buttons from the right.
    for (auto it = card.topButtons.rbegin(); it != card.topButtons.rend(); ++it) {
        // Going through the buttons backwards puts the last one at the right edge and leaves them
        // reading left to right in their stored order.
        const int w = buttonWidth(*it, font);
        visit(QStringLiteral("button"), QRect(topRight - w, y, w, kButtonHeight), &*it, QString());
        topRight -= w + kGap;
    }
    int amountWidth = 0;
    if (!card.amount.isEmpty()) {
        amountWidth = QFontMetrics(title).horizontalAdvance(card.amount) + kGap;
        // Stacked under the buttons, right-aligned with the card's edge.
        const int by = card.topButtons.empty() ? y : y + kButtonHeight + kGap;
        const int right = card.topButtons.empty() ? topRight : rect.right() - kPad;
        visit(QStringLiteral("amount"), QRect(right - amountWidth, by, amountWidth, QFontMetrics(title).height()), nullptr, card.amount);
    }
    const int iconWidth = card.icon.isEmpty() ? 0 : kCardIcon + 10;
    const int textLeft = left + iconWidth;
    // Amount and buttons are stacked, so the wider of the two is taken off the text, not their
    // sum: inner 400, icon 44, amount 90 and buttons 200 leave 400 - 44 - 200 = 156. Very narrow
    // cards still get 80.
    const int textWidth = std::max(80, inner - iconWidth - (card.amount.isEmpty() ? topButtonsWidth(card, font) : std::max(amountWidth, topButtonsWidth(card, font))));
    if (iconWidth > 0) visit(QStringLiteral("icon"), QRect(left, y, kCardIcon, kCardIcon), nullptr, card.icon);
    const int textTop = y;
    const int th = textHeight(title, card.title, textWidth);
    visit(QStringLiteral("title"), QRect(textLeft, y, textWidth, th), nullptr, card.title);
    y += th + 2;
    for (const QString& line : card.lines) {
        const int h = textHeight(font, line, textWidth);
        visit(QStringLiteral("line"), QRect(textLeft, y, textWidth, h), nullptr, line);
        y += h + 2;
    }
    // A card with one short line must still clear the icon, or the chips and the panel would be
    // drawn over it.
    if (iconWidth > 0) y = std::max(y, textTop + kCardIcon + 2);
    // The same for the right side: y moves below the buttons and, if there is an amount, below the
    // amount stacked under them.
    if (!card.topButtons.empty()) y = std::max(y, rect.top() + kSpacing / 2 + kPad + kButtonHeight + (card.amount.isEmpty() ? 0 : kGap + QFontMetrics(title).height()));
    if (!card.chips.isEmpty()) {
        y += kGap;
        int x = left;
        for (const QString& chip : card.chips) {
            // The 20 is padding, 10 on either side of the chip's text.
            const int w = QFontMetrics(font).horizontalAdvance(chip) + 20;
            visit(QStringLiteral("chip"), QRect(x, y, w, 24), nullptr, chip);
            x += w + kGap;
        }
        y += 24;
    }
    if (card.panel || !card.wideButtons.empty()) {
        y += kGap;
        const int panelTop = y;
        int py = y + 10;
        if (card.panel) {
            const int indent = panelIndent(card);
            for (const QString& line : card.panel->lines) {
                const int h = textHeight(font, line, inner - 20 - indent);
                visit(QStringLiteral("panelLine"), QRect(left + 10 + indent, py, inner - 20 - indent, h), nullptr, line);
                py += h + 3;
            }
        }
        for (const auto& b : card.wideButtons) {
            py += 4;
            // Without a panel the wide buttons keep the same inset and offsets, so a card with
            // buttons alone is laid out as if an unseen panel held them.
            visit(QStringLiteral("button"), QRect(left + 10, py, inner - 20, kButtonHeight + 4), &b, QString());
            py += kButtonHeight + 4;
        }
        py += 10;
        // Visited after its contents, because its height is known only once the lines and wide
        // buttons have been placed. A painter therefore meets the panel's background last.
        if (card.panel) visit(QStringLiteral("panel"), QRect(left, panelTop, inner, py - panelTop), nullptr, QString());
        y = py;
    }
    y += kPad;
    // Adds the free half gap below the card, so the result is the height of the whole list item
    // and not of the white card.
    return y - rect.top() + kSpacing / 2;
}

}  // namespace

// Disabled buttons are passed over: with a disabled wide button and an enabled top one, the top
// one is returned. Null means that nothing on the card can be pressed, and Return then goes to the
// list's own handling.
const PortalCard::Button* PortalCard::primary() const {
    for (const auto& b : wideButtons) if (b.enabled) return &b;
    for (const auto& b : topButtons) if (b.enabled) return &b;
    return nullptr;
}

// The card function is called without a test for emptiness, so it must hold something callable.
PortalCardModel::PortalCardModel(CardOf cardOf, QObject* parent) : QAbstractListModel(parent), cardOf_(std::move(cardOf)) {}

void PortalCardModel::setRecords(std::vector<Json> records) {
    // The row count may change, so the views are told to drop their indexes. cards_ is filled in
    // the order of records_, and both must keep the same length because a row number is used for
    // either.
    beginResetModel();
    records_ = std::move(records);
    cards_.clear();
    for (const Json& r : records_) cards_.push_back(cardOf_(r));
    endResetModel();
}

void PortalCardModel::refreshCards() {
    // The records are the same, so the rows stay and only their cards are replaced; no reset means
    // that the views keep their selection and current row.
    for (size_t i = 0; i < records_.size(); ++i) cards_[i] = cardOf_(records_[i]);
    // With no records the last index would be row -1, so nothing is announced.
    if (!records_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// A flat list: a row has no children, hence 0 under any valid parent.
int PortalCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(records_.size()); }

QVariant PortalCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PortalCard& c = card(index.row());
    // A painted card has no widgets for a screen reader to visit, so its text is joined into one
    // string: title, lines, chips, amount, then panel lines, with ". " between them.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QStringList parts{c.title};
        parts << c.lines << c.chips;
        if (!c.amount.isEmpty()) parts << c.amount;
        if (c.panel) parts << c.panel->lines;
        return parts.join(QStringLiteral(". "));
    }
    if (role == Qt::AccessibleDescriptionRole) {
        // The painted buttons, as the card's menu (the Menu key) offers them.
        QStringList actions;
        for (const auto* buttons : {&c.topButtons, &c.wideButtons}) {
            for (const PortalCard::Button& b : *buttons) actions << b.text + (b.enabled ? QString() : QStringLiteral(" (unavailable)"));
        }
        // Without buttons the role stays unset, so no bare "Actions: " is read out.
        return actions.isEmpty() ? QVariant() : QVariant(QStringLiteral("Actions: ") + actions.join(QStringLiteral(", ")));
    }
    return {};
}

PortalCardDelegate::PortalCardDelegate(PortalCardModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

void PortalCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const PortalCard& card = model_->card(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The item is taller than the card: 6 at the top and 6 at the bottom stay unpainted. walk()
    // adds the same half gap itself, which is why it gets option.rect and not this rectangle.
    const QRect cardRect = option.rect.adjusted(0, kSpacing / 2, 0, -kSpacing / 2);
    QPainterPath path;
    // Half a pixel inwards, so that a border 1 wide falls on whole pixels and is not smeared over
    // two.
    path.addRoundedRect(QRectF(cardRect).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p->fillPath(path, QColor(Qt::white));
    const bool selected = option.state & QStyle::State_Selected;
    // A selected card shows the thick highlight border only while the list has the focus.
    const bool focused = selected && (option.state & QStyle::State_HasFocus);
    p->setPen(QPen(focused ? option.palette.highlight().color() : QColor(QStringLiteral("#dde3ea")), focused ? 2 : 1));
    p->drawPath(path);
    const QFont base = option.font;
    walk(card, option.rect, base, [&](const QString& kind, const QRect& r, const PortalCard::Button* b, const QString& text) {
        if (kind == QLatin1String("panel")) {
            QPainterPath panel;
            panel.addRoundedRect(QRectF(r), 12, 12);
            QColor bg = card.panel->background;
            p->fillPath(panel, bg);
            // Panel lines were painted before the panel's size was known: paint them again on top.
            int py = r.top() + 10;
            const int indent = panelIndent(card);
            if (indent > 0) {
                MaterialIcons::paint(*p, QRectF(r.left() + 10, py, kPanelIcon, kPanelIcon), card.panel->icon,
                                     QColor(QStringLiteral("#2e7d32")));
            }
            p->setPen(QColor(QStringLiteral("#1d2733")));
            p->setFont(base);
            for (const QString& line : card.panel->lines) {
                const int h = textHeight(base, line, r.width() - 20 - indent);
                p->drawText(QRect(r.left() + 10 + indent, py, r.width() - 20 - indent, h), Qt::TextWordWrap, line);
                py += h + 3;
            }
            for (const auto& wb : card.wideButtons) {
                py += 4;
                const QRect br(r.left() + 10, py, r.width() - 20, kButtonHeight + 4);
                QPainterPath bp;
                bp.addRoundedRect(QRectF(br), 8, 8);
                p->fillPath(bp, wb.enabled ? QColor(QStringLiteral("#00796b")) : QColor(QStringLiteral("#9bb8b4")));
                // Bold text needs no new measuring here, since a wide button takes its width from
                // the panel and not from its text.
                QFont bf = base;
                bf.setBold(true);
                p->setFont(bf);
                paintButtonFace(p, br, wb, Qt::white);
                p->setFont(base);
                py += kButtonHeight + 4;
            }
            return;
        }
        if (kind == QLatin1String("button")) {
            // On a card with a panel the wide buttons are left to the panel branch, as its fill
            // comes later and would cover them. They are told apart by address, which works
            // because walk() passes pointers into this same card.
            if (card.panel && std::any_of(card.wideButtons.begin(), card.wideButtons.end(), [b](const auto& w) { return &w == b; })) return;
            QPainterPath bp;
            bp.addRoundedRect(QRectF(r), 8, 8);
            p->fillPath(bp, QColor(QStringLiteral("#e8f1fb")));
            p->setFont(base);
            paintButtonFace(p, r, *b, b->enabled ? QColor(QStringLiteral("#0d47a1")) : QColor(QStringLiteral("#8a96a3")));
            return;
        }
        // Skipped for the same reason: the panel branch draws the lines after its background.
        if (kind == QLatin1String("panelLine")) return;
        if (kind == QLatin1String("icon")) {
            MaterialIcons::paint(*p, QRectF(r), text, QColor(QStringLiteral("#00796b")));
            return;
        }
        if (kind == QLatin1String("chip")) {
            QPainterPath cp;
            cp.addRoundedRect(QRectF(r), 12, 12);
            p->fillPath(cp, QColor(QStringLiteral("#e0f2f1")));
            p->setPen(QColor(QStringLiteral("#00695c")));
            p->setFont(base);
            p->drawText(r, Qt::AlignCenter, text);
            return;
        }
        p->setPen(kind == QLatin1String("line") ? QColor(QStringLiteral("#5f6b7a")) : QColor(QStringLiteral("#1d2733")));
        p->setFont(kind == QLatin1String("title") || kind == QLatin1String("amount") ? titleFont(base) : base);
        p->drawText(r, (kind == QLatin1String("amount") ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextWordWrap, text);
    });
    p->restore();
}

QSize PortalCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Before the list has a width the height is worked out for 600, and no width below 320 is
    // used: 0 gives 600 and 200 gives 320.
    const int width = std::max(320, option.rect.width() > 0 ? option.rect.width() : 600);
    const int h = walk(model_->card(index.row()), QRect(0, 0, width, 0), option.font,
                       [](const QString&, const QRect&, const PortalCard::Button*, const QString&) {});
    return {width, h};
}

std::vector<std::pair<QString, QRect>> PortalCardDelegate::buttonRects(const PortalCard& card, const QRect& rect,
                                                                      const QFont& font) const {
    std::vector<std::pair<QString, QRect>> out;
    walk(card, rect, font, [&](const QString& kind, const QRect& r, const PortalCard::Button* b, const QString&) {
        // Disabled buttons are left out, so a click on one finds no rectangle and does nothing.
        if (kind == QLatin1String("button") && b->enabled) out.emplace_back(b->action, r);
    });
    return out;
}

bool PortalCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    // The rectangles are worked out anew from the item's present rectangle and font, so no
    // positions are stored that a resize could make stale. False leaves the event to the list.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    for (const auto& [name, r] : buttonRects(model_->card(index.row()), option.rect, option.font)) {
        if (r.contains(mouse->position().toPoint())) {
            Q_EMIT action(index.row(), name);
            return true;
        }
    }
    return false;
}

PortalCardView::PortalCardView(PortalCardModel* model, QWidget* parent)
    : QListView(parent), model_(model), delegate_(new PortalCardDelegate(model, this)) {
    setModel(model);
    setItemDelegate(delegate_);
    CardListSetup::apply(this);
    // The delegate's clicks are passed on as the view's own signal, the one that keys, menu and
    // press() emit too.
    connect(delegate_, &PortalCardDelegate::action, this, &PortalCardView::action);
}

void PortalCardView::press(int row, const QString& name) {
    // Looks through the top buttons, then the wide ones, and stops at the first enabled match. No
    // match does nothing; a row outside the model throws, since card() uses at().
    const PortalCard& card = model_->card(row);
    for (const auto& b : card.topButtons) if (b.action == name && b.enabled) { Q_EMIT action(row, name); return; }
    for (const auto& b : card.wideButtons) if (b.action == name && b.enabled) { Q_EMIT action(row, name); return; }
}

void PortalCardView::keyPressEvent(QKeyEvent* event) {
    // Falls through to the list when there is no current card or it has no enabled button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        if (const PortalCard::Button* b = model_->card(currentIndex().row()).primary()) {
            Q_EMIT action(currentIndex().row(), b->action);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void PortalCardView::contextMenuEvent(QContextMenuEvent* event) {
    // The right button means the card under the pointer; the Menu key has no useful pointer
    // position and means the current card.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid()) return;
    const PortalCard& card = model_->card(index.row());
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = index.row();
    for (const auto* list : {&card.wideButtons, &card.topButtons}) {
        for (const auto& b : *list) {
            QAction* act = menu->addAction(b.text);
            act->setEnabled(b.enabled);
            // Row and name are copied because the menu stays open after this function returns, and
            // the cards may be rebuilt before an entry is chosen.
            const QString name = b.action;
            connect(act, &QAction::triggered, this, [this, row, name] { Q_EMIT action(row, name); });
        }
    }
    if (menu->isEmpty()) {
        // A menu that is not shown does not close either, so WA_DeleteOnClose would not free it.
        delete menu;
        return;
    }
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(index).center());
    // popup() returns at once, which is why the menu lives on the heap and deletes itself on
    // closing.
    menu->popup(at);
}

void PortalCardView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // A new width wraps the text differently, so the heights from sizeHint() have to be asked for
    // again.
    scheduleDelayedItemsLayout();
}
