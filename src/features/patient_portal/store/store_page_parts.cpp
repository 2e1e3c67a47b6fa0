/*
 * Builds the headline and the Refresh button from the theme that is current at the time of the
 * call.
 */
#include "features/patient_portal/store/store_page_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QLabel>
#include <QToolButton>

namespace StorePageParts {

QLabel* pageTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    // A copy, so the heavier weight does not reach the theme's own style.
    TextStyle style = AppTheme::current().text.headlineSmall;
    style.weight = 800;
    AppTheme::applyTextStyle(title, style);
    return title;
}

QToolButton* refreshButton(QWidget* parent, const QString& name, const QSize& iconSize) {
    auto* refresh = new QToolButton(parent);
    refresh->setObjectName(name);
    refresh->setIcon(MaterialIcons::icon(u"refresh", AppTheme::current().colors.onSurface, 22));
    if (iconSize.isValid()) refresh->setIconSize(iconSize);
    // Only the tooltip names F5; the page that uses the button has to connect the key and the
    // click.
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    return refresh;
}

}  // namespace StorePageParts
