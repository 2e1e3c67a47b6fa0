#pragma once

#include "features/auth/data/verification_code_repository.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class OtpCodeField;
class ProgressButton;
class QLabel;
class QLineEdit;
class QPushButton;
class ServiceRegistry;

// Sets a new password with a one-time code, without signing in: the registered e-mail address or
// 10-digit mobile number asks for a code, then the code and the new password set it. Serves every
// kind of account; pushed by the sign-in screens and returns to the one that opened it.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumPasswordLength = 6;

    explicit ForgotPasswordScreen(ServiceRegistry& services, QWidget* parent = nullptr);

    int step() const { return step_; }

private:
    QCoro::Task<void> sendOtp();
    QCoro::Task<void> resetPassword();
    QCoro::Task<void> showNotRegisteredDialog();
    void refresh();
    QString loginId() const;

    VerificationCodeRepository codes_;
    int step_ = 1;
    bool loading_ = false;
    std::optional<QString> error_;
    std::optional<QString> message_;

    QLabel* heading_ = nullptr;
    QWidget* stepOne_ = nullptr;
    QWidget* stepTwo_ = nullptr;
    QLineEdit* loginIdField_ = nullptr;
    ProgressButton* sendButton_ = nullptr;
    QLabel* idBox_ = nullptr;
    OtpCodeField* codeField_ = nullptr;
    QLineEdit* newPasswordField_ = nullptr;
    ProgressButton* resetButton_ = nullptr;
    QPushButton* resendButton_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
};
