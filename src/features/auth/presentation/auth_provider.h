#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/auth/data/auth_repository.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class TokenStorage;

enum class AuthStatus { unknown, authenticated, unauthenticated };

// The signed-in session of the whole application.
class AuthProvider : public Observable {
    Q_OBJECT
public:
    AuthProvider(AuthRepository& repository, TokenStorage& tokens, QObject* parent = nullptr);

    AuthStatus status() const { return status_; }
    // The signed-in user as "/auth/me" returned it (a provisional map right after sign-in); null
    // Json when signed out.
    const Json& user() const { return user_; }
    const std::optional<QString>& error() const { return error_; }
    bool isLoading() const { return isLoading_; }
    bool sessionExpired() const { return sessionExpired_; }
    // Whether a session signed in now will still be there in the next run; false once the
    // system keyring has been given up for this run.
    bool remembersSignIn() const;

    QCoro::Task<void> checkExistingSession();
    QCoro::Task<bool> requestLoginOtp(QString loginId, QString password, std::optional<QString> portal = std::nullopt);
    QCoro::Task<bool> verifyLoginOtp(QString loginId, QString code, QString portal);
    QCoro::Task<bool> registerPatient(RegistrationInput input);
    QCoro::Task<void> refreshCurrentUser();
    QCoro::Task<void> logout();
    void handleSessionExpired();
    // The secret store keeps this run's sign-in in memory from now on; listeners are told so that
    // a signed-in user learns it.
    void handleSecretStoreGivenUp();

    QString systemRole() const;
    QString roleForClinic(const QString& clinicId) const;
    QStringList rolesForClinic(const QString& clinicId) const;
    bool isDoctor(const QString& clinicId) const;
    bool isReceptionist(const QString& clinicId) const;
    QString userName() const;

    // The display name rule on its own, for tests and for screens that show other users.
    static QString displayNameOf(const Json& user);
    // The provisional user kept between a sign-in and the answer of "/auth/me".
    static Json provisionalUser(const Json& signInReply);

private:
    QCoro::Task<void> loadFullUser(quint64 generation);
    void setSignedOut(bool expired);
    // A sign-in request starts: listeners see it loading, without an error.
    void startRequest();
    // The request ended. A failure becomes the error and listeners are told; true when it
    // succeeded, and then the caller tells them once it has applied the result.
    bool endRequest(std::exception_ptr failure);

    AuthRepository& repository_;
    TokenStorage& tokens_;
    AuthStatus status_ = AuthStatus::unknown;
    Json user_;
    std::optional<QString> error_;
    bool isLoading_ = false;
    bool sessionExpired_ = false;
    // Bumped by every change of who is signed in, so a late "/auth/me" answer cannot bring back
    // a session that has ended since it was asked for.
    quint64 generation_ = 0;
};
