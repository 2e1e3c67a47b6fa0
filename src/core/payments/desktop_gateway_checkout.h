#pragma once

#include "core/payments/gateway_checkout.h"

#include <QString>
#include <QUrl>

// The desktop's gateway checkout: a window of the web checkout module (web_checkout_module/), a
// Qt WebEngine page that runs the gateway's web checkout script with the options unchanged. The
// module, and with it WebEngine, is loaded the first time a checkout opens, never at start.
class DesktopGatewayCheckout final : public GatewayCheckout {
public:
    // The gateway's checkout script; the built-in address unless a test gives its own.
    explicit DesktopGatewayCheckout(QUrl scriptUrl = defaultScriptUrl());
    ~DesktopGatewayCheckout() override;

    void onSuccess(std::function<void(const GatewayEvents::SuccessEvent&)> handler) override;
    void onError(std::function<void(const GatewayEvents::ErrorEvent&)> handler) override;
    void onExternalWallet(std::function<void(const GatewayEvents::ExternalWalletEvent&)> handler) override;
    // Throws an AppError when the module is not part of this build or cannot be loaded.
    void open(const nlohmann::ordered_json& options) override;
    void clear() override;

    static QUrl defaultScriptUrl();

    // Loads the module from this file alone from now on; an empty path goes back to the usual
    // places. Tests point it at a file that is not there.
    static void useModuleFile(const QString& path);

    static constexpr const char* kNotBuiltText = "The secure payment window is not part of this build.";
    static constexpr const char* kInsecureScriptText = "The secure payment page's address is not a secure one.";
    static constexpr const char* kNotLoadedText =
        "The secure payment window could not be loaded. Please reinstall the application.";

private:
    QUrl scriptUrl_;
    std::function<void(const GatewayEvents::SuccessEvent&)> success_;
    std::function<void(const GatewayEvents::ErrorEvent&)> error_;
    std::function<void(const GatewayEvents::ExternalWalletEvent&)> wallet_;
    std::unique_ptr<GatewayCheckout> window_;
};

namespace WebCheckoutModule {
// `GatewayCheckout* velmora_new_web_checkout(const char* scriptUrlUtf8)`: a checkout whose
// windows load that script.
inline constexpr const char* kEntryPoint = "velmora_new_web_checkout";
}  // namespace WebCheckoutModule
