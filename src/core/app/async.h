#pragma once

#include <QCoroTask>
#include <QDebug>

#include <exception>
#include <functional>

// Starts a task that nobody awaits. QCoro drops an exception thrown by such a task without a
// word, so the runner catches it and hands it to onError (or prints only the failure's type).
inline QCoro::Task<void> fireAndForget(QCoro::Task<void> task,
                                       std::function<void(std::exception_ptr)> onError = nullptr) {
    try {
        co_await std::move(task);
    } catch (...) {
        if (onError) {
            onError(std::current_exception());
        } else {
            // Messages may carry server text; print no more than that a task failed.
            qWarning("A background task failed.");
        }
    }
}
