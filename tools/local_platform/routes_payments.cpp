// The payments of the local platform: the gateway's checkout script played by the stub (buttons:
// pay, fail, cancel, external wallet), the status of an order, and the verification and failure
// callbacks of the checkouts that the paying routes open (payment_ledger.h), so a payment can be
// clicked through without the real gateway. scripts/run-local.sh builds the application with its
// script address pointing here.

#include "local_platform.h"
#include "payment_ledger.h"

#include "support/stub_checkout_script.h"

namespace {

QString textOf(const Json& body, const char* key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
    return QString::fromStdString(body[key].get<std::string>());
}

void installPaymentRoutes(LocalPlatform& platform) {
    platform.on("GET", QStringLiteral("/local/payments/checkout.js"), [](LocalPlatform::Call&) {
        return FakeReply::raw(200, StubCheckout::script(), "application/javascript");
    });

    auto ledger = platform.shared<PaymentLedger>();
    platform.onSignedIn("GET", QStringLiteral("/payments/status"), [ledger](LocalPlatform::Call& call) {
        const QString orderId = call.query(QStringLiteral("order_id"));
        return FakeReply::json({{"order_id", orderId.toStdString()}, {"paid", ledger->isPaid(orderId)}});
    });

    // The stub's "Pay" signs its payment; a reference that the client made up (an external
    // wallet, a direct UPI payment) proves nothing, as on the real server.
    platform.onSignedIn("POST", QString::fromLatin1(PaymentLedger::kVerifyPath), [ledger](LocalPlatform::Call& call) {
        const Json body = call.request.json();
        PaymentLedger::Order* order = ledger->find(textOf(body, "order_ref"));
        if (!order || textOf(body, "checkout_token") != order->checkoutToken)
            return LocalPlatform::error(404, QStringLiteral("This checkout is not known."));
        const QString paymentId = textOf(body, "razorpay_payment_id");
        const bool signedByGateway = paymentId.startsWith(QLatin1String("pay_")) && !textOf(body, "razorpay_signature").isEmpty();
        if (order->paid) return FakeReply::json({{"verified", true}, {"paid", true}});
        if (!signedByGateway) return FakeReply::json({{"verified", false}, {"paid", false}});
        order->paid = true;
        order->paymentId = paymentId;
        return FakeReply::json({{"verified", true}, {"paid", true}});
    });

    platform.onSignedIn("POST", QString::fromLatin1(PaymentLedger::kFailurePath), [ledger](LocalPlatform::Call& call) {
        const Json body = call.request.json();
        if (PaymentLedger::Order* order = ledger->find(textOf(body, "order_ref"));
            order && textOf(body, "checkout_token") == order->checkoutToken) {
            order->failures << textOf(body, "reason");
        }
        return FakeReply::json({{"ok", true}});
    });
}

}  // namespace

Json PaymentLedger::openCheckout(qint64 amountPaise, const QString& title, const QString& subtitle, const Json& customer,
                                 const Json& lineItems, const Json& summary) {
    Order order;
    order.orderId = QStringLiteral("order_local%1").arg(next, 6, 10, QLatin1Char('0'));
    order.checkoutToken = QStringLiteral("chk_local_%1").arg(next);
    order.amountPaise = amountPaise;
    ++next;
    orders.insert(order.orderId, order);
    const Json reference = {{"order_ref", order.orderId.toStdString()}};
    return {{"provider", "razorpay"},
            {"key_id", "rzp_test_local"},
            {"title", title.toStdString()},
            {"subtitle", subtitle.toStdString()},
            {"amount_paise", amountPaise},
            {"currency", "INR"},
            {"order_id", order.orderId.toStdString()},
            {"checkout_token", order.checkoutToken.toStdString()},
            {"customer", customer},
            {"line_items", lineItems},
            {"summary", summary},
            {"verification", {{"url", kVerifyPath}, {"body", reference}}},
            {"failure", {{"url", kFailurePath}, {"body", reference}}}};
}

PaymentLedger::Order* PaymentLedger::find(const QString& orderId) {
    auto it = orders.find(orderId);
    return it == orders.end() ? nullptr : &it.value();
}

VELMORA_PLATFORM_ROUTES("payments", installPaymentRoutes);
