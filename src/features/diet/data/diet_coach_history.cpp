/*
 * Keeps a conversation as one text per account in the preference store and removes it when that
 * account signs out. Reading, writing and removing go through the key made by keyFor, so they meet
 * at the same entry. The watcher holds the id of the last authenticated user and uses that copy
 * once the session has ended.
 */
#include "features/diet/data/diet_coach_history.h"

#include "core/app/service_registry.h"
#include "core/json/json_util.h"
#include "core/storage/preference_store.h"
#include "features/auth/presentation/auth_provider.h"

#include <QSettings>
#include <QUrl>

QString DietCoachHistory::keyFor(const QString& accountId) {
    if (accountId.isEmpty()) return {};
    // One key per account whatever its id holds: a "/" would otherwise open a settings group.
    return QString::fromLatin1(kKeyPrefix) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(accountId));
}

DietCoachHistory::DietCoachHistory(PreferenceStore* store, QString accountId) : store_(store), key_(keyFor(accountId)) {}

std::optional<QString> DietCoachHistory::read() const {
    if (!isAvailable()) return std::nullopt;
    return store_->text(key_);
}

bool DietCoachHistory::write(const QString& value) {
    if (!isAvailable()) return false;
    return store_->setText(key_, value);
}

void DietCoachHistory::forget(PreferenceStore& store, const QString& accountId) {
    const QString key = keyFor(accountId);
    if (key.isEmpty()) return;
    auto settings = store.open();
    settings->remove(key);
    settings->sync();
}

DietCoachSignOutWatcher::DietCoachSignOutWatcher(ServiceRegistry& services, AuthProvider& auth)
    : services_(services), auth_(auth) {
    connect(&auth_, &Observable::changed, this, &DietCoachSignOutWatcher::sessionChanged);
    // Picks up a session that was already authenticated before the connection existed.
    sessionChanged();
}

void DietCoachSignOutWatcher::sessionChanged() {
    if (auth_.status() == AuthStatus::authenticated) {
        signedIn_ = json::str(auth_.user(), "id");
        return;
    }
    // Any status between the two leaves the remembered id alone.
    if (auth_.status() != AuthStatus::unauthenticated || signedIn_.isEmpty()) return;
    const QString leaving = signedIn_;
    // Cleared before the expiry check, so a repeated unauthenticated notice finds no id and
    // removes nothing.
    signedIn_.clear();
    if (auth_.sessionExpired()) return;
    // Looked up now: the store may have been replaced since start (tests hand their own).
    if (auto* store = services_.find<PreferenceStore>()) DietCoachHistory::forget(*store, leaving);
}
