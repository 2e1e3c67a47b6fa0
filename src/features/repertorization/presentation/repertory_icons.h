#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// The line icons of the repertorization screens that the shared set does not hold.
enum class RepertoryIcon { Tree, Search, SearchOff, Flask, Sparkle, Swap, Filter, Receipt, ChevronRight, Note, Minus };

namespace RepertoryIcons {
QIcon icon(RepertoryIcon icon, const QColor& color, int size = 20);
QPixmap pixmap(RepertoryIcon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);
QLabel* label(RepertoryIcon icon, const QColor& color, int size, QWidget* parent = nullptr);
}  // namespace RepertoryIcons
