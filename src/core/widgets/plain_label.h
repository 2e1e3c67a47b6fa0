#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;
struct TextStyle;

namespace PlainLabel {

// A label of plain text (nothing in it is read as markup) in the theme's body style at the given
// size and weight, in the body colour unless `color` is given.
QLabel* create(const QString& text, QWidget* parent, qreal pixelSize, int weight, const QColor& color = {});
// A plain-text label that wraps, in style; named for the object tree when name is given.
QLabel* wrapped(const QString& text, const TextStyle& style, QWidget* parent, const QString& name = {});

}  // namespace PlainLabel
