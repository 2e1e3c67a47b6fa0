#pragma once

#include "core/utils/money.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Money of the dispensary: amounts are kept in paise (whole numbers) so that sums of many lines
// never drift, and shown with two decimals behind "₹" without the system locale.
namespace Money {

// "1008.00", "-100.00".
QString plain(qint64 paise);
// "₹1008.00", "₹-100.00".
QString rupees(qint64 paise);
double toRupees(qint64 paise);

// A decimal typed by the user ("12", "12.5", ".75"): digits with at most one point, no sign.
// Empty or unreadable text gives nothing.
std::optional<double> parseDecimal(const QString& text);
// The box read as a decimal, 0 when empty or unreadable.
double decimalOrZero(const QString& text);
// A whole number of digits only; nothing when the text is anything else.
std::optional<qint64> parseWhole(const QString& text);

// The pattern of price boxes (digits with at most two decimals) and of whole-number boxes.
QString pricePattern();
QString wholePattern();

}  // namespace Money

// The bill of a prescription or a counter sale: the discount is taken from the whole subtotal
// first, then GST on what remains. Each percentage amount is rounded to the paisa once.
namespace BillMath {

struct Line {
    qint64 quantity = 0;
    qint64 unitPaise = 0;
};

struct Totals {
    qint64 medicine = 0;
    qint64 consultation = 0;
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 afterDiscount = 0;
    qint64 gst = 0;
    qint64 total = 0;
};

qint64 lineTotal(const Line& line);
// percent of an amount, rounded to the paisa.
qint64 percentOf(qint64 paise, double percent);
Totals compute(const std::vector<Line>& lines, qint64 consultationPaise, double discountPercent, double gstPercent);

enum class PaymentState { unpaid, partial, paid };
struct PaymentView {
    PaymentState state = PaymentState::unpaid;
    qint64 balance = 0;  // never negative
};
// The amount paid clamped into 0..total.
PaymentView payment(double amountPaid, qint64 totalPaise);
QString paymentStateText(PaymentState state);  // "PAID", "PARTIALLY PAID", "UNPAID"

// Whether the bill counts as settled: the amount covers the total (within half a paisa) and the
// total is above 0.
bool settles(double amountPaid, qint64 totalPaise);

// The first failing check of a payment about to be saved, or nothing. An amount up to half a
// paisa above the total passes.
std::optional<QString> paymentError(const QString& amountText, qint64 totalPaise);

}  // namespace BillMath
