#pragma once

#include <QColor>
#include <QFont>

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

}  // namespace PaintHelpers
