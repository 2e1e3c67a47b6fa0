/*
 * Builds the close button and scroll area used by bottom sheets, parenting both to the given sheet
 * so that they are destroyed with it.
 */
#include "features/patient_portal/delivery/delivery_sheet_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/material_icons.h"

#include <QFrame>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace DeliverySheetParts {

QToolButton* closeButton(QWidget* sheet, const QVariant& result) {
    auto* close = new QToolButton(sheet);
    close->setIcon(MaterialIcons::icon(u"close", AppTheme::current().colors.onSurfaceVariant, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    // result is captured by value because the click comes long after this call; sheet as context
    // drops the connection with it.
    QObject::connect(close, &QToolButton::clicked, sheet, [sheet, result] { BottomSheet::close(sheet, result); });
    return close;
}

QVBoxLayout* scrollingBody(QWidget* sheet, QVBoxLayout* outer) {
    auto* scroll = new QScrollArea(sheet);
    // Lets the body follow the viewport's width, so word-wrapped labels reflow.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return layout;
}

}  // namespace DeliverySheetParts
