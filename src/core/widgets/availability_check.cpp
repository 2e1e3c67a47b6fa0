/*
 * Turns keystrokes into one delayed request and its answer into an error text. setText() stores
 * the normalised value and restarts the timer, fire() hands that value to check(), and check()
 * records the verdict through setTakenError(), which tells listeners by changed(). The stored
 * value ties the steps together: a reply counts only while it still equals the value that was
 * sent.
 */
#include "core/widgets/availability_check.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"

#include <QPointer>
#include <QTimer>

QCoro::Task<Json> requestAvailability(ApiClient& api, QString email, QString phoneNumber) {
    ApiPath::QueryItems query;
    if (!email.isEmpty()) query.append({QStringLiteral("email"), email});
    if (!phoneNumber.isEmpty()) query.append({QStringLiteral("phone_number"), phoneNumber});
    co_return co_await api.get(ApiPath::withQuery(QStringLiteral("/auth/check-availability"), ApiPath::queryPercent(query)),
                               false);
}

// A reply with the key set to false gives true; the string "false", a number or null gives false.
bool availabilityReportsTaken(const Json& reply, std::string_view availableKey) {
    const Json& value = json::at(reply, availableKey);
    return value.is_boolean() && !value.get<bool>();
}

// The client and the intervals are kept by reference, so both must outlive this object.
AvailabilityCheck::AvailabilityCheck(Kind kind, ApiClient& api, const TimerIntervals& intervals, QObject* parent)
    : QObject(parent), kind_(kind), api_(api), intervals_(intervals), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &AvailabilityCheck::fire);
}

AvailabilityCheck::AvailabilityCheck(Kind kind, ServiceRegistry& services, QObject* parent)
    : AvailabilityCheck(kind, services.get<ApiClient>(), services.get<TimerIntervals>(), parent) {}

QString AvailabilityCheck::normalized(const QString& typed) const {
    return kind_ == Kind::email ? typed.trimmed().toLower() : typed.trimmed();
}

bool AvailabilityCheck::isCheckable(const QString& value) const {
    if (kind_ == Kind::email) return value.contains(QLatin1Char('@')) && value.contains(QLatin1Char('.'));
    return value.size() == 10;
}

void AvailabilityCheck::setText(const QString& typed) {
    current_ = normalized(typed);
    // Stopped first, so text that has just become uncheckable sends nothing. Its old error goes at
    // once, while checkable text keeps the earlier error until its own reply arrives.
    timer_->stop();
    if (isCheckable(current_)) {
        // Each change starts the wait again: at an unscaled 350 ms, changes at 0, 200 and 300 ms
        // send one request, at 650 ms.
        timer_->start(qMax(0, intervals_.scaledMs(kDelayMs)));
    } else if (takenError_) {
        setTakenError(std::nullopt);
    }
}

void AvailabilityCheck::cancel() { timer_->stop(); }

void AvailabilityCheck::setTakenError(std::optional<QString> error) {
    // An equal verdict is dropped here, so changed() means the error really differs.
    if (takenError_ == error) return;
    takenError_ = std::move(error);
    Q_EMIT changed();
}

void AvailabilityCheck::fire() {
    fireAndForget(check(current_), [](std::exception_ptr) {
        // A background look-up that fails changes nothing; the check before sending codes runs anyway.
    });
}

QCoro::Task<void> AvailabilityCheck::check(QString value) {
    // The object may be destroyed while the request runs. After the wait this pointer is tested
    // before any member is read, and the value is the coroutine's own copy.
    QPointer<AvailabilityCheck> self(this);
    const bool email = kind_ == Kind::email;
    const Json reply = co_await requestAvailability(api_, email ? value : QString(), email ? QString() : value);
    // The field may have changed while the request ran: an answer about other text is stale.
    if (!self || current_ != value || !reply.is_object()) co_return;
    if (availabilityReportsTaken(reply, email ? "email_available" : "phone_available")) {
        const QString serverText = json::text(json::at(reply, email ? "email_error" : "phone_error"));
        const QString fallback = email ? QStringLiteral("This email is already in use.")
                                       : QStringLiteral("This mobile number is already in use.");
        // The server's wording wins; the fixed text stands in when it sent none.
        setTakenError(serverText.isEmpty() ? fallback : serverText);
    } else {
        setTakenError(std::nullopt);
    }
}
