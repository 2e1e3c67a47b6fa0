/*
 * Checks the helpers that let a plain test function drive coroutines. runTask runs a QCoro task to
 * its end and gives back an AsyncResult that holds either the value or the captured exception, and
 * waitUntil waits for a condition while events are processed. Small coroutines that return or
 * throw, some of them after a 10 ms suspension, supply the cases.
 */
#include "support/async_test.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answerAfterWait() {
  co_await QCoro::sleepFor(10ms);
  co_return 42;
}

// Throwing after a suspension is the case where a bare QCoro::waitFor never returns.
QCoro::Task<int> failAfterWait() {
  co_await QCoro::sleepFor(10ms);
  throw std::runtime_error("late failure");
}

QCoro::Task<int> failAtOnce() {
  throw std::invalid_argument("early failure");
  // Not reached, but this keyword makes the function a coroutine. Without it the throw would leave
  // the call itself, before runTask had a task to take the exception from.
  co_return 0;
}

QCoro::Task<void> finishAfterWait(bool* done) {
  co_await QCoro::sleepFor(10ms);
  *done = true;
}

QCoro::Task<void> failVoidAfterWait() {
  co_await QCoro::sleepFor(10ms);
  throw std::logic_error("void failure");
}

}  // namespace

class AsyncTestTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void returnsTheValue() {
    const AsyncResult<int> result = runTask(answerAfterWait());
    QVERIFY(result.ok());
    QVERIFY(!result.error);
    QCOMPARE(*result.value, 42);
  }

  void capturesAnExceptionThrownAfterSuspending() {
    const AsyncResult<int> result = runTask(failAfterWait());
    QVERIFY(!result.ok());
    QVERIFY(!result.value);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(result.error));
  }

  void capturesAnExceptionThrownAtOnce() {
    const AsyncResult<int> result = runTask(failAtOnce());
    QVERIFY(!result.ok());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, std::rethrow_exception(result.error));
  }

  void voidTaskRunsToCompletion() {
    bool done = false;
    // A void task has no value to hold, so std::monostate fills the place and ok() works as for
    // other tasks.
    const AsyncResult<std::monostate> result = runTask(finishAfterWait(&done));
    QVERIFY(result.ok());
    QVERIFY(done);
  }

  void voidTaskFailure() {
    const AsyncResult<std::monostate> result = runTask(failVoidAfterWait());
    QVERIFY(!result.ok());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, std::rethrow_exception(result.error));
  }

  void waitUntilSpinsTheEventLoop() {
    bool fired = false;
    QTimer::singleShot(20, this, [&fired] { fired = true; });
    QVERIFY(waitUntil([&fired] { return fired; }));
  }

  void waitUntilGivesUp() {
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!waitUntil([] { return false; }, 100));
    // Just a lower bound: a busy machine may return later than 100 ms.
    QVERIFY(clock.elapsed() >= 100);
  }
};

QTEST_GUILESS_MAIN(AsyncTestTest)
#include "async_test_test.moc"
