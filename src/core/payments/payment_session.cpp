/*
 * Parses the server's checkout description into a PaymentSession and holds the small decisions
 * made from payment data: whether the gateway's checkout applies, the shared cancelled outcome and
 * the reading of a payment status. The parser goes through the reply key by key with helpers that
 * separate an absent value, which gets a default or stays unset, from one of the wrong kind, which
 * throws a FormatError. A throw leaves the caller with no half-filled session. Addresses are made
 * absolute during parsing, so later code needs no base address.
 */
#include "core/payments/payment_session.h"

#include "core/api/api_errors.h"

#include <QUrl>

#include <cmath>
#include <limits>

namespace {

bool present(const Json& map, std::string_view key) { return json::has(map, key); }

QString describe(std::string_view key) { return QStringLiteral("\"") + QString::fromUtf8(key.data(), qsizetype(key.size())) + QStringLiteral("\""); }

// Never returns, so callers can go on to use the value right after the check. The kind carries its
// own article, giving for example: The payment session's "customer" is not a map.
[[noreturn]] void wrongKind(const QString& what, const char* kind) {
    throw FormatError(QStringLiteral("The payment session's %1 is not %2.").arg(what, QString::fromLatin1(kind)));
}

// The text of map[key], or def when it is absent or null; numbers become their decimal text.
QString textOr(const Json& map, std::string_view key, const QString& def) {
    return present(map, key) ? json::text(json::at(map, key)) : def;
}

std::optional<QString> optText(const Json& map, std::string_view key) {
    if (!present(map, key)) return std::nullopt;
    return json::text(json::at(map, key));
}

// For ids where empty text must count as no id. Text made of blanks only is kept, since nothing is
// trimmed here.
std::optional<QString> nonEmptyText(const Json& map, std::string_view key) {
    std::optional<QString> text = optText(map, key);
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

// The map under key: an empty map when absent; throws when something else stands there.
const Json& objectAt(const Json& map, std::string_view key, const QString& what) {
    // Static because a reference to it is returned and must outlive the call. When the key is
    // present, the reference points into the given map instead, so that map must stay alive while
    // the result is used.
    static const Json kEmpty = Json::object();
    if (!present(map, key)) return kEmpty;
    const Json& value = json::at(map, key);
    if (!value.is_object()) wrongKind(what, "a map");
    return value;
}

// A null pointer means the key is absent, which callers can tell from an empty list: without
// "payment_methods" the four default methods are offered, while an empty list offers none.
const Json* listAt(const Json& map, std::string_view key) {
    if (!present(map, key)) return nullptr;
    const Json& value = json::at(map, key);
    if (!value.is_array()) wrongKind(describe(key), "a list");
    return &value;
}

// Whole paise, a fraction cut toward zero. A number outside 64 bits cannot be an amount.
qint64 paiseOf(const Json& value, const QString& what) {
    // The integer test is also true for unsigned values, so these are excluded here and get their
    // own range check below. Read directly as signed, a value above the 64-bit maximum would wrap
    // to a negative amount.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<qint64>::max())) wrongKind(what, "a 64-bit amount");
        return qint64(v);
    }
    if (!value.is_number_float()) wrongKind(what, "a number");
    // 1999.99 becomes 1999 and -1.5 becomes -1. The range check has to come before the cast,
    // because converting an out-of-range or non-finite double to an integer is undefined
    // behaviour.
    const double v = std::trunc(value.get<double>());
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0) wrongKind(what, "a 64-bit amount");
    return qint64(v);
}

// A callback or payment address: absolute addresses stay, anything else goes behind baseUrl as
// it is (a path that begins with "/" lands on the API host).
std::optional<QString> resolve(const std::optional<QString>& text, const QString& baseUrl) {
    // Empty text counts as no address, which lets the payment link fall through to its next
    // source.
    if (!text || text->isEmpty()) return std::nullopt;
    if (text->startsWith(QLatin1String("http"))) return text;
    return baseUrl + *text;
}

QString queryComponent(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

PaymentSession PaymentSession::fromMap(const Json& map, const QString& baseUrl) {
    // A null reply passes this check, while a list, text or number in its place throws.
    if (!map.is_object() && !map.is_null()) wrongKind(QStringLiteral("reply"), "a map");
    PaymentSession s;
    s.providerName = textOr(map, "provider", QStringLiteral("razorpay"));
    s.heading = textOr(map, "title", QStringLiteral("Secure checkout"));
    s.subheading = textOr(map, "subtitle", QStringLiteral("Complete your payment securely."));
    s.keyId = textOr(map, "key_id", {});
    // Without the key the amount keeps its initial 0.
    if (present(map, "amount_paise")) s.amountPaise = paiseOf(json::at(map, "amount_paise"), describe("amount_paise"));
    s.currencyCode = textOr(map, "currency", QStringLiteral("INR"));
    s.gatewayOrderId = nonEmptyText(map, "order_id");
    s.gatewaySubscriptionId = nonEmptyText(map, "subscription_id");
    // An empty "order_id" gives no gateway order, yet the status check still reads it.
    s.statusOrderId = present(map, "cashfree_order_id") ? optText(map, "cashfree_order_id") : optText(map, "order_id");
    s.callbackToken = textOr(map, "checkout_token", {});
    s.defaultMethod = textOr(map, "preferred_method", QStringLiteral("upi"));

    if (const Json* methods = listAt(map, "payment_methods")) {
        for (const Json& method : *methods) s.offeredMethods.append(json::text(method));
    } else {
        s.offeredMethods = {QStringLiteral("upi"), QStringLiteral("card"), QStringLiteral("netbanking"), QStringLiteral("wallet")};
    }

    const Json& customer = objectAt(map, "customer", describe("customer"));
    s.payerName = textOr(customer, "name", {});
    s.payerEmail = textOr(customer, "email", {});
    s.payerPhone = textOr(customer, "phone", {});

    const Json& delivery = objectAt(map, "delivery", describe("delivery"));
    s.deliveryAddress = optText(delivery, "address");

    if (const Json* lines = listAt(map, "line_items")) {
        for (const Json& line : *lines) {
            if (!line.is_object()) wrongKind(QStringLiteral("line item"), "a map");
            // Presence decides, not content: an empty "name" is kept and "product_name" is not
            // tried.
            QString name = present(line, "name")           ? json::text(json::at(line, "name"))
                           : present(line, "product_name") ? json::text(json::at(line, "product_name"))
                                                           : QStringLiteral("Item");
            s.orderLines.push_back({std::move(name)});
        }
    }
    if (const Json* rows = listAt(map, "summary")) {
        for (const Json& row : *rows) {
            if (!row.is_object()) wrongKind(QStringLiteral("summary row"), "a map");
            // A row without an amount stays in the list with 0.0. Unlike the payable amount, a
            // row's amount keeps its fraction.
            PaymentSummaryRow parsed{textOr(row, "label", {}), 0.0};
            if (present(row, "amount")) {
                const Json& amount = json::at(row, "amount");
                if (!amount.is_number()) wrongKind(QStringLiteral("summary row's \"amount\""), "a number");
                parsed.amount = amount.get<double>();
            }
            s.priceRows.push_back(std::move(parsed));
        }
    }

    // Fills one address and body pair. An absent block gives no address and an empty body; a body
    // that came without an address is still kept. The body is copied into the session, so it
    // doesn't depend on the parsed reply afterwards.
    const auto callback = [&](std::string_view key, std::optional<QString>& url, Json& body) {
        const Json& object = objectAt(map, key, describe(key));
        url = resolve(optText(object, "url"), baseUrl);
        const Json& given = objectAt(object, "body", describe(key) + QStringLiteral("'s \"body\""));
        body = given;
    };
    callback("verification", s.verificationUrl, s.verificationBody);
    callback("failure", s.failureUrl, s.failureBody);

    // The sources are tried in order: "payment_link", then "checkout_url", then a link built from
    // the payment session id. If none gives anything, the link stays unset.
    s.paymentLink = resolve(optText(map, "payment_link"), baseUrl);
    if (!s.paymentLink) s.paymentLink = resolve(optText(map, "checkout_url"), baseUrl);
    if (!s.paymentLink) {
        // Only the session id is required for the built link; a missing order id leaves an empty
        // "order_id" parameter. Encoding turns a session id of "a&b" into "a%26b".
        const QString sessionId = textOr(map, "payment_session_id", {});
        if (!sessionId.isEmpty()) {
            const QString orderId = present(map, "cashfree_order_id") ? textOr(map, "cashfree_order_id", {})
                                                                      : textOr(map, "order_id", {});
            // Both ids are encoded: an "&" or "#" in either would otherwise change the link.
            s.paymentLink = baseUrl + QStringLiteral("/payments/cashfree/checkout?session_id=") + queryComponent(sessionId) +
                            QStringLiteral("&order_id=") + queryComponent(orderId);
        }
    }
    return s;
}

// One matching sign is enough, so a session whose provider is "cashfree" still counts when its key
// id begins with "rzp_". A reply that names no provider counts too, because parsing fills in
// "razorpay".
bool PaymentSession::isRazorpay() const {
    return providerName == QLatin1String("razorpay") || keyId.startsWith(QLatin1String(kRazorpayKeyPrefix)) ||
           (gatewayOrderId && gatewayOrderId->startsWith(QLatin1String("order_"))) ||
           (gatewaySubscriptionId && gatewaySubscriptionId->startsWith(QLatin1String("sub_")));
}

const PaymentOutcome& PaymentOutcome::cancelledOutcome() {
    // Built on first use and shared by reference from then on, so callers that need to change or
    // keep an outcome of their own take a copy.
    static const PaymentOutcome kCancelled{false, true, std::nullopt, std::nullopt, std::nullopt,
                                           QStringLiteral("Payment cancelled."), false};
    return kCancelled;
}

namespace PaymentStatuses {

PaymentStatus fromText(const QString& text) {
    // The comparison is case-sensitive and trims nothing: "Paid" or "paid " reads as unpaid.
    if (text == QLatin1String("paid")) return PaymentStatus::paid;
    if (text == QLatin1String("failed")) return PaymentStatus::failed;
    return PaymentStatus::unpaid;
}

PaymentStatus of(const Json& record, std::string_view key) { return fromText(json::str(record, key)); }

}  // namespace PaymentStatuses
