#pragma once

#include "core/storage/secret_store.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The secret store the application uses: the desktop's store, but never a reason to stop a
// sign-in. A desktop without a secret service, a keyring that refuses (no default collection, a
// cancelled unlock prompt) or one that does not answer at all would otherwise leave the sign-in
// without a device id, or its button busy for ever. From the first failure or time-out on, every
// value lives in this object's memory for the rest of the run (never in a file) and the desktop's
// store is not asked again; callers never see a failure of the store and never wait longer than
// the time-out for one call.
class FallbackSecretStore final : public SecretStore {
public:
    // Long enough for a keyring to unlock or a user to answer its prompt.
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    explicit FallbackSecretStore(std::unique_ptr<SecretStore> store,
                                 std::chrono::milliseconds timeout = kDefaultTimeout);
    ~FallbackSecretStore() override;

    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& value) override;
    QCoro::Task<void> remove(const QString& key) override;
    bool remembers() const override { return !inMemory_; }

    // Run once, when the desktop's store is given up.
    void setOnGivenUp(std::function<void()> callback) { onGivenUp_ = std::move(callback); }

private:
    void giveUp(const QString& why);

    std::unique_ptr<SecretStore> store_;
    std::chrono::milliseconds timeout_;
    // Every value read or written in this run, so that giving up loses nothing already known.
    QHash<QString, QString> known_;
    bool inMemory_ = false;
    std::function<void()> onGivenUp_;
    // Lets a call that outlives this object (its owner went while it waited) end quietly.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
