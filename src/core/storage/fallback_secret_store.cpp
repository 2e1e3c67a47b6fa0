#include "core/storage/fallback_secret_store.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"

#include <QCoroSignal>
#include <QObject>

// Tells a waiting call that the store has answered.
class SecretStoreAnswer : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void arrived();
};

namespace {

template <typename T>
struct Call {
    SecretStoreAnswer answer;
    std::optional<Outcome<T>> outcome;
};

// Runs a call of the store to its end, even after its caller stopped waiting: a keychain job
// cannot be cancelled, and a late answer must land somewhere harmless.
template <typename T>
QCoro::Task<void> follow(QCoro::Task<Outcome<T>> task, std::shared_ptr<Call<T>> call) {
    Outcome<T> outcome = co_await std::move(task);
    call->outcome = std::move(outcome);
    Q_EMIT call->answer.arrived();
}

// Why the store gave no usable answer.
QString failureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SecretStoreError& e) {
        return e.detail();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

// The store's answer within the time-out; an outcome without a value carries the reason in
// `failure`.
template <typename T>
struct Answer {
    std::optional<T> value;
    QString failure;
};

template <typename T>
QCoro::Task<Answer<T>> within(QCoro::Task<Outcome<T>> task, std::chrono::milliseconds timeout) {
    auto call = std::make_shared<Call<T>>();
    // Runs on by itself; the store may even have answered already.
    QCoro::Task<void> running = follow(std::move(task), call);
    Q_UNUSED(running);
    if (!call->outcome) co_await qCoro(&call->answer, &SecretStoreAnswer::arrived, timeout);
    Answer<T> answer;
    if (!call->outcome) {
        answer.failure = QStringLiteral("no answer within %1 ms").arg(timeout.count());
    } else if (call->outcome->ok()) {
        answer.value = std::move(call->outcome->value);
    } else {
        answer.failure = failureOf(call->outcome->error);
    }
    co_return answer;
}

}  // namespace

FallbackSecretStore::FallbackSecretStore(std::unique_ptr<SecretStore> store, std::chrono::milliseconds timeout)
    : store_(std::move(store)), timeout_(timeout) {}

FallbackSecretStore::~FallbackSecretStore() = default;

QCoro::Task<std::optional<QString>> FallbackSecretStore::read(const QString& key) {
    if (!inMemory_) {
        const std::weak_ptr<int> alive = life_;
        QCoro::Task<Outcome<std::optional<QString>>> call = attempt(store_->read(key));
        Answer<std::optional<QString>> answer = co_await within(std::move(call), timeout_);
        if (alive.expired()) co_return std::nullopt;
        if (answer.value) {
            if (*answer.value) {
                known_.insert(key, **answer.value);
            } else {
                known_.remove(key);
            }
            co_return *answer.value;
        }
        giveUp(answer.failure);
    }
    const auto it = known_.constFind(key);
    if (it == known_.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> FallbackSecretStore::write(const QString& key, const QString& value) {
    if (!inMemory_) {
        const std::weak_ptr<int> alive = life_;
        QCoro::Task<Outcome<std::monostate>> call = attempt(store_->write(key, value));
        Answer<std::monostate> answer = co_await within(std::move(call), timeout_);
        if (alive.expired()) co_return;
        if (!answer.value) giveUp(answer.failure);
    }
    known_.insert(key, value);
}

QCoro::Task<void> FallbackSecretStore::remove(const QString& key) {
    if (!inMemory_) {
        const std::weak_ptr<int> alive = life_;
        QCoro::Task<Outcome<std::monostate>> call = attempt(store_->remove(key));
        Answer<std::monostate> answer = co_await within(std::move(call), timeout_);
        if (alive.expired()) co_return;
        if (!answer.value) giveUp(answer.failure);
    }
    known_.remove(key);
}

void FallbackSecretStore::giveUp(const QString& why) {
    if (inMemory_) return;
    inMemory_ = true;
    // For the developer's log only: the store's own words never reach a screen.
    qWarning("The system keyring cannot be used (%s); this run keeps its sign-in in memory only.", qPrintable(why));
    if (onGivenUp_) onGivenUp_();
}

#include "fallback_secret_store.moc"
