/*
 * Turns the cart, the saved addresses and a server quote into the request the checkout sends and
 * the text and rows it shows. On the way out, the array from quoteItems is meant to become the
 * items of quoteBody. On the way back, summaryRows and payLabel read the quote through amount, so
 * a missing figure becomes 0 instead of an error. The functions keep no state between calls and
 * depend only on their arguments.
 */
#include "features/patient_portal/store/checkout_records.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace CheckoutRecords {

// Lines follow the order of `products`, not of the cart, and a cart entry without a matching
// product adds no line. With no match at all the result is an empty array, not null.
Json quoteItems(const std::vector<Json>& products, const StoreRecords::Cart& cart) {
    Json items = Json::array();
    for (const Json& product : products) {
        const int quantity = cart.quantity(StoreRecords::idOf(product));
        if (quantity < 1) continue;
        items.push_back(Json{{"medicine_id", json::at(product, "id")}, {"quantity", quantity}});
    }
    return items;
}

Json quoteBody(const Json& items, const QString& addressId, const std::optional<QString>& couponCode, qint64 coinsToRedeem) {
    return Json{{"items", items},
                {"address_id", json::toStd(addressId)},
                {"coupon_code", couponCode ? Json(json::toStd(*couponCode)) : Json(nullptr)},
                {"coins_to_redeem", coinsToRedeem}};
}

QString addressSummary(const Json& address) {
    QStringList parts;
    for (const char* key : {"flat_no", "building_name", "street", "area", "landmark", "city", "state", "pincode"}) {
        const QString value = json::text(json::at(address, key)).trimmed();
        if (!value.isEmpty()) parts << value;
    }
    const QString phone = json::text(json::at(address, "phone")).trimmed();
    if (!phone.isEmpty()) parts << QStringLiteral("Phone: ") + phone;
    return parts.join(QStringLiteral(", "));
}

QString addressSymbol(const QString& label) {
    const QString lower = label.toLower();
    // Work is tested before home, so "Home office" gives "business".
    if (lower.contains(QLatin1String("work")) || lower.contains(QLatin1String("office"))) return QStringLiteral("business");
    if (lower.contains(QLatin1String("home"))) return QStringLiteral("home");
    return QStringLiteral("place");
}

std::optional<QString> initialAddressId(const std::vector<Json>& addresses) {
    if (addresses.empty()) return std::nullopt;
    const Json* chosen = &addresses.front();
    for (const Json& address : addresses) {
        if (json::isTrue(address, "is_default")) {
            chosen = &address;
            break;
        }
    }
    // A chosen address without an id gives none; the search does not go on to another address.
    if (!json::has(*chosen, "id")) return std::nullopt;
    return json::text(json::at(*chosen, "id"));
}

Json builtInVouchers() {
    return Json::array({Json{{"code", "CARE50"}, {"description", "Flat ₹50 OFF on orders ₹299+"}, {"min_order", 299}},
                        Json{{"code", "CARE10"}, {"description", "10% OFF on orders ₹499+"}, {"min_order", 499}},
                        Json{{"code", "VUZIZADUDEV"}, {"description", "Flat ₹100 OFF on orders ₹799+"}, {"min_order", 799}}});
}

QString normalisedCode(const QString& typed) { return typed.trimmed().toUpper(); }

QString money(double amount, bool negative) {
    const QString digits = QString::number(std::fabs(amount), 'f', 2);
    // The zero test looks at the rounded digits, so 0.004 with `negative` gives "₹0.00" without a
    // minus. The sign of `amount` itself is dropped: only the flag can show one.
    const bool zero = digits == QLatin1String("0.00");
    return (negative && !zero ? QStringLiteral("\u2212") : QString()) + QStringLiteral("₹") + digits;
}

double amount(const Json& quote, std::string_view key) {
    const Json& value = json::at(quote, key);
    // A number held as a string, such as "12.50", also counts as 0.
    return value.is_number() ? json::toNumber(value) : 0.0;
}

QString payLabel(const std::optional<Json>& quote) {
    const double total = quote ? amount(*quote, "total_amount") : 0.0;
    return QStringLiteral("Pay ₹") + QString::number(total, 'f', 2) + QStringLiteral(" Securely");
}

qint64 earnedCoins(double subtotal) {
    if (subtotal < 299) return 0;
    // The small addition keeps a product that floating point leaves just under a whole number from
    // losing a coin. 299 gives 29.9, so 29 coins; 350 gives 35.
    return static_cast<qint64>(std::floor(subtotal * 10.0 / 100.0 + 1e-9));
}

QString etaLabel(const std::optional<Json>& quote) {
    const QString text = quote ? json::text(json::at(*quote, "estimated_delivery_on")) : QString();
    if (text.trimmed().isEmpty()) return QStringLiteral("Select an address");
    QDate date = QDate::fromString(text, Qt::ISODate);
    // Each further parse runs only while no valid date has been found.
    if (!date.isValid()) date = QDateTime::fromString(text, Qt::ISODate).date();
    if (!date.isValid()) date = QDateTime::fromString(text, Qt::ISODateWithMs).date();
    if (!date.isValid()) return text;
    // The fixed locale keeps day and month names English whatever the system language.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("ddd, MMM d"));
}

std::vector<SummaryRow> summaryRows(const Json& quote, const std::optional<QString>& couponCode) {
    using Tint = SummaryRow::Tint;
    std::vector<SummaryRow> rows;
    const double subtotal = amount(quote, "subtotal_amount");
    const double mrpDiscount = amount(quote, "mrp_discount_amount");
    // The quote's subtotal is already net of this discount, so the MRP is rebuilt by adding it
    // back: subtotal 400 and discount 100 show 500, 100 off, then 400.
    if (mrpDiscount > 0) {
        rows.push_back({QStringLiteral("Total MRP"), subtotal + mrpDiscount});
        // Reductions are stored as positive amounts; the `negative` flag carries the sign.
        rows.push_back({QStringLiteral("Product discount"), mrpDiscount, true, false, Tint::Green});
        rows.push_back({QStringLiteral("Discounted Price"), subtotal});
    } else {
        rows.push_back({QStringLiteral("Item subtotal"), subtotal});
    }
    const double voucher = amount(quote, "coupon_discount_amount");
    if (couponCode && voucher > 0) rows.push_back({QStringLiteral("Voucher ") + *couponCode, voucher, true, false, Tint::Green});
    const double coins = amount(quote, "coin_discount_amount");
    if (coins > 0) rows.push_back({QStringLiteral("🪙 CareCoins Redeemed"), coins, true, false, Tint::Amber});
    const double delivery = amount(quote, "delivery_fee");
    // This row appears even when delivery is free, and an absent fee looks the same as a free one.
    rows.push_back({QStringLiteral("Delivery charges"), delivery, false, false, delivery == 0 ? Tint::Green : Tint::Plain});
    rows.push_back({QStringLiteral("Taxable value"), amount(quote, "taxable_amount")});
    rows.push_back({QStringLiteral("GST (included in price)"), amount(quote, "gst_amount")});
    // The total is the quote's own figure, not a sum of the rows above.
    rows.push_back({QStringLiteral("Total payable"), amount(quote, "total_amount"), false, true});
    return rows;
}

}  // namespace CheckoutRecords
