#pragma once

// A stand-in for the payment gateway's web checkout script, for the checkout window's tests and
// the local platform. It defines the gateway's checkout object and, when opened, shows the amount
// and four buttons: "Pay", "Fail", "Cancel" and "External wallet". Nothing of the options beyond
// the description and the amount is shown.

#include <QByteArray>
#include <QStringList>

namespace StubCheckout {

// The script. The buttons given in `autoClick` ("pay", "fail", "cancel", "wallet") are pressed in
// that order as soon as the checkout opens, so a test needs no mouse.
QByteArray script(const QStringList& autoClick = {});

// What "Pay" reports.
inline constexpr const char* kPaymentId = "pay_stub_0001";
inline constexpr const char* kSignature = "stub_signature";
inline constexpr const char* kDeclinedText = "Your payment was declined by the bank.";
inline constexpr const char* kWalletName = "paytm";

}  // namespace StubCheckout
