#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace PlainLabel {

// A label of plain text (nothing in it is read as markup) in the theme's body style at the given
// size and weight, in the body colour unless `color` is given.
QLabel* create(const QString& text, QWidget* parent, qreal pixelSize, int weight, const QColor& color = {});

}  // namespace PlainLabel
