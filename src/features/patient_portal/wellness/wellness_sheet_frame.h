#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class QWidget;

// The parts every wellness sheet shares: a white scrolling body, a header with a tinted symbol
// tile, a title, a subtitle and a close button, sliders that move with the keyboard, and filled
// action buttons.
namespace WellnessSheetFrame {

// Makes sheet's scrolling body and returns the layout the sheet's sections go into.
QVBoxLayout* body(QWidget* sheet);
// The header row; the close button closes the sheet without a result.
QWidget* header(QWidget* sheet, const QIcon& icon, const QColor& tile, const QString& title, const QString& subtitle,
                const QString& objectPrefix);
QLabel* label(const QString& text, int pointSize, bool bold, const QColor& color, QWidget* parent,
              const QString& objectName = {});
// A centred figure over its small caption; `value` is the figure's label, filled in later.
QWidget* figureColumn(QLabel*& value, int valuePointSize, const QString& caption, const QColor& ink, const QColor& muted,
                      QWidget* parent, const QString& objectName);
// A slider over [minimum, maximum] in whole steps; Page Up/Down move it by pageStep.
QSlider* slider(int minimum, int maximum, int pageStep, const QColor& color, const QString& accessibleName,
                QWidget* parent, const QString& objectName);
QPushButton* filledButton(const QString& text, const QColor& color, QWidget* parent, const QString& objectName);
// A rounded box tinted with color.
QWidget* tintedBox(const QColor& color, QWidget* parent, const QString& objectName, bool bordered = false);

}  // namespace WellnessSheetFrame
