/*
 * Wraps the one-time code and availability endpoints, each method building or forwarding a body
 * and handing back the server's reply. No state is kept between calls, so the caller has to carry
 * the login id and the code from one step to the next.
 */
#include "features/auth/data/verification_code_repository.h"

#include "core/api/api_client.h"
#include "core/app/service_registry.h"
#include "core/widgets/availability_check.h"

// Takes the ApiClient out of the registry and keeps a reference to it, so the client must outlive
// this object.
VerificationCodeRepository::VerificationCodeRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<Json> VerificationCodeRepository::sendCode(Json body) {
    co_return co_await api_.post(QStringLiteral("/auth/otp/send"), std::move(body), false);
}

QCoro::Task<Json> VerificationCodeRepository::verifyCode(Json body) {
    co_return co_await api_.post(QStringLiteral("/auth/otp/verify"), std::move(body), false);
}

// The flag alone picks the key; the id is neither inspected nor trimmed, so the caller must
// classify and clean it first.
QCoro::Task<Json> VerificationCodeRepository::sendPasswordResetCode(QString loginId, bool isMobileNumber) {
    Json body = Json::object();
    body[isMobileNumber ? "phone_number" : "email"] = json::toStd(loginId);
    body["purpose"] = "password_reset";
    co_return co_await api_.post(QStringLiteral("/auth/otp/send"), body, false);
}

QCoro::Task<Json> VerificationCodeRepository::resetPassword(QString loginId, QString code, QString newPassword) {
    Json body = Json::object();
    body["email"] = json::toStd(loginId);
    body["code"] = json::toStd(code);
    body["new_password"] = json::toStd(newPassword);
    co_return co_await api_.post(QStringLiteral("/auth/otp/reset-password"), body, false);
}

// Delegates to the helper shared with the availability check widget code, which builds the query.
QCoro::Task<Json> VerificationCodeRepository::checkAvailability(QString email, QString phoneNumber) {
    co_return co_await requestAvailability(api_, std::move(email), std::move(phoneNumber));
}
