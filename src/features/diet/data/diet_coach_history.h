#pragma once

#include <QObject>
#include <QString>

#include <optional>

class AuthProvider;
class PreferenceStore;
class ServiceRegistry;

// Where the diet coach keeps its conversation on the computer: one value per signed-in account,
// so the next person at the computer neither sees it nor sends it to the server as theirs.
class DietCoachHistory {
public:
    static constexpr const char* kKeyPrefix = "velmora_diet_chat_history_v2";
    // The key of one account's conversation; empty for no account.
    static QString keyFor(const QString& accountId);

    DietCoachHistory(PreferenceStore* store, QString accountId);

    // Nothing without an account or a store (nothing is then kept either).
    bool isAvailable() const { return store_ && !key_.isEmpty(); }
    std::optional<QString> read() const;
    bool write(const QString& value);

    static void forget(PreferenceStore& store, const QString& accountId);

private:
    PreferenceStore* store_;
    QString key_;
};

// Removes the conversation of the account that signs out. An expired session keeps it: that
// account is still the only one that reads it, and the same person usually signs straight back in.
class DietCoachSignOutWatcher : public QObject {
    Q_OBJECT
public:
    DietCoachSignOutWatcher(ServiceRegistry& services, AuthProvider& auth);

private:
    void sessionChanged();

    ServiceRegistry& services_;
    AuthProvider& auth_;
    QString signedIn_;
};
