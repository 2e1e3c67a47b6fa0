#pragma once

// Helpers that let a Qt Test function wait for coroutines and conditions.
//
// QCoro::waitFor never returns when the awaited task throws, so tasks are run through a
// wrapper coroutine that catches everything and reports the exception as a value instead.

#include "core/app/async.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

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

// The failure of a task as the exception type E; empty when it did not fail, or failed otherwise.
template<typename E>
std::optional<E> errorAs(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const E& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}

// Runs the event loop until the condition holds or the time runs out; true when it held. The
// condition is looked at again after every millisecond of events, so a wait ends as soon as the
// awaited reply or timer has been handled (QTest::qWaitFor sleeps 10 ms between its looks, which
// over the hundreds of waits of a screen test adds seconds of idle time).
inline bool waitUntil(std::function<bool()> cond, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!cond()) {
    if (deadline.hasExpired()) return cond();
    QEventLoop loop;
    QTimer::singleShot(1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    // What the last events posted (layout requests, deferred deletes) is handled before the next
    // look, as QTest::qWaitFor does, so a widget that has just appeared is laid out when found.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Runs events until everything posted before this call has run: queued calls, zero-delay timers
// and the deferred work of a widget just shown. A check that nothing follows them is then sound.
inline bool waitForPosted(int timeoutMs = 5000) {
    bool ran = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    return waitUntil([&ran] { return ran; }, timeoutMs);
}
