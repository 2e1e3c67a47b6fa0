#pragma once

#include <QRect>

class QDialog;
class QWidget;

// Every dialog opened through openDialog fits the screen it opens on: its frame stays inside the
// screen's available geometry less a margin, however large its content asks to be or grows later
// (a report that fills in after its load). Content taller or wider than that scrolls inside the
// dialog while its last row (the buttons) stays in view.
namespace DialogFit {

inline constexpr int kMargin = 24;

// The rectangle a dialog over widget may cover: the available geometry of widget's screen (the
// screen its window is on) less kMargin on every side.
QRect area(const QWidget* widget);
// The available geometry of widget's screen (or the primary screen's), the override while set.
QRect available(const QWidget* widget);

// The frame of a window that asks for `wanted` on a screen whose available geometry is
// `available`: bounded by it less kMargin on every side, and centred on it. Header-only, so the
// modules loaded at run time (the payment window) place their windows by the same rule.
inline QRect placedWithin(const QSize& wanted, const QRect& available) {
    const QRect room = available.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QRect placed(QPoint(), wanted.boundedTo(room.size()).expandedTo(QSize(1, 1)));
    placed.moveCenter(room.center());
    return placed;
}

// Keeps dialog inside area() from its first show on, for as long as it lives. Idempotent.
void apply(QDialog* dialog);

// Tests stand in for the screen: while set, every screen's available geometry is this rectangle.
// A null rectangle gives the real screens back.
void setAvailableGeometryOverride(const QRect& rect);

}  // namespace DialogFit
