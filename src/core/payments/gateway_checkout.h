#pragma once

// What the payment wrapper needs of a gateway's checkout component: make one, subscribe a handler
// to each of its three events, open it with the checkout options (which may throw at once), and
// clear it (drop every subscription and close whatever it shows). Each opening reports exactly
// one event. These types cross into the web checkout module (web_checkout_module/), so they are
// header-only and carry no moc-generated code.

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace GatewayEvents {

using Json = nlohmann::ordered_json;

// The customer dismissed the checkout or closed its window.
inline constexpr int kCancelled = 2;
// The payment was tried and refused.
inline constexpr int kPaymentFailed = 0;
// The checkout could not be shown (its script did not load or refused the options).
inline constexpr int kCheckoutUnavailable = 1;

struct Success {
    std::optional<QString> paymentId;
    std::optional<QString> orderId;
    std::optional<QString> signature;
    Json data = Json::object();
};

struct Error {
    int code = kPaymentFailed;
    std::optional<QString> message;
    // May hold "description" or "message".
    Json error = Json::object();
};

struct ExternalWallet {
    std::optional<QString> walletName;
};

// An event arrives as its record or as a plain object; the wrapper reads both.
using SuccessEvent = std::variant<Success, Json>;
using ErrorEvent = std::variant<Error, Json>;
using ExternalWalletEvent = std::variant<ExternalWallet, Json>;

}  // namespace GatewayEvents

class GatewayCheckout {
public:
    virtual ~GatewayCheckout() = default;

    virtual void onSuccess(std::function<void(const GatewayEvents::SuccessEvent&)> handler) = 0;
    virtual void onError(std::function<void(const GatewayEvents::ErrorEvent&)> handler) = 0;
    virtual void onExternalWallet(std::function<void(const GatewayEvents::ExternalWalletEvent&)> handler) = 0;

    // Shows the checkout with these options. Throws (a std::exception whose what() is a sentence)
    // when it cannot be shown at all.
    virtual void open(const nlohmann::ordered_json& options) = 0;

    // Drops every subscription and closes the checkout if it is showing.
    virtual void clear() = 0;
};

// Makes the checkout a wrapper drives; the application's is the desktop web checkout.
using GatewayCheckoutMaker = std::function<std::unique_ptr<GatewayCheckout>()>;
