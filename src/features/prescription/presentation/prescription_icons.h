/*
 * Declares a set of line icons and the functions that draw one in a given colour and size, as a
 * QIcon, a QPixmap or a QLabel.
 */
#pragma once

#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// The line icons of the prescription screens.
enum class PrescriptionIcon { Cart, History, CodeScan, Code, Send, Delete, Add, Check, Info, Copy, Receipt, Search };

namespace PrescriptionIcons {
QIcon icon(PrescriptionIcon icon, const QColor& color, int size = 20);
QPixmap pixmap(PrescriptionIcon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);
QLabel* label(PrescriptionIcon icon, const QColor& color, int size, QWidget* parent = nullptr);
}  // namespace PrescriptionIcons
