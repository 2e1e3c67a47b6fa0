// The payment gateway's checkout script, played by the stub (buttons: pay, fail, cancel,
// external wallet), so the paying screens can be clicked through without the real gateway.
// scripts/run-local.sh builds the application with its script address pointing here.

#include "local_platform.h"

#include "support/stub_checkout_script.h"

namespace {

void installPaymentRoutes(LocalPlatform& platform) {
    platform.on("GET", QStringLiteral("/local/payments/checkout.js"), [](LocalPlatform::Call&) {
        return FakeReply::raw(200, StubCheckout::script(), "application/javascript");
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("payments", installPaymentRoutes);
