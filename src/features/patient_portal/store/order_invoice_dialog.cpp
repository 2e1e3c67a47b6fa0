/*
 * Draws an order's bill as rows of labels and shows it in a modal preview that can ask for the
 * download. Small helpers make one item line, one amount line and one divider, and addBill strings
 * them together in a layout the caller supplies, so the same rows fit a page or the dialog. Texts
 * and amounts come from OrderRecords and CheckoutRecords; the only sum done here is the price of
 * an item line. The dialog saves nothing itself: it ends with a result code from which the caller
 * decides what comes next.
 */
#include "features/patient_portal/store/order_invoice_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "features/patient_portal/store/checkout_records.h"
#include "features/patient_portal/store/order_records.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orec = OrderRecords;

namespace {

// One row of an order's amounts: the label at the left and, at the right, "−" for a deduction,
// "₹" and the amount with two decimals.
QWidget* amountRow(const QString& label, double amount, bool negative, QWidget* parent, bool heavy = false, int pixelSize = 14) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("amountRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    // A plain row sets its amount at 600 against a label at 400, so the figure stands out; a heavy
    // row brings both to 800.
    const int weight = heavy ? 800 : 400;
    QLabel* name = PlainLabel::create(label, row, pixelSize, weight);
    name->setObjectName(QStringLiteral("amountLabel"));
    name->setWordWrap(true);
    // The stretch hands the spare width to the label, which keeps the amount at the right edge.
    layout->addWidget(name, 1);
    QLabel* value = PlainLabel::create(CheckoutRecords::money(amount, negative), row, pixelSize, heavy ? 800 : 600);
    value->setObjectName(QStringLiteral("amountValue"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return row;
}

// Which rows appear, and in what order, is settled by orec::amountRows; a new charge added there
// shows up here without a change.
void addAmountRows(QBoxLayout* layout, const Json& order, QWidget* parent) {
    for (const orec::AmountRow& r : orec::amountRows(order)) layout->addWidget(amountRow(r.label, r.amount, r.negative, parent));
}

// A line of an item: the name (or "Medicine") and "Qty n" (with " • SKU …" when asked and the
// item has one) at the left, the line's price at the right.
QWidget* itemRow(const Json& item, bool withSku, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("itemRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = PlainLabel::create(orec::itemName(item), row, 14, 600);
    name->setObjectName(QStringLiteral("itemName"));
    name->setWordWrap(true);
    texts->addWidget(name);
    // Read once for both the "Qty" text and the price, so the two agree. A quantity that is not a
    // number counts as 0 and gives "Qty 0" with a zero price.
    const qint64 quantity = orec::itemQuantity(item);
    QString qty = QStringLiteral("Qty ") + QString::number(quantity);
    const QString sku = json::str(item, "sku");
    if (withSku && !sku.isEmpty()) qty += QStringLiteral(" • SKU ") + sku;
    QLabel* qtyLabel = PlainLabel::create(qty, row, 12, 400, c.onSurfaceVariant);
    qtyLabel->setObjectName(QStringLiteral("itemQty"));
    texts->addWidget(qtyLabel);
    layout->addLayout(texts, 1);
    // unit_price is for one piece, so 45.50 at quantity 3 shows as 136.50.
    QLabel* price = PlainLabel::create(CheckoutRecords::money(orec::amount(item, "unit_price") * double(quantity)), row, 14, 700);
    price->setObjectName(QStringLiteral("itemPrice"));
    price->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Top alignment keeps the price beside the first line of a name that wraps.
    layout->addWidget(price, 0, Qt::AlignTop);
    return row;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // The colour is written into the style sheet as text, so a divider keeps the colours of the
    // theme it was built under until it is built again.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppTheme::cssColor(AppTheme::current().colors.outlineVariant)));
    return line;
}

}  // namespace

namespace OrderWidgets {

// Rows go to the end of the layout, after whatever the caller has already put there. The total is
// read from total_amount, not added up from the rows above it.
QWidget* addBill(QBoxLayout* layout, const Json& order, QWidget* parent, bool withSku, const QString& totalLabel, int totalPixelSize) {
    for (const Json& item : orec::items(order)) layout->addWidget(itemRow(item, withSku, parent));
    layout->addWidget(divider(parent));
    addAmountRows(layout, order, parent);
    layout->addWidget(divider(parent));
    QWidget* total = amountRow(totalLabel, orec::amount(order, "total_amount"), false, parent, true, totalPixelSize);
    layout->addWidget(total);
    return total;
}

}  // namespace OrderWidgets

// The order is read only while the constructor runs: the labels hold finished text and no
// reference is kept, so the caller's order may change afterwards.
OrderInvoiceDialog::OrderInvoiceDialog(const Json& order, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("orderInvoicePreview"));
    setWindowTitle(QStringLiteral("Velmora Pharmacy Invoice"));
    setModal(true);
    const AppColors& c = AppTheme::current().colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(14);

    auto* title = new QHBoxLayout;
    title->setSpacing(12);
    title->addWidget(AppLogo::label(44, this));
    QLabel* heading = PlainLabel::create(QStringLiteral("Velmora Pharmacy Invoice"), this, 19, 800);
    heading->setObjectName(QStringLiteral("invoiceTitle"));
    title->addWidget(heading, 1);
    outer->addLayout(title);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With the body resized to the viewport and no sideways scrolling, long names wrap to the
    // width at hand.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("invoiceBody"));
    // The id selector limits the transparent background to the body itself; a bare rule would pass
    // down to its child widgets.
    body->setStyleSheet(QStringLiteral("#invoiceBody { background: transparent; }"));
    auto* column = new QVBoxLayout(body);
    // The 8 pixels at the right keep the amounts clear of the vertical scroll bar.
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(6);
    QLabel* number = PlainLabel::create(QStringLiteral("Invoice ") + json::str(order, "order_number"), body, 16, 800);
    number->setObjectName(QStringLiteral("invoiceNumber"));
    column->addWidget(number);
    // The new name replaces the "amountRow" that the total got when it was made, which tells it
    // apart from the breakdown rows.
    OrderWidgets::addBill(column, order, body, false, QStringLiteral("Total paid"), 16)->setObjectName(QStringLiteral("invoiceTotal"));
    // Takes up the height left over when the bill is shorter than the viewport, so the rows stay
    // together at the top.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("invoiceClose"));
    close->setProperty("variant", "text");
    actions->addWidget(close);
    auto* download = new QPushButton(MaterialIcons::icon(u"download", c.onPrimary, 18), QStringLiteral("Download invoice"), this);
    download->setObjectName(QStringLiteral("invoiceDownload"));
    download->setProperty("variant", "filled");
    download->setDefault(true);
    actions->addWidget(download);
    outer->addLayout(actions);
    // Ends with QDialog::Rejected, the same result as the Escape key.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The code 2 differs from Rejected (0) and Accepted (1), so the caller can tell a download
    // request from a plain close.
    connect(download, &QPushButton::clicked, this, [this] { done(kDownloadRequested); });
    // As tall as the invoice, up to a height that leaves the window around it; longer ones scroll.
    resize(560, std::min(720, body->sizeHint().height() + 170));
    download->setFocus();
}
