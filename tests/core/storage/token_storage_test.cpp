/*
 * Runs the token storage against in-memory stores and checks both what its tasks return and what
 * the store then holds. A test builds a store, puts a TokenStorage over it and drives the returned
 * tasks to their end with runTask. The storage works on the caller's own store, so its effects can
 * be seen from outside, and the store has to be declared first so that it outlives the storage. A
 * local recording store adds what final values cannot show, namely which calls were made and in
 * what order.
 */
#include "core/api/api_errors.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "support/async_test.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Keeps values like the in-memory store and notes every call in order.
class RecordingStore final : public SecretStore {
public:
  QCoro::Task<std::optional<QString>> read(const QString& key) override {
    calls << QStringLiteral("read ") + key;
    // A missing key gives an empty optional, while a key stored with an empty text gives an
    // optional holding that text. The storage relies on this difference.
    co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
  }
  QCoro::Task<void> write(const QString& key, const QString& value) override {
    calls << QStringLiteral("write ") + key;
    values.insert(key, value);
    co_return;
  }
  QCoro::Task<void> remove(const QString& key) override {
    calls << QStringLiteral("remove ") + key;
    values.remove(key);
    co_return;
  }

  // One entry for a call, the verb and then the key, such as "write access_token". Tests clear it
  // between steps so that a comparison covers one operation.
  QStringList calls;
  QHash<QString, QString> values;
};

// The value a read gave, or a marker text when the read failed.
std::optional<QString> readValue(QCoro::Task<std::optional<QString>> task) {
  auto result = runTask(std::move(task));
  // The result wraps the store's own optional, so one dereference gives the store's answer. The
  // marker keeps a failed read from looking like "nothing stored".
  return result.ok() ? *result.value : std::optional<QString>(QStringLiteral("<read failed>"));
}

// The first group captures the digits before the hyphen, which the timestamp test turns back into
// a number.
const QRegularExpression kDeviceIdForm(QStringLiteral("^([0-9]+)-[0-9a-z]{9}$"));

}  // namespace

class TokenStorageTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void savesReadsAndClearsTokens();
  void writesAndRemovesInOrder();
  void readsGiveNoneWhenNothingStored();
  void deviceIdIsStableAcrossClear();
  void storedDeviceIdIsKept_data();
  void storedDeviceIdIsKept();
  void newDeviceIdHasTimestampAndRandomSuffix();
  void deviceIdSuffixUsesAllCharacters();
  void storeFailuresReachTheCaller();
};

void TokenStorageTest::savesReadsAndClearsTokens() {
  MemorySecretStore store;
  TokenStorage tokens(store);
  // Placed before any token so that the later clear can be shown to leave it alone.
  store.set(TokenStorage::kDeviceIdKey, QStringLiteral("1700000000000000-abcdefghi"));

  QVERIFY(runTask(tokens.saveTokens(QStringLiteral("access-1"), QStringLiteral("refresh-1"))).ok());
  QCOMPARE(readValue(tokens.getAccessToken()), std::optional<QString>(QStringLiteral("access-1")));
  QCOMPARE(readValue(tokens.getRefreshToken()), std::optional<QString>(QStringLiteral("refresh-1")));
  // The keys are spelled out here on purpose of the check: under a renamed key, tokens saved by an
  // earlier run would no longer be found.
  QCOMPARE(store.values().value(QStringLiteral("access_token")), QStringLiteral("access-1"));
  QCOMPARE(store.values().value(QStringLiteral("refresh_token")), QStringLiteral("refresh-1"));

  // An empty refresh token is stored as it is.
  QVERIFY(runTask(tokens.saveTokens(QStringLiteral("access-2"), QString())).ok());
  QCOMPARE(readValue(tokens.getAccessToken()), std::optional<QString>(QStringLiteral("access-2")));
  // QString treats null and empty as equal, so this proves that a value is present and has no
  // characters, not which of the two it is.
  QCOMPARE(readValue(tokens.getRefreshToken()), std::optional<QString>(QString()));

  QVERIFY(runTask(tokens.clear()).ok());
  QCOMPARE(readValue(tokens.getAccessToken()), std::nullopt);
  QCOMPARE(readValue(tokens.getRefreshToken()), std::nullopt);
  // One entry is left, the device id; both token keys are gone rather than set to empty texts.
  QCOMPARE(store.values().size(), 1);
  QCOMPARE(store.values().value(TokenStorage::kDeviceIdKey), QStringLiteral("1700000000000000-abcdefghi"));

  // Clearing twice is harmless.
  QVERIFY(runTask(tokens.clear()).ok());
}

void TokenStorageTest::writesAndRemovesInOrder() {
  RecordingStore store;
  TokenStorage tokens(store);

  QVERIFY(runTask(tokens.saveTokens(QStringLiteral("a"), QStringLiteral("r"))).ok());
  QCOMPARE(store.calls, QStringList({"write access_token", "write refresh_token"}));

  store.calls.clear();
  QVERIFY(runTask(tokens.clear()).ok());
  QCOMPARE(store.calls, QStringList({"remove access_token", "remove refresh_token"}));

  store.calls.clear();
  // The first call finds nothing and writes the new id. The second finds it and writes nothing,
  // but it does read again, so the id comes from the store and not from a copy in the storage.
  QVERIFY(runTask(tokens.getOrCreateDeviceId()).ok());
  QCOMPARE(store.calls, QStringList({"read velmora_device_id", "write velmora_device_id"}));
  store.calls.clear();
  QVERIFY(runTask(tokens.getOrCreateDeviceId()).ok());
  QCOMPARE(store.calls, QStringList({"read velmora_device_id"}));
}

void TokenStorageTest::readsGiveNoneWhenNothingStored() {
  MemorySecretStore store;
  TokenStorage tokens(store);
  QCOMPARE(readValue(tokens.getAccessToken()), std::nullopt);
  QCOMPARE(readValue(tokens.getRefreshToken()), std::nullopt);
}

void TokenStorageTest::deviceIdIsStableAcrossClear() {
  MemorySecretStore store;
  TokenStorage tokens(store);

  const auto first = runTask(tokens.getOrCreateDeviceId());
  QVERIFY(first.ok());
  QVERIFY(kDeviceIdForm.match(*first.value).hasMatch());
  QCOMPARE(store.values().value(TokenStorage::kDeviceIdKey), *first.value);

  QVERIFY(runTask(tokens.saveTokens(QStringLiteral("a"), QStringLiteral("r"))).ok());
  QVERIFY(runTask(tokens.clear()).ok());
  QCOMPARE(runTask(tokens.getOrCreateDeviceId()).value, first.value);

  // A second storage over the same store (the next run of the program) sees the same id.
  TokenStorage nextRun(store);
  QCOMPARE(runTask(nextRun.getOrCreateDeviceId()).value, first.value);
}

void TokenStorageTest::storedDeviceIdIsKept_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("kept");
  QTest::newRow("regular") << "1699999999123456-a1b2c3d4e" << true;
  // This text does not have the form of a generated id, yet it must survive: replacing it would
  // change the identity of an existing installation.
  QTest::newRow("any non-empty text") << "legacy id" << true;
  // An empty stored id counts as no id, so a new one is made and written over it.
  QTest::newRow("empty") << "" << false;
}

void TokenStorageTest::storedDeviceIdIsKept() {
  QFETCH(QString, stored);
  QFETCH(bool, kept);
  MemorySecretStore store;
  store.set(TokenStorage::kDeviceIdKey, stored);
  TokenStorage tokens(store);

  const auto id = runTask(tokens.getOrCreateDeviceId());
  QVERIFY(id.ok());
  if (kept) {
    QCOMPARE(*id.value, stored);
  } else {
    QVERIFY2(kDeviceIdForm.match(*id.value).hasMatch(), qPrintable(*id.value));
    QCOMPARE(store.values().value(TokenStorage::kDeviceIdKey), *id.value);
  }
}

void TokenStorageTest::newDeviceIdHasTimestampAndRandomSuffix() {
  const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
  const QString id = TokenStorage::makeDeviceId();
  // The test clock drops fractions of a millisecond, so the upper bound adds one. An id made at
  // 1000.7 ms holds 1000700; without the extra millisecond the bound could be 1000000 and the
  // check would fail.
  const qint64 after = (QDateTime::currentMSecsSinceEpoch() + 1) * 1000;

  const auto match = kDeviceIdForm.match(id);
  QVERIFY2(match.hasMatch(), qPrintable(id));
  bool ok = false;
  const qint64 micros = match.captured(1).toLongLong(&ok);
  QVERIFY(ok);
  // Microseconds since the epoch, taken at the moment of creation.
  QVERIFY2(micros >= before && micros <= after, qPrintable(id));

  QSet<QString> suffixes;
  // The part after the hyphen is compared alone, because differing timestamps would hide a
  // repeated suffix. Nine characters out of 36 give about 10^14 suffixes, so a chance repeat among
  // 50 is negligible.
  for (int i = 0; i < 50; ++i) suffixes.insert(TokenStorage::makeDeviceId().section(QLatin1Char('-'), 1));
  QCOMPARE(suffixes.size(), 50);
}

void TokenStorageTest::deviceIdSuffixUsesAllCharacters() {
  // 200 suffixes hold 1800 draws; a character of a uniform 36-character alphabet is missing from
  // all of them with a probability near e^-50.
  QSet<QChar> seen;
  for (int i = 0; i < 200; ++i) {
    const QString suffix = TokenStorage::makeDeviceId().section(QLatin1Char('-'), 1);
    QCOMPARE(suffix.size(), 9);
    for (const QChar c : suffix) seen.insert(c);
  }
  // An exact count works both ways: a character that is never drawn gives fewer than 36, and a
  // foreign one next to the full alphabet gives more.
  QCOMPARE(seen.size(), 36);
}

void TokenStorageTest::storeFailuresReachTheCaller() {
  MemorySecretStore store;
  TokenStorage tokens(store);
  store.setFailing(true);

  // Looks at the exception's type, so an unrelated error does not pass as a store failure.
  const auto isStoreError = [](std::exception_ptr error) { return errorAs<SecretStoreError>(error).has_value(); };
  QVERIFY(isStoreError(runTask(tokens.saveTokens(QStringLiteral("a"), QStringLiteral("r"))).error));
  QVERIFY(isStoreError(runTask(tokens.getAccessToken()).error));
  QVERIFY(isStoreError(runTask(tokens.getRefreshToken()).error));
  QVERIFY(isStoreError(runTask(tokens.clear()).error));
  // With a failing store the caller gets the error, not a fresh id that could not be kept.
  QVERIFY(isStoreError(runTask(tokens.getOrCreateDeviceId()).error));
}

QTEST_GUILESS_MAIN(TokenStorageTest)
#include "token_storage_test.moc"
