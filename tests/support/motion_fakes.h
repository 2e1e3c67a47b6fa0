/*
 * Lets a test play sensor input into motion code without a device. The channel and pedometer fakes
 * hand each subscriber an owning subscription and keep only weak references themselves, so
 * dropping the subscription ends delivery, and sending afterwards does nothing. The tracker fake
 * is simpler: it stores its listeners for the test to call directly.
 */
#pragma once

// Motion sources that tests feed with sample sequences: the host shell's channels, the platform
// pedometer and a tracker whose listeners the test calls itself.

#include "core/services/hardware_motion_native.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>

class FakeMotionHostChannels final : public MotionHostChannels {
public:
    // The returned subscription is the sole lasting owner of the handlers; a caller that discards
    // it stops listening at once.
    std::unique_ptr<ChannelSubscription> listen(const QString& channel, EventHandler onEvent,
                                                ErrorHandler onError) override {
        // Refusal throws before anything is registered, so onError is not called and the listener
        // count stays as it was.
        if (refused.contains(channel)) throw ChannelError("no such channel");
        auto live = std::make_shared<Handlers>(Handlers{std::move(onEvent), std::move(onError)});
        streams_[channel].append(live);
        return std::make_unique<Subscription>(live);
    }
    QCoro::Task<QVariant> invokeMethod(QString channel, QString method) override {
        // The call is recorded before the empty reply, so a test can check the order of calls.
        calls.append(channel + QLatin1Char('#') + method);
        co_return QVariant();
    }

    // Delivers a message to every live listener of the channel.
    void send(const QString& channel, const QVariant& message) {
        // value() returns a copy of the list, so a handler may subscribe again during delivery
        // without upsetting this loop. The locked pointer keeps a handler alive even if it drops
        // its own subscription while running.
        for (const auto& weak : streams_.value(channel)) {
            if (auto live = weak.lock()) live->onEvent(message);
        }
    }
    void fail(const QString& channel, const QString& error) {
        for (const auto& weak : streams_.value(channel)) {
            if (auto live = weak.lock()) live->onError(error);
        }
    }
    // Ended subscriptions stay in the list as expired entries, so they are skipped here and the
    // list's size is not the answer.
    int listeners(const QString& channel) const {
        int n = 0;
        for (const auto& weak : streams_.value(channel)) n += weak.expired() ? 0 : 1;
        return n;
    }

    QStringList calls;      // "channel#method" of every method call
    QStringList refused;    // channels whose listening fails

private:
    struct Handlers {
        EventHandler onEvent;
        ErrorHandler onError;
    };
    struct Subscription final : ChannelSubscription {
        explicit Subscription(std::shared_ptr<Handlers> h) : handlers(std::move(h)) {}
        std::shared_ptr<Handlers> handlers;
    };
    QHash<QString, QList<std::weak_ptr<Handlers>>> streams_;
};

class FakePedometer final : public Pedometer {
public:
    // Only the latest subscription is remembered: a second call takes over delivery, even while
    // the first is still held. The error handler is ignored, so this fake cannot report a failure.
    std::unique_ptr<ChannelSubscription> stepCount(std::function<void(qint64)> onTotal, ErrorHandler) override {
        auto live = std::make_shared<std::function<void(qint64)>>(std::move(onTotal));
        totals_ = live;
        return std::make_unique<Holder<std::function<void(qint64)>>>(live);
    }
    std::unique_ptr<ChannelSubscription> pedestrianStatus(std::function<void(const QString&)> onStatus,
                                                          ErrorHandler) override {
        auto live = std::make_shared<std::function<void(const QString&)>>(std::move(onStatus));
        status_ = live;
        return std::make_unique<Holder<std::function<void(const QString&)>>>(live);
    }
    void sendTotal(qint64 total) {
        if (auto f = totals_.lock()) (*f)(total);
    }
    void sendStatus(const QString& status) {
        if (auto f = status_.lock()) (*f)(status);
    }
    // True while either of the two streams is held, so both must be dropped before it turns false.
    bool listening() const { return !totals_.expired() || !status_.expired(); }

private:
    // Owns one callback for as long as the subscription lives; the weak members below expire with
    // it.
    template <typename T>
    struct Holder final : ChannelSubscription {
        explicit Holder(std::shared_ptr<T> p) : held(std::move(p)) {}
        std::shared_ptr<T> held;
    };
    std::weak_ptr<std::function<void(qint64)>> totals_;
    std::weak_ptr<std::function<void(const QString&)>> status_;
};

// A tracker driven directly by the test through the listeners it was started with.
class FakeMotionTracker final : public PlatformMotionTracker {
public:
    // The listeners are set here, so a test must have the tracker started before it calls them.
    void start(StatusListener onStatus, StepListener onSteps) override {
        status = std::move(onStatus);
        steps = std::move(onSteps);
        started = true;
    }
    // Only notes the call: `started` stays true and the listeners stay set, so a test can still
    // send a late event after stopping.
    void stop() override { stopped = true; }

    StatusListener status;
    StepListener steps;
    bool started = false;
    bool stopped = false;
};
