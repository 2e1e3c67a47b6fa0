#pragma once

#include "core/widgets/failure_page.h"

#include <QColor>
#include <QString>

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;
struct TextStyle;

// Small drawing helpers shared by the diet page, its tabs and the food logger.
namespace diet_ui {

// The diet pages' accent: chosen controls, main buttons and success messages.
inline QColor accent() { return QColor(0x00, 0x69, 0x5C); }
inline QColor warning() { return QColor(0xE6, 0x6A, 0x00); }
inline QColor successGreen() { return QColor(0x2E, 0x7D, 0x32); }

// A plain-text label in one of the theme's styles.
QLabel* label(const QString& text, const TextStyle& style, QWidget* parent, const QString& objectName = {});
// A plain-text label that wraps, in the widget font at size points (the font's own size when 0)
// and weight, coloured by a style sheet that moreStyle extends.
QLabel* fontLabel(const QString& text, const QString& name, qreal size, int weight, const QColor& color, const QString& moreStyle = {});
// A white rounded card.
QFrame* card(QWidget* parent, const QString& objectName = {});
// A single-choice chip (checkable, in the theme's chip look).
QPushButton* chip(const QString& text, QWidget* parent);
// A filled button in the accent colour.
QPushButton* filledButton(const QString& text, QWidget* parent, const QString& objectName = {});
// An outlined button.
QPushButton* outlinedButton(const QString& text, QWidget* parent, const QString& objectName = {});
// Chips that exclude each other: one Tab stop (the chosen chip, else the first) whose arrow
// keys choose the neighbour. Add the chips, then call keyboardChoice once.
QButtonGroup* exclusiveGroup(QWidget* parent);
void keyboardChoice(QButtonGroup* group);
// A page of its own while a load runs: a spinning ring in color, in the middle.
QWidget* loadingPage(QWidget* parent, const QColor& color, const QString& ringName = {}, const QString& accessibleName = {});
// A failed load's page of its own: the failure page centred, a little above the middle. The
// returned page is the host; its text and retry are the failure page's.
FailurePage centredFailure(QWidget* parent, const QString& objectName, const QString& heading);

}  // namespace diet_ui
