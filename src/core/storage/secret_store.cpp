/*
 * Keeps secrets either in the system keyring or in a hash in memory, behind the same coroutine
 * interface. Each keyring call builds one QtKeychain job, starts it, suspends until finished and
 * then turns the job's error code into a result or a SecretStoreError.
 */
#include "core/storage/secret_store.h"

#include "core/api/api_errors.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    // A job deletes itself after finishing by default. Here guard owns it, because the error and
    // text are read after the co_await.
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::ReadPasswordJob> guard(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // Must come before the general check, or an absent key would throw instead of reading as
    // nothing.
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throw SecretStoreError(job->errorString());
    co_return job->textData();
}

QCoro::Task<void> KeychainSecretStore::write(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setInsecureFallback(false);
    // key and value are references, so both go into the job before the co_await; the caller's
    // strings may be gone afterwards.
    job->setKey(key);
    job->setTextData(value);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::WritePasswordJob> guard(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError) throw SecretStoreError(job->errorString());
}

QCoro::Task<void> KeychainSecretStore::remove(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::DeletePasswordJob> guard(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // Removing an absent key counts as success, so a repeated remove does not throw.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw SecretStoreError(job->errorString());
    }
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(const QString& key) {
    if (failing_) throw SecretStoreError(QStringLiteral("the store is set to fail"));
    auto it = values_.constFind(key);
    if (it == values_.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecretStore::write(const QString& key, const QString& value) {
    if (failing_) throw SecretStoreError(QStringLiteral("the store is set to fail"));
    values_.insert(key, value);
    // Nothing is awaited, but co_return makes this a coroutine, so the throw above surfaces when
    // the task is awaited, as with the keyring.
    co_return;
}

QCoro::Task<void> MemorySecretStore::remove(const QString& key) {
    if (failing_) throw SecretStoreError(QStringLiteral("the store is set to fail"));
    values_.remove(key);
    co_return;
}
