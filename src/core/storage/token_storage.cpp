/*
 * Keeps the session tokens and the device id in the SecretStore, each under its own fixed key.
 * Every read, write and removal is awaited in turn, so the second token is touched only after the
 * first is done.
 */
#include "core/storage/token_storage.h"

#include <QRandomGenerator>

#include <chrono>

QCoro::Task<void> TokenStorage::saveTokens(QString accessToken, QString refreshToken) {
    co_await store_.write(kAccessTokenKey, accessToken);
    co_await store_.write(kRefreshTokenKey, refreshToken);
}

QCoro::Task<std::optional<QString>> TokenStorage::getAccessToken() { co_return co_await store_.read(kAccessTokenKey); }

QCoro::Task<std::optional<QString>> TokenStorage::getRefreshToken() { co_return co_await store_.read(kRefreshTokenKey); }

QCoro::Task<void> TokenStorage::clear() {
    co_await store_.remove(kAccessTokenKey);
    co_await store_.remove(kRefreshTokenKey);
}

QCoro::Task<QString> TokenStorage::getOrCreateDeviceId() {
    const auto existing = co_await store_.read(kDeviceIdKey);
    // An empty stored id counts as missing and is replaced.
    if (existing && !existing->isEmpty()) co_return *existing;
    const QString id = makeDeviceId();
    // The id is handed out only after its write has finished, so later calls can read the same
    // one.
    co_await store_.write(kDeviceIdKey, id);
    co_return id;
}

QString TokenStorage::makeDeviceId() {
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    QString suffix;
    auto* rng = QRandomGenerator::system();  // cryptographically secure source
    // bounded(36) yields 0 to 35, which leaves out the array's closing zero at index 36.
    for (int i = 0; i < 9; ++i) suffix.append(QLatin1Char(kAlphabet[rng->bounded(36)]));
    return QString::number(static_cast<qint64>(micros)) + QLatin1Char('-') + suffix;
}
