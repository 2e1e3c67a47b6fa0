#pragma once

#include "core/widgets/material_icons.h"

#include <QCoroTask>
#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AuthProvider;
class OtpCodeField;
class ProgressButton;
class QLabel;
class QLineEdit;
class QPushButton;
class ResendCountdown;
class ServiceRegistry;
class UrlLauncher;

namespace SignInUi {
class ErrorBanner;
}

// Everything in which the clinic-staff and the student sign-in differ: texts, icons, colours,
// the portal value sent with both requests and the registration screen the prompts open.
struct StaffSignInConfig {
    struct Feature {
        QString text;
        QStringView icon;
    };

    QString screenName;            // objectName of the screen
    QString portal;                // "doctor" or "student"
    QStringView logoFallback;
    QString title;
    QString subtitle;
    QList<Feature> features;
    QString upperPromptTitle;
    QString upperPromptText;
    QString upperButton;
    QString cardTitle;             // credentials step
    QString cardPill;
    QString loginIdLabel;
    QString loginIdHint;
    QStringView loginIdIcon;
    QString passwordHint;
    QString verifyButton;
    QString lowerPromptTitle;
    QString lowerPromptText;
    QString lowerButton;
    QString downloadTitle;
    QString downloadSubtitle;
    QString downloadFile;          // file name in the download folder
    QColor accent;                 // buttons and icons
    QColor focusAccent;            // focused field borders and the logo fallback
    QColor noticeForeground;
    QColor noticeBackground;
    QString emptyLoginIdError;
    QString requestFailedFallback;
    QString registrationRoute;
    std::function<QWidget*(ServiceRegistry&)> makeRegistrationScreen;
};

// The two-step sign-in of clinic staff and of students: login id and password ask the server to
// e-mail a 6-digit code, the code completes the sign-in. Both requests name the configured portal;
// the screen never looks at the account's role, the router chooses the home afterwards.
class StaffSignInScreen : public QWidget {
    Q_OBJECT
public:
    StaffSignInScreen(ServiceRegistry& services, StaffSignInConfig config, QWidget* parent = nullptr);
    ~StaffSignInScreen() override;

    const StaffSignInConfig& config() const { return config_; }
    bool isAtCodeStep() const { return otpSent_; }
    int resendSecondsLeft() const;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildPrompt(QWidget* parent, const QString& objectName, const QString& title, const QString& text,
                         const QString& buttonText, const QString& buttonName);
    QWidget* buildSignInCard(QWidget* parent);
    QWidget* buildDownloadStrip(QWidget* parent);

    QCoro::Task<void> proceedToOtp();
    QCoro::Task<void> verifyOtp();
    void openRegistration();
    void openForgotPassword();
    void snack();
    void refresh();
    // The code step's widgets, built the first time a code is sent: a hidden widget still costs
    // its style sheet polish before the first frame.
    void ensureCodeStep();
    void chainTabOrder();
    bool isBusy() const;

    ServiceRegistry& services_;
    StaffSignInConfig config_;
    AuthProvider& auth_;
    UrlLauncher& urls_;
    ResendCountdown* countdown_ = nullptr;

    bool otpSent_ = false;
    bool submitting_ = false;
    std::optional<QString> error_;

    QLabel* cardTitle_ = nullptr;
    SignInUi::ErrorBanner* banner_ = nullptr;
    QWidget* credentialsStep_ = nullptr;
    QWidget* codeStep_ = nullptr;
    QLineEdit* loginIdField_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    OtpCodeField* codeField_ = nullptr;
    QLabel* codeNotice_ = nullptr;
    ProgressButton* continueButton_ = nullptr;
    ProgressButton* verifyButton_ = nullptr;
    QPushButton* resendButton_ = nullptr;
};
