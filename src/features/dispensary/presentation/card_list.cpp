/*
 * Draws a flat list of cards and reports clicks and keys on them as row numbers. CardListModel
 * holds the rows and swaps them whole; CardDelegate reads them through row(), so its own drawing
 * and button handling work just with that model. Height and drawing are worked out separately, in
 * sizeHint and paint, from the same measures, so a change to one needs the matching change in the
 * other. The footer button is paint, not a widget: actionRect places it both for drawing and for
 * hit testing. CardListView joins model and delegate and passes on the button's signal.
 */
#include "features/dispensary/presentation/card_list.h"

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPad = 14;
constexpr int kGap = 8;       // between cards
constexpr int kLine = 20;
constexpr int kFooter = 36;
constexpr int kLeadingWidth = 96;
constexpr int kStackBelow = 420;  // narrower cards stack the hint over the button

// Blank lines are not counted: "a\n\nb" gives 2 and an empty text 0. The subtitle loop in paint
// skips them too, so the height reserved for a subtitle matches what is drawn.
int lineCount(const QString& text) { return static_cast<int>(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()); }

bool stacked(const QRect& rect) { return rect.width() < kStackBelow; }

// Gives 0 without a hint or a button, 36 when there is one of them or both fit side by side, and
// 56 when both are present on a card narrower than 420, where the hint takes a line of its own.
int footerHeight(const CardRow& row, const QRect& rect) {
    if (row.hint.isEmpty() && row.action.isEmpty()) return 0;
    return (stacked(rect) && !row.hint.isEmpty() && !row.action.isEmpty()) ? kFooter + kLine : kFooter;
}

}  // namespace

// The reset makes attached views drop their current index and selection, so row numbers kept from
// before this call no longer count.
void CardListModel::setRows(std::vector<CardRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A valid parent has no children, which is what tells views that the model is a flat list.
int CardListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

// Paint does not use this text; it serves Qt's generic readers such as accessibility. Empty parts
// are removed before joining, so a card with just a title and a trailing text reads "title ·
// trailing" without stray separators.
QVariant CardListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CardRow& r = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QStringList parts = {r.chip, r.title, r.subtitle, r.trailing};
        parts.removeAll(QString());
        return parts.join(QStringLiteral(" · "));
    }
    return {};
}

// Static, so it measures with the application font rather than an option's. For a rect of 400 by
// 200 at the origin the card's bottom is 191 and the button's top 191 - 14 - 28 + 6 = 155. Both
// paint and editorEvent must pass the full item rect, gap included, or the drawn and the clickable
// button drift apart.
QRect CardDelegate::actionRect(const CardRow& row, const QRect& rect) {
    if (row.action.isEmpty()) return {};
    const QRect card = rect.adjusted(0, 0, 0, -kGap);
    const QFontMetrics fm(QApplication::font());
    const int w = fm.horizontalAdvance(row.action) + 28;
    return QRect(card.right() - kPad - w, card.bottom() - kPad - 28 + 6, w, 28);
}

// A card with a one-line subtitle needs 28 + 20 + 20 = 68; a badge raises that to at least 72,
// since it ends 44 below the top padding. The gap between cards is part of the item's height, so
// that card gives 68 + 8 = 76. Without a usable width, 400 is returned.
QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CardListModel*>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    const CardRow& r = model->row(index.row());
    int h = kPad * 2 + kLine + lineCount(r.subtitle) * kLine;
    if (!r.badge.isEmpty()) h = std::max(h, kPad * 2 + kLine + 24);
    if (!r.body.isEmpty()) h += 10 + lineCount(r.body) * kLine;
    h += footerHeight(r, option.rect);
    return QSize(option.rect.width() > 0 ? option.rect.width() : 400, h + kGap);
}

void CardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CardListModel*>(index.model());
    if (!model) return;
    const CardRow& r = model->row(index.row());
    const auto& c = AppTheme::current().colors;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset leaves room for the two-pixel focus border, which straddles the path;
    // the bottom keeps the gap to the next card free.
    const QRect card = option.rect.adjusted(1, 1, -1, -kGap);
    const bool current = option.state & QStyle::State_HasFocus;
    const bool hovered = option.state & QStyle::State_MouseOver;
    QPainterPath path;
    path.addRoundedRect(QRectF(card), 12, 12);
    p->fillPath(path, hovered ? c.surface.darker(103) : c.surface);
    QColor border = r.accent.isValid() ? r.accent : c.outlineVariant;
    p->setPen(QPen(current ? c.primary : border, current ? 2 : 1));
    p->drawPath(path);

    QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);
    // The style may size the font in pixels, when its point size reads -1.
    const QFont small = AppTheme::scaledFont(base, 0.88);
    const QFontMetrics fm(base);

    int x = card.left() + kPad;
    int right = card.right() - kPad;
    const int top = card.top() + kPad;

    // An icon takes the place of both the leading text and the badge. Its 22 pixels and a gap of
    // 12 make the 34 by which the text moves right.
    if (r.icon) {
        const QColor color = r.leadingColor.isValid() ? r.leadingColor : c.primary;
        p->drawPixmap(QRect(x, top, 22, 22), MaterialIcons::pixmap(*r.icon, color, 22));
        x += 34;
    } else if (!r.leading.isEmpty() || !r.badge.isEmpty()) {
        p->setFont(bold);
        p->setPen(r.leadingColor.isValid() ? r.leadingColor : c.onSurface);
        p->drawText(QRect(x, top, kLeadingWidth, kLine), Qt::AlignLeft | Qt::AlignVCenter, r.leading);
        if (!r.badge.isEmpty()) {
            p->setFont(small);
            const QFontMetrics sm(small);
            const QRect badge(x, top + kLine + 4, sm.horizontalAdvance(r.badge) + 14, 20);
            QPainterPath bp;
            bp.addRoundedRect(QRectF(badge), 10, 10);
            p->fillPath(bp, r.leadingColor.isValid() ? r.leadingColor : c.primary);
            p->setPen(Qt::white);
            p->drawText(badge, Qt::AlignCenter, r.badge);
        }
        // With a badge the text starts after a fixed column of 96 + 8, so such cards line up;
        // without one it follows the leading text's own width.
        x += (r.badge.isEmpty() ? QFontMetrics(bold).horizontalAdvance(r.leading) + 16 : kLeadingWidth + 8);
    }
    if (!r.trailing.isEmpty()) {
        p->setFont(r.trailingBold ? bold : small);
        const QFontMetrics tm(p->font());
        // The trailing text may take a third of the card but is allowed at least 60: on a card 300
        // wide, a text of 150 is cut to 100. Eliding at the left keeps its end readable.
        const int w = std::min(tm.horizontalAdvance(r.trailing) + 4, std::max(60, card.width() / 3));
        p->setPen(r.trailingColor.isValid() ? r.trailingColor : c.onSurfaceVariant);
        p->drawText(QRect(right - w, top, w, kLine), Qt::AlignRight | Qt::AlignVCenter,
                    tm.elidedText(r.trailing, Qt::ElideLeft, w));
        // Title and subtitle both end at this new right edge, so neither runs under the trailing
        // text.
        right -= w + 8;
    }
    int tx = x;
    if (!r.chip.isEmpty()) {
        p->setFont(small);
        const QFontMetrics sm(small);
        const QRect chip(tx, top, sm.horizontalAdvance(r.chip) + 16, kLine + 2);
        QPainterPath cp;
        cp.addRoundedRect(QRectF(chip), 8, 8);
        p->fillPath(cp, c.primary);
        p->setPen(c.onPrimary);
        p->drawText(chip, Qt::AlignCenter, r.chip);
        // The chip moves just the title; the subtitle still starts at x.
        tx = chip.right() + 10;
    }
    p->setFont(bold);
    p->setPen(c.onSurface);
    p->drawText(QRect(tx, top, std::max(0, right - tx), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(bold).elidedText(r.title, Qt::ElideRight, std::max(0, right - tx)));
    int y = top + kLine;
    p->setFont(base);
    p->setPen(c.onSurfaceVariant);
    for (const QString& line : r.subtitle.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        p->drawText(QRect(x, y, std::max(0, right - x), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(line, Qt::ElideRight, std::max(0, right - x)));
        y += kLine;
    }
    if (!r.body.isEmpty()) {
        // Keeps the divider below a badge: after a one-line subtitle y is top + 40, while the
        // badge reaches top + 44.
        y = std::max(y, r.badge.isEmpty() ? y : top + kLine + 24);
        p->setPen(c.outlineVariant);
        p->drawLine(card.left() + kPad, y + 5, card.right() - kPad, y + 5);
        y += 10;
        p->setPen(c.onSurface);
        for (const QString& line : r.body.split(QLatin1Char('\n'))) {
            p->drawText(QRect(card.left() + kPad, y, card.width() - 2 * kPad, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(line, Qt::ElideRight, card.width() - 2 * kPad));
            y += kLine;
        }
    }
    if (!r.hint.isEmpty()) {
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        const QRect action = actionRect(r, option.rect);
        // With the card's bottom at 191 and the button's top at 155, a stacked hint starts at 133,
        // one beside the button at 155, and one without a button at 191 - 14 - 20 = 157.
        const int hintY = stacked(option.rect) && !r.action.isEmpty() ? action.top() - kLine - 2 : action.isEmpty() ? card.bottom() - kPad - kLine : action.top();
        p->drawText(QRect(card.left() + kPad, hintY, card.width() - 2 * kPad, action.isEmpty() ? kLine : 28),
                    Qt::AlignLeft | Qt::AlignVCenter, r.hint);
    }
    if (!r.action.isEmpty()) {
        const QRect action = actionRect(r, option.rect);
        QPainterPath ap;
        ap.addRoundedRect(QRectF(action), 14, 14);
        p->setPen(QPen(c.error, 1));
        p->drawPath(ap);
        p->setFont(base);
        p->drawText(action, Qt::AlignCenter, r.action);
    }
    p->restore();
}

// The view hands mouse events here even though its edit triggers are off. A release inside the
// button's rect is reported as handled; other events go to the base class.
bool CardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    const auto* cards = qobject_cast<const CardListModel*>(model);
    if (cards && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (actionRect(cards->row(index.row()), option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT actionClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

CardListView::CardListView(QWidget* parent) : QListView(parent), model_(new CardListModel(this)) {
    setModel(model_);
    auto* delegate = new CardDelegate(this);
    setItemDelegate(delegate);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSpacing(0);
    setStyleSheet(QStringLiteral("QListView { background: transparent; } QListView::item { background: transparent; }"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(delegate, &CardDelegate::actionClicked, this, &CardListView::actionTriggered);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) Q_EMIT rowActivated(index.row());
    });
}

void CardListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT rowActivated(index.row());
        return;
    }
    // Delete does nothing special on a card without an action, just as such a card has no button
    // to click; the key then goes to the base class.
    if (index.isValid() && event->key() == Qt::Key_Delete && !model_->row(index.row()).action.isEmpty()) {
        Q_EMIT actionTriggered(index.row());
        return;
    }
    QListView::keyPressEvent(event);
}

void CardListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Card heights depend on the width (the footer stacks when narrow).
    scheduleDelayedItemsLayout();
}
