#pragma once

#include "core/payments/gateway_checkout.h"
#include "core/payments/payment_gateway.h"
#include "core/payments/payment_session.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class ApiClient;
class AppLifecycle;
class Clock;
class ServiceRegistry;
class TimerIntervals;
class UrlLauncher;

// Where checkout dialogs get their gateway's checkout: the desktop web checkout unless something
// else is given (tests give fake checkouts).
struct GatewayCheckoutSource {
    GatewayCheckoutMaker make;
};

namespace InAppCheckout {

// The texts the checkout shows and the reasons it reports.
inline constexpr const char* kSuccessText = "Payment successful.";
inline constexpr const char* kCancelledByUserText = "Payment cancelled by user.";
inline constexpr const char* kStartFailedText = "Could not start secure payment. Please try again.";
inline constexpr const char* kCompletingViaGatewayText =
    "Completing payment via Razorpay. This page will update automatically.";
inline constexpr const char* kNotCompletedText = "Payment was not completed.";
inline constexpr const char* kInProgressText =
    "Payment is in progress. Complete in your UPI app, and this screen will confirm automatically.";
inline constexpr const char* kWaitingForLinkText = "Waiting for payment confirmation from Razorpay...";
inline constexpr const char* kCouldNotOpenLinkPrefix = "Could not open payment link: ";
inline constexpr const char* kUpiNotVerifiedText =
    "Could not verify UPI payment. Please ensure you entered the correct 12-digit UTR number or retry.";
inline constexpr const char* kNotVerifiedText =
    "Payment authorization was received, but Velmora VidaRud could not verify it. No order or appointment has been "
    "confirmed.";
inline constexpr const char* kTabClosedText = "Payment was not completed. The payment tab was closed or cancelled.";
inline constexpr const char* kClosedReason = "Checkout closed by customer.";
inline constexpr const char* kBackReason = "Customer closed tab and clicked Go back to cart.";
inline constexpr const char* kGatewayCancelledReason = "Payment cancelled by customer.";
// Why a link could not be opened.
inline constexpr const char* kNotWebLinkText = "The link is not a web address.";
inline constexpr const char* kBrowserRefusedText = "The browser could not be opened.";

// How one attempt pays.
enum class Route {
    gatewayFirst,  // the gateway, then the hosted page
    directUpi,     // a reference made here, confirmed by the server
    gatewayOnly,
};

// The card form's four texts.
struct CardTexts {
    QString holderName;
    QString number;
    QString expiry;
    QString cvv;
};

// The method the checkout starts on: the session's default when it is offered, else the first
// offered method, else "upi".
QString initialMethod(const PaymentSession& session);

// The first problem with the chosen method's details, or nothing.
std::optional<QString> validateMethod(const QString& method, const CardTexts& card, const QString& bankCode,
                                      const QString& walletCode);

// The method's details for the gateway.
QMap<QString, QString> methodData(const QString& method, const CardTexts& card, const QString& bankCode,
                                  const QString& walletCode);

Route routeFor(const PaymentSession& session, const QString& method);

// The API path of a callback address: only an address on the API's own scheme, host and port
// (and under its base path) has one; the token of the API never goes anywhere else.
std::optional<QString> callbackPath(const QString& url, const QString& apiBaseUrl);

// The order id the status check asks about: the status order id, else the gateway's; empty
// ones count as missing.
std::optional<QString> statusOrderOf(const PaymentSession& session);

// The verification body for an outcome.
Json verificationBody(const PaymentSession& session, const PaymentOutcome& outcome);

}  // namespace InAppCheckout

// The state and the operations of one checkout dialog: the chosen method and its details, the
// attempt running, the status poll, the verification and failure callbacks, and the return to the
// application after a payment page opened in the browser. The dialog draws it (changed) and
// closes with the outcome it hands over (finished). Everything runs on the UI thread; a payment
// completes at most once: the first path that finds it paid claims the completion.
class InAppCustomCheckoutDialogState : public QObject {
    Q_OBJECT
public:
    InAppCustomCheckoutDialogState(ServiceRegistry& services, PaymentSession session, std::optional<QString> backLabel,
                                   QObject* parent = nullptr);
    ~InAppCustomCheckoutDialogState() override;

    const PaymentSession& session() const { return session_; }
    // The failure banner's back button: the caller's label, or "Go back to cart".
    QString backLabel() const;

    const QString& method() const { return method_; }
    const QString& bankCode() const { return bankCode_; }
    const QString& walletCode() const { return walletCode_; }
    const InAppCheckout::CardTexts& card() const { return card_; }
    bool busy() const { return busy_; }
    bool processing() const { return processing_; }
    bool paid() const { return paid_; }
    bool tabOpened() const { return tabOpened_; }
    bool showFailedBanner() const { return showFailedBanner_; }
    // A payment page of a session the gateway does not pay was opened; the customer may say
    // that they closed it.
    bool waitingForPage() const { return waitingForPage_; }
    bool checkingPage() const { return checkingPage_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    const std::optional<PaymentOutcome>& result() const { return result_; }
    bool isOpen() const { return open_; }
    // Nothing runs: the customer may choose, pay and close.
    bool choosing() const { return !busy_ && !processing_ && !paid_; }
    bool polling() const { return pollTimer_->isActive(); }
    QTimer* pollTimer() const { return pollTimer_; }

    void chooseMethod(const QString& code);
    void setBankCode(const QString& code);
    void setWalletCode(const QString& code);
    void setCardTexts(const InAppCheckout::CardTexts& card);

    std::optional<QString> validateMethod() const;

    // The pay button.
    QCoro::Task<void> pay();
    // The close button: reports the closing and closes with the cancelled outcome.
    QCoro::Task<void> closeCheckout();
    // The hosted-link button.
    void openHostedLink();
    // The failure banner's buttons.
    void retryPayment();
    QCoro::Task<void> goBack();
    // "I have closed the payment page": one status check.
    QCoro::Task<void> pageClosed();
    // The application came back to the foreground.
    QCoro::Task<void> returnedToForeground();

    QCoro::Task<bool> verify(const PaymentOutcome& outcome);
    QCoro::Task<void> markFailed(const QString& reason);
    QCoro::Task<bool> checkStatusSilently();
    void startAutoPolling();
    QCoro::Task<void> completePaymentSuccess();
    std::optional<QString> cleanUrl(const QString& url) const;

    // The dialog goes away: the poll stops, the gateway is disposed, the card texts are cleared,
    // and nothing that is still running changes anything any more.
    void shutDown();

    static constexpr int kPollIntervalMs = 2500;
    static constexpr int kReturnCheckDelayMs = 1400;
    static constexpr int kGatewayCloseDelayMs = 1000;
    static constexpr int kCloseDelayMs = 700;

Q_SIGNALS:
    void changed();
    // Close the dialog with this outcome.
    void finished(const PaymentOutcome& outcome);
    // Ends every wait of a running step (emitted by shutDown).
    void stopped();

private:
    QCoro::Task<void> routeGatewayFirst(PaymentGatewayRequest request);
    QCoro::Task<void> routeDirectUpi();
    QCoro::Task<void> routeGatewayOnly(PaymentGatewayRequest request);
    // Has the server verify a payment the client saw succeed: paid once it agrees, else the text
    // shows and nothing is paid.
    QCoro::Task<void> verifyThenFinish(PaymentOutcome outcome, const char* notVerifiedText);
    // A payment found paid: show it and close after the delay.
    QCoro::Task<void> finishPaid(PaymentOutcome outcome, int delayMs);
    QCoro::Task<void> pollOnce();
    QCoro::Task<void> pause(int ms);
    // The link through the desktop's web-link check; the reason when it did not open.
    std::optional<QString> openLink(const QString& link);
    PaymentOutcome confirmedFrom(const PaymentOutcome& gateway) const;
    void showTabClosed();
    void closeWith(const PaymentOutcome& outcome);
    bool claimCompletion();
    void notify() { Q_EMIT changed(); }

    ApiClient& api_;
    UrlLauncher& urls_;
    const TimerIntervals& intervals_;
    const Clock& clock_;
    QPointer<AppLifecycle> lifecycle_;
    PaymentSession session_;
    std::optional<QString> backLabel_;
    std::unique_ptr<VelmoraNativeRazorpayGateway> gateway_;

    QString method_;
    QString bankCode_ = QStringLiteral("HDFC");
    QString walletCode_ = QStringLiteral("amazonpay");
    InAppCheckout::CardTexts card_;
    bool busy_ = false;
    bool processing_ = false;
    bool paid_ = false;
    bool tabOpened_ = false;
    bool showFailedBanner_ = false;
    bool waitingForPage_ = false;
    bool checkingPage_ = false;
    std::optional<QString> statusMessage_;
    std::optional<PaymentOutcome> result_;
    QTimer* pollTimer_ = nullptr;
    bool pollInFlight_ = false;
    bool completionClaimed_ = false;
    bool closing_ = false;
    bool open_ = true;
};
