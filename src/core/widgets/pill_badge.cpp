/*
 * Draws a text badge sized to its text and reports where it starts, so badges can be chained
 * leftwards.
 */
#include "core/widgets/pill_badge.h"

#include <QFontMetrics>
#include <QPainter>

namespace PillBadge {

// Text 20 px wide with right = 100 gives a width of 32 and returns 68. The painter keeps the
// changed pen, brush and font.
int paint(QPainter* p, int right, int centerY, const QString& text, const QColor& fill, const QColor& ink, const QFont& font) {
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text) + 12;
    const int h = fm.height() + 4;
    const QRect r(right - w, centerY - h / 2, w, h);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(r, h / 2.0, h / 2.0);
    p->setPen(ink);
    p->setFont(font);
    p->drawText(r, Qt::AlignCenter, text);
    return r.left();
}

}  // namespace PillBadge
