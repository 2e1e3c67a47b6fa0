#pragma once

#include "core/config/app_config.h"
#include "core/json/json_util.h"

#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <vector>

// What the orders list, an order's page and its invoice preview show of a store order, without
// widgets. Every key of an order may be missing; each rule says what stands in for it.
namespace OrderRecords {

// The colour family of a status chip; the page turns it into the theme's colours.
enum class Tone { Neutral, Orange, Indigo, Green, Error };

// The chip of a status, compared exactly: "SHIPPED", "PAYMENT PENDING", …; any other value upper-
// cased with its "_" as blanks ("cancelled" reads CANCELLED).
QString statusLabel(const QString& status);
// Error for "payment_failed" and any unlisted value holding "failed"; neutral for the rest.
Tone statusTone(const QString& status);

// "id" as text: the order's address in paths.
QString orderId(const Json& order);
QString status(const Json& order);
// Paid only when "payment_status" is exactly "paid".
bool isPaid(const Json& order);
std::vector<Json> items(const Json& order);
// An item's "name", "Medicine" when it has none.
QString itemName(const Json& item);
qint64 itemQuantity(const Json& item);

// The names of the first two items with a non-empty name, joined by " • "; empty when none.
QString namesLine(const Json& order);
// "1 item", "3 items"; empty when the units add up to nothing.
QString countLine(const Json& order);
// "estimated_delivery_on", or "To be confirmed".
QString deliveryText(const Json& order);

// The heading of an order's page: "Order Shipped 🚚" and the others, compared in lower case;
// "Order " and the status's words for any other status.
QString statusHeading(const QString& status);
// The status with every "_" as a blank, trimmed.
QString statusWords(const QString& status);
// 1 to 4 for "paid", "processing", "shipped", "delivered" (exact); 0 for anything else.
int progress(const QString& status);

// The four steps of the progress track: the status each stands for and its label.
struct TrackStep {
    const char* status;
    const char* label;
};
inline constexpr std::array<TrackStep, 4> kTrackSteps{{{"paid", "Order placed"},
                                                       {"processing", "Preparing order"},
                                                       {"shipped", "Shipped"},
                                                       {"delivered", "Delivered"}}};

QString carrier(const Json& order);          // trimmed, empty when missing
QString trackingNumber(const Json& order);   // trimmed, empty when missing
// The courier's page for a number: the server's own address when it is a web address, else the
// site of the first courier whose words the carrier's name holds, with the number encoded.
QString carrierTrackingUrl(const QString& carrierName, const QString& number, const std::optional<QString>& serverUrl,
                           const AppConfig::TrackingSites& sites);
// The order's tracking address: the courier's page when it has a tracking number, else the
// server's "tracking_url" as it came (empty when none).
QString trackingAddress(const Json& order, const AppConfig::TrackingSites& sites);

// The order update for WhatsApp, six lines, and the share link that carries it.
QString whatsAppMessage(const Json& order, const AppConfig::TrackingSites& sites);
QUrl whatsAppShareLink(const QString& message, const QString& shareBase);

// One row of the amounts breakdown, the server's amounts (only "Total MRP" is added up here).
struct AmountRow {
    QString label;
    double amount = 0;
    bool negative = false;
};
std::vector<AmountRow> amountRows(const Json& order);
// An amount of the order, 0 when missing or not a number.
double amount(const Json& order, std::string_view key);

// "Velmora_Order_<order number>.pdf"; the page's id stands in for a missing number. The whole
// number is kept, each character a file name cannot hold (a "/" included) made "-".
QString billFileName(const std::optional<Json>& order, const QString& orderId);

// The refreshes after an order was placed: a first pause, then a wait before each of three loads.
inline constexpr int kBurstPauseMs = 350;
inline constexpr std::array<int, 3> kBurstWaitsMs{0, 900, 2000};

}  // namespace OrderRecords
