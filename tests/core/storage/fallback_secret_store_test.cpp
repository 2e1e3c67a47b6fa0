// The fallback in front of the desktop's secret store: a store that works is used as it is; one
// that fails or does not answer is given up for the rest of the run, with every value kept in
// memory, no failure reaching the caller and no call waiting longer than the time-out.

#include "core/api/api_errors.h"
#include "core/storage/fallback_secret_store.h"
#include "core/storage/token_storage.h"
#include "support/async_test.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QTest>

namespace {

// Lets a held call of the store go on.
class Gate : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void opened();
};

enum class Mode { works, fails, silent };

// A desktop store that works, fails, or holds every call until its gate opens (and then works).
// Its state is shared, so a held call can still finish after the store itself is gone, as a
// keychain job does.
class ScriptedStore final : public SecretStore {
public:
  struct State {
    Mode mode = Mode::works;
    QStringList calls;
    QHash<QString, QString> values;
    Gate gate;
  };

  QCoro::Task<std::optional<QString>> read(const QString& key) override {
    const std::shared_ptr<State> s = state;
    s->calls << QStringLiteral("read ") + key;
    co_await hold(s);
    if (s->mode == Mode::fails) throw SecretStoreError(QStringLiteral("Object does not exist at path /org/freedesktop/secrets/collection/login"));
    co_return s->values.contains(key) ? std::optional<QString>(s->values.value(key)) : std::nullopt;
  }
  QCoro::Task<void> write(const QString& key, const QString& value) override {
    const std::shared_ptr<State> s = state;
    const QString k = key;
    const QString v = value;
    s->calls << QStringLiteral("write ") + k;
    co_await hold(s);
    if (s->mode == Mode::fails) throw SecretStoreError(QStringLiteral("Could not connect: No such file or directory"));
    s->values.insert(k, v);
  }
  QCoro::Task<void> remove(const QString& key) override {
    const std::shared_ptr<State> s = state;
    const QString k = key;
    s->calls << QStringLiteral("remove ") + k;
    co_await hold(s);
    if (s->mode == Mode::fails) throw SecretStoreError(QStringLiteral("Could not connect: No such file or directory"));
    s->values.remove(k);
  }

  std::shared_ptr<State> state = std::make_shared<State>();

private:
  static QCoro::Task<void> hold(std::shared_ptr<State> s) {
    if (s->mode != Mode::silent) co_return;
    co_await qCoro(&s->gate, &Gate::opened);
  }
};

struct Fixture {
  explicit Fixture(Mode mode, std::chrono::milliseconds timeout = std::chrono::milliseconds(200)) {
    auto owned = std::make_unique<ScriptedStore>();
    desktop = owned->state;
    desktop->mode = mode;
    store = std::make_unique<FallbackSecretStore>(std::move(owned), timeout);
    store->setOnGivenUp([this] { ++givenUp; });
  }
  std::shared_ptr<ScriptedStore::State> desktop;
  std::unique_ptr<FallbackSecretStore> store;
  int givenUp = 0;
};

std::optional<QString> readValue(SecretStore& store, const QString& key) {
  auto result = runTask(store.read(key));
  return result.ok() ? *result.value : std::optional<QString>(QStringLiteral("<read failed>"));
}

}  // namespace

class FallbackSecretStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void workingStoreIsUsedAsItIs();
  void failingStoreIsGivenUpForTheRun_data();
  void failingStoreIsGivenUpForTheRun();
  void silentStoreIsGivenUpAfterTheTimeOut();
  void lateAnswerAfterTheStoreIsGoneIsHarmless();
};

void FallbackSecretStoreTest::workingStoreIsUsedAsItIs() {
  Fixture f(Mode::works);
  f.desktop->values.insert(QStringLiteral("kept"), QStringLiteral("from last run"));
  QCOMPARE(readValue(*f.store, QStringLiteral("kept")), QStringLiteral("from last run"));
  QVERIFY(runTask(f.store->write(QStringLiteral("k"), QStringLiteral("v"))).ok());
  QCOMPARE(f.desktop->values.value(QStringLiteral("k")), QStringLiteral("v"));
  QVERIFY(runTask(f.store->remove(QStringLiteral("kept"))).ok());
  QVERIFY(!f.desktop->values.contains(QStringLiteral("kept")));
  QCOMPARE(readValue(*f.store, QStringLiteral("kept")), std::nullopt);
  QVERIFY(f.store->remembers());
  QCOMPARE(f.givenUp, 0);
}

void FallbackSecretStoreTest::failingStoreIsGivenUpForTheRun_data() {
  QTest::addColumn<QString>("firstCall");
  QTest::newRow("read fails") << "read";
  QTest::newRow("write fails") << "write";
  QTest::newRow("remove fails") << "remove";
}

void FallbackSecretStoreTest::failingStoreIsGivenUpForTheRun() {
  QFETCH(QString, firstCall);
  Fixture f(Mode::works);
  // The device id read while the store still worked survives its loss.
  f.desktop->values.insert(TokenStorage::kDeviceIdKey, QStringLiteral("123-abcdefghi"));
  TokenStorage tokens(*f.store);
  QCOMPARE(runTask(tokens.getOrCreateDeviceId()).value, QStringLiteral("123-abcdefghi"));

  f.desktop->mode = Mode::fails;
  std::exception_ptr failure;
  if (firstCall == QLatin1String("read")) failure = runTask(tokens.getAccessToken()).error;
  if (firstCall == QLatin1String("write")) failure = runTask(tokens.saveTokens(QStringLiteral("a"), QStringLiteral("r"))).error;
  if (firstCall == QLatin1String("remove")) failure = runTask(tokens.clear()).error;
  QVERIFY(!failure);
  QVERIFY(!f.store->remembers());
  QCOMPARE(f.givenUp, 1);
  const qsizetype callsSoFar = f.desktop->calls.size();

  // From now on the run keeps its values in memory and does not ask the store again.
  QVERIFY(runTask(tokens.saveTokens(QStringLiteral("access"), QStringLiteral("refresh"))).ok());
  QCOMPARE(runTask(tokens.getAccessToken()).value, std::optional<QString>(QStringLiteral("access")));
  QCOMPARE(runTask(tokens.getRefreshToken()).value, std::optional<QString>(QStringLiteral("refresh")));
  QCOMPARE(runTask(tokens.getOrCreateDeviceId()).value, QStringLiteral("123-abcdefghi"));
  QVERIFY(runTask(tokens.clear()).ok());
  QCOMPARE(readValue(*f.store, TokenStorage::kAccessTokenKey), std::nullopt);
  QCOMPARE(f.desktop->calls.size(), callsSoFar);
  QVERIFY(!f.desktop->values.contains(TokenStorage::kAccessTokenKey));
  QCOMPARE(f.givenUp, 1);
}

void FallbackSecretStoreTest::silentStoreIsGivenUpAfterTheTimeOut() {
  Fixture f(Mode::silent, std::chrono::milliseconds(150));
  TokenStorage tokens(*f.store);

  QElapsedTimer clock;
  clock.start();
  const auto id = runTask(tokens.getOrCreateDeviceId());
  QVERIFY(id.ok());
  // One read waited out its time; the write that follows no longer asks the store.
  QVERIFY(clock.elapsed() >= 140);
  // Its own time-out, not the default one, however loaded the machine.
  QVERIFY2(clock.elapsed() < FallbackSecretStore::kDefaultTimeout.count() / 2, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(f.desktop->calls, QStringList{QStringLiteral("read ") + TokenStorage::kDeviceIdKey});
  QVERIFY(!f.store->remembers());
  QCOMPARE(f.givenUp, 1);
  QCOMPARE(runTask(tokens.getOrCreateDeviceId()).value, id.value);

  // The store answers at last: the run stays with what it has.
  Q_EMIT f.desktop->gate.opened();
  QTest::qWait(20);
  QVERIFY(waitForPosted());
  QVERIFY(!f.store->remembers());
  QCOMPARE(runTask(tokens.getOrCreateDeviceId()).value, id.value);
  QCOMPARE(f.givenUp, 1);
}

void FallbackSecretStoreTest::lateAnswerAfterTheStoreIsGoneIsHarmless() {
  std::shared_ptr<ScriptedStore::State> desktop;
  {
    Fixture f(Mode::silent, std::chrono::milliseconds(5000));
    desktop = f.desktop;
    // The caller starts a write and the whole store goes before the desktop answers.
    auto pending = f.store->write(QStringLiteral("k"), QStringLiteral("v"));
    Q_UNUSED(pending);
  }
  Q_EMIT desktop->gate.opened();
  QVERIFY(waitUntil([&] { return desktop->values.value(QStringLiteral("k")) == QStringLiteral("v"); }));
  QCOMPARE(desktop->values.value(QStringLiteral("k")), QStringLiteral("v"));
}

QTEST_GUILESS_MAIN(FallbackSecretStoreTest)
#include "fallback_secret_store_test.moc"
