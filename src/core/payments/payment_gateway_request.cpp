/*
 * Turns one payment attempt into the JSON options with which the gateway checkout opens. The
 * session supplies the key, texts, payer details and what is charged, and the chosen method then
 * adds its own fields. Optional values that are empty are mostly left out instead of being sent
 * blank, so a missing key is a normal result here.
 */
#include "core/payments/payment_gateway_request.h"

#include <QRegularExpression>

namespace {
std::string s(const QString& text) { return json::toStd(text); }
}  // namespace

Json PaymentGatewayRequest::toNativeRazorpayOptions() const {
    const PaymentSession& session = checkoutSession;
    Json options = Json::object();
    options["key"] = s(session.keyId);
    options["name"] = "Velmora";
    options["description"] = s(session.subheading.isEmpty() ? session.heading : session.subheading);
    options["timeout"] = 300;

    Json prefill = Json::object();
    // A value of blanks only leaves its key out of the prefill, and the rest go in trimmed.
    const auto known = [&prefill](const char* key, const QString& value) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty()) prefill[key] = s(trimmed);
    };
    known("contact", session.payerPhone);
    known("email", session.payerEmail);
    known("name", session.payerName);
    options["prefill"] = std::move(prefill);

    // An order id takes the lead, and a subscription id may go along with it. A subscription
    // without an order sends no amount or currency; with neither id, the bare amount and currency
    // are sent.
    if (session.gatewayOrderId) {
        options["order_id"] = s(*session.gatewayOrderId);
        options["amount"] = session.amountPaise;
        options["currency"] = s(session.currencyCode);
        if (session.gatewaySubscriptionId) options["subscription_id"] = s(*session.gatewaySubscriptionId);
    } else if (session.gatewaySubscriptionId) {
        options["subscription_id"] = s(*session.gatewaySubscriptionId);
    } else {
        options["amount"] = session.amountPaise;
        options["currency"] = s(session.currencyCode);
    }

    const auto data = [this](const char* key) { return methodData.value(QString::fromLatin1(key)); };
    if (methodCode == QLatin1String("card")) {
        static const QRegularExpression kWhitespace(QStringLiteral("\\s+"));
        // Inner spaces go too: "12 34" becomes "1234". Without a number, the name, expiry and cvv
        // are dropped as well.
        const QString number = data("number").remove(kWhitespace);
        if (!number.isEmpty()) {
            options["card[number]"] = s(number);
            options["card[name]"] = s(data("name").trimmed());
            options["card[expiry_month]"] = s(data("expiry_month"));
            options["card[expiry_year]"] = s(data("expiry_year"));
            options["card[cvv]"] = s(data("cvv"));
        }
    } else if (methodCode == QLatin1String("netbanking")) {
        if (!data("bank").isEmpty()) options["bank"] = s(data("bank"));
    } else if (methodCode == QLatin1String("wallet")) {
        if (!data("wallet").isEmpty()) options["wallet"] = s(data("wallet"));
    } else if (methodCode == QLatin1String("upi")) {
        const QString vpa = data("vpa").trimmed();
        if (!vpa.isEmpty()) options["vpa"] = s(vpa);
    }
    return options;
}
