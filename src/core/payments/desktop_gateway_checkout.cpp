/*
 * Puts a gateway checkout in front of a window that lives in a separately loaded library. open
 * checks the script's address, gets the library's factory function through entryPoint, makes the
 * window if there is none and passes the options on. Events travel back from the window through
 * small forwarders to the handlers stored here. The chosen module file and the loaded function are
 * shared by the whole process, while handlers and window belong to each object.
 */
#include "core/payments/desktop_gateway_checkout.h"

#include "core/api/api_errors.h"
#include "core/config/app_config.h"
#include "core/payments/payment_gateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

using NewCheckout = GatewayCheckout* (*)(const char*);

// Empty means no file has been chosen, and modulePaths then uses its own list.
QString& chosenFile() {
    static QString path;
    return path;
}

// Beside the program first (an installed application), then where this build wrote it.
QStringList modulePaths() {
    if (!chosenFile().isEmpty()) return {chosenFile()};
    const QString built = QStringLiteral(VELMORA_WEB_CHECKOUT_MODULE);
    if (built.isEmpty()) return {};
    QStringList paths;
    // applicationDirPath needs an application object, so without one only the build's path is
    // tried.
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(QFileInfo(built).fileName());
    paths << built;
    return paths;
}

// Loaded once and never unloaded (WebEngine cannot be unloaded); a failed load is tried again.
NewCheckout loaded = nullptr;

// Takes the first candidate that exists, loads and has the entry point; a file that fails any of
// these passes the turn to the next. The result is null when none is left. Destroying the QLibrary
// object does not unload the library, so the function pointer stays valid.
NewCheckout entryPoint() {
    if (loaded) return loaded;
    for (const QString& path : modulePaths()) {
        if (!QFileInfo::exists(path)) continue;
        QLibrary module(path);
        if (!module.load()) {
            qWarning("web checkout module %s: %s", qPrintable(path), qPrintable(module.errorString()));
            continue;
        }
        // resolve returns an untyped address, so nothing checks that the module's function has the
        // signature of NewCheckout; the two must be changed together.
        loaded = reinterpret_cast<NewCheckout>(module.resolve(WebCheckoutModule::kEntryPoint));
        if (loaded) break;
    }
    return loaded;
}

}  // namespace

DesktopGatewayCheckout::DesktopGatewayCheckout(QUrl scriptUrl) : scriptUrl_(std::move(scriptUrl)) {}

DesktopGatewayCheckout::~DesktopGatewayCheckout() { clear(); }

QUrl DesktopGatewayCheckout::defaultScriptUrl() { return QUrl(AppConfig::gatewayCheckoutScriptUrl()); }

// Forgetting the loaded function makes the next new window look for the module again. Windows that
// already exist keep the code they were made with.
void DesktopGatewayCheckout::useModuleFile(const QString& path) {
    chosenFile() = path;
    loaded = nullptr;
}

// May be called before or after open, since the forwarders look up the stored handler when an
// event arrives. A new handler replaces the old one.
void DesktopGatewayCheckout::onSuccess(std::function<void(const GatewayEvents::SuccessEvent&)> handler) {
    success_ = std::move(handler);
}
void DesktopGatewayCheckout::onError(std::function<void(const GatewayEvents::ErrorEvent&)> handler) {
    error_ = std::move(handler);
}
void DesktopGatewayCheckout::onExternalWallet(std::function<void(const GatewayEvents::ExternalWalletEvent&)> handler) {
    wallet_ = std::move(handler);
}

namespace {
// Card details are typed into what this script shows: it must come over TLS, unless it comes from
// this machine (the local platform's stand-in).
bool trustedScriptAddress(const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) return true;
    // QUrl gives an IPv6 host without brackets, hence the bare ::1. The port plays no part.
    const QString host = url.host();
    return url.scheme() == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}
}  // namespace

// The address is checked on each call, before any library is loaded. A window made earlier is used
// again until clear drops it, and a failed attempt leaves window_ empty, so the next call starts
// over.
void DesktopGatewayCheckout::open(const nlohmann::ordered_json& options) {
    if (!trustedScriptAddress(scriptUrl_)) throw AppError(QString::fromLatin1(kInsecureScriptText));
    if (!window_) {
        if (QStringLiteral(VELMORA_WEB_CHECKOUT_MODULE).isEmpty() && chosenFile().isEmpty())
            throw AppError(QString::fromLatin1(kNotBuiltText));
        const NewCheckout make = entryPoint();
        // The text behind the pointer lasts only for this statement, so the module has to copy it
        // during the call.
        GatewayCheckout* made = make ? make(scriptUrl_.toString(QUrl::FullyEncoded).toUtf8().constData()) : nullptr;
        if (!made) throw AppError(QString::fromLatin1(kNotLoadedText));
        window_.reset(made);
        // Through this object's handlers, so clear() silences the module at once.
        window_->onSuccess([this](const GatewayEvents::SuccessEvent& e) {
            // Works on a copy because the handler may call clear or set a new handler, which would
            // destroy the stored function while it runs. With no handler the event is dropped.
            if (auto handler = success_) handler(e);
        });
        window_->onError([this](const GatewayEvents::ErrorEvent& e) {
            if (auto handler = error_) handler(e);
        });
        window_->onExternalWallet([this](const GatewayEvents::ExternalWalletEvent& e) {
            if (auto handler = wallet_) handler(e);
        });
    }
    window_->open(options);
}

// Handlers go first, so an event raised while the window closes reaches nobody. They must be set
// again before the next open, which makes a new window.
void DesktopGatewayCheckout::clear() {
    success_ = nullptr;
    error_ = nullptr;
    wallet_ = nullptr;
    if (window_) {
        window_->clear();
        window_.reset();
    }
}

// The default script address is read from the configuration here, when the object is made, and not
// at open.
std::unique_ptr<GatewayCheckout> makeDesktopGatewayCheckout() { return std::make_unique<DesktopGatewayCheckout>(); }
