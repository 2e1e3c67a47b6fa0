#include "core/payments/payment_gateway.h"

#include "core/platform/platform_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <initializer_list>
#include <utility>

using namespace GatewayEvents;

namespace {

const QString kSuccessText = QStringLiteral("Payment successful.");
const QString kNoTextFallback = QStringLiteral("Payment was cancelled or could not be completed.");

// The first value under one of the keys whose text is not blank, untrimmed.
std::optional<QString> pick(const Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object()) return std::nullopt;
    for (const char* key : keys) {
        if (!json::has(object, key)) continue;
        const QString text = json::text(json::at(object, key));
        if (!text.trimmed().isEmpty()) return text;
    }
    return std::nullopt;
}

// A plain-object event: a copy of it, or of its "data" when that is itself a map.
Json unwrap(const Json& value) {
    if (!value.is_object()) return Json::object();
    const Json& inner = json::at(value, "data");
    return inner.is_object() ? inner : value;
}

bool mentionsCancel(const QString& text) { return text.toLower().contains(QLatin1String("cancel")); }

}  // namespace

// The completion of the payment in progress, shared by the wrapper and the waiting coroutine, so
// either may go first.
struct VelmoraNativeRazorpayGateway::Pending {
    std::optional<PaymentOutcome> outcome;
    std::coroutine_handle<> waiter;

    // Resumes the waiter on a later turn: an event arrives inside the checkout's own callback,
    // and the caller may close (and so destroy) that checkout as soon as it resumes.
    void finish(PaymentOutcome result, const std::shared_ptr<Pending>& self) {
        outcome = std::move(result);
        if (!waiter) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (std::coroutine_handle<> h = std::exchange(self->waiter, {})) h.resume();
            },
            Qt::QueuedConnection);
    }
};

struct VelmoraNativeRazorpayGateway::Waiter {
    std::shared_ptr<Pending> pending;
    bool await_ready() const noexcept { return pending->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
    PaymentOutcome await_resume() const { return *pending->outcome; }
};

VelmoraNativeRazorpayGateway::VelmoraNativeRazorpayGateway(std::unique_ptr<GatewayCheckout> checkout,
                                                           const Clock* clock)
    : checkoutHandle_(std::move(checkout)), clock_(clock) {
    if (!checkoutHandle_) return;
    checkoutHandle_->onSuccess([this](const SuccessEvent& event) { success(event); });
    checkoutHandle_->onError([this](const ErrorEvent& event) { failure(event); });
    checkoutHandle_->onExternalWallet([this](const ExternalWalletEvent& event) { externalWallet(event); });
}

VelmoraNativeRazorpayGateway::~VelmoraNativeRazorpayGateway() { dispose(); }

QCoro::Task<PaymentOutcome> VelmoraNativeRazorpayGateway::pay(const PaymentGatewayRequest& request) {
    if (pending_) throw PaymentStateError(QString::fromLatin1(kInProgressText));
    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    try {
        if (!checkoutHandle_ || disposed_) throw AppError(QStringLiteral("The payment window was closed."));
        checkoutHandle_->open(request.toNativeRazorpayOptions());
    } catch (const std::exception& e) {
        const QString text = dynamic_cast<const AppError*>(&e) ? static_cast<const AppError&>(e).text()
                                                               : QString::fromUtf8(e.what());
        complete({false, false, std::nullopt, std::nullopt, std::nullopt,
                  QString::fromLatin1(kStartFailedPrefix) + text, false});
    }
    // Only the shared completion is read from here on: the wrapper may be gone when this resumes.
    co_return co_await Waiter{std::move(pending)};
}

void VelmoraNativeRazorpayGateway::dispose() {
    // The checkout itself goes with the wrapper; cleared, it reports nothing more.
    if (checkoutHandle_ && !disposed_) checkoutHandle_->clear();
    disposed_ = true;
    if (std::shared_ptr<Pending> pending = std::exchange(pending_, nullptr)) {
        if (!pending->outcome) pending->finish(PaymentOutcome::cancelledOutcome(), pending);
    }
}

void VelmoraNativeRazorpayGateway::complete(PaymentOutcome outcome) {
    // A late event (nothing pending, or the payment already completed) is dropped.
    if (!pending_ || pending_->outcome) return;
    std::shared_ptr<Pending> pending = std::exchange(pending_, nullptr);
    pending->finish(std::move(outcome), pending);
}

qint64 VelmoraNativeRazorpayGateway::nowMs() const {
    return (clock_ ? clock_->nowUtc() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

void VelmoraNativeRazorpayGateway::success(const SuccessEvent& event) {
    PaymentOutcome outcome{true, false, std::nullopt, std::nullopt, std::nullopt, kSuccessText, false};
    if (const auto* record = std::get_if<Success>(&event)) {
        outcome.paymentId = record->paymentId ? record->paymentId : pick(record->data, {"razorpay_payment_id", "paymentId"});
        outcome.orderId = record->orderId ? record->orderId : pick(record->data, {"razorpay_order_id", "orderId"});
        outcome.signature = record->signature ? record->signature : pick(record->data, {"razorpay_signature", "signature"});
    } else {
        const Json object = unwrap(std::get<Json>(event));
        outcome.paymentId = pick(object, {"razorpay_payment_id", "paymentId"});
        outcome.orderId = pick(object, {"razorpay_order_id", "orderId"});
        outcome.signature = pick(object, {"razorpay_signature", "signature"});
    }
    complete(std::move(outcome));
}

void VelmoraNativeRazorpayGateway::failure(const ErrorEvent& event) {
    QString text;
    bool cancelled = false;
    if (const auto* record = std::get_if<Error>(&event)) {
        if (const auto fromError = pick(record->error, {"description", "message"})) {
            text = fromError->trimmed();
        } else if (record->message && !record->message->trimmed().isEmpty()) {
            text = record->message->trimmed();
        } else {
            text = kNoTextFallback;
        }
        const QString lower = text.toLower();
        cancelled = record->code == kCancelled || lower.contains(QLatin1String("cancel")) ||
                    lower.contains(QLatin1String("back pressed"));
    } else {
        text = pick(unwrap(std::get<Json>(event)), {"description", "message", "error"}).value_or(kNoTextFallback);
        cancelled = mentionsCancel(text);
    }
    // The fallback sentence speaks of cancelling: an error without any text counts as cancelled.
    if (cancelled) {
        complete(PaymentOutcome::cancelledOutcome());
    } else {
        complete({false, false, std::nullopt, std::nullopt, std::nullopt, text, false});
    }
}

void VelmoraNativeRazorpayGateway::externalWallet(const ExternalWalletEvent& event) {
    // The customer was only handed to a wallet app: these ids are made here, so the outcome is
    // marked and the checkout asks the server before calling it paid.
    PaymentOutcome outcome{true, false, std::nullopt, std::nullopt, std::nullopt, kSuccessText, true};
    outcome.paymentId = QStringLiteral("WALLET_") + QString::number(nowMs());
    if (const auto* record = std::get_if<ExternalWallet>(&event)) {
        const QString name = record->walletName.value_or(QString()).trimmed();
        outcome.signature = name.isEmpty() ? QStringLiteral("external_wallet_signature") : QStringLiteral("external_wallet_") + name;
    } else {
        const Json object = unwrap(std::get<Json>(event));
        const std::optional<QString> name = pick(object, {"external_wallet", "walletName"});
        outcome.orderId = pick(object, {"razorpay_order_id", "orderId"});
        outcome.signature = QStringLiteral("external_wallet_") + name.value_or(QStringLiteral("External Wallet"));
    }
    complete(std::move(outcome));
}

std::unique_ptr<VelmoraNativeRazorpayGateway> createPaymentGateway(const GatewayCheckoutMaker& make, const Clock* clock) {
    return std::make_unique<VelmoraNativeRazorpayGateway>(make ? make() : makeDesktopGatewayCheckout(), clock);
}
