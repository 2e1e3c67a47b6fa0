/*
 * Runs one payment attempt at a time for a checkout dialog and decides when the payment counts as
 * paid. pay() checks the details, picks a route and awaits it, while the poll timer, a return to
 * the foreground and the customer's word that a page is closed can each find the same payment
 * through the status check. These paths share the busy, processing and paid flags and must win
 * claimCompletion() before finishPaid() shows the result and closes. Every step here is a
 * coroutine that can outlive the dialog, so after a wait it checks its QPointer and open_ before
 * touching state. shutDown() clears open_ and wakes paused steps so that they end without effect.
 */
#include "core/payments/in_app_checkout.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/platform_services.h"

#include <QRegularExpression>
#include <QUrl>

#include <coroutine>

using namespace InAppCheckout;

namespace {

QString text(const char* value) { return QString::fromUtf8(value); }

// Accepts ASCII digits only, so digits of other scripts are refused, and an empty text is not a
// number.
bool allDigits(const QString& value) {
    if (value.isEmpty()) return false;
    for (const QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString withoutSpaces(QString value) {
    value.remove(QLatin1Char(' '));
    return value;
}

// A missing value becomes an explicit JSON null, so the key stays in the body instead of
// disappearing.
Json optionalText(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

// Resumes from the event loop when the timer fires, or at once (queued) when the checkout stops
// first, so a step never waits on a dialog that went away. Both wake-ups die with the timer, which
// lives in the waiting frame.
struct Pause {
    QTimer& timer;
    InAppCustomCheckoutDialogState* state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        // Both connections share this flag, because the timer and the stop can each queue a
        // wake-up before either runs. The first one resumes and the second finds the flag set;
        // resuming the same handle twice would be undefined behaviour.
        auto woken = std::make_shared<bool>(false);
        const auto wake = [waiting, woken] {
            if (std::exchange(*woken, true)) return;
            waiting.resume();
        };
        // Queued delivery keeps the waiting step from running inside the emit of stopped, which
        // happens in the middle of shutDown() and possibly in the destructor. The timer is the
        // context object of both connections, so destroying it also drops a wake-up that is still
        // queued.
        const auto kind = Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection);
        QObject::connect(&timer, &QTimer::timeout, &timer, wake, kind);
        QObject::connect(state, &InAppCustomCheckoutDialogState::stopped, &timer, wake, kind);
        timer.start();
    }
    void await_resume() const noexcept {}
};

}  // namespace

namespace InAppCheckout {

QString initialMethod(const PaymentSession& session) {
    if (session.offeredMethods.contains(session.defaultMethod)) return session.defaultMethod;
    if (!session.offeredMethods.isEmpty()) return session.offeredMethods.first();
    return QStringLiteral("upi");
}

std::optional<QString> validateMethod(const QString& method, const CardTexts& card, const QString& bankCode,
                                      const QString& walletCode) {
    if (method == QLatin1String("upi") || method == QLatin1String("cod")) return std::nullopt;
    if (method == QLatin1String("card")) {
        if (card.holderName.trimmed().isEmpty()) return QStringLiteral("Enter the name printed on the card.");
        const QString number = withoutSpaces(card.number);
        // The spaces between digit groups are removed before counting: "4111 1111 1111 1111" is
        // checked as 16 digits. Lengths from 12 to 19 pass.
        if (!allDigits(number) || number.size() < 12 || number.size() > 19)
            return QStringLiteral("Enter a valid 16-digit card number.");
        static const QRegularExpression expiry(QStringLiteral("^[0-9]{2}/[0-9]{2}$"));
        if (!expiry.match(card.expiry.trimmed()).hasMatch()) return QStringLiteral("Enter card expiry in MM/YY format.");
        const QString cvv = card.cvv.trimmed();
        if (!allDigits(cvv) || cvv.size() < 3 || cvv.size() > 4) return QStringLiteral("Enter a valid CVV (3 or 4 digits).");
        return std::nullopt;
    }
    if (method == QLatin1String("netbanking")) {
        return bankCode.isEmpty() ? std::optional<QString>(QStringLiteral("Select your bank.")) : std::nullopt;
    }
    if (method == QLatin1String("wallet")) {
        return walletCode.isEmpty() ? std::optional<QString>(QStringLiteral("Select your wallet.")) : std::nullopt;
    }
    return QStringLiteral("Select a payment method to continue.");
}

// Expects details that validateMethod() has accepted, which pay() ensures by checking first. An
// unknown method gives an empty map.
QMap<QString, QString> methodData(const QString& method, const CardTexts& card, const QString& bankCode,
                                  const QString& walletCode) {
    QMap<QString, QString> data;
    if (method == QLatin1String("upi")) {
        data.insert(QStringLiteral("upi_flow"), QStringLiteral("qr"));
    } else if (method == QLatin1String("card")) {
        const QString expiry = card.expiry.trimmed();
        // "09/27" splits into "09" and "27". Splitting an empty text still gives one empty part,
        // so first() has an element to return, and the year falls back to empty when there are not
        // exactly two parts.
        const QStringList parts = expiry.split(QLatin1Char('/'));
        data.insert(QStringLiteral("name"), card.holderName.trimmed());
        data.insert(QStringLiteral("number"), withoutSpaces(card.number).trimmed());
        data.insert(QStringLiteral("expiry_month"), parts.first());
        data.insert(QStringLiteral("expiry_year"), parts.size() == 2 ? parts.at(1) : QString());
        data.insert(QStringLiteral("cvv"), card.cvv.trimmed());
    } else if (method == QLatin1String("netbanking")) {
        data.insert(QStringLiteral("bank"), bankCode);
    } else if (method == QLatin1String("wallet")) {
        data.insert(QStringLiteral("wallet"), walletCode);
    } else if (method == QLatin1String("cod")) {
        data.insert(QStringLiteral("cod"), QStringLiteral("true"));
    }
    return data;
}

// The order of the tests matters: a payment link or a Razorpay session wins even when the method
// is "upi". Without either, "upi" with an empty key id goes to directUpi, while "card" in that
// same session goes to gatewayOnly.
Route routeFor(const PaymentSession& session, const QString& method) {
    if (session.isRazorpay() || (session.paymentLink && !session.paymentLink->isEmpty())) return Route::gatewayFirst;
    if (method == QLatin1String("upi") &&
        (session.providerName == QLatin1String("direct_upi") || session.keyId == QLatin1String("direct_upi_mode") ||
         session.keyId.isEmpty()))
        return Route::directUpi;
    return Route::gatewayOnly;
}

// Returns the path relative to the API's base, with its query, or nothing when the address is
// elsewhere. With a base path of "/v1/", the path "/v1/pay/done?x=1" gives "/pay/done?x=1". Paths
// stay percent-encoded throughout, so escaped characters reach the server as they were given.
std::optional<QString> callbackPath(const QString& url, const QString& apiBaseUrl) {
    const QUrl base(apiBaseUrl, QUrl::StrictMode);
    const QUrl target(url.trimmed(), QUrl::StrictMode);
    if (!base.isValid() || !target.isValid() || target.isRelative() || target.host().isEmpty()) return std::nullopt;
    // Fills in the port that a scheme implies, so an https address that spells out 443 matches one
    // that leaves it out.
    const auto defaultPort = [](const QUrl& u) { return u.scheme() == QLatin1String("https") ? 443 : 80; };
    if (target.scheme().toLower() != base.scheme().toLower() || target.host() != base.host() ||
        target.port(defaultPort(target)) != base.port(defaultPort(base)))
        return std::nullopt;
    // The client sends to its base address followed by the path: an address outside the base
    // path cannot be reached through it.
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    QString path = target.path(QUrl::FullyEncoded);
    if (!basePath.isEmpty()) {
        // The slash is part of the comparison so that only whole segments match: with the base
        // "/v1", "/v1/pay" passes and "/v10/pay" does not.
        if (path != basePath && !path.startsWith(basePath + QLatin1Char('/'))) return std::nullopt;
        path = path.mid(basePath.size());
    }
    if (path.isEmpty()) path = QStringLiteral("/");
    if (target.hasQuery()) path += QLatin1Char('?') + target.query(QUrl::FullyEncoded);
    return path;
}

// Both the status check and the verification body take their order id from here, so they ask about
// the same order.
std::optional<QString> statusOrderOf(const PaymentSession& session) {
    if (session.statusOrderId && !session.statusOrderId->isEmpty()) return session.statusOrderId;
    if (session.gatewayOrderId && !session.gatewayOrderId->isEmpty()) return session.gatewayOrderId;
    return std::nullopt;
}

Json verificationBody(const PaymentSession& session, const PaymentOutcome& outcome) {
    // Starts from the session's own fields; the keys set below replace entries of the same name.
    // Anything but an object is dropped, because string keys cannot be assigned on an array or a
    // plain value.
    Json body = session.verificationBody.is_object() ? session.verificationBody : Json::object();
    body["checkout_token"] = session.callbackToken.toStdString();
    body["cashfree_order_id"] = optionalText(statusOrderOf(session));
    body["cashfree_payment_id"] = optionalText(outcome.paymentId);
    // The same payment id and signature go out under several keys. A payment found by the status
    // check has neither, so those keys are then null.
    body["payment_id"] = optionalText(outcome.paymentId);
    body["signature"] = optionalText(outcome.signature);
    body["razorpay_payment_id"] = optionalText(outcome.paymentId);
    body["razorpay_signature"] = optionalText(outcome.signature);
    return body;
}

}  // namespace InAppCheckout

InAppCustomCheckoutDialogState::InAppCustomCheckoutDialogState(ServiceRegistry& services, PaymentSession session,
                                                               std::optional<QString> backLabel, QObject* parent)
    : QObject(parent),
      api_(services.get<ApiClient>()),
      urls_(services.get<UrlLauncher>()),
      intervals_(services.get<TimerIntervals>()),
      clock_(services.get<Clock>()),
      lifecycle_(services.find<AppLifecycle>()),
      session_(std::move(session)),
      backLabel_(std::move(backLabel)) {
    // The lifecycle service is optional: without it, coming back from the browser triggers no
    // check, and the poll or pageClosed() has to find the payment.
    if (lifecycle_) {
        connect(lifecycle_, &AppLifecycle::resumed, this, [this] { fireAndForget(returnedToForeground()); });
    }
    const GatewayCheckoutSource* source = services.find<GatewayCheckoutSource>();
    gateway_ = createPaymentGateway(source ? source->make : GatewayCheckoutMaker{}, &clock_);
    method_ = initialMethod(session_);
    pollTimer_ = new QTimer(this);
    pollTimer_->setObjectName(QStringLiteral("checkoutPollTimer"));
    connect(pollTimer_, &QTimer::timeout, this, [this] {
        // The status request can take longer than the interval, so a tick is skipped while the
        // previous one is unanswered. This keeps at most one poll request running.
        if (!open_ || paid_ || pollInFlight_) return;
        fireAndForget(pollOnce());
    });
}

// The timer is a child object and still exists here, since QObject deletes children after this
// body. When closeWith() has already shut the dialog down, the call does nothing.
InAppCustomCheckoutDialogState::~InAppCustomCheckoutDialogState() { shutDown(); }

QString InAppCustomCheckoutDialogState::backLabel() const {
    return backLabel_ && !backLabel_->isEmpty() ? *backLabel_ : QStringLiteral("Go back to cart");
}

// Ignored while an attempt runs, so the method on show stays the one being paid with. Choosing
// again also clears the last attempt's message.
void InAppCustomCheckoutDialogState::chooseMethod(const QString& code) {
    if (!choosing() || !open_) return;
    method_ = code;
    statusMessage_.reset();
    notify();
}

void InAppCustomCheckoutDialogState::setBankCode(const QString& code) {
    bankCode_ = code;
    notify();
}

void InAppCustomCheckoutDialogState::setWalletCode(const QString& code) {
    walletCode_ = code;
    notify();
}

// Emits no changed signal, unlike the other setters; the texts are read when pay() validates and
// builds the request.
void InAppCustomCheckoutDialogState::setCardTexts(const CardTexts& card) { card_ = card; }

std::optional<QString> InAppCustomCheckoutDialogState::validateMethod() const {
    return InAppCheckout::validateMethod(method_, card_, bankCode_, walletCode_);
}

// Setting busy_ before the first wait makes choosing() false, so a second press returns at once.
// Problems with the details end here, before anything reaches the gateway or the server.
QCoro::Task<void> InAppCustomCheckoutDialogState::pay() {
    if (!open_ || !choosing()) co_return;
    if (const std::optional<QString> problem = validateMethod()) {
        statusMessage_ = problem;
        notify();
        co_return;
    }
    busy_ = true;
    statusMessage_.reset();
    notify();
    PaymentGatewayRequest request{session_, method_, InAppCheckout::methodData(method_, card_, bankCode_, walletCode_)};
    // A suspended coroutine does not keep its object alive. The pointer becomes null when the
    // dialog state is deleted, and it has to be tested before any member is read, open_ included.
    QPointer<InAppCustomCheckoutDialogState> self(this);
    Outcome<std::monostate> ran;
    switch (routeFor(session_, method_)) {
    case Route::gatewayFirst:
        ran = co_await attempt(routeGatewayFirst(std::move(request)));
        break;
    case Route::directUpi:
        ran = co_await attempt(routeDirectUpi());
        break;
    case Route::gatewayOnly:
        ran = co_await attempt(routeGatewayOnly(std::move(request)));
        break;
    }
    // A route that ends normally has already set its own flags and message. Only an exception from
    // a route goes on to the report and the general start failure text.
    if (!ran.error || !self || !open_) co_return;
    co_await markFailed(errorText(ran.error));
    if (!self || !open_) co_return;
    busy_ = false;
    processing_ = false;
    statusMessage_ = text(kStartFailedText);
    notify();
}

// Keeps the gateway's ids but replaces the flags and the message, because this is also used when
// the gateway reported no success and the server's status says paid. A missing or empty order id
// is filled from the session.
PaymentOutcome InAppCustomCheckoutDialogState::confirmedFrom(const PaymentOutcome& gateway) const {
    PaymentOutcome confirmed{true, false, gateway.paymentId, gateway.orderId, gateway.signature, text(kSuccessText),
                             gateway.madeOnClient};
    if (!confirmed.orderId || confirmed.orderId->isEmpty()) confirmed.orderId = statusOrderOf(session_);
    return confirmed;
}

QCoro::Task<void> InAppCustomCheckoutDialogState::routeGatewayFirst(PaymentGatewayRequest request) {
    QPointer<InAppCustomCheckoutDialogState> self(this);
    busy_ = true;
    processing_ = false;
    statusMessage_.reset();
    // The poll starts before the gateway is awaited, so a payment the server learns of first is
    // found while the checkout is still showing.
    startAutoPolling();
    notify();
    const PaymentOutcome outcome = co_await gateway_->pay(request);
    if (!self || !open_) co_return;

    if (outcome.success) {
        // The poll may have found the payment first.
        if (!claimCompletion()) co_return;
        busy_ = false;
        processing_ = true;
        notify();
        const PaymentOutcome confirmed = confirmedFrom(outcome);
        const bool verified = co_await verify(confirmed);
        if (!self || !open_) co_return;
        if (!verified) {
            // The server refused it: nothing is paid, and the poll goes on looking.
            completionClaimed_ = false;
            processing_ = false;
            statusMessage_ = text(kNotVerifiedText);
            notify();
            co_return;
        }
        co_await finishPaid(confirmed, kGatewayCloseDelayMs);
        co_return;
    }

    // Asked after a cancellation as well as a failure, since the customer may have paid before the
    // checkout went away.
    const bool paidAnyway = co_await checkStatusSilently();
    if (!self || !open_) co_return;
    if (paidAnyway) {
        if (!claimCompletion()) co_return;
        processing_ = true;
        notify();
        const PaymentOutcome confirmed = confirmedFrom(outcome);
        // The server's status already confirmed it.
        co_await verify(confirmed);
        if (!self || !open_) co_return;
        co_await finishPaid(confirmed, kGatewayCloseDelayMs);
        co_return;
    }
    // The poll may have claimed the payment during the status request; writing a cancelled or
    // failed state now would overwrite its progress.
    if (completionClaimed_) co_return;

    // The timer is left running, so a payment that the server confirms after the cancellation is
    // still picked up.
    if (outcome.cancelled) {
        processing_ = false;
        busy_ = false;
        statusMessage_.reset();
        notify();
        co_return;
    }

    const bool hasLink = session_.paymentLink && !session_.paymentLink->isEmpty();
    if (session_.isRazorpay()) {
        if (hasLink) {
            tabOpened_ = true;
            // openLink() returns the reason for a failure, so an empty result means the page did
            // open. The dialog then waits in the processing state for the poll or the return to
            // the foreground.
            if (!openLink(*session_.paymentLink)) {
                processing_ = true;
                busy_ = false;
                statusMessage_ = text(kCompletingViaGatewayText);
                notify();
                co_return;
            }
        }
        processing_ = false;
        busy_ = false;
        statusMessage_ = outcome.message.isEmpty() ? text(kNotCompletedText) : outcome.message;
        notify();
        co_return;
    }

    // A hosted page of another provider: the poll (or the customer's word that the page is
    // closed) ends the wait.
    openLink(*session_.paymentLink);
    processing_ = true;
    waitingForPage_ = true;
    statusMessage_ = text(kInProgressText);
    notify();
}

QCoro::Task<void> InAppCustomCheckoutDialogState::routeDirectUpi() {
    // Built from the clock in milliseconds since the epoch, for example "UPI_1700000000000". The
    // last field of the outcome marks it as made on the client, which makes verify() ask for the
    // server's status when the session has no verification address.
    const QString reference = QStringLiteral("UPI_") + QString::number(clock_.nowUtc().toMSecsSinceEpoch());
    // The reference is made here: only the server can say it was paid.
    const PaymentOutcome outcome{true, false, reference, session_.gatewayOrderId, QStringLiteral("direct_upi_signature"),
                                 text(kSuccessText), true};
    co_await verifyThenFinish(outcome, kUpiNotVerifiedText);
}

QCoro::Task<void> InAppCustomCheckoutDialogState::routeGatewayOnly(PaymentGatewayRequest request) {
    QPointer<InAppCustomCheckoutDialogState> self(this);
    const PaymentOutcome outcome = co_await gateway_->pay(request);
    if (!self || !open_) co_return;
    // A cancellation is reported and closes the dialog, while a refusal below is reported and
    // leaves it open with the gateway's message, so the customer can try again.
    if (outcome.cancelled) {
        co_await markFailed(text(kGatewayCancelledReason));
        if (self && open_) closeWith(PaymentOutcome::cancelledOutcome());
        co_return;
    }
    if (!outcome.success) {
        co_await markFailed(outcome.message);
        if (!self || !open_) co_return;
        busy_ = false;
        statusMessage_ = outcome.message;
        notify();
        co_return;
    }
    co_await verifyThenFinish(outcome, kNotVerifiedText);
}

// Takes the outcome by value so that it lives in this coroutine's frame; verify() only holds a
// reference to it across its own waits.
QCoro::Task<void> InAppCustomCheckoutDialogState::verifyThenFinish(PaymentOutcome outcome, const char* notVerifiedText) {
    QPointer<InAppCustomCheckoutDialogState> self(this);
    busy_ = false;
    processing_ = true;
    statusMessage_.reset();
    notify();
    const bool verified = co_await verify(outcome);
    if (!self || !open_) co_return;
    if (!verified) {
        processing_ = false;
        statusMessage_ = text(notVerifiedText);
        notify();
        co_return;
    }
    // Claimed only after the server agreed, so a refusal leaves nothing to release. A poll started
    // earlier by the hosted link may have completed the payment during the wait.
    if (!claimCompletion()) co_return;
    co_await finishPaid(outcome, kCloseDelayMs);
}

// Callers must hold the completion claim. The result is stored and shown first, then the dialog
// stays for the given delay, 1000 ms after the gateway-first route and 700 ms otherwise before
// scaling.
QCoro::Task<void> InAppCustomCheckoutDialogState::finishPaid(PaymentOutcome outcome, int delayMs) {
    QPointer<InAppCustomCheckoutDialogState> self(this);
    pollTimer_->stop();
    busy_ = false;
    processing_ = false;
    paid_ = true;
    showFailedBanner_ = false;
    waitingForPage_ = false;
    statusMessage_.reset();
    result_ = std::move(outcome);
    notify();
    co_await pause(delayMs);
    if (self && open_) closeWith(*result_);
}

// Testing and setting need no lock because everything runs on one thread and there is no wait
// between them. A caller that gets false must not change the payment state.
bool InAppCustomCheckoutDialogState::claimCompletion() {
    if (completionClaimed_ || paid_) return false;
    completionClaimed_ = true;
    return true;
}

QCoro::Task<bool> InAppCustomCheckoutDialogState::verify(const PaymentOutcome& outcome) {
    if (!session_.verificationUrl || session_.verificationUrl->isEmpty()) {
        // Ids made on this machine prove nothing by themselves: the server's status decides.
        if (outcome.madeOnClient) co_return co_await checkStatusSilently();
        co_return true;
    }
    const std::optional<QString> path = cleanUrl(*session_.verificationUrl);
    // An address outside the API counts as not verified, and nothing is sent to it.
    if (!path) co_return false;
    const Outcome<Json> reply = co_await attempt(api_.post(*path, InAppCheckout::verificationBody(session_, outcome)));
    // A verification answered with success but unreadable says nothing either way: only the
    // server's status can call the payment made.
    if (!reply.ok() && AcceptedReplyError::is(reply.error)) co_return co_await checkStatusSilently();
    if (!reply.ok()) co_return false;
    const Json& answer = *reply.value;
    // No body at all is the server's plain yes.
    if (answer.is_null()) co_return true;
    // A reply that is neither empty nor an object carries no flags to read, so the decision falls
    // to the status check.
    if (!answer.is_object()) co_return co_await checkStatusSilently();
    const Json& verified = json::at(answer, "verified");
    const Json& paid = json::at(answer, "paid");
    // One explicit false is enough to refuse: verified true with paid false gives false. Flags
    // that are not booleans are not taken as a refusal.
    if ((verified.is_boolean() && !verified.get<bool>()) || (paid.is_boolean() && !paid.get<bool>())) co_return false;
    co_return true;
}

// Does nothing when the session has no failure address or it lies outside the API. The token and
// the reason replace entries of the same name in the session's body.
QCoro::Task<void> InAppCustomCheckoutDialogState::markFailed(const QString& reason) {
    if (!session_.failureUrl || session_.failureUrl->isEmpty()) co_return;
    const std::optional<QString> path = cleanUrl(*session_.failureUrl);
    if (!path) co_return;
    Json body = session_.failureBody.is_object() ? session_.failureBody : Json::object();
    body["checkout_token"] = session_.callbackToken.toStdString();
    body["reason"] = reason.toStdString();
    // The outcome is discarded on purpose of the flow: callers go on to close or reset the dialog
    // whether or not the report arrived.
    co_await attempt(api_.post(*path, std::move(body)));
}

// Returns true only for an object whose "paid" is the boolean true. A missing order id, a failed
// request and an unpaid order all give false, so false means not known to be paid rather than
// refused.
QCoro::Task<bool> InAppCustomCheckoutDialogState::checkStatusSilently() {
    const std::optional<QString> orderId = statusOrderOf(session_);
    if (!orderId) co_return false;
    // The id is percent-encoded so that its characters cannot end or extend the query: "A/B 1" is
    // sent as "A%2FB%201".
    const QString path = QStringLiteral("/payments/status?order_id=") + QString::fromLatin1(QUrl::toPercentEncoding(*orderId));
    const Outcome<Json> reply = co_await attempt(api_.get(path));
    if (!reply.ok() || !reply.value->is_object()) co_return false;
    const Json& paid = json::at(*reply.value, "paid");
    co_return paid.is_boolean() && paid.get<bool>();
}

// Stopping first makes a repeated call restart the interval, and a closed dialog does not start
// polling again.
void InAppCustomCheckoutDialogState::startAutoPolling() {
    pollTimer_->stop();
    if (!open_) return;
    pollTimer_->start(intervals_.scaledMs(kPollIntervalMs));
}

QCoro::Task<void> InAppCustomCheckoutDialogState::pollOnce() {
    QPointer<InAppCustomCheckoutDialogState> self(this);
    pollInFlight_ = true;
    const bool found = co_await checkStatusSilently();
    // The flag is a member, so it can be reset only once the object is known to exist. It is reset
    // before the other exits, or the timer would skip each later tick.
    if (!self) co_return;
    pollInFlight_ = false;
    if (!found || !open_ || paid_) co_return;
    // The timer stops only when this finding completes the payment: a gateway verification still
    // running may yet be refused, and the poll must then go on.
    co_await completePaymentSuccess();
}

// Shared by the poll, the closed-page button and the return to the foreground, each of which calls
// it after the status check said paid. If two of them find the payment together, the second fails
// to claim and leaves.
QCoro::Task<void> InAppCustomCheckoutDialogState::completePaymentSuccess() {
    if (!open_ || !claimCompletion()) co_return;
    QPointer<InAppCustomCheckoutDialogState> self(this);
    pollTimer_->stop();
    const PaymentOutcome outcome{true, false, std::nullopt, statusOrderOf(session_), std::nullopt, text(kSuccessText), false};
    co_await verify(outcome);
    if (!self || !open_) co_return;
    co_await finishPaid(outcome, kCloseDelayMs);
}

std::optional<QString> InAppCustomCheckoutDialogState::cleanUrl(const QString& url) const {
    return callbackPath(url, api_.baseUrl());
}

// Returns nothing when the browser was opened, otherwise the text that says why it was not.
std::optional<QString> InAppCustomCheckoutDialogState::openLink(const QString& link) {
    if (!UrlLauncher::isWebLink(QUrl(link.trimmed(), QUrl::StrictMode))) return text(kNotWebLinkText);
    if (!urls_.openWebLink(link)) return text(kBrowserRefusedText);
    return std::nullopt;
}

QCoro::Task<void> InAppCustomCheckoutDialogState::closeCheckout() {
    if (!open_ || !choosing() || closing_) co_return;
    // Reporting takes a server round trip during which choosing() is still true; this flag makes a
    // second press do nothing instead of reporting twice.
    closing_ = true;
    QPointer<InAppCustomCheckoutDialogState> self(this);
    co_await markFailed(text(kClosedReason));
    if (self && open_) closeWith(PaymentOutcome::cancelledOutcome());
}

void InAppCustomCheckoutDialogState::openHostedLink() {
    if (!open_ || !choosing() || !session_.paymentLink || session_.paymentLink->isEmpty()) return;
    startAutoPolling();
    tabOpened_ = true;
    processing_ = true;
    statusMessage_ = text(kWaitingForLinkText);
    // A reason here replaces the waiting text set just above.
    if (const std::optional<QString> reason = openLink(*session_.paymentLink)) {
        statusMessage_ = text(kCouldNotOpenLinkPrefix) + *reason;
    }
    notify();
}

// Makes choosing() true again unless the payment is already paid. The method, the entered details
// and a running poll are kept, so a late confirmation can still complete the earlier attempt.
void InAppCustomCheckoutDialogState::retryPayment() {
    if (!open_) return;
    showFailedBanner_ = false;
    busy_ = false;
    processing_ = false;
    statusMessage_.reset();
    tabOpened_ = false;
    waitingForPage_ = false;
    notify();
}

// Unlike closeCheckout(), this does not need choosing(), so it also works while an attempt is
// marked as processing.
QCoro::Task<void> InAppCustomCheckoutDialogState::goBack() {
    if (!open_ || closing_) co_return;
    closing_ = true;
    QPointer<InAppCustomCheckoutDialogState> self(this);
    co_await markFailed(text(kBackReason));
    if (self && open_) {
        closeWith(PaymentOutcome{false, false, std::nullopt, std::nullopt, std::nullopt, text(kCancelledByUserText), false});
    }
}

// Clearing tabOpened_ also means that later returns to the foreground start no further checks
// until a link is opened again. The poll is not stopped.
void InAppCustomCheckoutDialogState::showTabClosed() {
    tabOpened_ = false;
    waitingForPage_ = false;
    processing_ = false;
    busy_ = false;
    showFailedBanner_ = true;
    statusMessage_ = text(kTabClosedText);
    notify();
}

QCoro::Task<void> InAppCustomCheckoutDialogState::pageClosed() {
    if (!open_ || !waitingForPage_ || paid_ || checkingPage_) co_return;
    QPointer<InAppCustomCheckoutDialogState> self(this);
    // Blocks a second check while this one waits, and the notification lets the dialog show that
    // it is running.
    checkingPage_ = true;
    notify();
    const bool found = co_await checkStatusSilently();
    if (!self) co_return;
    checkingPage_ = false;
    if (!open_ || paid_) co_return;
    if (found) {
        co_await completePaymentSuccess();
        co_return;
    }
    if (completionClaimed_) co_return;
    showTabClosed();
}

QCoro::Task<void> InAppCustomCheckoutDialogState::returnedToForeground() {
    if (!open_ || !tabOpened_ || paid_) co_return;
    QPointer<InAppCustomCheckoutDialogState> self(this);
    co_await pause(kReturnCheckDelayMs);
    if (!self || !open_ || paid_) co_return;
    const bool found = co_await checkStatusSilently();
    if (!self || !open_ || paid_) co_return;
    if (found) {
        co_await completePaymentSuccess();
        co_return;
    }
    // Another path may be verifying the payment at this moment, so the failed banner must not
    // appear over it.
    if (completionClaimed_) co_return;
    showTabClosed();
}

QCoro::Task<void> InAppCustomCheckoutDialogState::pause(int ms) {
    // stopped is emitted only once, so a wait begun after shutdown would miss it and run for its
    // full time.
    if (!open_) co_return;
    // The timer lives in this coroutine's frame, which stays alive while suspended, so the
    // reference that Pause holds remains valid until the wait ends.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(intervals_.scaledMs(ms));
    co_await Pause{timer, this};
}

void InAppCustomCheckoutDialogState::closeWith(const PaymentOutcome& outcome) {
    if (!open_) return;
    // The argument can be a reference to result_, and a handler of finished may delete this
    // object. The local copy stays valid through the emit.
    const PaymentOutcome handed = outcome;
    shutDown();
    Q_EMIT finished(handed);
}

void InAppCustomCheckoutDialogState::shutDown() {
    if (!open_) return;
    // Cleared before anything else so that whatever the steps below trigger already sees a closed
    // dialog, and a nested call returns at once. Waking the paused steps comes last, when the
    // timer, the gateway and the card texts have been dealt with.
    open_ = false;
    pollTimer_->stop();
    if (lifecycle_) disconnect(lifecycle_, nullptr, this, nullptr);
    if (gateway_) gateway_->dispose();
    card_ = {};
    Q_EMIT stopped();
}
