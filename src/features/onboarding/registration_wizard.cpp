// The frame and the contact verification (step 1) of the doctor, practice and student
// applications. The details steps come from the configuration's RegistrationDetails; the
// documents, the submission and the success page are in registration_documents.cpp.

#include "features/onboarding/registration_wizard.h"
#include "core/widgets/accessible_names.h"
#include "features/auth/data/verification_code_repository.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/otp_code_field.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/resend_countdown.h"
#include "core/widgets/searchable_selection_dialog.h"
#include "core/widgets/uppercase_validator.h"
#include "features/auth/presentation/sign_in_widgets.h"
#include "features/onboarding/registration_widgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace RegistrationUi;

namespace {

// QColor built from a 0xAARRGGBB number ignores the top byte and comes out opaque. A see-through
// shade needs tint(), as the banner and the codes panel do.
const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);
const QColor kGreen(0xFF16A34A);
const QColor kOrange(0xFFEA580C);
const QColor kErrorRed(0xFFC62828);

// The size test backs up the pattern: in a regular expression, $ also matches before a final line
// break, so "123456" plus a newline would pass the match alone but fails here with seven
// characters. Without Unicode options \d takes ASCII digits, so digits of other scripts are
// refused.
bool isSixDigits(const QString& code) {
    static const QRegularExpression kSix(QStringLiteral("^\\d{6}$"));
    return code.size() == 6 && kSix.match(code).hasMatch();
}

}  // namespace

// Builds the form page and ties its state to refresh(). The order matters: buildStep1() registers
// its checks in checks_, and refresh() reads countdown_ and nearly all widgets of step 1, so both
// objects come before buildFormPage() and the first refresh() comes last. From here the flow is
// sendOtp(), then verifyOtp(), which calls buildLaterSteps() once both contacts are accepted.
RegistrationWizard::RegistrationWizard(ServiceRegistry& services, RegistrationWizardConfig config, QWidget* parent)
    : QWidget(parent), services_(services), config_(std::move(config)) {
    setObjectName(config_.screenName);
    // A QWidget subclass does not paint its style sheet background without this attribute, and the
    // page colour in the rule below would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    details_ = config_.makeDetails(this);
    countdown_ = new ResendCountdown(services.get<TimerIntervals>(), this);
    // FormChecks is not a QObject, so no parent deletes it; the destructor does.
    checks_ = new FormChecks();

    const QColor a = config_.accent;
    // A focused field swaps a 1px border with 10px 12px padding for a 2px border with 9px 11px, so
    // 1+10 and 2+9 both give 11 and the text does not jump; the left side of a combo box keeps
    // 1+14 = 2+13 = 15. The error rule stands after the focus rule with equal weight, so a failing
    // field keeps its red border while focused. The six arguments are filled in together, which
    // keeps a % sign inside one of them from being replaced again.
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

    // Each change of the countdown repaints the resend texts and, when it reaches zero, enables
    // the resend button again.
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

// The destructor body runs before QWidget deletes the child widgets, so the checks go while the
// fields their lambdas read still exist.
RegistrationWizard::~RegistrationWizard() { delete checks_; }

int RegistrationWizard::resendSecondsLeft() const { return countdown_->secondsLeft(); }

// The type follows from the text after the last dot, in any case: "Scan.PDF" gives "pdf" and so
// application/pdf, "a.tar.gz" gives "gz" and the general binary type. A name without a dot is
// compared as a whole, so a file called just "png" counts as image/png. The file's content is not
// looked at.
QString RegistrationWizard::contentTypeFor(const QString& fileName) {
    const QString lower = fileName.toLower();
    const QString ext = lower.contains(QLatin1Char('.')) ? lower.section(QLatin1Char('.'), -1) : lower;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (ext == QLatin1String("pdf")) return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

// This form is sent for the code, stored in verifiedEmail_ and compared on edits. All three must
// clean the text the same way, or an accepted address would not match its own field.
QString RegistrationWizard::typedEmail() const { return email_->text().trimmed().toLower(); }
QString RegistrationWizard::typedPhone() const { return phone_->text().trimmed(); }

// Takes a snapshot of the fields. The e-mail is kept both in lower case and as typed, and the
// password is not trimmed because spaces may be part of it. The referral code stays at its default
// when the configuration has no such field.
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

    // The side margins given here are starting values; resizeEvent() replaces them according to
    // the width.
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
    // The stretch takes up spare height, so the cards stay at the top at their natural size in a
    // tall window.
    columnLayout_->addStretch(1);
    return page;
}

// Sets the side margins by the wizard's own width: 28 pixels from 768 upwards, 16 at 767 and
// below. The null checks let a resize pass while the scroll area or its content layout is not
// there yet.
void RegistrationWizard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = width() >= 768 ? 28 : 16;
    if (scroll_ && scroll_->widget() && scroll_->widget()->layout()) {
        scroll_->widget()->layout()->setContentsMargins(side, 20, side, 20);
    }
}

// The banner's picture comes from one of three sources: the logo, a medical icon if the logo's
// pixmap is null, or a school icon when the configuration wants no logo. The tile behind it is
// white for the first two, as they carry their own colour, and accent-coloured for the white
// school icon.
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
        // The screen's pixel ratio goes along with the size of 44, so the logo can be made for the
        // tile's real resolution.
        const QPixmap logo = AppLogo::pixmap(44, tile->devicePixelRatioF());
        if (!logo.isNull()) {
            picture = new QLabel(tile);
            picture->setPixmap(logo);
        } else {
            picture = MaterialIcons::label(u"medical_services", a, 34, tile);
        }
    } else {
        picture = MaterialIcons::label(u"school", Qt::white, 32, tile);
    }
    // Set after the branches because each of them creates its own label; the name, centring and
    // transparent background then hold whichever one was taken.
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

// Stands in for the later steps until the contact data is verified; refresh() shows either this
// panel or laterSteps_.
QWidget* RegistrationWizard::buildLockedPanel(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("lockedPanel"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QFrame#lockedPanel { background: #FFFFFF; border: 1.5px dashed #CBD5E1; border-radius: 18px; }"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(24, 26, 24, 26);
    col->setSpacing(8);
    col->addWidget(MaterialIcons::label(u"lock_clock", QColor(0xFF94A3B8), 40, box), 0, Qt::AlignHCenter);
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
    // Step 1 holds the identity fields and, below them, three alternatives that share one place:
    // the send button, the codes panel and the verified banner. They are all created here and
    // refresh() decides which one shows. The checks registered along the way wait for
    // FormChecks::run(); sendOtp() tests the same fields itself and reports through the message
    // bar.
    SectionCard card = sectionCard(parent, QStringLiteral("step1Card"), config_.step1Title, config_.step1Subtitle,
                                   MaterialIcons::icon(u"person", a, 24), a);
    step1Completed_ = card.completed;
    // New widgets get the card's frame as parent, while card.body is the layout that places them.
    QWidget* body = card.card;

    TextField name = textField(body, QStringLiteral("fullNameField"), config_.fullNameCaption, MaterialIcons::icon(u"badge", a, 20),
                               config_.fullNameHint);
    fullName_ = name.edit;
    // The order in which checks are added decides which failing input gets the focus, so it
    // follows the fields from top to bottom: name, phone, e-mail, password.
    checks_->add(fullName_, name.error, [this] {
        return fullName_->text().trimmed().isEmpty() ? config_.fullNameRequired : QString();
    });
    card.body->addWidget(name.block);

    TextField phone = textField(body, QStringLiteral("phoneField"), QStringLiteral("10-Digit Mobile Number *"),
                                MaterialIcons::icon(u"phone", a, 20), QString());
    phone_ = phone.edit;
    // QLineEdit does not take ownership of a validator, so the field is passed as its parent to
    // have both deleted together.
    phone_->setValidator(new DigitsOnlyValidator(10, phone_));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    checks_->add(phone_, phone.error, [this] {
        return typedPhone().size() != 10 ? QStringLiteral("10-digit mobile number required") : QString();
    });
    card.body->addWidget(phone.block);

    TextField email = textField(body, QStringLiteral("emailField"), QStringLiteral("Email Address *"), MaterialIcons::icon(u"mail", a, 20),
                                config_.emailHint);
    email_ = email.edit;
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // The mark is a trailing action inside the field, so it is shown and hidden with setVisible()
    // like a widget; refresh() ties it to identityVerified_.
    emailVerifiedMark_ = AccessibleNames::addDecoration(email_, MaterialIcons::icon(u"check_circle", kGreen, 20), QLineEdit::TrailingPosition);
    emailVerifiedMark_->setObjectName(QStringLiteral("emailVerifiedMark"));
    // An @ anywhere in the text is enough here. Whether the address exists is settled by the code
    // sent to it.
    checks_->add(email_, email.error, [this] {
        return email_->text().contains(QLatin1Char('@')) ? QString() : QStringLiteral("Valid email address required");
    });
    card.body->addWidget(email.block);

    TextField password = textField(body, QStringLiteral("passwordField"), QStringLiteral("Create Password (min 8 chars) *"),
                                   MaterialIcons::icon(u"lock", a, 20), QString());
    password_ = password.edit;
    password_->setEchoMode(QLineEdit::Password);
    SignInUi::addVisibilityToggle(password_, QStringLiteral("passwordVisibility"), kMuted);
    // The length counts the text as typed, spaces included: seven characters fail and eight pass.
    // sendOtp() applies the same limit, so a change of the minimum has to be made in both and in
    // the caption.
    checks_->add(password_, password.error, [this] {
        return password_->text().size() < 8 ? QStringLiteral("Minimum 8 characters required") : QString();
    });
    card.body->addWidget(password.block);

    // The referral code is optional, so it gets no check, and applicant() tests the pointer before
    // reading it.
    if (config_.referralField) {
        TextField referral = textField(body, QStringLiteral("referralField"), QStringLiteral("Referral Code (optional)"),
                                       MaterialIcons::icon(u"card_giftcard", a, 20), QStringLiteral("e.g. STU123456"));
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
    vRow->addWidget(MaterialIcons::label(u"verified", kGreen, 22, verifiedBanner_), 0, Qt::AlignTop);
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

    // Last stop for an exception that leaves one of the step's coroutines. Failed requests do not
    // normally come this way: attempt() hands them back as an Outcome and the coroutine shows
    // their text.
    const auto report = [](std::exception_ptr) { qWarning("A registration step could not be handled."); };
    connect(sendButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendOtp(), report); });
    // Return in an identity field sends the codes while that is the step's action.
    for (QLineEdit* field : {fullName_, phone_, email_, password_}) {
        // Once the codes are out, Return leads to the e-mail code field instead of asking for new
        // ones, so pressing it again cannot get round the resend countdown.
        connect(field, &QLineEdit::returnPressed, this, [this, report] {
            if (!otpSent_ && !identityVerified_ && sendButton_->isEnabled()) fireAndForget(sendOtp(), report);
            else if (otpSent_ && !identityVerified_) FormKeys::focusNow(emailCode_);
        });
    }
    // Has to follow buildCodesPanel(), which creates the code fields and the last three buttons in
    // this order.
    FormKeys::tabOrder({fullName_, phone_, email_, password_, referral_, sendButton_, emailCode_, phoneCode_, verifyButton_,
                        smsButton_, resendButton_});
    return card.card;
}

// Holds both code inputs, the verify button and the row for sending again. Texts that depend on
// the address, number, channel or countdown start empty or with a default and are written by
// refresh().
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

    // Builds one heading row and hands its three labels back through the reference parameters. The
    // tick's object name comes from the heading's: "emailCodeHeading" gives
    // "emailCodeHeadingMark".
    const auto heading = [panel, col](QLabel*& icon, QLabel*& text, QLabel*& mark, QStringView glyphIcon, const QColor& color,
                                      const QString& name) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        icon = MaterialIcons::label(glyphIcon, color, 20, panel);
        row->addWidget(icon, 0, Qt::AlignTop);
        text = label(QString(), panel, name, 14, 700, color);
        row->addWidget(text, 1);
        mark = MaterialIcons::label(u"check_circle", kGreen, 20, panel);
        mark->setObjectName(name + QStringLiteral("Mark"));
        row->addWidget(mark, 0, Qt::AlignTop);
        col->addLayout(row);
    };
    // The e-mail icon stays a local because it does not change, whereas mobileIcon_ is a member
    // that refresh() redraws when the channel turns from WhatsApp to SMS.
    QLabel* emailIcon = nullptr;
    heading(emailIcon, emailHeading_, emailHeadingMark_, u"mail", a, QStringLiteral("emailCodeHeading"));
    col->addWidget(label(QStringLiteral("Check your Inbox & Spam folder for the 6-digit email code."), panel,
                         QStringLiteral("emailCodeNote"), 12, 400, kMuted));
    emailCode_ = new OtpCodeField(panel);
    emailCode_->setObjectName(QStringLiteral("emailCodeField"));
    emailCode_->setPlaceholderText(QStringLiteral("Enter 6-digit Email OTP"));
    col->addWidget(emailCode_);
    col->addSpacing(6);

    heading(mobileIcon_, mobileHeading_, mobileHeadingMark_, u"chat", a, QStringLiteral("mobileCodeHeading"));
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
    verifyButton_->setIdleIcon(MaterialIcons::icon(u"shield", Qt::white, 18));
    verifyButton_->setCursor(Qt::PointingHandCursor);
    col->addWidget(verifyButton_);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    smsButton_ = new QPushButton(QStringLiteral("Send OTP to mobile"), panel);
    smsButton_->setObjectName(QStringLiteral("smsButton"));
    smsButton_->setProperty("role", "text");
    // A widget's own style sheet wins over the wizard's whatever the selectors, which turns the
    // accent colour of the text role into orange. For the same reason the disabled colour is
    // repeated: without it the plain rule would keep a disabled button orange.
    smsButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: #94A3B8; }").arg(css(kOrange)));
    smsButton_->setIcon(MaterialIcons::icon(u"sms", kOrange, 16));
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
        // The wrapper turns verifyOtp()'s Task<bool> into a Task<void>. The lambda captures
        // nothing and takes the wizard as a parameter, because a coroutine copies its parameters
        // into its frame but not its captures; the lambda object itself is gone once this
        // statement ends.
        fireAndForget([](RegistrationWizard* self) -> QCoro::Task<void> { co_await self->verifyOtp(); }(this), report);
    });
    connect(emailCode_, &OtpCodeField::submitted, this, [this] { FormKeys::focusNow(phoneCode_); });
    // Submitting the second code goes through the button, so it obeys the same enabled state as a
    // mouse click.
    connect(phoneCode_, &OtpCodeField::submitted, verifyButton_, [this] {
        if (verifyButton_->isEnabled()) verifyButton_->click();
    });
    connect(smsButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendPhoneOtpViaSms(), report); });
    // Sending again is the full sendOtp(): both codes are requested anew, the mobile one over the
    // channel now held in phoneViaSms_.
    connect(resendButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendOtp(), report); });
    return panel;
}

// Requests a code for the e-mail and then one for the phone. Success of both opens the codes
// panel; a failure of either shows its error and leaves otpSent_ and earlier codes untouched, so a
// first attempt stays on the send button and a failed resend keeps the panel open.
QCoro::Task<void> RegistrationWizard::sendOtp() {
    // The flags are tested and loading_ is set with no co_await in between, so a second click on
    // the same thread finds the request already running.
    if (loading_ || verifying_ || identityVerified_) co_return;
    // The wizard can be closed while a reply is pending. Every member access after the awaits must
    // come behind the check of this pointer.
    QPointer<RegistrationWizard> self(this);
    // The fields stay editable during the request, so the checks, both requests and the message
    // work on this one copy.
    const Applicant a = applicant();
    QString problem;
    // Only the first problem is reported, in the order of the fields.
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
    VerificationCodeRepository codes(services_);
    Json emailBody = Json::object();
    emailBody["email"] = json::toStd(a.email);
    emailBody["channel"] = "email";
    emailBody["purpose"] = "registration";
    Json phoneBody = Json::object();
    phoneBody["phone_number"] = json::toStd(a.phone);
    // The choice made by sendPhoneOtpViaSms() persists, so later resends stay on SMS.
    phoneBody["channel"] = phoneViaSms_ ? "sms" : "phone";
    phoneBody["purpose"] = "registration";
    // The mobile code is asked for only once the e-mail code went out.
    Outcome<Json> phoneReply;
    const Outcome<Json> emailReply = co_await attempt(codes.sendCode(emailBody));
    if (!emailReply.error) phoneReply = co_await attempt(codes.sendCode(phoneBody));
    if (!self) co_return;
    // If the e-mail request failed, the phone was not asked and phoneReply is still empty, so the
    // e-mail's error is the one shown. An error of the phone comes up only after the e-mail code
    // has been sent.
    const std::exception_ptr failure = emailReply.error ? emailReply.error : phoneReply.error;
    if (!failure) {
        // Fresh codes replace the old ones: earlier acceptances are dropped and both inputs
        // cleared, so both contacts have to be confirmed again, even if one had already passed.
        otpSent_ = true;
        identityVerified_ = false;
        verifiedEmail_.reset();
        verifiedPhone_.reset();
        emailCode_->clear();
        phoneCode_->clear();
        countdown_->start();
        // The server's own message is preferred. If it is missing or empty, the text names the
        // channel and number, such as "WhatsApp sent to 9876543210."
        QString part = phoneReply.value ? json::text(json::at(*phoneReply.value, "message")) : QString();
        if (part.isEmpty()) {
            part = phoneViaSms_ ? QStringLiteral("SMS sent to %1.").arg(a.phone) : QStringLiteral("WhatsApp sent to %1.").arg(a.phone);
        }
        snack(QStringLiteral("Verification codes sent! %1 Check inbox/spam for email code.").arg(part));
        FormKeys::focusNow(emailCode_);
    } else {
        snack(errorText(failure), true);
    }
    // Reached on success and on failure alike. Without the reset the guard at the top would refuse
    // every later send and verification.
    loading_ = false;
    refresh();
}

// Sends just the mobile code again, by SMS. The e-mail side, with its typed code and acceptance,
// stays as it was. phoneViaSms_ is set before the request and kept on failure, so the panel then
// shows the SMS texts and hides the SMS button, and a further try goes through the resend button.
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
    // The temporary repository lives until the whole co_await expression is finished, so it is
    // still there while the request is suspended.
    const Outcome<Json> reply = co_await attempt(VerificationCodeRepository(services_).sendCode(body));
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

// Checks the two codes one after the other and opens the later steps when both are accepted. The
// result is true only if this very call completed the verification; a call while a request runs,
// or after success, gives false.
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
    VerificationCodeRepository codes(services_);
    std::exception_ptr failure;
    // An accepted contact is skipped on the next try. If the e-mail passed and the mobile code was
    // wrong, pressing the button again sends just the mobile code. Both inputs must still hold six
    // digits to get this far.
    if (!verifiedEmail_) {
        const QString email = typedEmail();
        Json body = Json::object();
        body["email"] = json::toStd(email);
        body["code"] = json::toStd(emailCode);
        body["purpose"] = "registration";
        const Outcome<Json> r = co_await attempt(codes.verifyCode(body));
        if (!self) co_return false;
        failure = r.error;
        // Accepted for the address sent; it counts only if the field still holds that address.
        if (!failure && typedEmail() == email) verifiedEmail_ = email;
    }
    // A rejected e-mail code ends the attempt here, so the mobile code is not sent to the server
    // and can be used on the next try.
    if (!failure && !verifiedPhone_) {
        const QString phone = typedPhone();
        Json body = Json::object();
        body["phone_number"] = json::toStd(phone);
        body["code"] = json::toStd(phoneCode);
        body["purpose"] = "registration";
        const Outcome<Json> r = co_await attempt(codes.verifyCode(body));
        if (!self) co_return false;
        failure = r.error;
        if (!failure && typedPhone() == phone) verifiedPhone_ = phone;
    }
    // Cleared before the outcomes split, because each of the paths below calls refresh(), which
    // would otherwise leave the verify button busy.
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
    // The order counts: buildLaterSteps() runs before refresh(), which makes the steps visible,
    // and before the focus goes to the first details field. refresh() also locks the identity
    // fields, so the values just verified can no longer be edited.
    identityVerified_ = true;
    buildLaterSteps();
    snack(config_.verifiedMessage);
    refresh();
    FormKeys::focusNow(details_->firstField());
    co_return true;
}

// ---------------------------------------------------------------------------------------------

void RegistrationWizard::snack(const QString& text, bool error) {
    // A reply can arrive after the user has moved to another page; a hidden wizard then shows no
    // message.
    if (!isVisible()) return;
    MessageOptions options;
    options.background = error ? kErrorRed : config_.messageColor;
    if (error) options.kind = MessageKind::error;
    MessageBar::show(this, text, std::move(options));
}

// Brings every state-dependent widget in line with the flags, the typed contacts and the
// countdown. It changes none of the input texts, so it does not set off the textChanged handlers
// that call it, and it can run as often as needed. Code that changes one of these flags has to
// call it afterwards.
void RegistrationWizard::refresh() {
    const bool emailVerified = verifiedEmail_.has_value();
    const bool phoneVerified = verifiedPhone_.has_value();
    // The address is shown in the user's own spelling; typedEmail() with its lower case is for
    // requests and comparisons.
    const QString email = email_->text().trimmed();
    const QString phone = typedPhone();

    for (QLineEdit* field : {fullName_, phone_, email_, password_}) field->setEnabled(!identityVerified_);
    emailVerifiedMark_->setVisible(identityVerified_);
    step1Completed_->setVisible(identityVerified_);
    verifiedBanner_->setVisible(identityVerified_);
    // The text opens a parenthesis that it does not close, as the configuration's verifiedEnding
    // supplies the rest. The three values go in with one arg() call, so a % sequence typed into
    // the e-mail is not taken for a place marker.
    verifiedText_->setText(QStringLiteral("Email & Mobile Phone verified (%1 & +91 %2%3").arg(email, phone, config_.verifiedEnding));
    // Exactly one of three shows: the banner once verified, else the codes panel if codes were
    // sent, else this button.
    sendButton_->setVisible(!identityVerified_ && !otpSent_);
    sendButton_->setBusy(loading_);
    codesPanel_->setVisible(!identityVerified_ && otpSent_);

    emailHeading_->setText(QStringLiteral("1. Email Verification Code (Sent to %1)").arg(email));
    // The ticks in the panel stand for the single contacts: after a wrong mobile code the e-mail
    // heading can already carry its tick while the panel stays open.
    emailHeadingMark_->setVisible(emailVerified);
    const QColor mobileColor = phoneViaSms_ ? kOrange : config_.accent;
    mobileHeading_->setText(phoneViaSms_ ? QStringLiteral("2. Mobile (SMS) Code (Sent to +91 %1)").arg(phone)
                                         : QStringLiteral("2. WhatsApp Code (Sent to +91 %1)").arg(phone));
    mobileHeading_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; color: %1; background: transparent;").arg(css(mobileColor)));
    mobileIcon_->setPixmap(MaterialIcons::pixmap(phoneViaSms_ ? u"sms" : u"chat", mobileColor, 20));
    mobileHeadingMark_->setVisible(phoneVerified);
    mobileNote_->setText(phoneViaSms_ ? QStringLiteral("Enter the 6-digit verification code received via SMS.")
                                      : QStringLiteral("Enter the 6-digit verification code received on WhatsApp."));
    mobileNote_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(css(phoneViaSms_ ? kOrange : kMuted)));
    verifyButton_->setBusy(verifying_);
    verifyButton_->setActionEnabled(!loading_);

    // With 27 seconds left the button reads "Resend (27s)" and is disabled, and in SMS mode the
    // text beside it reads "Resend in 27s". At 0 they turn to "Resend (SMS)" and "Didn't receive
    // code?"; on WhatsApp the button reads "Resend OTP".
    const int left = countdown_->secondsLeft();
    // The SMS button and the waiting text take turns in the same row. Switching to SMS does not
    // wait for the countdown; sending again does.
    smsButton_->setVisible(!phoneViaSms_);
    smsButton_->setEnabled(!loading_ && !verifying_);
    resendWait_->setVisible(phoneViaSms_);
    resendWait_->setText(left == 0 ? QStringLiteral("Didn't receive code?") : QStringLiteral("Resend in %1s").arg(left));
    resendButton_->setText(left > 0 ? QStringLiteral("Resend (%1s)").arg(left)
                                    : (phoneViaSms_ ? QStringLiteral("Resend (SMS)") : QStringLiteral("Resend OTP")));
    const bool resendOn = left == 0 && !loading_ && !verifying_;
    resendButton_->setEnabled(resendOn);
    resendButton_->setIcon(MaterialIcons::icon(u"refresh", resendOn ? config_.accent : QColor(0xFF94A3B8), 16));

    lockedPanel_->setVisible(!identityVerified_);
    // The constructor calls refresh() long before buildLaterSteps() runs, so these widgets may not
    // exist yet.
    if (laterSteps_) laterSteps_->setVisible(identityVerified_);
    if (submitButton_) submitButton_->setBusy(loading_);
    if (!tiles_.isEmpty()) refreshTiles();
}

// Connects a pick field to its list. The title is a function and rows a pointer because both are
// read at the moment of the pick, so they can follow earlier choices in the form. The list behind
// rows must therefore outlive the connection, which ends with this object or the field.
void RegistrationDetails::offerList(QWidget* parent, RegistrationUi::PickField* pick, QLineEdit* manual,
                                    std::function<QString()> title, const QStringList* rows) {
    connect(pick, &RegistrationUi::PickField::pickRequested, this, [this, parent, pick, manual, title = std::move(title), rows] {
        fireAndForget(chooseFromList(parent, pick, manual, title(), rows),
                      [](std::exception_ptr) { qWarning("A pick list could not be shown."); });
    });
}

// Shows the list with the current text as its starting choice and writes the answer back. The
// title is taken by value so that it stays in the coroutine's frame while the dialog is open.
QCoro::Task<void> RegistrationDetails::chooseFromList(QWidget* parent, RegistrationUi::PickField* pick, QLineEdit* manual,
                                                      QString title, const QStringList* rows) {
    // The fields live in the wizard's cards, not in this object: each can go while the list shows.
    QPointer<RegistrationDetails> self(this);
    QPointer<RegistrationUi::PickField> field = pick;
    QPointer<QLineEdit> typed = manual;
    const std::optional<QString> answer = co_await SearchableSelectionDialog::pick(parent, title, *rows, field->text());
    // Closing the list without an answer leaves the field, the typed text and the focus as they
    // were.
    if (!self || !field || !typed || !answer) co_return;
    field->setText(*answer);
    // An ordinary row is copied into the typed field as well, so both agree. For the "typed by
    // hand" row the typed field keeps its text and receives the focus below, as the user has to
    // fill it in.
    if (!RegistrationUi::isManualPick(*answer)) typed->setText(*answer);
    // Runs after both texts are set and before the focus moves, so the form already reflects the
    // new pick when a field is focused.
    refresh();
    if (RegistrationUi::isManualPick(*answer)) typed->setFocus(Qt::OtherFocusReason);
    else field->setFocus(Qt::OtherFocusReason);
}
