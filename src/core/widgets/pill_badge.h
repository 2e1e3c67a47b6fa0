#pragma once

class QColor;
class QFont;
class QPainter;
class QString;

namespace PillBadge {

// Paints a rounded badge of `text` that ends at `right`, centred on `centerY`, for rows a
// delegate paints; returns the badge's left edge, where the next one to its left ends.
int paint(QPainter* p, int right, int centerY, const QString& text, const QColor& fill, const QColor& ink, const QFont& font);

}  // namespace PillBadge
