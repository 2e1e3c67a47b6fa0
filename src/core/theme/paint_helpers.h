#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPen>
#include <QStyleOptionViewItem>

#include <optional>

// Small helpers of the painting delegates that draw cards by hand.
namespace PaintHelpers {

// `base` at a pixel size, bold or not: delegates size their texts in pixels like the style sheets.
inline QFont sized(const QFont& base, int px, bool bold = false) {
    QFont f = base;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// `c` with the given opacity (0 to 1), for soft fills behind chips and badges.
inline QColor tint(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// The width a card of a list row is laid out at: the whole viewport of its view (the view may ask
// the hint for another width), else the option's, else a sensible 600.
inline int cardRowWidth(const QStyleOptionViewItem& option) {
    int width = option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) width = view->viewport()->width();
    return width > 0 ? width : 600;
}

// A card's rounded outline, half a pixel inside `card` so its one-pixel border falls on whole pixels.
inline QPainterPath cardPath(const QRect& card, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    return path;
}

// The border of a card: the primary colour and two pixels on the card with the keyboard focus.
inline QPen cardBorder(const QStyleOptionViewItem& option, const QColor& focusColor, const QColor& color) {
    const bool focused = option.state & QStyle::State_HasFocus;
    return QPen(focused ? focusColor : color, focused ? 2 : 1);
}

// Where a delegate's card was clicked: the point a left button was released at, nothing for any
// other event.
inline std::optional<QPoint> leftClickAt(const QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) return std::nullopt;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return std::nullopt;
    return mouse->position().toPoint();
}

}  // namespace PaintHelpers
