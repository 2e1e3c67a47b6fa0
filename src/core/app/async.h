#pragma once

#include <QCoroTask>
#include <QDebug>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

// What a task ended with: its value, or the exception it threw.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return !error && value.has_value(); }
};

// Awaits a task and hands back its outcome instead of throwing, so a caller can first check that
// its object still exists and then deal with a failure.
template <typename T>
    requires(!std::is_void_v<T>)
QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

inline QCoro::Task<Outcome<std::monostate>> attempt(QCoro::Task<void> task) {
    Outcome<std::monostate> outcome;
    try {
        co_await std::move(task);
        outcome.value.emplace();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Starts a task that nobody awaits. QCoro drops an exception thrown by such a task without a
// word, so the runner catches it and hands it to onError (or prints only the failure's type).
inline QCoro::Task<void> fireAndForget(QCoro::Task<void> task,
                                       std::function<void(std::exception_ptr)> onError = nullptr) {
    const Outcome<std::monostate> outcome = co_await attempt(std::move(task));
    if (!outcome.error) co_return;
    if (onError) {
        onError(outcome.error);
    } else {
        // Messages may carry server text; print no more than that a task failed.
        qWarning("A background task failed.");
    }
}
