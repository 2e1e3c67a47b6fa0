#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class ApiClient;
class TokenStorage;

// Details of a new patient account; empty optional texts are left out of the request.
struct RegistrationInput {
    QString phoneNumber;
    QString password;
    QString fullName;
    QString email;
    QString dateOfBirth;
    QString gender;
    QString city;
    QString state;
    QString pincode;
    QString otpCode;
    QString referralCode;
};

// The requests under "/auth" that make and end a session.
class AuthRepository {
public:
    AuthRepository(ApiClient& api, TokenStorage& tokens) : api_(api), tokens_(tokens) {}

    QCoro::Task<void> requestLoginOtp(QString loginId, QString password, std::optional<QString> portal = std::nullopt);
    // Stores the tokens of a reply that carries an access token, then returns the reply.
    QCoro::Task<Json> verifyLoginOtp(QString loginId, QString code, QString portal);
    QCoro::Task<Json> registerPatient(RegistrationInput input);
    QCoro::Task<Json> getMe();
    // Ends the session on the server when it can; the local tokens are cleared either way.
    QCoro::Task<void> logout();

    // Stores "access_token" and "refresh_token" (empty when absent) of a sign-in or registration reply.
    QCoro::Task<void> storeTokens(const Json& reply);

    static Json registrationBody(const RegistrationInput& input);

private:
    ApiClient& api_;
    TokenStorage& tokens_;
};
