// The gateway checkout window over Qt WebEngine, built as a module that the program loads the
// first time a gateway payment opens (see core/payments/desktop_gateway_checkout.h). Only Qt links
// into it: it calls nothing of the program.
//
// Each opening makes one window. Its page (below) is bundled here, not fetched: it loads the
// gateway's checkout script from the configured address, hands it the options unchanged (with the
// page's own callbacks added) and reports exactly one event back through a web channel. Windows
// that the gateway opens (3-D Secure, net banking) open as windows of that page. Nothing of the
// options (card details among them) is written to a log or to disk: the profile keeps nothing
// and the page's console is dropped.

#include "core/payments/desktop_gateway_checkout.h"
#include "core/payments/gateway_checkout.h"
#include "core/widgets/dialog_fit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using Json = nlohmann::ordered_json;
using namespace GatewayEvents;

namespace {

// The bridge page. The options and the script address arrive through the channel, so nothing
// of them is ever pasted into markup or script text.
const char kPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Secure payment</title>
<style>
html,body{margin:0;height:100%;font-family:Roboto,"Noto Sans",sans-serif;background:#f4f7f7;color:#17302e}
#status{display:flex;align-items:center;justify-content:center;height:100%;font-size:15px}
</style></head>
<body><div id="status">Opening secure payment&hellip;</div>
<script>
(function () {
  var reported = false;
  var bridge = null;
  function report(kind, payload) {
    if (reported || !bridge) return;
    reported = true;
    bridge[kind](JSON.stringify(payload));
  }
  function unavailable(text) {
    report("failure", { code: 1, description: text });
  }
  function start(options, scriptUrl) {
    var script = document.createElement("script");
    script.src = scriptUrl;
    script.onerror = function () { unavailable("The secure payment page could not be loaded. Check your connection and try again."); };
    script.onload = function () {
      try {
        var given = options.modal || {};
        options.modal = Object.assign({}, given, {
          ondismiss: function () { report("failure", { code: 2, description: "Payment cancelled by user." }); }
        });
        options.handler = function (response) { report("success", response || {}); };
        var external = options.external || {};
        options.external = Object.assign({}, external, {
          handler: function (data) { report("externalWallet", { wallet: data && data.wallet }); }
        });
        var checkout = new window.Razorpay(options);
        checkout.on("payment.failed", function (response) {
          var error = (response && response.error) || {};
          report("failure", { code: 0, description: error.description, error: error });
        });
        document.getElementById("status").textContent = "";
        checkout.open();
      } catch (e) {
        unavailable("The secure payment page could not start.");
      }
    };
    document.head.appendChild(script);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.velmoraCheckout;
    start(JSON.parse(bridge.optionsJson), bridge.scriptUrl);
  });
})();
</script></body></html>)HTML";

class CheckoutWindow;

// What the page reaches through the channel.
class CheckoutBridge final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString optionsJson MEMBER optionsJson_ CONSTANT)
    Q_PROPERTY(QString scriptUrl MEMBER scriptUrl_ CONSTANT)
public:
    CheckoutBridge(CheckoutWindow* window, QString optionsJson, QString scriptUrl);

public Q_SLOTS:
    void success(const QString& payload);
    void failure(const QString& payload);
    void externalWallet(const QString& payload);

private:
    CheckoutWindow* window_;
    QString optionsJson_;
    QString scriptUrl_;
};

// A page whose console goes nowhere (a checkout script may print what it was given).
class SilentPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// The gateway's sheet is drawn for 520 by 720; on a smaller screen the window takes what there
// is, so its buttons never lie below the screen's edge.
void fitToScreen(QWidget* window, const QWidget* over) {
    const QScreen* screen = over ? over->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect placed = DialogFit::placedWithin(QSize(520, 720), screen ? screen->availableGeometry() : QRect(0, 0, 520, 720));
    window->resize(placed.size());
    window->move(placed.topLeft());
}

// A window the gateway's page opened (3-D Secure, a bank's page); it closes with the checkout.
class PopupView final : public QWebEngineView {
public:
    PopupView(QWebEngineProfile* profile, QWidget* owner) : QWebEngineView(owner) {
        setWindowFlag(Qt::Window);
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("velmoraCheckoutPopup"));
        auto* page = new SilentPage(profile, this);
        setPage(page);
        connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
        fitToScreen(this, owner);
    }

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override {
        auto* view = new PopupView(page()->profile(), window());
        view->show();
        return view;
    }
};

const QUrl& bridgeAddress() {
    static const QUrl kAddress(QStringLiteral("qrc:/velmora/checkout/"));
    return kAddress;
}

// The bridge page keeps the window's main frame: the channel that reports the payment must only
// ever be reached by this page, never by a page that a script navigated to.
class BridgePage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame) return true;
        return url.scheme() == QLatin1String("data") || url == bridgeAddress();
    }
};

class CheckoutWindow final : public QWebEngineView {
public:
    using Report = std::function<void(int kind, const Json& payload)>;
    enum Kind { kSuccess, kFailure, kWallet };

    CheckoutWindow(const QString& optionsJson, const QString& scriptUrl, Report report)
        : report_(std::move(report)),
          // Off the record: no cookies, cache or form data of a payment reach the disk.
          profile_(new QWebEngineProfile()) {
        setObjectName(QStringLiteral("velmoraCheckoutWindow"));
        setWindowTitle(QStringLiteral("Secure payment"));
        // A window of the checkout that opened it, above it and taking the input while it shows,
        // as the gateway's own sheet would; the gateway's windows are its children and stay usable.
        if (QWidget* opener = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                : QApplication::activeWindow()) {
            setParent(opener, Qt::Window);
        }
        setWindowModality(Qt::ApplicationModal);
        setAttribute(Qt::WA_DeleteOnClose);
        fitToScreen(this, parentWidget());

        auto* page = new BridgePage(profile_, this);
        setPage(page);
        connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
        // A page whose process died reports nothing more: the attempt ends here instead of waiting.
        connect(page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                    if (status == QWebEnginePage::NormalTerminationStatus) return;
                    deliver(kFailure, Json{{"code", kCheckoutUnavailable},
                                           {"description", "The secure payment page stopped unexpectedly. Please try again."}});
                });
        // A profile must outlive every page of it, the gateway's windows included.
        connect(this, &QObject::destroyed, profile_, &QObject::deleteLater);

        QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (channelScript.open(QIODevice::ReadOnly)) {
            QWebEngineScript script;
            script.setName(QStringLiteral("qwebchannel"));
            script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            page->scripts().insert(script);
        }
        auto* channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("velmoraCheckout"), new CheckoutBridge(this, optionsJson, scriptUrl));
        page->setWebChannel(channel);
        // The page's own origin is a local one; the gateway's script and frames come from its host.
        page->setHtml(QString::fromUtf8(kPage), bridgeAddress());
    }

    // Called once per opening: the first event wins, and the window then closes.
    void deliver(Kind kind, const Json& payload) {
        if (reported_) return;
        reported_ = true;
        const Report report = report_;
        QPointer<CheckoutWindow> self(this);
        report(kind, payload);
        if (self) close();
    }

    // Closes without a word (the checkout was cleared).
    void dismissSilently() {
        reported_ = true;
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // Closing the window is the customer's dismissal.
        if (!reported_) deliver(kFailure, Json{{"code", kCancelled}, {"description", "Payment cancelled by user."}});
        // The gateway's windows go with it.
        for (QWidget* popup : findChildren<PopupView*>(Qt::FindDirectChildrenOnly)) popup->close();
        QWebEngineView::closeEvent(event);
    }

    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override {
        auto* view = new PopupView(profile_, this);
        view->show();
        return view;
    }

private:
    Report report_;
    QWebEngineProfile* profile_;
    bool reported_ = false;
};

Json parsePayload(const QString& payload) {
    Json parsed = Json::parse(payload.toStdString(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

CheckoutBridge::CheckoutBridge(CheckoutWindow* window, QString optionsJson, QString scriptUrl)
    : QObject(window), window_(window), optionsJson_(std::move(optionsJson)), scriptUrl_(std::move(scriptUrl)) {}

void CheckoutBridge::success(const QString& payload) { window_->deliver(CheckoutWindow::kSuccess, parsePayload(payload)); }
void CheckoutBridge::failure(const QString& payload) { window_->deliver(CheckoutWindow::kFailure, parsePayload(payload)); }
void CheckoutBridge::externalWallet(const QString& payload) {
    window_->deliver(CheckoutWindow::kWallet, parsePayload(payload));
}

std::optional<QString> textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// WebEngine draws through an OpenGL context shared with the application's. A program that links
// it sets that up before its QApplication exists; this module is loaded long after, so it makes
// the shared context on its first window instead (the start never pays for a GL context).
// Qt says once that this is late; that notice is left out of the log.
QtMessageHandler previousHandler = nullptr;

void withoutLateNotice(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QtWebEngineQuick::initialize()"))) return;
    if (previousHandler) previousHandler(type, context, message);
}

void prepareWebEngine() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    previousHandler = qInstallMessageHandler(withoutLateNotice);
    QtWebEngineQuick::initialize();
    qInstallMessageHandler(previousHandler);
}

class WebCheckout final : public GatewayCheckout {
public:
    explicit WebCheckout(QString scriptUrl) : scriptUrl_(std::move(scriptUrl)) { prepareWebEngine(); }
    ~WebCheckout() override { closeWindow(); }

    void onSuccess(std::function<void(const SuccessEvent&)> handler) override { success_ = std::move(handler); }
    void onError(std::function<void(const ErrorEvent&)> handler) override { error_ = std::move(handler); }
    void onExternalWallet(std::function<void(const ExternalWalletEvent&)> handler) override {
        wallet_ = std::move(handler);
    }

    void open(const Json& options) override {
        closeWindow();
        const QString optionsJson = QString::fromStdString(options.dump());
        window_ = new CheckoutWindow(optionsJson, scriptUrl_, [this](int kind, const Json& payload) { report(kind, payload); });
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

    void clear() override {
        success_ = nullptr;
        error_ = nullptr;
        wallet_ = nullptr;
        closeWindow();
    }

private:
    void closeWindow() {
        if (window_) window_->dismissSilently();
        window_ = nullptr;
    }

    void report(int kind, const Json& payload) {
        window_ = nullptr;  // it closes itself after this event
        switch (kind) {
        case CheckoutWindow::kSuccess:
            if (auto handler = success_) {
                handler(Success{textAt(payload, "razorpay_payment_id"), textAt(payload, "razorpay_order_id"),
                                textAt(payload, "razorpay_signature"), payload});
            }
            break;
        case CheckoutWindow::kFailure:
            if (auto handler = error_) {
                const auto code = payload.find("code");
                const int number = code != payload.end() && code->is_number_integer() ? code->get<int>() : kPaymentFailed;
                const auto error = payload.find("error");
                handler(Error{number, textAt(payload, "description"),
                              error != payload.end() && error->is_object() ? *error : Json::object()});
            }
            break;
        default:
            if (auto handler = wallet_) handler(ExternalWallet{textAt(payload, "wallet")});
            break;
        }
    }

    QString scriptUrl_;
    std::function<void(const SuccessEvent&)> success_;
    std::function<void(const ErrorEvent&)> error_;
    std::function<void(const ExternalWalletEvent&)> wallet_;
    QPointer<CheckoutWindow> window_;
};

}  // namespace

extern "C" Q_DECL_EXPORT GatewayCheckout* velmora_new_web_checkout(const char* scriptUrlUtf8) {
    return new WebCheckout(QString::fromUtf8(scriptUrlUtf8));
}

#include "web_checkout_window.moc"
