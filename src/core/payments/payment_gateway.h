#pragma once

#include "core/api/api_errors.h"
#include "core/payments/gateway_checkout.h"
#include "core/payments/payment_gateway_request.h"
#include "core/payments/payment_session.h"

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>

class Clock;

// Refused: a second payment while one is pending.
class PaymentStateError : public AppError {
public:
    using AppError::AppError;
};

// Runs one gateway payment at a time over a gateway checkout and turns its event into a
// PaymentOutcome. Owned by one checkout dialog for its whole life; everything runs on the UI
// thread.
class VelmoraNativeRazorpayGateway {
public:
    // The clock dates the references of external-wallet payments (the system clock when null).
    VelmoraNativeRazorpayGateway(std::unique_ptr<GatewayCheckout> checkout, const Clock* clock);
    ~VelmoraNativeRazorpayGateway();
    VelmoraNativeRazorpayGateway(const VelmoraNativeRazorpayGateway&) = delete;
    VelmoraNativeRazorpayGateway& operator=(const VelmoraNativeRazorpayGateway&) = delete;

    // The outcome of one attempt. Fails at once with a PaymentStateError while another payment
    // is pending; a checkout that cannot open gives the failure "Unable to start secure payment: …".
    // The waiting caller always resumes on a later turn of the event loop, never inside the
    // gateway's own callback.
    QCoro::Task<PaymentOutcome> pay(const PaymentGatewayRequest& request);

    // Closes the checkout and forgets the pending payment: a later event completes nothing. A
    // caller still waiting resumes on a later turn with the cancelled outcome, so its coroutine
    // ends; it is expected to find its dialog gone and do nothing.
    void dispose();

    bool isPaying() const { return pending_ != nullptr; }
    static constexpr const char* kInProgressText = "A payment is already in progress.";
    static constexpr const char* kStartFailedPrefix = "Unable to start secure payment: ";

private:
    struct Pending;
    struct Waiter;

    void success(const GatewayEvents::SuccessEvent& event);
    void failure(const GatewayEvents::ErrorEvent& event);
    void externalWallet(const GatewayEvents::ExternalWalletEvent& event);
    void complete(PaymentOutcome outcome);
    qint64 nowMs() const;

    std::unique_ptr<GatewayCheckout> checkoutHandle_;
    const Clock* clock_;
    std::shared_ptr<Pending> pending_;
    bool disposed_ = false;
};

// The desktop web checkout (loaded the first time a payment opens).
std::unique_ptr<GatewayCheckout> makeDesktopGatewayCheckout();

// Makes the checkout dialog's gateway wrapper over a checkout from `make` (the desktop web
// checkout when empty); tests hand in a FakeGatewayCheckout (tests/support/fake_payment_gateway.h).
std::unique_ptr<VelmoraNativeRazorpayGateway> createPaymentGateway(const GatewayCheckoutMaker& make = {},
                                                                   const Clock* clock = nullptr);
