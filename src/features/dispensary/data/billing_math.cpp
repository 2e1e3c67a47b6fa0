/*
 * Does the money arithmetic of a bill in whole paise and turns amounts to and from text. Typed
 * text is parsed into a rupee decimal or a whole number, compute turns lines and percentages into
 * totals, and the payment functions weigh a rupee amount against a total in paise. The functions
 * keep no state between calls apart from their compiled patterns.
 */
#include "features/dispensary/data/billing_math.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Money {

QString plain(qint64 paise) {
    // The sign is split off first because / and % would both carry it: -10050 becomes "-", 100 and
    // 50, giving "-100.50". The padding turns 5 paise into "05".
    const qint64 magnitude = paise < 0 ? -paise : paise;
    return QStringLiteral("%1%2.%3")
        .arg(paise < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString rupees(qint64 paise) { return QStringLiteral("₹") + plain(paise); }

double toRupees(qint64 paise) { return static_cast<double>(paise) / 100.0; }

std::optional<double> parseDecimal(const QString& text) {
    // Accepts "12." as well as "12" and ".75", but refuses ".", "-5" and "1e5".
    static const QRegularExpression decimal(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!decimal.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double decimalOrZero(const QString& text) { return parseDecimal(text).value_or(0.0); }

std::optional<qint64> parseWhole(const QString& text) {
    // Twelve digits at most always fit in qint64, so the conversion cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,12}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

QString pricePattern() { return QStringLiteral("\\d{0,9}(\\.\\d{0,2})?"); }
QString wholePattern() { return QStringLiteral("\\d{0,9}"); }

}  // namespace Money

namespace BillMath {

qint64 lineTotal(const Line& line) { return line.quantity * line.unitPaise; }

qint64 percentOf(qint64 paise, double percent) {
    // Rounding NaN or infinity to an integer has no defined value, so such a percentage counts as
    // 0.
    if (!std::isfinite(percent)) return 0;
    return static_cast<qint64>(std::llround(static_cast<double>(paise) * percent / 100.0));
}

// Each step uses the rounded result of the one before. With 3 x 1335 of medicine and 6000 for
// consultation the subtotal is 10005; 10% off is 1000.5, rounded to 1001, leaving 9004; 5% GST is
// 450.2, rounded to 450, for a total of 9454.
Totals compute(const std::vector<Line>& lines, qint64 consultationPaise, double discountPercent, double gstPercent) {
    Totals t;
    for (const Line& line : lines) t.medicine += lineTotal(line);
    t.consultation = consultationPaise;
    t.subtotal = t.consultation + t.medicine;
    t.discount = percentOf(t.subtotal, discountPercent);
    t.afterDiscount = t.subtotal - t.discount;
    t.gst = percentOf(t.afterDiscount, gstPercent);
    t.total = t.afterDiscount + t.gst;
    return t;
}

PaymentView payment(double amountPaid, qint64 totalPaise) {
    PaymentView view;
    // The upper bound is raised to at least 0, since clamp needs its bounds in order. A total of 0
    // reads as paid here, while settles returns false for it.
    const qint64 clamped = std::clamp<qint64>(Money::fromRupees(amountPaid), 0, std::max<qint64>(totalPaise, 0));
    view.balance = std::max<qint64>(totalPaise - clamped, 0);
    if (clamped >= totalPaise) {
        view.state = PaymentState::paid;
    } else if (clamped > 0) {
        view.state = PaymentState::partial;
    }
    return view;
}

QString paymentStateText(PaymentState state) {
    switch (state) {
    case PaymentState::paid:
        return QStringLiteral("PAID");
    case PaymentState::partial:
        return QStringLiteral("PARTIALLY PAID");
    case PaymentState::unpaid:
        break;
    }
    return QStringLiteral("UNPAID");
}

namespace {
// Half a paisa, with room for the binary error of a typed decimal.
constexpr double kTolerancePaise = 0.5 + 1e-6;
}  // namespace

bool settles(double amountPaid, qint64 totalPaise) {
    // The small margin only absorbs the binary error of the multiplication. One paisa short does
    // not settle: 99.99 against 10000 is false.
    return totalPaise > 0 && amountPaid * 100.0 >= static_cast<double>(totalPaise) - 1e-6;
}

std::optional<QString> paymentError(const QString& amountText, qint64 totalPaise) {
    if (amountText.trimmed().isEmpty()) return QStringLiteral("Enter Amount Paid before saving the billing.");
    const auto amount = Money::parseDecimal(amountText);
    // Unreadable text gets the same message as zero; only an empty box has its own.
    if (!amount || *amount <= 0) return QStringLiteral("Amount Paid must be greater than ₹0.");
    if (totalPaise <= 0) return QStringLiteral("Billing total must be greater than ₹0.");
    if (*amount * 100.0 > static_cast<double>(totalPaise) + kTolerancePaise)
        return QStringLiteral("Amount Paid cannot be greater than the bill total.");
    return std::nullopt;
}

}  // namespace BillMath
