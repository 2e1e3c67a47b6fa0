/*
 * Builds a column of icon, optional heading, reason and button, held in the middle by equal
 * stretches above and below. It returns the parts the caller still has to work with: the reason
 * starts empty and the button has no handler yet. All widgets are children of the page and are
 * destroyed with it.
 */
#include "core/widgets/failure_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* centredPlainText(const QString& text, const QString& textStyle, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", textStyle);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

FailurePage failurePage(QWidget* parent, const QString& objectName, const FailurePageOptions& options) {
    const AppColors& c = AppTheme::current().colors;
    FailurePage out;
    out.page = new QWidget(parent);
    out.page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(out.page);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(MaterialIcons::label(u"error", c.error, 48, out.page), 0, Qt::AlignHCenter);
    // Without a heading no label is made, since an empty one would still take a line and the
    // spacing of 12.
    if (!options.heading.isEmpty()) {
        QLabel* heading = centredPlainText(options.heading, QStringLiteral("titleMedium"), out.page);
        heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
        layout->addWidget(heading);
    }
    out.text = centredPlainText({}, QStringLiteral("bodyLarge"), out.page);
    // An objectName of "orders" gives "ordersText" here and "ordersRetry" for the button, so pages
    // with different names stay distinguishable in a lookup by name.
    out.text->setObjectName(options.textName.isEmpty() ? objectName + QStringLiteral("Text") : options.textName);
    layout->addWidget(out.text);
    out.retry = new QPushButton(MaterialIcons::icon(u"refresh", c.onPrimary, 18), options.retryText.isEmpty() ? QStringLiteral("Try Again") : options.retryText, out.page);
    out.retry->setObjectName(options.retryName.isEmpty() ? objectName + QStringLiteral("Retry") : options.retryName);
    out.retry->setProperty("variant", QStringLiteral("filled"));
    out.retry->setCursor(Qt::PointingHandCursor);
    // The alignment keeps the button at its preferred width; without it the layout could stretch
    // it across the page.
    layout->addWidget(out.retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return out;
}
