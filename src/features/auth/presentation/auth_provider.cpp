/*
 * Keeps the application's sign-in state and moves it between unknown, authenticated and
 * unauthenticated. Sign-in requests run between startRequest and endRequest, which own the loading
 * flag and the error text; on success the caller applies the reply and notifies the listeners
 * itself. The coroutines check a QPointer before they write state back, because the provider can
 * be destroyed while they are suspended. Role and name queries are worked out from user_ at each
 * call, so nothing has to be kept in step with it.
 */
#include "features/auth/presentation/auth_provider.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/storage/token_storage.h"

#include <QRegularExpression>

AuthProvider::AuthProvider(AuthRepository& repository, TokenStorage& tokens, QObject* parent)
    : Observable(parent), repository_(repository), tokens_(tokens) {}

// There are three outcomes. A token that getMe accepts gives authenticated; a missing or empty
// token gives unauthenticated without the expired flag; an exception anywhere in the lookup gives
// unauthenticated with sessionExpired_ set and the tokens cleared.
QCoro::Task<void> AuthProvider::checkExistingSession() {
    QPointer<AuthProvider> self(this);
    // Results are collected in locals, so that no member is written before the self check that
    // follows the awaits.
    bool confirmed = false;
    bool hadToken = false;
    Json me;
    try {
        const auto token = co_await tokens_.getAccessToken();
        hadToken = token.has_value() && !token->isEmpty();
        if (hadToken) {
            me = co_await repository_.getMe();
            confirmed = true;
        }
    } catch (...) {
        // Any failure (a refused token, no connection, an unreadable secret store) ends in a
        // signed-out start; staying "unknown" would leave the user on a spinner forever.
        hadToken = true;
    }
    if (!self) co_return;
    if (confirmed) {
        user_ = me;
        status_ = AuthStatus::authenticated;
    } else if (hadToken) {
        // A failed removal is swallowed, since the state below must leave "unknown" whether or not
        // the store could be cleared.
        try {
            co_await tokens_.clear();
        } catch (...) {
        }
        if (!self) co_return;
        user_ = Json();
        status_ = AuthStatus::unauthenticated;
        sessionExpired_ = true;
    } else {
        status_ = AuthStatus::unauthenticated;
    }
    ++generation_;
    notifyListeners();
}

QCoro::Task<bool> AuthProvider::requestLoginOtp(QString loginId, QString password, std::optional<QString> portal) {
    QPointer<AuthProvider> self(this);
    startRequest();
    // The failure arrives as a value in the outcome, so the self check can come before anything is
    // done with it.
    const auto outcome = co_await attempt(repository_.requestLoginOtp(loginId, password, portal));
    if (!self) co_return false;
    const bool sent = endRequest(outcome.error);
    // On failure endRequest has already notified. On success status_ stays as it was, because a
    // sent code signs nobody in; listeners only learn that loading is over.
    if (sent) notifyListeners();
    co_return sent;
}

Json AuthProvider::provisionalUser(const Json& reply) {
    Json user = Json::object();
    user["id"] = json::at(reply, "user_id");
    user["user_id"] = json::at(reply, "user_id");
    user["full_name"] = json::at(reply, "full_name");
    user["phone_number"] = json::at(reply, "phone_number");
    user["staff_id"] = json::at(reply, "staff_id");
    // The default is the same one systemRole() falls back to, so a reply without the role and a
    // user without it read alike.
    user["system_role"] = json::has(reply, "system_role") ? json::at(reply, "system_role") : Json("clinic_user");
    user["doctor_stream"] = json::at(reply, "doctor_stream");
    return user;
}

QCoro::Task<bool> AuthProvider::verifyLoginOtp(QString loginId, QString code, QString portal) {
    QPointer<AuthProvider> self(this);
    startRequest();
    Json reply;
    std::exception_ptr failure;
    try {
        reply = co_await repository_.verifyLoginOtp(loginId, code, portal);
        // Without an access token there is no session to enter: every request would be refused.
        if (!json::has(reply, "access_token")) {
            // Thrown inside the try block, so a reply without a token takes the same path as a
            // refused code: it is captured in failure and becomes error_.
            throw PlainError(QStringLiteral("Sign-in could not be completed. Please try again."));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The order of the test matters: endRequest writes members and must not run once self is null.
    if (!self || !endRequest(failure)) co_return false;
    user_ = provisionalUser(reply);
    status_ = AuthStatus::authenticated;
    const quint64 generation = ++generation_;
    notifyListeners();
    // The sign-in already stands with the provisional user. If the full lookup fails, that user
    // simply stays, so the failure is dropped.
    fireAndForget(loadFullUser(generation), [](std::exception_ptr) {});
    co_return true;
}

// Replaces the provisional user only if the same sign-in still stands. For example, a lookup
// started at generation 5 is discarded when a logout has raised generation_ to 6 before the answer
// arrives.
QCoro::Task<void> AuthProvider::loadFullUser(quint64 generation) {
    QPointer<AuthProvider> self(this);
    const Json me = co_await repository_.getMe();
    if (!self || generation != generation_ || status_ != AuthStatus::authenticated) co_return;
    user_ = me;
    notifyListeners();
}

QCoro::Task<bool> AuthProvider::registerPatient(RegistrationInput input) {
    QPointer<AuthProvider> self(this);
    startRequest();
    Json me;
    std::exception_ptr failure;
    try {
        const Json reply = co_await repository_.registerPatient(input);
        if (json::has(reply, "access_token")) co_await repository_.storeTokens(reply);
        // Awaited as part of the request, unlike after verifyLoginOtp: user_ is complete from the
        // start, and a failed lookup makes the whole call return false.
        me = co_await repository_.getMe();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !endRequest(failure)) co_return false;
    user_ = me;
    status_ = AuthStatus::authenticated;
    ++generation_;
    notifyListeners();
    co_return true;
}

// Failures keep the current user. generation_ is compared but not raised, because fresh data about
// the same person is not a change of who is signed in.
QCoro::Task<void> AuthProvider::refreshCurrentUser() {
    QPointer<AuthProvider> self(this);
    const quint64 generation = generation_;
    try {
        const Json me = co_await repository_.getMe();
        if (!self || generation != generation_ || status_ != AuthStatus::authenticated) co_return;
        user_ = me;
        notifyListeners();
    } catch (...) {
    }
}

QCoro::Task<void> AuthProvider::logout() {
    QPointer<AuthProvider> self(this);
    try {
        co_await repository_.logout();
    } catch (...) {
        // The tokens could not be removed from the secret store; the session still ends here.
    }
    if (!self) co_return;
    setSignedOut(false);
}

void AuthProvider::handleSessionExpired() {
    // The removal is not awaited, so the signed-out state is set before this function returns;
    // logout() waits for the repository first.
    fireAndForget(tokens_.clear(), [](std::exception_ptr) {});
    setSignedOut(true);
}

bool AuthProvider::remembersSignIn() const { return tokens_.remembers(); }

void AuthProvider::handleSecretStoreGivenUp() { notifyListeners(); }

void AuthProvider::startRequest() {
    isLoading_ = true;
    error_.reset();
    notifyListeners();
}

bool AuthProvider::endRequest(std::exception_ptr failure) {
    // Cleared before either branch, so listeners told of a failure already see the request as
    // finished.
    isLoading_ = false;
    if (!failure) return true;
    error_ = errorText(failure);
    notifyListeners();
    return false;
}

// Every field is set before the listeners are told, so they never read a signed-out status beside
// the old user.
void AuthProvider::setSignedOut(bool expired) {
    user_ = Json();
    status_ = AuthStatus::unauthenticated;
    sessionExpired_ = expired;
    ++generation_;
    notifyListeners();
}

QString AuthProvider::systemRole() const {
    const QString role = json::str(user_, "system_role");
    return role.isEmpty() ? QStringLiteral("clinic_user") : role;
}

QString AuthProvider::roleForClinic(const QString& clinicId) const {
    return json::str(json::at(user_, "clinic_roles"), json::toStd(clinicId));
}

// Splits the comma-separated roles, trims them and drops empty parts: "owner, ,doctor" gives
// "owner" and "doctor", and no role gives an empty list.
QStringList AuthProvider::rolesForClinic(const QString& clinicId) const {
    QStringList out;
    for (const QString& part : roleForClinic(clinicId).split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) out << trimmed;
    }
    return out;
}

// Owners pass both this test and isReceptionist. Whole list entries are compared, so a longer role
// name that merely contains "doctor" does not match.
bool AuthProvider::isDoctor(const QString& clinicId) const {
    const QStringList parts = roleForClinic(clinicId).split(QLatin1Char(','));
    return parts.contains(QStringLiteral("owner")) || parts.contains(QStringLiteral("doctor"));
}

bool AuthProvider::isReceptionist(const QString& clinicId) const {
    const QStringList parts = roleForClinic(clinicId).split(QLatin1Char(','));
    return parts.contains(QStringLiteral("owner")) || parts.contains(QStringLiteral("receptionist"));
}

namespace {
// Turns the part before "@" into words: "asha.rao92" becomes "asha rao" followed by blanks, then
// "Asha Rao". A part made only of digits, dots and underscores gives an empty string, which
// displayNameOf handles.
QString nameFromEmailLocalPart(const QString& address) {
    QString local = address.section(QLatin1Char('@'), 0, 0);
    static const QRegularExpression kSeparators(QStringLiteral("[._0-9]"));
    local.replace(kSeparators, QStringLiteral(" "));
    QStringList words;
    for (const QString& w : local.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        words << w.left(1).toUpper() + w.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}
}  // namespace

// Tries the sources in order: full_name, or name when full_name is null; a name made from that
// value if it holds an "@"; a name made from the email; at last "Patient".
QString AuthProvider::displayNameOf(const Json& user) {
    const QString name = (json::at(user, "full_name").is_null() ? json::str(user, "name") : json::str(user, "full_name")).trimmed();
    if (!name.isEmpty() && !name.contains(QLatin1Char('@'))) return name;
    if (name.contains(QLatin1Char('@'))) {
        const QString fromName = nameFromEmailLocalPart(name);
        if (!fromName.isEmpty()) return fromName;
    }
    const QString email = json::str(user, "email").trimmed();
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) return QStringLiteral("Patient");
    const QString fromEmail = nameFromEmailLocalPart(email);
    return fromEmail.isEmpty() ? QStringLiteral("Patient") : fromEmail;
}

QString AuthProvider::userName() const { return displayNameOf(user_); }
