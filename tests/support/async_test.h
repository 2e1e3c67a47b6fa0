#pragma once

// Helpers that let a Qt Test function wait for coroutines and conditions.
//
// QCoro::waitFor never returns when the awaited task throws, so tasks are run through a
// wrapper coroutine that catches everything and reports the exception as a value instead.

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

template<typename T>
struct AsyncResult {
  std::optional<T> value;
  std::exception_ptr error;

  bool ok() const { return !error && value.has_value(); }
};

namespace async_test_detail {

template<typename T>
QCoro::Task<AsyncResult<T>> catching(QCoro::Task<T> task) {
  AsyncResult<T> result;
  try {
    result.value.emplace(co_await std::move(task));
  } catch (...) {
    result.error = std::current_exception();
  }
  co_return result;
}

inline QCoro::Task<AsyncResult<std::monostate>> catchingVoid(QCoro::Task<void> task) {
  AsyncResult<std::monostate> result;
  try {
    co_await std::move(task);
    result.value.emplace();
  } catch (...) {
    result.error = std::current_exception();
  }
  co_return result;
}

}  // namespace async_test_detail

// Runs the task to completion in a nested event loop and hands back its value or its exception.
template<typename T>
  requires(!std::is_void_v<T>)
AsyncResult<T> runTask(QCoro::Task<T> task) {
  return QCoro::waitFor(async_test_detail::catching<T>(std::move(task)));
}

inline AsyncResult<std::monostate> runTask(QCoro::Task<void> task) {
  return QCoro::waitFor(async_test_detail::catchingVoid(std::move(task)));
}

// Spins the event loop until the condition holds or the time runs out; true when it held.
inline bool waitUntil(std::function<bool()> cond, int timeoutMs = 5000) {
  return QTest::qWaitFor([&cond] { return cond(); }, timeoutMs);
}
