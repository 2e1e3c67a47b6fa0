#pragma once

#include <QVariant>

class QToolButton;
class QVBoxLayout;
class QWidget;

// The frame the delivery's bottom sheets share: the header's close button and the scrolling
// body under the header.
namespace DeliverySheetParts {

// "✕" that closes the sheet the button sits in with result.
QToolButton* closeButton(QWidget* sheet, const QVariant& result = {});
// A frameless scroll area that takes the rest of outer; returns the column of its body (the
// body is the column's parent widget).
QVBoxLayout* scrollingBody(QWidget* sheet, QVBoxLayout* outer);

}  // namespace DeliverySheetParts
