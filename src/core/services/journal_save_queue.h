#pragma once

#include "core/app/async.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// The end of one queued save, which the next one waits for.
class JournalSaveGate : public QObject {
    Q_OBJECT
public:
    bool open = false;
    void release() {
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// Runs saves strictly one after another in the order they were queued, so two saves of the same
// journal never overlap however fast the user changes it. A failed save reaches its own caller
// and never blocks the saves queued after it.
class JournalSaveQueue : public QObject {
    Q_OBJECT
public:
    explicit JournalSaveQueue(QObject* parent = nullptr);

    // Saves queued or running; above 0 the journal shows that it is saving.
    int pendingCount() const { return pending_; }

    template <typename T>
    QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> job) {
        QPointer<JournalSaveQueue> self(this);
        auto previous = tail_;
        auto gate = std::make_shared<JournalSaveGate>();
        tail_ = gate;
        ++pending_;
        if (!previous->open) co_await qCoro(previous.get(), &JournalSaveGate::opened);
        auto outcome = co_await attempt(job());
        if (self) {
            --self->pending_;
            Q_EMIT self->pendingChanged();
        }
        gate->release();
        if (outcome.error) std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<T>) co_return std::move(*outcome.value);
    }

Q_SIGNALS:
    void pendingChanged();

private:
    std::shared_ptr<JournalSaveGate> tail_;
    int pending_ = 0;
};
