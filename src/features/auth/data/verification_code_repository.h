#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

class ApiClient;
class ServiceRegistry;

// The requests of the one-time codes that registration and the password reset go through, and
// the look-up of whether an address or a number is taken. None of them is signed in. One request
// per method; failures reach the caller unchanged.
class VerificationCodeRepository {
public:
    explicit VerificationCodeRepository(ApiClient& api) : api_(api) {}
    explicit VerificationCodeRepository(ServiceRegistry& services);

    // POST "/auth/otp/send" with the body as given (the caller's channel and purpose).
    QCoro::Task<Json> sendCode(Json body);
    // POST "/auth/otp/verify" with the body as given.
    QCoro::Task<Json> verifyCode(Json body);
    // POST "/auth/otp/send" {"phone_number" or "email": loginId, "purpose": "password_reset"}.
    QCoro::Task<Json> sendPasswordResetCode(QString loginId, bool isMobileNumber);
    // POST "/auth/otp/reset-password" {"email", "code", "new_password"}.
    QCoro::Task<Json> resetPassword(QString loginId, QString code, QString newPassword);
    // GET "/auth/check-availability" for the address and/or the number (empty ones left out).
    QCoro::Task<Json> checkAvailability(QString email, QString phoneNumber);

private:
    ApiClient& api_;
};
