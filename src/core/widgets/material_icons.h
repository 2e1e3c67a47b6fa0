#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringView>

class QLabel;
class QPainter;
class QWidget;

// The application's one icon set: the Material Icons font, bundled into the resources at build
// time from Debian's package, drawn by the symbol's name as the package lists it
// ("local_fire_department", "play_arrow", "calendar_today"). The font and its name table are
// loaded on the first look-up, once per run.
//
// An unknown name draws nothing (a null pixmap, an empty icon) and is logged once, so a typo shows
// up in the log and in the tests rather than as a look-alike symbol.
namespace MaterialIcons {

// The code point of a symbol, or 0 when the set has no such name.
char32_t codepoint(QStringView name);
bool has(QStringView name);

// The symbol as one character of `font()`, for a label or a painter (empty for an unknown name).
QString glyph(QStringView name);

// The icon font at a pixel size; symbols fill their em square.
QFont font(int pixelSize);

// `size` is in logical pixels; `devicePixelRatio` 0 takes the primary screen's ratio.
QPixmap pixmap(QStringView name, const QColor& color, int size, qreal devicePixelRatio = 0);
QIcon icon(QStringView name, const QColor& color, int size = 20);

// Draws the symbol centred in `rect` at the rect's smaller side; for painting delegates.
void paint(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color);

// Shows the symbol in a label as a pixmap at `size`, with the symbol's name as the accessible
// description (the label's accessible name is the caller's).
void setOn(QLabel* label, QStringView name, const QColor& color, int size);

// A new label that shows only the symbol, sized to it.
QLabel* label(QStringView name, const QColor& color, int size, QWidget* parent = nullptr);

}  // namespace MaterialIcons
