#pragma once

#include "core/json/json_util.h"
#include "features/auth/data/verification_code_repository.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

class AuthProvider;
class AvailabilityCheck;
class Clock;
class OtpCodeField;
class ProgressButton;
class QAction;
class QBoxLayout;
class QButtonGroup;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class ResendCountdown;
class ServiceRegistry;
class UrlLauncher;
class WellnessHero;

namespace SignInUi {
class ErrorBanner;
}

struct LoginScreenOptions {
    bool startInRegistration = false;
};

// The front door for patients and for every signed-out visitor whose start address names no other
// screen. One card with two modes: "Sign In" (login id and password, then a 6-digit code sent by
// e-mail; portal "patient") and "New Registration" (the profile, then codes for the e-mail address
// and the mobile number, then the account). The session changes the screen after a sign-in; the
// router shows the patient portal once the registration has signed the patient in.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    using Options = LoginScreenOptions;
    explicit LoginScreen(ServiceRegistry& services, Options options = {}, QWidget* parent = nullptr);
    ~LoginScreen() override;

    bool isRegistration() const { return isRegistration_; }
    bool isAtLoginCodeStep() const { return loginOtpStep_; }
    bool isAtRegistrationCodeStage() const { return regOtpSent_; }
    bool usesSmsForMobileCode() const { return regUseSms_; }
    int resendSecondsLeft() const;
    // Keys of the fields that currently show their error text.
    QSet<QString> fieldErrors() const { return fieldErrors_; }
    // The age shown beside the date of birth, from the chosen date and today's date.
    static std::optional<int> ageOn(const std::optional<QDate>& birth, const QDate& today);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct FieldError {
        QWidget* input = nullptr;
        QLabel* label = nullptr;
        QBoxLayout* layout = nullptr;
        QString text;
        QString name;
    };
    void showFieldError(FieldError& error, bool shown);

    // What differs between checking the registration's e-mail code and its mobile code.
    struct CodeCheck {
        bool LoginScreen::*verified = nullptr;  // set once the server accepted the code
        const char* idKey = "";                 // the request's key for the address or the number
        QString id;
        QString code;
        QString errorKey;                       // the code field's error key
        QString missingText;                    // shown while the code is incomplete
        QString failurePrefix;                  // put before the server's reason for a refusal
    };

    // Page frame.
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildCard(QWidget* parent);
    QWidget* buildFooter(QWidget* parent);
    void updateLayoutMode();
    // Tab goes through the fields of the form shown, its main button, its links, then the mode
    // switch, the header and the footer; run again once the registration form exists.
    void chainTabOrder();
    void applyStartAddress();
    void openRegistrationFromStartAddress();

    // Sign in.
    QWidget* buildLoginForm(QWidget* parent);
    QCoro::Task<void> submitLogin();
    QCoro::Task<void> resendLoginCode();
    void backToPassword();
    void setMode(bool registration);
    void resetFields();

    // Registration. The form is built on first use: most visitors only sign in, and it costs a
    // good part of the first frame. Everything that touches its widgets checks that it exists.
    void ensureRegistrationForm();
    // The code step's widgets, built the first time a code is sent: most sign-ins that the
    // screen opens for never get that far, and a hidden widget still costs its style sheet
    // polish before the first frame.
    void ensureCodeStep();
    QWidget* buildRegistrationForm(QWidget* parent);
    QWidget* buildRegistrationDetails(QWidget* parent);
    QWidget* buildRegistrationCodes(QWidget* parent);
    QCoro::Task<void> sendRegistrationOtp();
    QCoro::Task<void> sendPhoneOtpViaSms();
    QCoro::Task<void> completePatientRegistration();
    QCoro::Task<void> pickRegDob();
    // True once the server accepted the code; false when the registration stops here (the
    // code is incomplete or refused, or the screen is gone).
    QCoro::Task<bool> verifyRegistrationCode(CodeCheck check);
    // Whether the combined availability reply reports the "email" or "phone" value taken; if so
    // it is recorded on the field's check and the visitor is offered to sign in instead.
    bool stopIfTaken(const Json& availability, AvailabilityCheck& check, std::string_view field, const QString& fallback);
    void offerSignIn(const QString& message);
    QCoro::Task<void> showDuplicateAccountDialog(QString message);
    QStringList validateRegistration() const;
    QString regEmail() const;
    QString regPhone() const;
    QString regStateText() const;

    void snack(const QString& message, bool isError = false);
    // Puts the input into `col` with its error line under it; the line shows while `key` is a
    // field error. The text field variant drops the error as soon as the text is edited.
    void addInputWithError(QBoxLayout* col, QWidget* input, const QString& key, const QString& errorText,
                           const QString& errorName);
    void addTextFieldWithError(QBoxLayout* col, QLineEdit* field, const QString& key, const QString& errorText,
                               const QString& errorName);
    void removeFieldError(const QString& key);
    void refresh();
    bool isBusy() const;

    ServiceRegistry& services_;
    Options options_;
    AuthProvider& auth_;
    VerificationCodeRepository codes_;
    UrlLauncher& urls_;
    Clock& clock_;
    ResendCountdown* countdown_ = nullptr;
    AvailabilityCheck* emailCheck_ = nullptr;
    AvailabilityCheck* phoneCheck_ = nullptr;

    // State of the card.
    bool isRegistration_ = false;
    bool loginOtpStep_ = false;
    bool regOtpSent_ = false;
    bool regUseSms_ = false;
    bool regEmailVerified_ = false;
    bool regPhoneVerified_ = false;
    bool busy_ = false;
    // Keep a second press from starting a flow that is still checking or verifying; these
    // steps do not set the busy flag.
    bool registrationRunning_ = false;
    bool completionRunning_ = false;
    std::optional<QString> loginError_;
    QSet<QString> fieldErrors_;
    QString regGender_ = QStringLiteral("Female");
    std::optional<QDate> regDob_;
    std::optional<bool> wideLayout_;
    bool registrationPushChecked_ = false;

    // Page frame.
    QScrollArea* scroll_ = nullptr;
    QBoxLayout* bodyLayout_ = nullptr;
    WellnessHero* heroWide_ = nullptr;
    // Built the first time the window is narrow enough to show it.
    WellnessHero* heroNarrow_ = nullptr;
    QHBoxLayout* heroRow_ = nullptr;
    QWidget* card_ = nullptr;
    QBoxLayout* cardLayout_ = nullptr;
    QWidget* supportButton_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    QPushButton* signInTab_ = nullptr;
    QPushButton* registerTab_ = nullptr;
    QWidget* loginForm_ = nullptr;
    QWidget* registrationForm_ = nullptr;

    // Sign in.
    QLabel* loginHeading_ = nullptr;
    QLabel* loginIntro_ = nullptr;
    SignInUi::ErrorBanner* loginBanner_ = nullptr;
    QWidget* passwordStep_ = nullptr;
    QWidget* codeStep_ = nullptr;
    QLineEdit* loginIdField_ = nullptr;
    QLineEdit* loginPasswordField_ = nullptr;
    OtpCodeField* loginOtpField_ = nullptr;
    QPushButton* resendButton_ = nullptr;
    ProgressButton* loginMainButton_ = nullptr;

    // Registration, details stage.
    QWidget* regDetails_ = nullptr;
    QLineEdit* regNameField_ = nullptr;
    QLineEdit* regEmailField_ = nullptr;
    QLineEdit* regPhoneField_ = nullptr;
    QButtonGroup* genderGroup_ = nullptr;
    QPushButton* dobBox_ = nullptr;
    QLabel* dobText_ = nullptr;
    QLabel* ageTag_ = nullptr;
    QLineEdit* regCityField_ = nullptr;
    QComboBox* regStateField_ = nullptr;
    QLineEdit* regPincodeField_ = nullptr;
    QLineEdit* regPasswordField_ = nullptr;
    QLineEdit* regReferralField_ = nullptr;
    ProgressButton* regSubmitButton_ = nullptr;

    // Registration, code stage.
    QWidget* regCodes_ = nullptr;
    QLabel* emailSentTo_ = nullptr;
    QLabel* emailVerifiedIcon_ = nullptr;
    OtpCodeField* regEmailOtpField_ = nullptr;
    QWidget* mobileBox_ = nullptr;
    QLabel* mobileBoxIcon_ = nullptr;
    QLabel* mobileBoxTitle_ = nullptr;
    QLabel* mobileSentTo_ = nullptr;
    QLabel* phoneVerifiedIcon_ = nullptr;
    OtpCodeField* regPhoneOtpField_ = nullptr;
    QAction* regPhoneOtpIcon_ = nullptr;
    QPushButton* sendSmsButton_ = nullptr;
    QPushButton* regResendButton_ = nullptr;
    ProgressButton* verifyCreateButton_ = nullptr;

    QHash<QString, FieldError> fieldErrorWidgets_;
};
