#pragma once

#include "core/storage/secret_store.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The three values that outlive a run: the access token, the refresh token and the device id.
class TokenStorage {
public:
    static inline const QString kAccessTokenKey = QStringLiteral("access_token");
    static inline const QString kRefreshTokenKey = QStringLiteral("refresh_token");
    static inline const QString kDeviceIdKey = QStringLiteral("velmora_device_id");

    explicit TokenStorage(SecretStore& store) : store_(store) {}

    QCoro::Task<void> saveTokens(QString accessToken, QString refreshToken);
    QCoro::Task<std::optional<QString>> getAccessToken();
    QCoro::Task<std::optional<QString>> getRefreshToken();
    // Removes both tokens; the device id stays.
    QCoro::Task<void> clear();
    QCoro::Task<QString> getOrCreateDeviceId();
    // Whether the values written now will still be there in the next run.
    bool remembers() const { return store_.remembers(); }

    // Microseconds since the epoch, "-", then 9 characters of [0-9a-z] from a secure source.
    static QString makeDeviceId();

private:
    SecretStore& store_;
};
