// The frame, the contact verification (step 1), the documents and the submission of the doctor,
// practice and student applications. The details steps come from the configuration's
// RegistrationDetails.

#include "features/onboarding/registration_wizard.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/line_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/otp_code_field.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/resend_countdown.h"
#include "features/auth/presentation/sign_in_widgets.h"
#include "features/onboarding/registration_widgets.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValidator>

using namespace RegistrationUi;

namespace {

const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);
const QColor kGreen(0xFF16A34A);
const QColor kOrange(0xFFEA580C);
const QColor kErrorRed(0xFFC62828);

// Letters of the referral code are shown and sent as capitals.
class UppercaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

bool isSixDigits(const QString& code) {
    static const QRegularExpression kSix(QStringLiteral("^\\d{6}$"));
    return code.size() == 6 && kSix.match(code).hasMatch();
}

QString kiloBytes(qint64 size) { return QString::number(static_cast<double>(size) / 1024.0, 'f', 1); }

enum class Kind { pdf, jpeg, png, webp, unknown };

Kind sniff(const QByteArray& head) {
    if (head.startsWith("%PDF")) return Kind::pdf;
    if (head.startsWith("\xFF\xD8\xFF")) return Kind::jpeg;
    if (head.startsWith("\x89PNG")) return Kind::png;
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return Kind::webp;
    return Kind::unknown;
}

QStringList extensionsFor(bool photo) {
    return photo ? QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}
                 : QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("pdf")};
}

QCoro::Task<Json> postCode(ApiClient& api, QString path, Json body) { co_return co_await api.post(path, std::move(body), false); }

}  // namespace

RegistrationWizard::RegistrationWizard(ServiceRegistry& services, RegistrationWizardConfig config, QWidget* parent)
    : QWidget(parent), services_(services), config_(std::move(config)) {
    setObjectName(config_.screenName);
    setAttribute(Qt::WA_StyledBackground, true);
    details_ = config_.makeDetails(this);
    countdown_ = new ResendCountdown(services.get<TimerIntervals>(), this);
    checks_ = new FormChecks();

    const QColor a = config_.accent;
    setStyleSheet(
        QStringLiteral(
            "QWidget#%1 { background: #F4F7FB; }"
            "QScrollArea, QWidget#registrationScrollContent, QWidget#registrationColumn, QWidget#successScrollContent {"
            " background: transparent; border: none; }"
            "QFrame[stepCard=\"true\"] { background: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 18px; }"
            "QLineEdit, QComboBox, QPlainTextEdit { background: #F8FAFC; color: #0F172A; border: 1px solid #CBD5E1;"
            " border-radius: 12px; padding: 10px 12px; font-size: 15px; lineedit-password-character: 8226; }"
            "QComboBox { padding-left: 14px; }"
            "QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus { background: #FFFFFF; border: 2px solid %2; padding: 9px 11px; }"
            "QComboBox:focus { padding-left: 13px; }"
            "QLineEdit:disabled { background: #F1F5F9; color: #475569; }"
            "QLineEdit[error=\"true\"], QComboBox[error=\"true\"], QPlainTextEdit[error=\"true\"] { border: 2px solid #C62828; }"
            "QLineEdit[pick=\"true\"] { color: #0F172A; }"
            "QPushButton[role=\"primary\"] { background: %2; color: #FFFFFF; border: none; border-radius: 12px;"
            " padding: 13px 18px; font-size: 15px; font-weight: 700; }"
            "QPushButton[role=\"primary\"]:hover { background: %3; }"
            "QPushButton[role=\"primary\"]:focus { border: 2px solid %4; }"
            "QPushButton[role=\"primary\"]:disabled { background: %5; color: #FFFFFF; }"
            "QPushButton[role=\"outlined\"] { background: #FFFFFF; color: %2; border: 1.5px solid %2; border-radius: 10px;"
            " padding: 7px 14px; font-size: 13px; font-weight: 700; min-width: 0px; }"
            "QPushButton[role=\"outlined\"]:hover { background: %6; }"
            "QPushButton[role=\"outlined\"]:disabled { color: #94A3B8; border-color: #CBD5E1; }"
            "QPushButton[role=\"text\"] { background: transparent; color: %2; border: none; padding: 6px 8px;"
            " font-size: 13px; font-weight: 700; min-width: 0px; min-height: 0px; }"
            "QPushButton[role=\"text\"]:hover { background: %6; border-radius: 8px; }"
            "QPushButton[role=\"text\"]:disabled { color: #94A3B8; }"
            "QPushButton[role=\"chip\"] { background: #FFFFFF; color: #334155; border: 1px solid #CBD5E1; border-radius: 16px;"
            " padding: 6px 12px; font-size: 13px; min-width: 0px; min-height: 0px; }"
            "QPushButton[role=\"chip\"]:checked { background: %6; color: %2; border: 1.5px solid %2; font-weight: 700; }"
            "QPushButton[role=\"chip\"]:focus { border: 2px solid %2; }")
            .arg(config_.screenName, css(a), css(a.darker(115)), css(a.darker(150)), css(tint(a, 0.55)), css(tint(a, 0.08))));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);
    pages_->addWidget(buildFormPage());

    connect(countdown_, &ResendCountdown::changed, this, &RegistrationWizard::refresh);
    // A verified address or number stays verified only while its field holds it.
    connect(email_, &QLineEdit::textChanged, this, [this] {
        if (verifiedEmail_ && *verifiedEmail_ != typedEmail()) verifiedEmail_.reset();
        refresh();
    });
    connect(phone_, &QLineEdit::textChanged, this, [this] {
        if (verifiedPhone_ && *verifiedPhone_ != typedPhone()) verifiedPhone_.reset();
        refresh();
    });
    connect(details_, &RegistrationDetails::documentsChanged, this, &RegistrationWizard::rebuildDocumentTiles);
    FormKeys::focusOnShow(this, fullName_);
    refresh();
}

RegistrationWizard::~RegistrationWizard() { delete checks_; }

int RegistrationWizard::resendSecondsLeft() const { return countdown_->secondsLeft(); }

QString RegistrationWizard::contentTypeFor(const QString& fileName) {
    const QString lower = fileName.toLower();
    const QString ext = lower.contains(QLatin1Char('.')) ? lower.section(QLatin1Char('.'), -1) : lower;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (ext == QLatin1String("pdf")) return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

QString RegistrationWizard::typedEmail() const { return email_->text().trimmed().toLower(); }
QString RegistrationWizard::typedPhone() const { return phone_->text().trimmed(); }

Applicant RegistrationWizard::applicant() const {
    Applicant a;
    a.fullName = fullName_->text().trimmed();
    a.email = typedEmail();
    a.emailAsTyped = email_->text().trimmed();
    a.phone = typedPhone();
    a.password = password_->text();
    a.emailCode = emailCode_->code();
    a.phoneCode = phoneCode_->code();
    if (referral_) a.referral = referral_->text().trimmed().toUpper();
    return a;
}

// ---------------------------------------------------------------------------------------------
// Page

QWidget* RegistrationWizard::buildFormPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("registrationFormPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    appBar_ = new AppBar(config_.appBarTitle, page);
    appBar_->setObjectName(QStringLiteral("registrationAppBar"));
    appBar_->setStyleSheet(QStringLiteral("QFrame#registrationAppBar { background: #FFFFFF; border: none; }"));
    appBar_->addBackButton();
    col->addWidget(appBar_);

    const ScrollColumn frame = scrollColumn(page, config_.maxWidth, QMargins(0, 0, 0, 0), QMargins(28, 20, 28, 20));
    scroll_ = frame.scroll;
    scroll_->setObjectName(QStringLiteral("registrationScroll"));
    frame.content->setObjectName(QStringLiteral("registrationScrollContent"));
    column_ = frame.column;
    column_->setObjectName(QStringLiteral("registrationColumn"));
    columnLayout_ = frame.layout;
    columnLayout_->setSpacing(18);
    col->addWidget(scroll_, 1);

    columnLayout_->addWidget(buildBanner(column_));
    columnLayout_->addWidget(buildStep1(column_));
    lockedPanel_ = buildLockedPanel(column_);
    columnLayout_->addWidget(lockedPanel_);
    columnLayout_->addStretch(1);
    return page;
}

void RegistrationWizard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = width() >= 768 ? 28 : 16;
    if (scroll_ && scroll_->widget() && scroll_->widget()->layout()) {
        scroll_->widget()->layout()->setContentsMargins(side, 20, side, 20);
    }
}

QWidget* RegistrationWizard::buildBanner(QWidget* parent) {
    const QColor a = config_.accent;
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("headerBanner"));
    banner->setAttribute(Qt::WA_StyledBackground, true);
    banner->setStyleSheet(QStringLiteral("QFrame#headerBanner { background: %1; border: 1px solid %2; border-radius: 18px; }")
                              .arg(css(tint(a, 0.07)), css(tint(a, 0.20))));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(16);
    auto* tile = new QFrame(banner);
    tile->setObjectName(QStringLiteral("bannerTile"));
    tile->setFixedSize(60, 60);
    tile->setStyleSheet(QStringLiteral("QFrame#bannerTile { background: %1; border-radius: 16px; border: 1px solid #E2E8F0; }")
                            .arg(config_.bannerLogo ? QStringLiteral("#FFFFFF") : css(a)));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* picture = nullptr;
    if (config_.bannerLogo) {
        const QPixmap logo(QStringLiteral(":/assets/velmora_logo.png"));
        if (!logo.isNull()) {
            picture = new QLabel(tile);
            picture->setPixmap(logo.scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else {
            picture = LineIcons::label(LineIcon::MedicalServices, a, 34, tile);
        }
    } else {
        picture = LineIcons::label(LineIcon::School, Qt::white, 32, tile);
    }
    picture->setObjectName(QStringLiteral("bannerPicture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    tileLayout->addWidget(picture, 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(label(config_.bannerTitle, banner, QStringLiteral("bannerTitle"), 19, 800, kInk));
    texts->addWidget(label(config_.bannerText, banner, QStringLiteral("bannerText"), 13, 400, QColor(0xFF475569)));
    row->addLayout(texts, 1);
    return banner;
}

QWidget* RegistrationWizard::buildLockedPanel(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("lockedPanel"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QFrame#lockedPanel { background: #FFFFFF; border: 1.5px dashed #CBD5E1; border-radius: 18px; }"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(24, 26, 24, 26);
    col->setSpacing(8);
    col->addWidget(LineIcons::label(LineIcon::ClockLock, QColor(0xFF94A3B8), 40, box), 0, Qt::AlignHCenter);
    auto* title = label(config_.lockedTitle, box, QStringLiteral("lockedTitle"), 16, 800, QColor(0xFF334155));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* text = label(config_.lockedText, box, QStringLiteral("lockedText"), 13, 400, kMuted);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    return box;
}

// ---------------------------------------------------------------------------------------------
// Step 1

QWidget* RegistrationWizard::buildStep1(QWidget* parent) {
    const QColor a = config_.accent;
    SectionCard card = sectionCard(parent, QStringLiteral("step1Card"), config_.step1Title, config_.step1Subtitle,
                                   LineIcons::icon(LineIcon::Person, a, 24), a);
    step1Completed_ = card.completed;
    QWidget* body = card.card;

    TextField name = textField(body, QStringLiteral("fullNameField"), config_.fullNameCaption, LineIcons::icon(LineIcon::IdCard, a, 20),
                               config_.fullNameHint);
    fullName_ = name.edit;
    checks_->add(fullName_, name.error, [this] {
        return fullName_->text().trimmed().isEmpty() ? config_.fullNameRequired : QString();
    });
    card.body->addWidget(name.block);

    TextField phone = textField(body, QStringLiteral("phoneField"), QStringLiteral("10-Digit Mobile Number *"),
                                LineIcons::icon(LineIcon::Phone, a, 20), QString());
    phone_ = phone.edit;
    phone_->setValidator(new DigitsOnlyValidator(10, phone_));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    checks_->add(phone_, phone.error, [this] {
        return typedPhone().size() != 10 ? QStringLiteral("10-digit mobile number required") : QString();
    });
    card.body->addWidget(phone.block);

    TextField email = textField(body, QStringLiteral("emailField"), QStringLiteral("Email Address *"), LineIcons::icon(LineIcon::Mail, a, 20),
                                config_.emailHint);
    email_ = email.edit;
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    emailVerifiedMark_ = email_->addAction(LineIcons::icon(LineIcon::CheckCircle, kGreen, 20), QLineEdit::TrailingPosition);
    emailVerifiedMark_->setObjectName(QStringLiteral("emailVerifiedMark"));
    checks_->add(email_, email.error, [this] {
        return email_->text().contains(QLatin1Char('@')) ? QString() : QStringLiteral("Valid email address required");
    });
    card.body->addWidget(email.block);

    TextField password = textField(body, QStringLiteral("passwordField"), QStringLiteral("Create Password (min 8 chars) *"),
                                   LineIcons::icon(LineIcon::Lock, a, 20), QString());
    password_ = password.edit;
    password_->setEchoMode(QLineEdit::Password);
    SignInUi::addVisibilityToggle(password_, QStringLiteral("passwordVisibility"), kMuted);
    checks_->add(password_, password.error, [this] {
        return password_->text().size() < 8 ? QStringLiteral("Minimum 8 characters required") : QString();
    });
    card.body->addWidget(password.block);

    if (config_.referralField) {
        TextField referral = textField(body, QStringLiteral("referralField"), QStringLiteral("Referral Code (optional)"),
                                       LineIcons::icon(LineIcon::Gift, a, 20), QStringLiteral("e.g. STU123456"));
        referral_ = referral.edit;
        referral_->setValidator(new UppercaseValidator(referral_));
        card.body->addWidget(referral.block);
    }

    // The verified banner, the send button or the codes panel.
    verifiedBanner_ = new QFrame(body);
    verifiedBanner_->setObjectName(QStringLiteral("verifiedBanner"));
    verifiedBanner_->setAttribute(Qt::WA_StyledBackground, true);
    verifiedBanner_->setStyleSheet(
        QStringLiteral("QFrame#verifiedBanner { background: #ECFDF5; border: 1px solid #A7F3D0; border-radius: 12px; }"));
    auto* vRow = new QHBoxLayout(verifiedBanner_);
    vRow->setContentsMargins(12, 10, 12, 10);
    vRow->setSpacing(10);
    vRow->addWidget(LineIcons::label(LineIcon::Verified, kGreen, 22, verifiedBanner_), 0, Qt::AlignTop);
    verifiedText_ = label(QString(), verifiedBanner_, QStringLiteral("verifiedText"), 13, 600, QColor(0xFF166534));
    vRow->addWidget(verifiedText_, 1);
    card.body->addWidget(verifiedBanner_);

    sendButton_ = new ProgressButton(QStringLiteral("Send Verification Code (OTP)"), body);
    sendButton_->setObjectName(QStringLiteral("sendCodesButton"));
    sendButton_->setProperty("role", "primary");
    sendButton_->setIdleIcon(glyph(Glyph::Send, Qt::white, 18));
    sendButton_->setCursor(Qt::PointingHandCursor);
    card.body->addWidget(sendButton_);

    codesPanel_ = buildCodesPanel(body);
    card.body->addWidget(codesPanel_);

    const auto report = [](std::exception_ptr) { qWarning("A registration step could not be handled."); };
    connect(sendButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendOtp(), report); });
    // Return in an identity field sends the codes while that is the step's action.
    for (QLineEdit* field : {fullName_, phone_, email_, password_}) {
        connect(field, &QLineEdit::returnPressed, this, [this, report] {
            if (!otpSent_ && !identityVerified_ && sendButton_->isEnabled()) fireAndForget(sendOtp(), report);
            else if (otpSent_ && !identityVerified_) FormKeys::focusNow(emailCode_);
        });
    }
    FormKeys::tabOrder({fullName_, phone_, email_, password_, referral_, sendButton_, emailCode_, phoneCode_, verifyButton_,
                        smsButton_, resendButton_});
    return card.card;
}

QWidget* RegistrationWizard::buildCodesPanel(QWidget* parent) {
    const QColor a = config_.accent;
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("codesPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("QFrame#codesPanel { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(css(tint(a, 0.05)), css(tint(a, 0.25))));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);

    const auto heading = [panel, col](QLabel*& icon, QLabel*& text, QLabel*& mark, LineIcon glyphIcon, const QColor& color,
                                      const QString& name) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        icon = LineIcons::label(glyphIcon, color, 20, panel);
        row->addWidget(icon, 0, Qt::AlignTop);
        text = label(QString(), panel, name, 14, 700, color);
        row->addWidget(text, 1);
        mark = LineIcons::label(LineIcon::CheckCircle, kGreen, 20, panel);
        mark->setObjectName(name + QStringLiteral("Mark"));
        row->addWidget(mark, 0, Qt::AlignTop);
        col->addLayout(row);
    };
    QLabel* emailIcon = nullptr;
    heading(emailIcon, emailHeading_, emailHeadingMark_, LineIcon::Mail, a, QStringLiteral("emailCodeHeading"));
    col->addWidget(label(QStringLiteral("Check your Inbox & Spam folder for the 6-digit email code."), panel,
                         QStringLiteral("emailCodeNote"), 12, 400, kMuted));
    emailCode_ = new OtpCodeField(panel);
    emailCode_->setObjectName(QStringLiteral("emailCodeField"));
    emailCode_->setPlaceholderText(QStringLiteral("Enter 6-digit Email OTP"));
    col->addWidget(emailCode_);
    col->addSpacing(6);

    heading(mobileIcon_, mobileHeading_, mobileHeadingMark_, LineIcon::Chat, a, QStringLiteral("mobileCodeHeading"));
    mobileNote_ = label(QString(), panel, QStringLiteral("mobileCodeNote"), 12, 400, kMuted);
    col->addWidget(mobileNote_);
    phoneCode_ = new OtpCodeField(panel);
    phoneCode_->setObjectName(QStringLiteral("mobileCodeField"));
    phoneCode_->setPlaceholderText(QStringLiteral("Enter 6-digit Mobile/WhatsApp OTP"));
    col->addWidget(phoneCode_);
    col->addSpacing(6);

    verifyButton_ = new ProgressButton(QStringLiteral("Verify Both Codes"), panel);
    verifyButton_->setObjectName(QStringLiteral("verifyCodesButton"));
    verifyButton_->setProperty("role", "primary");
    verifyButton_->setIdleIcon(LineIcons::icon(LineIcon::Shield, Qt::white, 18));
    verifyButton_->setCursor(Qt::PointingHandCursor);
    col->addWidget(verifyButton_);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    smsButton_ = new QPushButton(QStringLiteral("Send OTP to mobile"), panel);
    smsButton_->setObjectName(QStringLiteral("smsButton"));
    smsButton_->setProperty("role", "text");
    smsButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: #94A3B8; }").arg(css(kOrange)));
    smsButton_->setIcon(LineIcons::icon(LineIcon::Sms, kOrange, 16));
    smsButton_->setCursor(Qt::PointingHandCursor);
    row->addWidget(smsButton_);
    resendWait_ = label(QString(), panel, QStringLiteral("resendWaitText"), 12, 500, kMuted, false);
    row->addWidget(resendWait_);
    row->addStretch(1);
    resendButton_ = new QPushButton(QStringLiteral("Resend OTP"), panel);
    resendButton_->setObjectName(QStringLiteral("resendButton"));
    resendButton_->setProperty("role", "text");
    resendButton_->setCursor(Qt::PointingHandCursor);
    row->addWidget(resendButton_);
    col->addLayout(row);

    const auto report = [](std::exception_ptr) { qWarning("A registration step could not be handled."); };
    connect(verifyButton_, &QPushButton::clicked, this, [this, report] {
        fireAndForget([](RegistrationWizard* self) -> QCoro::Task<void> { co_await self->verifyOtp(); }(this), report);
    });
    connect(emailCode_, &OtpCodeField::submitted, this, [this] { FormKeys::focusNow(phoneCode_); });
    connect(phoneCode_, &OtpCodeField::submitted, verifyButton_, [this] {
        if (verifyButton_->isEnabled()) verifyButton_->click();
    });
    connect(smsButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendPhoneOtpViaSms(), report); });
    connect(resendButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendOtp(), report); });
    return panel;
}

QCoro::Task<void> RegistrationWizard::sendOtp() {
    if (loading_ || verifying_ || identityVerified_) co_return;
    QPointer<RegistrationWizard> self(this);
    const Applicant a = applicant();
    QString problem;
    if (a.fullName.isEmpty()) problem = config_.nameCheck;
    else if (a.email.isEmpty() || !a.email.contains(QLatin1Char('@'))) problem = config_.emailCheck;
    else if (a.phone.size() != 10) problem = QStringLiteral("Enter a valid 10-digit mobile number.");
    else if (a.password.size() < 8) problem = QStringLiteral("Password must be at least 8 characters.");
    if (!problem.isEmpty()) {
        snack(problem, true);
        co_return;
    }

    loading_ = true;
    refresh();
    ApiClient& api = services_.get<ApiClient>();
    Json emailBody = Json::object();
    emailBody["email"] = json::toStd(a.email);
    emailBody["channel"] = "email";
    emailBody["purpose"] = "registration";
    Json phoneBody = Json::object();
    phoneBody["phone_number"] = json::toStd(a.phone);
    phoneBody["channel"] = phoneViaSms_ ? "sms" : "phone";
    phoneBody["purpose"] = "registration";
    // The mobile code is asked for only once the e-mail code went out.
    Outcome<Json> phoneReply;
    const Outcome<Json> emailReply = co_await attempt(postCode(api, QStringLiteral("/auth/otp/send"), emailBody));
    if (!emailReply.error) phoneReply = co_await attempt(postCode(api, QStringLiteral("/auth/otp/send"), phoneBody));
    if (!self) co_return;
    const std::exception_ptr failure = emailReply.error ? emailReply.error : phoneReply.error;
    if (!failure) {
        otpSent_ = true;
        identityVerified_ = false;
        verifiedEmail_.reset();
        verifiedPhone_.reset();
        emailCode_->clear();
        phoneCode_->clear();
        countdown_->start();
        QString part = phoneReply.value ? json::text(json::at(*phoneReply.value, "message")) : QString();
        if (part.isEmpty()) {
            part = phoneViaSms_ ? QStringLiteral("SMS sent to %1.").arg(a.phone) : QStringLiteral("WhatsApp sent to %1.").arg(a.phone);
        }
        snack(QStringLiteral("Verification codes sent! %1 Check inbox/spam for email code.").arg(part));
        FormKeys::focusNow(emailCode_);
    } else {
        snack(errorText(failure), true);
    }
    loading_ = false;
    refresh();
}

QCoro::Task<void> RegistrationWizard::sendPhoneOtpViaSms() {
    if (loading_ || verifying_ || identityVerified_) co_return;
    QPointer<RegistrationWizard> self(this);
    const QString phone = typedPhone();
    if (phone.size() != 10) {
        snack(QStringLiteral("Please enter a valid 10-digit mobile number."), true);
        co_return;
    }
    loading_ = true;
    phoneViaSms_ = true;
    refresh();
    Json body = Json::object();
    body["phone_number"] = json::toStd(phone);
    body["channel"] = "sms";
    body["purpose"] = "registration";
    const Outcome<Json> reply = co_await attempt(postCode(services_.get<ApiClient>(), QStringLiteral("/auth/otp/send"), body));
    if (!self) co_return;
    if (!reply.error) {
        countdown_->start();
        const QString message = json::text(json::at(*reply.value, "message"));
        snack(message.isEmpty() ? QStringLiteral("Verification code sent via SMS to %1.").arg(phone) : message);
    } else {
        snack(errorText(reply.error), true);
    }
    loading_ = false;
    refresh();
}

QCoro::Task<bool> RegistrationWizard::verifyOtp() {
    if (verifying_ || loading_ || identityVerified_) co_return false;
    QPointer<RegistrationWizard> self(this);
    const QString emailCode = emailCode_->code();
    const QString phoneCode = phoneCode_->code();
    if (!isSixDigits(emailCode)) {
        snack(QStringLiteral("Please enter the 6-digit email verification code."), true);
        co_return false;
    }
    if (!isSixDigits(phoneCode)) {
        snack(QStringLiteral("Please enter the 6-digit mobile/WhatsApp verification code."), true);
        co_return false;
    }
    verifying_ = true;
    refresh();
    ApiClient& api = services_.get<ApiClient>();
    std::exception_ptr failure;
    if (!verifiedEmail_) {
        const QString email = typedEmail();
        Json body = Json::object();
        body["email"] = json::toStd(email);
        body["code"] = json::toStd(emailCode);
        body["purpose"] = "registration";
        const Outcome<Json> r = co_await attempt(postCode(api, QStringLiteral("/auth/otp/verify"), body));
        if (!self) co_return false;
        failure = r.error;
        // Accepted for the address sent; it counts only if the field still holds that address.
        if (!failure && typedEmail() == email) verifiedEmail_ = email;
    }
    if (!failure && !verifiedPhone_) {
        const QString phone = typedPhone();
        Json body = Json::object();
        body["phone_number"] = json::toStd(phone);
        body["code"] = json::toStd(phoneCode);
        body["purpose"] = "registration";
        const Outcome<Json> r = co_await attempt(postCode(api, QStringLiteral("/auth/otp/verify"), body));
        if (!self) co_return false;
        failure = r.error;
        if (!failure && typedPhone() == phone) verifiedPhone_ = phone;
    }
    verifying_ = false;
    if (failure) {
        snack(errorText(failure), true);
        refresh();
        co_return false;
    }
    if (!verifiedEmail_ || !verifiedPhone_) {
        // A field was edited while its code was being checked: the new value needs its own code.
        refresh();
        co_return false;
    }
    identityVerified_ = true;
    buildLaterSteps();
    snack(config_.verifiedMessage);
    refresh();
    FormKeys::focusNow(details_->firstField());
    co_return true;
}

// ---------------------------------------------------------------------------------------------
// Later steps and documents

void RegistrationWizard::buildLaterSteps() {
    if (laterSteps_) return;
    laterSteps_ = new QWidget(column_);
    laterSteps_->setObjectName(QStringLiteral("laterSteps"));
    auto* col = new QVBoxLayout(laterSteps_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(18);
    for (QWidget* card : details_->buildCards(laterSteps_, *checks_)) col->addWidget(card);

    SectionCard docs = sectionCard(laterSteps_, config_.documentsCardName, config_.documentsTitle, details_->documentsSubtitle(),
                                   glyph(Glyph::Upload, config_.accent, 24), config_.accent);
    documentsCard_ = docs.card;
    documentsSubtitle_ = docs.subtitle;
    tilesLayout_ = docs.body;
    col->addWidget(documentsCard_);

    submitButton_ = new ProgressButton(config_.submitText, laterSteps_);
    submitButton_->setObjectName(QStringLiteral("submitButton"));
    submitButton_->setProperty("role", "primary");
    submitButton_->setBusyText(config_.busyText);
    submitButton_->setIdleIcon(glyph(Glyph::Send, Qt::white, 18));
    submitButton_->setCursor(Qt::PointingHandCursor);
    col->addWidget(submitButton_);
    connect(submitButton_, &QPushButton::clicked, this, [this] {
        fireAndForget(submit(), [](std::exception_ptr) { qWarning("The application could not be handled."); });
    });
    // Return in a one-line field of the details submits; pick fields open their list instead.
    for (QLineEdit* field : laterSteps_->findChildren<QLineEdit*>()) {
        if (field->isReadOnly()) continue;
        connect(field, &QLineEdit::returnPressed, submitButton_, [this] {
            if (submitButton_->isEnabled()) submitButton_->click();
        });
    }

    const int at = columnLayout_->indexOf(lockedPanel_);
    columnLayout_->insertWidget(at, laterSteps_);
    rebuildDocumentTiles();
}

void RegistrationWizard::rebuildDocumentTiles() {
    if (!documentsCard_) return;
    for (const UploadTile& t : tiles_) t.frame->deleteLater();
    tiles_.clear();
    documentsSubtitle_->setText(details_->documentsSubtitle());
    for (const DocumentSlot& slot : details_->documentSlots()) {
        UploadTile t;
        t.slot = slot;
        t.frame = new QFrame(documentsCard_);
        t.frame->setObjectName(slot.field + QStringLiteral("Tile"));
        t.frame->setAttribute(Qt::WA_StyledBackground, true);
        auto* row = new QHBoxLayout(t.frame);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        t.leading = new QLabel(t.frame);
        t.leading->setObjectName(slot.field + QStringLiteral("Leading"));
        t.leading->setFixedSize(44, 44);
        t.leading->setAlignment(Qt::AlignCenter);
        row->addWidget(t.leading, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        t.title = label(QString(), t.frame, slot.field + QStringLiteral("Title"), 14, 700, kInk);
        texts->addWidget(t.title);
        if (config_.removableDocuments) {
            auto* elided = new ElidedLabel(t.frame);
            elided->setObjectName(slot.field + QStringLiteral("Subtitle"));
            elided->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(css(kMuted)));
            t.subtitle = elided;
        } else {
            t.subtitle = label(QString(), t.frame, slot.field + QStringLiteral("Subtitle"), 12, 400, kMuted);
        }
        texts->addWidget(t.subtitle);
        row->addLayout(texts, 1);
        t.pick = new QPushButton(QStringLiteral("Upload"), t.frame);
        t.pick->setObjectName(slot.field + QStringLiteral("Upload"));
        t.pick->setProperty("role", "outlined");
        t.pick->setCursor(Qt::PointingHandCursor);
        row->addWidget(t.pick, 0, Qt::AlignVCenter);
        const QString field = slot.field;
        connect(t.pick, &QPushButton::clicked, this, [this, field] {
            fireAndForget(pickFile(field), [](std::exception_ptr) { qWarning("A document could not be picked."); });
        });
        if (config_.removableDocuments) {
            t.remove = new QPushButton(t.frame);
            t.remove->setObjectName(slot.field + QStringLiteral("Remove"));
            t.remove->setProperty("role", "text");
            t.remove->setIcon(glyph(Glyph::Delete, kErrorRed, 20));
            t.remove->setIconSize(QSize(20, 20));
            t.remove->setToolTip(QStringLiteral("Remove"));
            t.remove->setCursor(Qt::PointingHandCursor);
            row->addWidget(t.remove, 0, Qt::AlignVCenter);
            connect(t.remove, &QPushButton::clicked, this, [this, field] {
                files_.remove(field);
                refreshTiles();
            });
        }
        tilesLayout_->addWidget(t.frame);
        tiles_.append(t);
    }
    refreshTiles();
}

void RegistrationWizard::refreshTiles() {
    const QColor a = config_.accent;
    for (const UploadTile& t : tiles_) {
        const auto it = files_.constFind(t.slot.field);
        const bool filled = it != files_.cend();
        const bool doctorStyle = !config_.removableDocuments;
        QString frameStyle = QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                 .arg(t.frame->objectName(), filled && doctorStyle ? QStringLiteral("#F0FDF4") : QStringLiteral("#F8FAFC"),
                                      filled ? QStringLiteral("#86EFAC") : QStringLiteral("#E2E8F0"));
        t.frame->setStyleSheet(frameStyle);

        // Leading picture: a thumbnail of a picked photo, else a round badge.
        QPixmap leading;
        if (filled && doctorStyle && t.slot.photo && !it->thumbnail.isNull()) {
            leading = it->thumbnail;
        } else {
            const bool green = filled;
            const QColor fg = green ? Qt::white : a;
            QIcon icon;
            if (filled) icon = glyph(Glyph::Check, fg, 22);
            else if (t.slot.photo) icon = doctorStyle ? glyph(Glyph::Camera, fg, 22) : glyph(Glyph::AddPhoto, fg, 22);
            else icon = glyph(Glyph::Upload, fg, 22);
            leading = QPixmap(88, 88);
            leading.setDevicePixelRatio(2.0);
            leading.fill(Qt::transparent);
            QPainter p(&leading);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(green ? kGreen : tint(a, 0.12));
            p.drawEllipse(QRectF(0, 0, 44, 44));
            icon.paint(&p, QRect(11, 11, 22, 22));
        }
        t.leading->setPixmap(leading);

        if (doctorStyle) {
            t.title->setText(filled ? it->name : t.slot.title);
            const bool warn = !filled && t.slot.mandatory;
            t.subtitle->setText(filled ? QStringLiteral("Ready to submit (%1 KB)").arg(kiloBytes(it->size)) : t.slot.hint);
            t.subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;")
                                          .arg(warn ? css(kErrorRed) : filled ? QStringLiteral("#15803D") : css(kMuted)));
            t.pick->setText(filled ? QStringLiteral("Change") : QStringLiteral("Upload"));
            t.pick->setEnabled(!loading_);
        } else {
            t.title->setText(t.slot.title);
            const QString sub = filled ? QStringLiteral("%1 (%2 KB)").arg(it->name, kiloBytes(it->size)) : t.slot.hint;
            static_cast<ElidedLabel*>(t.subtitle)->setFullText(sub);
            t.pick->setVisible(!filled);
            if (t.remove) t.remove->setVisible(filled);
        }
    }
}

QString RegistrationWizard::typeProblem(const QByteArray& head, const QString& fileName, bool photo) {
    const QString ext = fileName.contains(QLatin1Char('.')) ? fileName.section(QLatin1Char('.'), -1).toLower() : QString();
    const Kind kind = sniff(head);
    const bool kindOk = photo ? (kind == Kind::jpeg || kind == Kind::png || kind == Kind::webp)
                              : (kind == Kind::jpeg || kind == Kind::png || kind == Kind::pdf);
    if (extensionsFor(photo).contains(ext) && kindOk) return {};
    return photo ? QStringLiteral("Please choose a JPG, PNG or WEBP image.") : QStringLiteral("Please choose a PDF, JPG or PNG file.");
}

QCoro::Task<void> RegistrationWizard::pickFile(QString field) {
    QPointer<RegistrationWizard> self(this);
    std::optional<DocumentSlot> slot;
    for (const DocumentSlot& s : details_->documentSlots()) {
        if (s.field == field) slot = s;
    }
    if (!slot) co_return;
    const QList<PickedFile> picked =
        co_await services_.get<FileDialogs>().pickFiles(this, slot->title, extensionsFor(slot->photo), false);
    if (!self || picked.isEmpty() || picked.first().bytes.isEmpty()) co_return;
    const PickedFile& file = picked.first();
    if (file.bytes.size() > kMaxDocumentBytes) {
        snack(QStringLiteral("File must be under 10 MB."), true);
        co_return;
    }
    if (const QString problem = typeProblem(file.bytes.left(16), file.name, slot->photo); !problem.isEmpty()) {
        snack(problem, true);
        co_return;
    }
    PickedDocument doc;
    doc.name = file.name;
    doc.path = file.path;
    doc.size = file.bytes.size();
    // A file on disk is read again when the application goes out; only a picker without paths
    // leaves the bytes to be kept.
    if (doc.path.isEmpty()) doc.bytes = file.bytes;
    if (slot->photo) {
        QPixmap image;
        if (image.loadFromData(file.bytes)) {
            const QPixmap filled = image.scaled(88, 88, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            QPixmap thumb = filled.copy((filled.width() - 88) / 2, (filled.height() - 88) / 2, 88, 88);
            thumb.setDevicePixelRatio(2.0);
            doc.thumbnail = thumb;
        }
    }
    files_.insert(field, doc);
    refreshTiles();
}

std::optional<QString> RegistrationWizard::readForUpload(const PickedDocument& document, const DocumentSlot& slot, QByteArray& out) {
    if (document.path.isEmpty()) {
        out = document.bytes;
        return std::nullopt;
    }
    const QString gone = QStringLiteral("\"%1\" can no longer be read. Please upload it again.").arg(document.name);
    QFile file(document.path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return gone;
    if (file.size() > kMaxDocumentBytes) return QStringLiteral("\"%1\": File must be under 10 MB.").arg(document.name);
    out = file.read(kMaxDocumentBytes + 1);
    if (out.isEmpty() || file.error() != QFileDevice::NoError) return gone;
    if (out.size() > kMaxDocumentBytes) return QStringLiteral("\"%1\": File must be under 10 MB.").arg(document.name);
    if (const QString problem = typeProblem(out.left(16), document.name, slot.photo); !problem.isEmpty()) {
        return QStringLiteral("\"%1\": %2").arg(document.name, problem);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Submission

QCoro::Task<void> RegistrationWizard::submit() {
    if (loading_ || submitted_) co_return;
    QPointer<RegistrationWizard> self(this);
    if (!identityVerified_) {
        snack(QStringLiteral("Please verify both your email address and mobile phone number first."), true);
        co_return;
    }
    if (!checks_->run()) co_return;
    const auto filled = [this](const QString& field) { return files_.contains(field); };
    if (const QString missing = details_->missingDocument(filled); !missing.isEmpty()) {
        snack(missing, true);
        co_return;
    }

    const Applicant a = applicant();
    MultipartFields fields;
    fields.append(QStringLiteral("full_name"), a.fullName);
    fields.append(QStringLiteral("email"), a.email);
    fields.append(QStringLiteral("phone_number"), a.phone);
    fields.append(QStringLiteral("password"), a.password);
    fields.append(QStringLiteral("otp_code"), a.emailCode);
    fields.append(QStringLiteral("phone_otp_code"), a.phoneCode);
    details_->appendFields(fields, a);

    QList<MultipartFile> parts;
    const QList<DocumentSlot> slots = details_->documentSlots();
    for (const QString& field : details_->sentDocuments(filled)) {
        const PickedDocument& doc = files_[field];
        DocumentSlot slot;
        for (const DocumentSlot& s : slots) {
            if (s.field == field) slot = s;
        }
        QByteArray bytes;
        if (const auto problem = readForUpload(doc, slot, bytes)) {
            snack(*problem, true);
            co_return;
        }
        parts.append(MultipartFile{bytes, doc.name, field, contentTypeFor(doc.name)});
    }

    loading_ = true;
    refresh();
    const Outcome<Json> reply = co_await attempt(
        services_.get<ApiClient>().postMultipartMulti(QStringLiteral("/onboarding/clinic-registration"), fields, parts, false));
    if (!self) co_return;
    loading_ = false;
    if (reply.error) {
        snack(errorText(reply.error), true);
        refresh();
        co_return;
    }
    submitted_ = true;
    showSuccessPage();
}

void RegistrationWizard::showSuccessPage() {
    const SuccessPage content = details_->successPage(applicant(), AppConfig::supportEmail());
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("successPage"));
    const ScrollColumn frame = scrollColumn(page, 560, QMargins(0, 0, 0, 0), QMargins(16, 32, 16, 32));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame.scroll);
    frame.content->setObjectName(QStringLiteral("successScrollContent"));
    frame.layout->addStretch(1);
    auto* card = new QFrame(frame.column);
    card->setObjectName(QStringLiteral("successCard"));
    card->setProperty("stepCard", true);
    card->setAttribute(Qt::WA_StyledBackground, true);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(28, 30, 28, 28);
    col->setSpacing(14);
    auto* badge = new QLabel(card);
    badge->setFixedSize(76, 76);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: #DCFCE7; border-radius: 38px;"));
    badge->setPixmap(glyph(Glyph::Check, kGreen, 40).pixmap(40, 40));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = label(content.title, card, QStringLiteral("successTitle"), 21, 800, kInk);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* message = label(content.message, card, QStringLiteral("successMessage"), 14, 400, QColor(0xFF334155));
    message->setAlignment(Qt::AlignCenter);
    col->addWidget(message);
    auto* panel = new QFrame(card);
    panel->setObjectName(QStringLiteral("successPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("QFrame#successPanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(css(tint(config_.accent, 0.06)), css(tint(config_.accent, 0.22))));
    auto* pcol = new QVBoxLayout(panel);
    pcol->setContentsMargins(14, 12, 14, 12);
    pcol->setSpacing(6);
    pcol->addWidget(label(content.panelTitle, panel, QStringLiteral("successPanelTitle"), 14, 800, config_.accent));
    for (int i = 0; i < content.panelLines.size(); ++i) {
        pcol->addWidget(label(content.panelLines.at(i), panel, QStringLiteral("successLine%1").arg(i), 13, 500, QColor(0xFF334155)));
    }
    col->addWidget(panel);
    auto* button = new QPushButton(content.button, card);
    button->setObjectName(QStringLiteral("returnToSignInButton"));
    button->setProperty("role", "primary");
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &RegistrationWizard::leave);
    col->addWidget(button);
    frame.layout->addWidget(card);
    frame.layout->addStretch(1);

    successPage_ = page;
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    FormKeys::focusNow(button);
}

void RegistrationWizard::leave() {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    QWidget* top = nav->currentPage();
    if (nav->canPop() && top && (top == this || top->isAncestorOf(this))) {
        SignInUi::closePage(this);
        return;
    }
    // Opened from an entry link with nothing beneath: the sign-in it names comes up instead.
    if (config_.makeSignInScreen) SignInUi::pushPage(this, config_.makeSignInScreen(services_), QStringLiteral("login"));
}

// ---------------------------------------------------------------------------------------------

void RegistrationWizard::snack(const QString& text, bool error) {
    if (!isVisible()) return;
    MessageOptions options;
    options.background = error ? kErrorRed : config_.messageColor;
    if (error) options.kind = MessageKind::error;
    MessageBar::show(this, text, std::move(options));
}

void RegistrationWizard::refresh() {
    const bool emailVerified = verifiedEmail_.has_value();
    const bool phoneVerified = verifiedPhone_.has_value();
    const QString email = email_->text().trimmed();
    const QString phone = typedPhone();

    for (QLineEdit* field : {fullName_, phone_, email_, password_}) field->setEnabled(!identityVerified_);
    emailVerifiedMark_->setVisible(identityVerified_);
    step1Completed_->setVisible(identityVerified_);
    verifiedBanner_->setVisible(identityVerified_);
    verifiedText_->setText(QStringLiteral("Email & Mobile Phone verified (%1 & +91 %2%3").arg(email, phone, config_.verifiedEnding));
    sendButton_->setVisible(!identityVerified_ && !otpSent_);
    sendButton_->setBusy(loading_);
    codesPanel_->setVisible(!identityVerified_ && otpSent_);

    emailHeading_->setText(QStringLiteral("1. Email Verification Code (Sent to %1)").arg(email));
    emailHeadingMark_->setVisible(emailVerified);
    const QColor mobileColor = phoneViaSms_ ? kOrange : config_.accent;
    mobileHeading_->setText(phoneViaSms_ ? QStringLiteral("2. Mobile (SMS) Code (Sent to +91 %1)").arg(phone)
                                         : QStringLiteral("2. WhatsApp Code (Sent to +91 %1)").arg(phone));
    mobileHeading_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; color: %1; background: transparent;").arg(css(mobileColor)));
    mobileIcon_->setPixmap(LineIcons::pixmap(phoneViaSms_ ? LineIcon::Sms : LineIcon::Chat, mobileColor, 20));
    mobileHeadingMark_->setVisible(phoneVerified);
    mobileNote_->setText(phoneViaSms_ ? QStringLiteral("Enter the 6-digit verification code received via SMS.")
                                      : QStringLiteral("Enter the 6-digit verification code received on WhatsApp."));
    mobileNote_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(css(phoneViaSms_ ? kOrange : kMuted)));
    verifyButton_->setBusy(verifying_);
    verifyButton_->setActionEnabled(!loading_);

    const int left = countdown_->secondsLeft();
    smsButton_->setVisible(!phoneViaSms_);
    smsButton_->setEnabled(!loading_ && !verifying_);
    resendWait_->setVisible(phoneViaSms_);
    resendWait_->setText(left == 0 ? QStringLiteral("Didn't receive code?") : QStringLiteral("Resend in %1s").arg(left));
    resendButton_->setText(left > 0 ? QStringLiteral("Resend (%1s)").arg(left)
                                    : (phoneViaSms_ ? QStringLiteral("Resend (SMS)") : QStringLiteral("Resend OTP")));
    const bool resendOn = left == 0 && !loading_ && !verifying_;
    resendButton_->setEnabled(resendOn);
    resendButton_->setIcon(LineIcons::icon(LineIcon::Refresh, resendOn ? config_.accent : QColor(0xFF94A3B8), 16));

    lockedPanel_->setVisible(!identityVerified_);
    if (laterSteps_) laterSteps_->setVisible(identityVerified_);
    if (submitButton_) submitButton_->setBusy(loading_);
    if (!tiles_.isEmpty()) refreshTiles();
}
