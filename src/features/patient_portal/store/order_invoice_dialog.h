#pragma once

#include "core/json/json_util.h"

#include <QDialog>
#include <QString>

class QBoxLayout;
class QWidget;

namespace OrderWidgets {

// One row of an order's amounts: the label at the left and, at the right, "−" for a deduction,
// "₹" and the amount with two decimals.
QWidget* amountRow(const QString& label, double amount, bool negative, QWidget* parent, bool heavy = false, int pixelSize = 14);
// The breakdown rows of an order, shared by its page and its invoice preview.
void addAmountRows(QBoxLayout* layout, const Json& order, QWidget* parent);
// A line of an item: the name (or "Medicine") and "Qty n" (with " • SKU …" when asked and the
// item has one) at the left, the line's price at the right.
QWidget* itemRow(const Json& item, bool withSku, QWidget* parent);
QWidget* divider(QWidget* parent);

}  // namespace OrderWidgets

// The quick invoice of a paid order, drawn from the order as it stood when the preview opened:
// its lines, the amounts breakdown and the total paid. "Download invoice" closes the preview with
// `kDownloadRequested`, so the caller saves the bill once the preview is gone.
class OrderInvoiceDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDownloadRequested = 2;

    OrderInvoiceDialog(const Json& order, QWidget* parent = nullptr);
};
