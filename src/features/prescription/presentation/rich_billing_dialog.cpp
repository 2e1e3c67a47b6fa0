#include "features/prescription/presentation/rich_billing_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RichBillingDialog::RichBillingDialog(std::optional<Json> billingSheet, QWidget* parent)
    : QDialog(parent), sheet_(std::move(billingSheet)) {
    setObjectName(QStringLiteral("richBillingDialog"));
    const bool failed = !sheet_.has_value();
    const QString title = failed ? QStringLiteral("Error") : QStringLiteral("Billing Sheet");
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("billingTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("textStyle", QStringLiteral("titleLarge"));
    layout->addWidget(heading);
    auto* text = new QLabel(failed ? QStringLiteral("Could not load invoice details.")
                                   : QStringLiteral("The printable bill of this prescription opens here once billing is available."),
                            this);
    text->setObjectName(QStringLiteral("billingText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("billingClose"));
    close->setProperty("variant", QStringLiteral("text"));
    close->setDefault(true);
    row->addWidget(close);
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
