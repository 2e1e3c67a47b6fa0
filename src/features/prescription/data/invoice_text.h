#pragma once

#include "core/json/json_util.h"

#include <QString>
#include <QStringList>

#include <optional>

// The invoice of one prescription as read from its billing sheet: the amounts in paise and the
// plain-text form that is pasted into a text editor and printed. Medicines are named only by their
// codes, never by the remedy's name.
struct InvoiceFigures {
    std::optional<qint64> consultationFee;   // none: no fee row
    std::optional<qint64> medicineCharges;   // none: no charges row
    double discountPercent = 0;
    qint64 discountAmount = 0;
    qint64 subtotal = 0;
    qint64 total = 0;
    bool paid = false;                       // only the boolean true counts
    QString paymentMode;

    static InvoiceFigures from(const Json& sheet);
    // The discount percent rounded to a whole number, as both forms show it.
    qint64 roundedPercent() const;
};

namespace InvoiceText {

constexpr int kWidth = 52;

// The plain-text invoice; every line ends with a line break, the last one included. Lines longer
// than the width are not wrapped.
QString build(const Json& sheet);

// The times of day that a dosage names in lower case ("morning", "afternoon", "evening", "night"),
// in that order.
QStringList timesNamed(const QString& dosage);

}  // namespace InvoiceText
