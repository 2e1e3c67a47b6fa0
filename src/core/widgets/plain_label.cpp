/*
 * Makes labels whose text is never read as markup, styled from the theme's body style or from a
 * style the caller passes.
 */
#include "core/widgets/plain_label.h"

#include "core/theme/app_theme.h"

#include <QLabel>

namespace PlainLabel {

QLabel* create(const QString& text, QWidget* parent, qreal pixelSize, int weight, const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // A copy, so the changes below leave the theme's own style alone.
    TextStyle style = AppTheme::current().text.bodyMedium;
    style.pixelSize = pixelSize;
    style.weight = weight;
    // A default-constructed QColor is invalid, which is how an omitted colour keeps the body
    // colour.
    if (color.isValid()) style.color = color;
    AppTheme::applyTextStyle(label, style);
    return label;
}

QLabel* wrapped(const QString& text, const TextStyle& style, QWidget* parent, const QString& name) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty()) label->setObjectName(name);
    AppTheme::applyTextStyle(label, style);
    return label;
}

}  // namespace PlainLabel
