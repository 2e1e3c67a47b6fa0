#include "core/widgets/plain_label.h"

#include "core/theme/app_theme.h"

#include <QLabel>

namespace PlainLabel {

QLabel* create(const QString& text, QWidget* parent, qreal pixelSize, int weight, const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    TextStyle style = AppTheme::current().text.bodyMedium;
    style.pixelSize = pixelSize;
    style.weight = weight;
    if (color.isValid()) style.color = color;
    AppTheme::applyTextStyle(label, style);
    return label;
}

}  // namespace PlainLabel
