#pragma once

#include "core/json/json_util.h"
#include "features/patient_portal/store/store_records.h"

#include <QString>

#include <optional>
#include <vector>

// The store checkout's rules without widgets: the request body shared by the quote and the order,
// the delivery address's one-line text and the address editor's checks, the voucher offers and
// what the order summary shows of a quote.
namespace CheckoutRecords {

// The order's lines: each known product of the cart with the quantity the cart holds under its
// id, its "id" sent exactly as the catalogue gave it; lines of no quantity are left out.
Json quoteItems(const std::vector<Json>& products, const StoreRecords::Cart& cart);
// The one body of POST "/store/checkout/quote" and POST "/store/orders": always these four keys.
Json quoteBody(const Json& items, const QString& addressId, const std::optional<QString>& couponCode, qint64 coinsToRedeem);

// "flat_no, building_name, …, pincode, Phone: …": the non-empty parts, trimmed, joined by ", ".
QString addressSummary(const Json& address);
// The symbol of an address's label: office building, house or map pin.
QString addressSymbol(const QString& label);
// The address the checkout starts with: the first default one, else the first; none when empty.
std::optional<QString> initialAddressId(const std::vector<Json>& addresses);

// The offers shown when the server's list cannot be had.
Json builtInVouchers();
// A typed voucher code as it is sent: trimmed and in capitals.
QString normalisedCode(const QString& typed);

// "₹" and the amount with two decimals and no separators; `negative` puts "−" (U+2212) before it.
QString money(double amount, bool negative = false);
// The amount of a quote's key; absent, null or not a number counts as 0.
double amount(const Json& quote, std::string_view key);
QString payLabel(const std::optional<Json>& quote);
// Coins earned: the whole part of 10% of the subtotal from 299 up, else 0.
qint64 earnedCoins(double subtotal);
// The expected delivery: "Fri, Dec 18" for an ISO date, the text as given otherwise, and
// "Select an address" when there is none.
QString etaLabel(const std::optional<Json>& quote);

struct SummaryRow {
    enum class Tint { Plain, Green, Amber };
    QString label;
    double amount = 0;
    bool negative = false;
    bool bold = false;
    Tint tint = Tint::Plain;
};
// The amount rows of the order summary, from the first price row to "Total payable".
std::vector<SummaryRow> summaryRows(const Json& quote, const std::optional<QString>& couponCode);

}  // namespace CheckoutRecords
