/*
 * Turns sign-in, registration and sign-out into requests and keeps the stored tokens in step with
 * them. Signing in takes two calls: requestLoginOtp() sends the password, then verifyLoginOtp()
 * sends the code and stores the tokens it gets. The requests made before a session exists pass
 * false as the last argument to post(), while getMe() and logout() leave it at its default.
 */
#include "features/auth/data/auth_repository.h"

#include "core/api/api_client.h"
#include "core/storage/token_storage.h"

namespace {
const char* const kDeviceLabel = "This device";
}

// The login id is trimmed but the password goes out exactly as typed, since spaces may be part of
// it. An empty portal is left out, just like a missing one.
QCoro::Task<void> AuthRepository::requestLoginOtp(QString loginId, QString password, std::optional<QString> portal) {
    Json body = Json::object();
    body["email"] = json::toStd(loginId.trimmed());
    body["password"] = json::toStd(password);
    body["doctor_stream"] = nullptr;
    if (portal && !portal->isEmpty()) body["portal"] = json::toStd(*portal);
    body["device_id"] = json::toStd(co_await tokens_.getOrCreateDeviceId());
    body["device_label"] = kDeviceLabel;
    co_await api_.post(QStringLiteral("/auth/login/request-otp"), body, false);
}

QCoro::Task<Json> AuthRepository::verifyLoginOtp(QString loginId, QString code, QString portal) {
    Json body = Json::object();
    body["email"] = json::toStd(loginId.trimmed());
    body["code"] = json::toStd(code);
    body["doctor_stream"] = nullptr;
    if (!portal.isEmpty()) body["portal"] = json::toStd(portal);
    body["device_id"] = json::toStd(co_await tokens_.getOrCreateDeviceId());
    body["device_label"] = kDeviceLabel;
    Json reply = co_await api_.post(QStringLiteral("/auth/login/verify-otp"), body, false);
    // A reply without an access token is not an error here: nothing is stored and the caller gets
    // the reply to judge. Otherwise the tokens are saved before the caller resumes.
    if (json::has(reply, "access_token")) co_await storeTokens(reply);
    co_return reply;
}

Json AuthRepository::registrationBody(const RegistrationInput& input) {
    Json body = Json::object();
    body["phone_number"] = json::toStd(input.phoneNumber);
    body["password"] = json::toStd(input.password);
    body["full_name"] = json::toStd(input.fullName);
    body["system_role"] = "customer";
    const auto optional = [&body](const char* key, const QString& value) {
        if (!value.isEmpty()) body[key] = json::toStd(value);
    };
    optional("email", input.email);
    optional("date_of_birth", input.dateOfBirth);
    optional("gender", input.gender);
    optional("city", input.city);
    optional("state", input.state);
    optional("pincode", input.pincode);
    optional("otp_code", input.otpCode);
    // Trimmed before the emptiness test, so a code of blanks is left out and " ab12 " is sent as
    // "AB12". The other optional texts are tested and sent untrimmed.
    optional("referral_code", input.referralCode.trimmed().toUpper());
    return body;
}

// Does not store tokens itself; a caller that wants the new account signed in passes the reply to
// storeTokens().
QCoro::Task<Json> AuthRepository::registerPatient(RegistrationInput input) {
    co_return co_await api_.post(QStringLiteral("/auth/register"), registrationBody(input), false);
}

QCoro::Task<Json> AuthRepository::getMe() {
    Json reply = co_await api_.get(QStringLiteral("/auth/me"));
    if (!reply.is_object()) throw FormatError(QStringLiteral("The current user could not be read."));
    co_return reply;
}

QCoro::Task<void> AuthRepository::logout() {
    try {
        co_await api_.post(QStringLiteral("/auth/logout-all"), Json::object());
    } catch (const std::exception&) {
        // Signing out must work offline; the server session lapses on its own.
    }
    // Placed after the try block because co_await is not allowed in a catch handler, and because
    // it has to run on both paths.
    co_await tokens_.clear();
}

QCoro::Task<void> AuthRepository::storeTokens(const Json& reply) {
    co_await tokens_.saveTokens(json::str(reply, "access_token"), json::str(reply, "refresh_token"));
}
