#pragma once

#include "core/payments/payment_session.h"

#include <QMap>
#include <QString>

// What one gateway attempt pays and with which method. The method data may hold card details:
// they go only into the checkout options handed to the gateway's page, never into a log, a
// stored value or a message.
struct PaymentGatewayRequest {
    PaymentSession checkoutSession;
    // "upi", "card", "netbanking", "wallet", "cod", or another code the session offered.
    QString methodCode;
    // The method's details: "name", "number", "expiry_month", "expiry_year", "cvv" for a card,
    // "bank", "wallet", "vpa", "upi_flow", "cod".
    QMap<QString, QString> methodData;

    // The gateway's checkout options, in the gateway's order. The method itself is not sent.
    Json toNativeRazorpayOptions() const;
};
