#pragma once

// Helpers that let a Qt Test function wait for coroutines and conditions.
//
// QCoro::waitFor never returns when the awaited task throws, so tasks are run through a
// wrapper coroutine that catches everything and reports the exception as a value instead.

#include "core/app/async.h"

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

// The outcome of a task run to completion by a test.
template<typename T>
using AsyncResult = Outcome<T>;

// Runs the task to completion in a nested event loop and hands back its value or its exception.
template<typename T>
  requires(!std::is_void_v<T>)
AsyncResult<T> runTask(QCoro::Task<T> task) {
  return QCoro::waitFor(attempt(std::move(task)));
}

inline AsyncResult<std::monostate> runTask(QCoro::Task<void> task) {
  return QCoro::waitFor(attempt(std::move(task)));
}

// Spins the event loop until the condition holds or the time runs out; true when it held.
inline bool waitUntil(std::function<bool()> cond, int timeoutMs = 5000) {
  return QTest::qWaitFor([&cond] { return cond(); }, timeoutMs);
}
