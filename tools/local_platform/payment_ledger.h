#pragma once

// The local platform's payments: each checkout that a paying route opens is one order here, paid
// once its gateway payment is verified. The paying routes (a booking, a delivery, a store order)
// answer with `openCheckout`'s session and look at `isPaid` when they list what was paid for.

#include "support/fake_api_server.h"

#include <QHash>
#include <QString>
#include <QStringList>

struct PaymentLedger {
    struct Order {
        QString orderId;
        QString checkoutToken;
        qint64 amountPaise = 0;
        bool paid = false;
        QString paymentId;
        QStringList failures;  // the reasons of reported failures, in order
    };

    // A checkout of amountPaise for the signed-in customer: the session a paying route returns,
    // with the gateway's test key, an order of the gateway's form, the verification and failure
    // callbacks on this platform and the customer's details.
    Json openCheckout(qint64 amountPaise, const QString& title, const QString& subtitle, const Json& customer,
                      const Json& lineItems = Json::array(), const Json& summary = Json::array());

    Order* find(const QString& orderId);
    bool isPaid(const QString& orderId) const { return orders.contains(orderId) && orders.value(orderId).paid; }

    QHash<QString, Order> orders;
    int next = 1;

    static constexpr const char* kVerifyPath = "/payments/local/verify";
    static constexpr const char* kFailurePath = "/payments/local/failed";
};
