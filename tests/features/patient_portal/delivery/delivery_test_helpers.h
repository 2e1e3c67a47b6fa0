#pragma once

// The in-app checkout of a medicine delivery, answered by the test instead of a gateway.

#include "features/patient_portal/delivery/delivery_payment_sheet.h"

#include <QCoroTimer>
#include <QStringList>

#include <chrono>

// Stands in for the checkout while it lives: keeps each run's back label, holds the run while
// hold is set, then answers paid or (success false) cancelled.
struct CheckoutStub {
    CheckoutStub() {
        saved = MedicineCheckout::runner();
        MedicineCheckout::runner() = [this](QWidget*, ServiceRegistry&, std::optional<QString> back, PaymentSession) -> QCoro::Task<PaymentOutcome> {
            backLabels << back.value_or(QString());
            while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            PaymentOutcome o;
            o.success = success;
            o.cancelled = !success;
            co_return o;
        };
    }
    ~CheckoutStub() { MedicineCheckout::runner() = saved; }
    CheckoutStub(const CheckoutStub&) = delete;
    CheckoutStub& operator=(const CheckoutStub&) = delete;

    MedicineCheckout::CheckoutRunner saved;
    QStringList backLabels;
    bool success = true;
    bool hold = false;
};
