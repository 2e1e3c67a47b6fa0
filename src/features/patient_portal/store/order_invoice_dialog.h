#pragma once

#include "core/json/json_util.h"

#include <QDialog>
#include <QString>

class QBoxLayout;
class QWidget;

namespace OrderWidgets {

// The whole bill of an order, shared by its page and its invoice preview: its item lines, a
// divider, the breakdown, a divider and the heavy total row (returned, for the caller to name).
QWidget* addBill(QBoxLayout* layout, const Json& order, QWidget* parent, bool withSku, const QString& totalLabel, int totalPixelSize);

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
