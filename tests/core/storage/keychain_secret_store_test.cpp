// The real secret store against the desktop secret service. CTest runs this program on a private
// session bus with an unlocked keyring of its own (scripts/with-keyring.sh); without a reachable
// secret service every case fails, since nothing else proves that tokens can be kept.

#include "core/api/api_errors.h"
#include "core/storage/fallback_secret_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "support/async_test.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Gives an empty text when there is no error, so it can be called on any result without checking
// first.
QString failureText(std::exception_ptr error) { return error ? errorText(error) : QString(); }

// The value a read gave, or a marker text with the failure when the read failed.
std::optional<QString> readValue(QCoro::Task<std::optional<QString>> task) {
  auto result = runTask(std::move(task));
  // The marker keeps a failed read apart from a missing key. A comparison with std::nullopt then
  // fails and prints the reason.
  return result.ok() ? *result.value : std::optional<QString>(QStringLiteral("<failed: %1>").arg(failureText(result.error)));
}

}  // namespace

// Qt Test calls init before and cleanup after each case, so every case starts with service names
// of its own and an empty keyring under them.
class KeychainSecretStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void writeReadOverwriteRemove();
  void readOfMissingKeyIsNone();
  void removeOfMissingKeyIsHarmless();
  void servicesAreSeparate();
  void keepsTextExactly();
  void tokenStorageRoundTrip();
  void workingKeyringIsKeptBehindTheFallback();

private:
  // Set by init for the current case. Cleanup builds its stores from the same two names, so a case
  // must not change them.
  QString service;
  QString otherService;
};

void KeychainSecretStoreTest::init() {
  // A service name of its own per case, so runs never see each other's leftovers.
  const QString suffix = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(QTest::currentTestFunction());
  // For example velmora-test-4242-servicesAreSeparate, where 4242 is the process id.
  service = QStringLiteral("velmora-test-") + suffix;
  otherService = QStringLiteral("velmora-other-") + suffix;
}

// This also runs after a case that failed halfway, so it tries every key under both services and
// ignores the results. Most of those keys were never written, which is harmless. A new case that
// writes another key must add it to this list, or the entry stays in the keyring.
void KeychainSecretStoreTest::cleanup() {
  KeychainSecretStore store(service);
  KeychainSecretStore other(otherService);
  for (const QString& key : {QStringLiteral("k"), TokenStorage::kAccessTokenKey, TokenStorage::kRefreshTokenKey,
                             TokenStorage::kDeviceIdKey}) {
    runTask(store.remove(key));
    runTask(other.remove(key));
  }
}

void KeychainSecretStoreTest::writeReadOverwriteRemove() {
  KeychainSecretStore store(service);

  const auto written = runTask(store.write(QStringLiteral("k"), QStringLiteral("first")));
  QVERIFY2(written.ok(), qPrintable(failureText(written.error)));
  auto read = runTask(store.read(QStringLiteral("k")));
  QVERIFY2(read.ok(), qPrintable(failureText(read.error)));
  // There are two layers here: the outer value exists because the read succeeded, and the inner
  // one tells whether the key was found.
  QCOMPARE(*read.value, std::optional<QString>(QStringLiteral("first")));

  const auto overwritten = runTask(store.write(QStringLiteral("k"), QStringLiteral("second")));
  QVERIFY2(overwritten.ok(), qPrintable(failureText(overwritten.error)));
  read = runTask(store.read(QStringLiteral("k")));
  QVERIFY2(read.ok(), qPrintable(failureText(read.error)));
  // The second write replaces the first entry under the same key, so a single remove below is
  // enough to make it go.
  QCOMPARE(*read.value, std::optional<QString>(QStringLiteral("second")));

  const auto removed = runTask(store.remove(QStringLiteral("k")));
  QVERIFY2(removed.ok(), qPrintable(failureText(removed.error)));
  read = runTask(store.read(QStringLiteral("k")));
  QVERIFY2(read.ok(), qPrintable(failureText(read.error)));
  // A removed key reads as none, and the read itself still succeeds.
  QCOMPARE(*read.value, std::nullopt);
}

void KeychainSecretStoreTest::readOfMissingKeyIsNone() {
  KeychainSecretStore store(service);
  // The service must be reachable at all: a store that cannot be written to proves nothing here.
  const auto written = runTask(store.write(QStringLiteral("k"), QStringLiteral("present")));
  QVERIFY2(written.ok(), qPrintable(failureText(written.error)));

  const auto read = runTask(store.read(QStringLiteral("never-written")));
  QVERIFY2(read.ok(), qPrintable(failureText(read.error)));
  // Missing is an answer and not an error: ok() holds and the inner value is empty. Callers can
  // thus tell a missing key from a keyring that failed.
  QCOMPARE(*read.value, std::nullopt);
}

void KeychainSecretStoreTest::removeOfMissingKeyIsHarmless() {
  KeychainSecretStore store(service);
  const auto written = runTask(store.write(QStringLiteral("k"), QStringLiteral("present")));
  QVERIFY2(written.ok(), qPrintable(failureText(written.error)));

  const auto removed = runTask(store.remove(QStringLiteral("never-written")));
  QVERIFY2(removed.ok(), qPrintable(failureText(removed.error)));
  // The neighbouring entry must survive, which shows that the remove was limited to the key it
  // named.
  const auto read = runTask(store.read(QStringLiteral("k")));
  QVERIFY2(read.ok(), qPrintable(failureText(read.error)));
  QCOMPARE(*read.value, std::optional<QString>(QStringLiteral("present")));
}

// Both stores use the key k, so only the service name keeps the two entries apart. The first read
// would give "theirs" if the second write had landed on the same entry, and the last would give
// none if the remove had reached across.
void KeychainSecretStoreTest::servicesAreSeparate() {
  KeychainSecretStore store(service);
  KeychainSecretStore other(otherService);
  QVERIFY(runTask(store.write(QStringLiteral("k"), QStringLiteral("mine"))).ok());
  QVERIFY(runTask(other.write(QStringLiteral("k"), QStringLiteral("theirs"))).ok());

  QCOMPARE(readValue(store.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("mine")));
  QVERIFY(runTask(other.remove(QStringLiteral("k"))).ok());
  QCOMPARE(readValue(store.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("mine")));
}

void KeychainSecretStoreTest::keepsTextExactly() {
  KeychainSecretStore store(service);
  // The accented letter, the check mark, the quotes and the line break would each show a lossy
  // conversion or trimming on the way to the keyring and back.
  const QString value = QStringLiteral("eyJhbGciOi.J9\u00e9\u2713 \"quoted\"\nline");
  QVERIFY(runTask(store.write(QStringLiteral("k"), value)).ok());
  const auto read = runTask(store.read(QStringLiteral("k")));
  QVERIFY2(read.ok(), qPrintable(failureText(read.error)));
  QCOMPARE(*read.value, std::optional<QString>(value));

  // An empty text is a stored value: it must come back as present and empty, not as none. QString
  // compares null and empty as equal, so that difference is not tested.
  QVERIFY(runTask(store.write(QStringLiteral("k"), QString())).ok());
  const auto empty = runTask(store.read(QStringLiteral("k")));
  QVERIFY2(empty.ok(), qPrintable(failureText(empty.error)));
  QCOMPARE(*empty.value, std::optional<QString>(QString()));
}

void KeychainSecretStoreTest::tokenStorageRoundTrip() {
  KeychainSecretStore store(service);
  TokenStorage tokens(store);

  QVERIFY(runTask(tokens.saveTokens(QStringLiteral("access"), QStringLiteral("refresh"))).ok());
  // No id exists yet under this fresh service name, so this call creates and stores one.
  const auto id = runTask(tokens.getOrCreateDeviceId());
  QVERIFY2(id.ok(), qPrintable(failureText(id.error)));
  QCOMPARE(readValue(tokens.getAccessToken()), std::optional<QString>(QStringLiteral("access")));

  QVERIFY(runTask(tokens.clear()).ok());
  QCOMPARE(readValue(tokens.getAccessToken()), std::nullopt);
  QCOMPARE(readValue(tokens.getRefreshToken()), std::nullopt);
  // Clearing removes both tokens but leaves the device id. A newly made id would differ from the
  // first and fail here.
  QCOMPARE(runTask(tokens.getOrCreateDeviceId()).value, id.value);
}

void KeychainSecretStoreTest::workingKeyringIsKeptBehindTheFallback() {
  // Declared before the store because the callback refers to it, so it is destroyed after the
  // store.
  int givenUp = 0;
  FallbackSecretStore fallback(std::make_unique<KeychainSecretStore>(service));
  fallback.setOnGivenUp([&givenUp] { ++givenUp; });
  TokenStorage tokens(fallback);
  QVERIFY(runTask(tokens.saveTokens(QStringLiteral("access"), QStringLiteral("refresh"))).ok());
  const auto id = runTask(tokens.getOrCreateDeviceId());
  QVERIFY(id.ok());
  // Together with the zero below, this shows that the fallback never switched to memory while the
  // keyring was answering.
  QVERIFY(fallback.remembers());
  QCOMPARE(givenUp, 0);

  // What the next run reads straight from the keyring.
  KeychainSecretStore store(service);
  // This second store has no fallback in front of it, so the values can come only from the keyring
  // and not from the first store's memory.
  QCOMPARE(readValue(store.read(TokenStorage::kAccessTokenKey)), std::optional<QString>(QStringLiteral("access")));
  QCOMPARE(readValue(store.read(TokenStorage::kDeviceIdKey)), std::optional<QString>(*id.value));
}

// Creates a QCoreApplication, which gives the event loop without needing a display. The include
// after it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(KeychainSecretStoreTest)
#include "keychain_secret_store_test.moc"
