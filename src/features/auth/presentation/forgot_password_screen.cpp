/*
 * Resets a password in two steps on one page. sendOtp asks for a code for the typed id and moves
 * step_ from 1 to 2; resetPassword then sends id, code and new password and closes the page. The
 * widgets of both steps exist from the start, and refresh() maps step_, loading_, message_ and
 * error_ onto them, so a handler changes those fields first and calls refresh() afterwards. Both
 * requests share loading_, so neither can start while the other runs.
 */
#include "features/auth/presentation/forgot_password_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/otp_code_field.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/progress_button.h"
#include "features/auth/presentation/sign_in_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kSuccessGreen(0xFF2E7D32);
const QColor kErrorRed(0xFFC62828);

// True for exactly ten digits and nothing else. A number with a country prefix, a space or a dash
// does not match, and sendOtp then passes it on as not being a mobile number.
bool isMobileNumber(const QString& id) {
    static const QRegularExpression kTenDigits(QStringLiteral("^[0-9]{10}$"));
    return kTenDigits.match(id).hasMatch();
}

// The screen shows the failure's text without the "Exception: " that the client puts before its
// own failures, wherever it stands.
QString failureText(std::exception_ptr failure) {
    return errorText(failure).replace(QStringLiteral("Exception: "), QString());
}

}  // namespace

ForgotPasswordScreen::ForgotPasswordScreen(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), codes_(services) {
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& colors = AppTheme::current().colors;
    // A busy button is also disabled. The busy rule keeps it in the primary colour, so that a
    // running request looks different from a button that merely cannot be pressed.
    setStyleSheet(QStringLiteral(
        "QWidget#ForgotPasswordScreen { background: %1; }"
        "QScrollArea, QWidget#resetScrollContent { background: transparent; border: none; }"
        "QLineEdit { lineedit-password-character: 8226; }"
        "QPushButton#sendCodeButton, QPushButton#resetPasswordButton { min-height: 24px; font-size: 15px; }"
        "QPushButton[busy=\"true\"]:disabled { background-color: %2; color: white; }"
        "QLabel#resetIdBox { background: #EAF1FD; border: 1px solid #CFE0FA; border-radius: 10px; padding: 12px 14px;"
        " font-weight: 600; color: #173D79; }")
                      .arg(colors.scaffoldBackground.name(), colors.primary.name()));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Reset Password"), this);
    bar->addBackButton();
    outer->addWidget(bar);

    const ScrollColumn frame = scrollColumn(this, 400, QMargins(), QMargins(20, 32, 20, 32));
    frame.content->setObjectName(QStringLiteral("resetScrollContent"));
    outer->addWidget(frame.scroll, 1);
    QWidget* column = frame.column;
    QVBoxLayout* col = frame.layout;
    col->setSpacing(16);

    auto* icon = MaterialIcons::label(u"lock_reset", colors.primary, 56, column);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    heading_ = SignInUi::plainLabel(QString(), column, QStringLiteral("resetHeading"), 16, 600, colors.onSurface);
    heading_->setAlignment(Qt::AlignCenter);
    col->addWidget(heading_);

    // Step 1: the id.
    stepOne_ = new QWidget(column);
    auto* one = new QVBoxLayout(stepOne_);
    one->setContentsMargins(0, 0, 0, 0);
    one->setSpacing(8);
    auto* emailCaption = SignInUi::fieldCaption(QStringLiteral("Email"), stepOne_);
    one->addWidget(emailCaption);
    loginIdField_ = new QLineEdit(stepOne_);
    emailCaption->setBuddy(loginIdField_);
    loginIdField_->setObjectName(QStringLiteral("resetLoginIdField"));
    loginIdField_->setPlaceholderText(QStringLiteral("Email"));
    // The hints only steer on-screen keyboards. A ten-digit mobile number can still be typed here,
    // and sendOtp recognises it.
    loginIdField_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    SignInUi::addLeadingIcon(loginIdField_, u"mail", colors.onSurfaceVariant);
    one->addWidget(loginIdField_);
    one->addSpacing(8);
    sendButton_ = new ProgressButton(QStringLiteral("Send Code"), stepOne_);
    sendButton_->setObjectName(QStringLiteral("sendCodeButton"));
    one->addWidget(sendButton_);
    col->addWidget(stepOne_);

    // Step 2: the code and the new password.
    stepTwo_ = new QWidget(column);
    auto* two = new QVBoxLayout(stepTwo_);
    two->setContentsMargins(0, 0, 0, 0);
    two->setSpacing(8);
    idBox_ = SignInUi::plainLabel(QString(), stepTwo_, QStringLiteral("resetIdBox"), 14, 600, {}, true);
    // A widget's own style sheet wins over that of its ancestors; emptying it lets the screen's
    // #resetIdBox rule style the label.
    idBox_->setStyleSheet(QString());
    idBox_->setAlignment(Qt::AlignCenter);
    two->addWidget(idBox_);
    two->addSpacing(6);
    auto* codeCaption = SignInUi::fieldCaption(QStringLiteral("6-digit code"), stepTwo_);
    two->addWidget(codeCaption);
    codeField_ = new OtpCodeField(stepTwo_);
    codeCaption->setBuddy(codeField_);
    codeField_->setObjectName(QStringLiteral("resetCodeField"));
    two->addWidget(codeField_);
    two->addSpacing(6);
    auto* passwordCaption = SignInUi::fieldCaption(QStringLiteral("New password"), stepTwo_);
    two->addWidget(passwordCaption);
    newPasswordField_ = new QLineEdit(stepTwo_);
    passwordCaption->setBuddy(newPasswordField_);
    newPasswordField_->setObjectName(QStringLiteral("newPasswordField"));
    newPasswordField_->setEchoMode(QLineEdit::Password);
    newPasswordField_->setPlaceholderText(QStringLiteral("New password"));
    SignInUi::addLeadingIcon(newPasswordField_, u"lock", colors.onSurfaceVariant);
    SignInUi::addVisibilityToggle(newPasswordField_, QStringLiteral("newPasswordVisibility"), colors.onSurfaceVariant);
    two->addWidget(newPasswordField_);
    two->addSpacing(8);
    resetButton_ = new ProgressButton(QStringLiteral("Reset Password"), stepTwo_);
    resetButton_->setObjectName(QStringLiteral("resetPasswordButton"));
    two->addWidget(resetButton_);
    resendButton_ = SignInUi::flatButton(QStringLiteral("Resend OTP"), "text", stepTwo_, QStringLiteral("resetResendButton"));
    two->addWidget(resendButton_, 0, Qt::AlignHCenter);
    col->addWidget(stepTwo_);

    messageLabel_ = SignInUi::plainLabel(QString(), column, QStringLiteral("resetMessage"), 13, 500, kSuccessGreen);
    messageLabel_->setAlignment(Qt::AlignCenter);
    col->addWidget(messageLabel_);
    errorLabel_ = SignInUi::plainLabel(QString(), column, QStringLiteral("resetError"), 13, 500, kErrorRed);
    errorLabel_->setAlignment(Qt::AlignCenter);
    col->addWidget(errorLabel_);
    col->addStretch(1);

    // Both coroutines catch the failures of their own requests and show them on the page. This
    // handler is only for what escapes outside those try blocks.
    const auto onFailure = [](std::exception_ptr) { qWarning("The password reset request could not be handled."); };
    connect(sendButton_, &QPushButton::clicked, this, [this, onFailure] { fireAndForget(sendOtp(), onFailure); });
    // Resending is the same operation as the first send: the id field of step one is hidden by
    // then but still holds its text.
    connect(resendButton_, &QPushButton::clicked, this, [this, onFailure] { fireAndForget(sendOtp(), onFailure); });
    connect(resetButton_, &QPushButton::clicked, this, [this, onFailure] { fireAndForget(resetPassword(), onFailure); });
    // Return in the id field does nothing (the code is sent with the button); in the second step
    // it resets the password.
    FormKeys::returnRuns(stepTwo_, resetButton_, {codeField_, newPasswordField_});
    // The first call hides step two and the empty message labels, which were created without a
    // visibility of their own.
    refresh();

    FormKeys::focusOnShow(stepOne_, loginIdField_);
    FormKeys::focusOnShow(stepTwo_, codeField_);
    // The chain covers both steps at once. Qt passes over hidden widgets when tabbing, so it needs
    // no change when the step changes.
    FormKeys::tabOrder({loginIdField_, sendButton_, codeField_, newPasswordField_, resetButton_, resendButton_,
                        bar->findChild<QWidget*>(QStringLiteral("appBarBack"))});
}

// Read from the field each time. In step two the field is hidden and cannot be edited, so the
// reset uses the same id the code was sent to.
QString ForgotPasswordScreen::loginId() const { return loginIdField_->text().trimmed(); }

void ForgotPasswordScreen::refresh() {
    heading_->setText(step_ == 1 ? QStringLiteral("Enter your registered email")
                                 : QStringLiteral("Enter the code sent to your email"));
    stepOne_->setVisible(step_ == 1);
    stepTwo_->setVisible(step_ == 2);
    idBox_->setText(loginId());
    sendButton_->setBusy(loading_);
    resetButton_->setBusy(loading_);
    resendButton_->setEnabled(!loading_);
    messageLabel_->setText(message_.value_or(QString()));
    // An empty label is hidden as well, because a visible one would still take up room and spacing
    // in the column.
    messageLabel_->setVisible(message_.has_value());
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
}

// Serves both the first send and "Resend OTP". An empty id is refused on the page without a
// request; a failed resend leaves the page in step two.
QCoro::Task<void> ForgotPasswordScreen::sendOtp() {
    if (loading_) co_return;
    QPointer<ForgotPasswordScreen> self(this);
    const QString id = loginId();
    if (id.isEmpty()) {
        error_ = QStringLiteral("Enter your email or phone number");
        refresh();
        FormKeys::focusNow(loginIdField_);
        co_return;
    }
    loading_ = true;
    error_.reset();
    message_.reset();
    refresh();

    Json reply;
    std::exception_ptr failure;
    try {
        // The second argument tells the repository whether the id is a mobile number; everything
        // else, email addresses included, goes with false.
        reply = co_await codes_.sendPasswordResetCode(id, isMobileNumber(id));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        // On the first send, step two becomes visible only with the refresh() below, and
        // focusOnShow then focuses the code field. On a resend step_ is already 2.
        step_ = 2;
        // Also after "Resend OTP", which gave its focus away while the request ran.
        FormKeys::focusNow(codeField_);
        const QString serverMessage = json::text(json::at(reply, "message"));
        message_ = serverMessage.isEmpty() ? QStringLiteral("Code sent to your email") : serverMessage;
    } else {
        // The branch is chosen by the wording of the error: "not registered" or "404" anywhere in
        // it opens the dialog and leaves error_ empty, and any other text goes to the error label.
        const QString text = errorText(failure);
        if (text.contains(QStringLiteral("not registered")) || text.contains(QStringLiteral("404"))) {
            // The dialog is not awaited: the screen is usable again while it shows.
            fireAndForget(showNotRegisteredDialog(), [](std::exception_ptr) {});
        } else {
            error_ = failureText(failure);
        }
    }
    loading_ = false;
    refresh();
    // The disabled button gave its focus away while the request ran.
    if (failure && step_ == 1) FormKeys::focusNow(loginIdField_);
}

// Runs on after sendOtp has finished, so it needs a guard of its own: the page may be closed while
// the dialog is still open. "Close" leaves the page as it is.
QCoro::Task<void> ForgotPasswordScreen::showNotRegisteredDialog() {
    QPointer<ForgotPasswordScreen> self(this);
    const bool registerFirst = co_await SignInUi::askChoice(
        this, {.objectName = QStringLiteral("notRegisteredDialog"),
               .icon = u"person_off",
               .title = QStringLiteral("Not Registered"),
               .titleName = QStringLiteral("notRegisteredTitle"),
               .message = QStringLiteral("This email or phone number is not registered. Please register first."),
               .messageName = QStringLiteral("notRegisteredText"),
               .textButton = {QStringLiteral("Close"), QStringLiteral("notRegisteredClose"), false},
               .filledButton = {QStringLiteral("Register First"), QStringLiteral("notRegisteredRegister"), true}});
    // "Register First" returns to the sign-in screen that opened this one, where the
    // registration buttons are.
    if (self && registerFirst) SignInUi::closePage(self);
}

// Checks the code before the password and stops at the first problem. With five digits and a short
// password only the code is reported, and no request is made.
QCoro::Task<void> ForgotPasswordScreen::resetPassword() {
    if (loading_) co_return;
    QPointer<ForgotPasswordScreen> self(this);
    const QString code = codeField_->code();
    if (code.size() != OtpCodeField::kDigits) {
        error_ = QStringLiteral("Enter the 6-digit code");
        refresh();
        FormKeys::focusNow(codeField_);
        co_return;
    }
    // Taken as typed, without trimming, because blanks can be part of a password: two letters with
    // two blanks on either side count as 6 characters and pass the length check.
    const QString password = newPasswordField_->text();
    if (password.size() < kMinimumPasswordLength) {
        error_ = QStringLiteral("Password must be 6+ characters");
        refresh();
        FormKeys::focusNow(newPasswordField_);
        co_return;
    }
    loading_ = true;
    error_.reset();
    refresh();

    std::exception_ptr failure;
    try {
        co_await codes_.resetPassword(loginId(), code, password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    loading_ = false;
    if (!failure) {
        MessageOptions options;
        options.background = kSuccessGreen;
        options.durationMs = 4000;
        // Raised while the page is still open, since the page is the widget that the message is
        // shown from.
        MessageBar::show(this, QStringLiteral("Password reset! Please log in."), std::move(options));
        refresh();
        // Closing comes last: the page may go away with it, so no member should be used after this
        // call.
        SignInUi::closePage(this);
        co_return;
    }
    // step_ stays at 2 and the fields keep their contents, so the user can correct the code or ask
    // for another one.
    error_ = failureText(failure);
    refresh();
    FormKeys::focusNow(codeField_);
}
