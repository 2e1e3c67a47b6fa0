#pragma once

// A gateway checkout that a test drives by hand: it records every opening's options and sends
// the events the test asks for, so the payment wrapper and the checkout dialog run without a
// web window.
//
//   FakeGatewayCheckouts gateways;
//   auto gateway = createPaymentGateway(gateways.maker(), services.clock);
//   ... pay ...; gateways.last()->succeed({"pay_1", "order_1", "sig"});

#include "core/payments/gateway_checkout.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class FakeGatewayCheckout final : public GatewayCheckout {
public:
    void onSuccess(std::function<void(const GatewayEvents::SuccessEvent&)> handler) override {
        success_ = std::move(handler);
    }
    void onError(std::function<void(const GatewayEvents::ErrorEvent&)> handler) override { error_ = std::move(handler); }
    void onExternalWallet(std::function<void(const GatewayEvents::ExternalWalletEvent&)> handler) override {
        wallet_ = std::move(handler);
    }
    void open(const nlohmann::ordered_json& options) override {
        if (openFailure) throw std::runtime_error(openFailure->toStdString());
        opened.push_back(options);
    }
    void clear() override {
        success_ = nullptr;
        error_ = nullptr;
        wallet_ = nullptr;
        ++clears;
    }

    // The events, as the gateway would send them (no-ops once cleared).
    void succeed(const GatewayEvents::SuccessEvent& event) {
        if (success_) success_(event);
    }
    void fail(const GatewayEvents::ErrorEvent& event) {
        if (error_) error_(event);
    }
    void handToWallet(const GatewayEvents::ExternalWalletEvent& event) {
        if (wallet_) wallet_(event);
    }
    bool subscribed() const { return success_ && error_ && wallet_; }

    std::optional<QString> openFailure;           // open() throws this text
    std::vector<nlohmann::ordered_json> opened;   // the options of every opening
    int clears = 0;

private:
    std::function<void(const GatewayEvents::SuccessEvent&)> success_;
    std::function<void(const GatewayEvents::ErrorEvent&)> error_;
    std::function<void(const GatewayEvents::ExternalWalletEvent&)> wallet_;
};

// Hands out fake checkouts and keeps a pointer to each (they belong to their wrappers).
class FakeGatewayCheckouts {
public:
    GatewayCheckoutMaker maker() {
        return [this] {
            auto checkout = std::make_unique<FakeGatewayCheckout>();
            if (openFailure) checkout->openFailure = openFailure;
            made.push_back(checkout.get());
            return std::unique_ptr<GatewayCheckout>(std::move(checkout));
        };
    }
    FakeGatewayCheckout* last() const { return made.empty() ? nullptr : made.back(); }

    std::optional<QString> openFailure;  // given to every checkout made from now on
    std::vector<FakeGatewayCheckout*> made;
};
