#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

// The operating system's store of small secrets, protected for the signed-in user. Failures throw
// SecretStoreError; a missing key reads as std::nullopt.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
    virtual QCoro::Task<void> write(const QString& key, const QString& value) = 0;
    virtual QCoro::Task<void> remove(const QString& key) = 0;
    // Whether what is written now will still be there in the next run.
    virtual bool remembers() const { return true; }
};

// The desktop secret service through QtKeychain. The library's plain-text fallback stays off: a
// machine without a secret service fails instead of writing tokens to disk (FallbackSecretStore
// then keeps them in memory).
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("velmora"));
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& value) override;
    QCoro::Task<void> remove(const QString& key) override;

private:
    QString service_;
};

// In-memory stand-in for tests and tools; can be told to fail. It plays the desktop's store, so it
// counts as remembering.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& value) override;
    QCoro::Task<void> remove(const QString& key) override;

    void setFailing(bool failing) { failing_ = failing; }
    const QHash<QString, QString>& values() const { return values_; }
    void set(const QString& key, const QString& value) { values_.insert(key, value); }

private:
    QHash<QString, QString> values_;
    bool failing_ = false;
};
