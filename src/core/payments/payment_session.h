#pragma once

#include "core/json/json_util.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One line of what is being paid for; only its name is read (to recognise a consultation).
struct PaymentLineItem {
    QString name;
};

// One row of the server's price summary (the delivery row, the coin or discount row).
struct PaymentSummaryRow {
    QString caption;
    double amount = 0.0;
};

// The checkout description that a paying screen receives from its own endpoint, parsed once.
// The client holds no gateway key or secret: the public key id, the order id and every callback
// address come from the server here. It does not change once built.
struct PaymentSession {
    QString providerName;
    QString heading;
    QString subheading;
    QString keyId;
    qint64 amountPaise = 0;
    QString currencyCode;
    std::optional<QString> gatewayOrderId;
    std::optional<QString> gatewaySubscriptionId;
    QString callbackToken;
    QString defaultMethod;
    QStringList offeredMethods;
    QString payerName;
    QString payerEmail;
    QString payerPhone;
    std::vector<PaymentLineItem> orderLines;
    std::vector<PaymentSummaryRow> priceRows;
    std::optional<QString> deliveryAddress;
    std::optional<QString> verificationUrl;
    Json verificationBody = Json::object();
    std::optional<QString> failureUrl;
    Json failureBody = Json::object();
    std::optional<QString> statusOrderId;
    std::optional<QString> paymentLink;

    // Parses the server's map; relative callback and payment addresses are put behind baseUrl
    // (the caller passes kApiBaseUrl()). Throws a FormatError when a value has the wrong kind:
    // "amount_paise" or a summary row's "amount" that is not a number; "verification", "failure",
    // their "body", "customer" or "delivery" that is not a map; "payment_methods", "line_items" or
    // "summary" that is not a list; a line item or summary row that is not a map.
    static PaymentSession fromMap(const Json& map, const QString& baseUrl);

    // Whether the gateway's checkout pays this session: its provider is "razorpay", or its key,
    // order or subscription id has the gateway's form.
    bool isRazorpay() const;
};

// What the checkout hands back to the paying screen.
struct PaymentOutcome {
    bool success = false;
    bool cancelled = false;
    std::optional<QString> paymentId;
    std::optional<QString> orderId;
    std::optional<QString> signature;
    QString message;
    // The ids were made up on this machine (an external wallet took over, a direct UPI
    // reference): the gateway confirmed nothing, so the checkout must have the server confirm
    // the payment before anything is called paid.
    bool madeOnClient = false;

    // The one cancelled outcome: the customer left the checkout or cancelled in the gateway.
    static const PaymentOutcome& cancelledOutcome();

    friend bool operator==(const PaymentOutcome&, const PaymentOutcome&) = default;
};

// The "payment_status" of a paid-for record (or "medicine_payment_status" of a prescription).
enum class PaymentStatus { paid, failed, unpaid };

namespace PaymentStatuses {
// "paid" and "failed" exactly; anything else, absent included, is not paid yet.
PaymentStatus fromText(const QString& text);
PaymentStatus of(const Json& record, std::string_view key = "payment_status");
inline bool isPaid(const Json& record, std::string_view key = "payment_status") {
    return of(record, key) == PaymentStatus::paid;
}
}  // namespace PaymentStatuses

// Gateway key ids, live and test alike, begin with this.
inline constexpr const char* kRazorpayKeyPrefix = "rzp_";
