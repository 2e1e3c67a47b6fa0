/*
 * Runs a staff sign-in in two steps inside one card: login id and password first, then the code
 * sent by email. The config supplies colours, portal, registration page and much of the wording.
 * The coroutines proceedToOtp and verifyOtp change otpSent_, error_ and submitting_, and refresh()
 * carries that state into the widgets; changes in the auth provider and the resend countdown
 * arrive through refresh() too. The widgets of the code step are null until ensureCodeStep has
 * run, so it has to come before any use of them.
 */
#include "features/auth/presentation/staff_sign_in_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/platform/platform_services.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/otp_code_field.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/resend_countdown.h"
#include "core/widgets/visibility.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);
const QColor kFieldIcon(0xFF64748B);

// Writes the colour as #AARRGGBB. The alpha has to be kept, because many of the colours passed in
// come from tint().
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QColor tint(const QColor& c, qreal opacity) {
    QColor out = c;
    out.setAlphaF(opacity);
    return out;
}

}  // namespace

// The config is moved into config_, so the body must read config_ and not the parameter. The order
// in the body matters as well: the widgets are built first, then the signals are connected, and
// then refresh() sets the first state.
StaffSignInScreen::StaffSignInScreen(ServiceRegistry& services, StaffSignInConfig config, QWidget* parent)
    : QWidget(parent),
      services_(services),
      config_(std::move(config)),
      auth_(services.get<AuthProvider>()),
      urls_(services.get<UrlLauncher>()) {
    setObjectName(config_.screenName);
    // A subclass of QWidget paints the background from its style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // Created before the signal connections and the first refresh, which both rely on it.
    countdown_ = new ResendCountdown(services.get<TimerIntervals>(), this);

    const QColor accent = config_.accent;
    // The placeholders are %1 screen name, %2 accent, %3 focus accent, %4 accent with its
    // brightness divided by 1.12 for hover, %5 accent at 72% for busy buttons and %6 accent at 8%
    // for hover washes. A focused field has one pixel more border and one less padding (1 + 11
    // becomes 2 + 10), so its text does not move. A busy button is disabled too; the more specific
    // busy rule keeps it in the accent colour instead of grey.
    setStyleSheet(
        QStringLiteral(
            "QWidget#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F8FAFF, stop:1 #EEF2FA); }"
            "QScrollArea, QWidget#staffScrollContent { background: transparent; border: none; }"
            "QLineEdit { background: #F8FAFC; color: #0F172A; border: 1px solid #CBD5E1; border-radius: 12px;"
            " padding: 11px 12px; font-size: 15px; lineedit-password-character: 8226; }"
            "QLineEdit:focus { background: #FFFFFF; border: 2px solid %3; padding: 10px 11px; }"
            "QPushButton#continueButton, QPushButton#verifyButton { background: %2; color: #FFFFFF; border: none;"
            " border-radius: 12px; padding: 13px 18px; font-size: 15px; font-weight: 700; }"
            "QPushButton#continueButton:hover, QPushButton#verifyButton:hover { background: %4; }"
            "QPushButton#continueButton:disabled, QPushButton#verifyButton:disabled { background: #CBD5E1; color: #FFFFFF; }"
            "QPushButton#continueButton[busy=\"true\"]:disabled, QPushButton#verifyButton[busy=\"true\"]:disabled {"
            " background: %5; }"
            "QPushButton[variant=\"text\"] { background: transparent; color: %2; border: none; padding: 6px 8px;"
            " font-size: 13px; font-weight: 600; min-width: 0px; min-height: 0px; }"
            "QPushButton[variant=\"text\"]:hover { background: %6; border-radius: 8px; }"
            "QPushButton[variant=\"text\"]:disabled { color: #94A3B8; }"
            "QPushButton#upperRegisterButton, QPushButton#lowerRegisterButton { background: #FFFFFF; color: %2;"
            " border: 1.5px solid %2; border-radius: 12px; padding: 10px 16px; font-size: 14px; font-weight: 700; }"
            "QPushButton#upperRegisterButton:hover, QPushButton#lowerRegisterButton:hover { background: %6; }"
            "QPushButton#getApkButton { background: #FFFFFF; color: #0F172A; border: none; border-radius: 10px;"
            " padding: 9px 16px; font-size: 13px; font-weight: 700; min-width: 0px; min-height: 0px; }"
            "QPushButton#getApkButton:hover { background: #E2E8F0; }")
            .arg(config_.screenName, css(accent), css(config_.focusAccent), css(accent.darker(112)),
                 css(tint(accent, 0.72)), css(tint(accent, 0.08))));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The column's padding leaves room for the cards' shadows, which the column clips.
    const ScrollColumn frame = scrollColumn(this, 480 + 2 * 20, QMargins(20, 24, 20, 40));
    frame.scroll->setObjectName(QStringLiteral("staffScroll"));
    // The style sheet above makes the widget with this name transparent, so that the screen's
    // gradient shows behind the column.
    frame.content->setObjectName(QStringLiteral("staffScrollContent"));
    outer->addWidget(frame.scroll);
    QWidget* column = frame.column;
    QVBoxLayout* col = frame.layout;
    col->setSpacing(18);
    col->addWidget(buildHeader(column));
    col->addWidget(buildPrompt(column, QStringLiteral("upperPrompt"), config_.upperPromptTitle, config_.upperPromptText,
                               config_.upperButton, QStringLiteral("upperRegisterButton")));

    // The divider between registering and signing in.
    auto* divider = new QWidget(column);
    auto* dividerRow = new QHBoxLayout(divider);
    dividerRow->setContentsMargins(0, 4, 0, 4);
    dividerRow->setSpacing(12);
    // Makes one of the two lines. Both are added with stretch 1 and share the width left over,
    // which keeps the text between them centred.
    const auto line = [divider] {
        auto* l = new QFrame(divider);
        l->setFixedHeight(1);
        l->setStyleSheet(QStringLiteral("background: #CBD5E1; border: none;"));
        return l;
    };
    dividerRow->addWidget(line(), 1);
    auto* dividerText = SignInUi::plainLabel(QStringLiteral("ALREADY REGISTERED? SIGN IN BELOW"), divider,
                                             QStringLiteral("signInDivider"), 11, 700, kMuted, false);
    dividerRow->addWidget(dividerText);
    dividerRow->addWidget(line(), 1);
    col->addWidget(divider);

    col->addWidget(buildSignInCard(column));
    col->addWidget(buildPrompt(column, QStringLiteral("lowerPrompt"), config_.lowerPromptTitle, config_.lowerPromptText,
                               config_.lowerButton, QStringLiteral("lowerRegisterButton")));
    col->addWidget(buildDownloadStrip(column));
    col->addStretch(1);

    // Connected only now, because refresh() uses the card's widgets without checking them. With
    // the screen as receiver, the connections end when it is destroyed.
    connect(&auth_, &AuthProvider::changed, this, &StaffSignInScreen::refresh);
    connect(countdown_, &ResendCountdown::changed, this, &StaffSignInScreen::refresh);
    // Sets the first state: the credentials step is shown and the empty code step hidden.
    refresh();

    // The sign-in card's fields come first, above all the registration prompts around them.
    FormKeys::focusOnShow(credentialsStep_, loginIdField_);
    // At this point the entries of the code step are still null; ensureCodeStep chains the order
    // again once they exist.
    chainTabOrder();
}

// Sets the keyboard order through the whole screen: credentials, code step, then the registration
// and download buttons, although one registration button sits above the card.
void StaffSignInScreen::chainTabOrder() {
    // Buttons without a member are found by object name. After a rename the search gives null
    // without any warning, so the names here must follow those set where the buttons are built.
    const auto named = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
    FormKeys::tabOrder({loginIdField_, passwordField_, continueButton_, named("forgotPasswordButton"), codeField_, verifyButton_,
                        named("changeDetailsButton"), resendButton_, named("upperRegisterButton"),
                        named("lowerRegisterButton"), named("getApkButton")});
}

StaffSignInScreen::~StaffSignInScreen() = default;

int StaffSignInScreen::resendSecondsLeft() const { return countdown_->secondsLeft(); }

QWidget* StaffSignInScreen::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* col = new QVBoxLayout(header);
    // Room above the logo tile for its shadow.
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(10);

    QFrame* tile = SignInUi::card(header, QStringLiteral("logoTile"), 24);
    tile->setFixedSize(82, 82);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    // The pixel ratio is passed along so that the logo can be drawn sharply on high-density
    // screens.
    const QPixmap logo = AppLogo::pixmap(58, devicePixelRatioF());
    QLabel* logoLabel = nullptr;
    // When the logo cannot be loaded, an icon from the config takes its place. Both get the same
    // object name below, so the tile looks the same to whoever searches for it.
    if (!logo.isNull()) {
        logoLabel = new QLabel(tile);
        logoLabel->setPixmap(logo);
        logoLabel->setAlignment(Qt::AlignCenter);
    } else {
        logoLabel = MaterialIcons::label(config_.logoFallback, config_.focusAccent, 44, tile);
    }
    logoLabel->setObjectName(QStringLiteral("logoImage"));
    tileLayout->addWidget(logoLabel, 0, Qt::AlignCenter);
    col->addWidget(tile, 0, Qt::AlignHCenter);
    col->addSpacing(4);

    auto* title = SignInUi::plainLabel(config_.title, header, QStringLiteral("screenTitle"), 26, 800, kInk);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* subtitle = SignInUi::plainLabel(config_.subtitle, header, QStringLiteral("screenSubtitle"), 14, 500, kMuted);
    subtitle->setAlignment(Qt::AlignCenter);
    col->addWidget(subtitle);

    auto* pills = new QWidget(header);
    auto* flow = new FlowLayout(pills, 8, 8);
    flow->setCentered(true);
    // The index keeps the names apart: featurePill0, featurePill1 and so on. With no features the
    // row is simply empty.
    for (qsizetype i = 0; i < config_.features.size(); ++i) {
        const auto& feature = config_.features.at(i);
        flow->addWidget(SignInUi::pill(feature.text, feature.icon, config_.accent, tint(config_.accent, 0.09), pills,
                                       QStringLiteral("featurePill%1").arg(i)));
    }
    col->addSpacing(2);
    col->addWidget(pills);
    return header;
}

// Builds one of the two registration prompts, above and below the card. The names of the labels
// come from the box's name: "upperPrompt" gives "upperPromptTitle" and "upperPromptText". Both
// prompts lead to the same registration page.
QWidget* StaffSignInScreen::buildPrompt(QWidget* parent, const QString& objectName, const QString& title,
                                        const QString& text, const QString& buttonText, const QString& buttonName) {
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
                           .arg(objectName, css(tint(config_.accent, 0.05)), css(tint(config_.accent, 0.22))));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(6);
    col->addWidget(SignInUi::plainLabel(title, box, objectName + QStringLiteral("Title"), 16, 700, kInk));
    col->addWidget(SignInUi::plainLabel(text, box, objectName + QStringLiteral("Text"), 13, 400, QColor(0xFF475569)));
    col->addSpacing(8);
    // A single & in a button's text marks a shortcut letter and is not drawn; doubled, it shows as
    // a plain &. The text is copied first because replace() changes the string in place.
    auto* button = new QPushButton(QString(buttonText).replace(QLatin1Char('&'), QStringLiteral("&&")), box);
    button->setObjectName(buttonName);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(MaterialIcons::icon(u"person_add", config_.accent, 18));
    button->setIconSize(QSize(18, 18));
    connect(button, &QPushButton::clicked, this, &StaffSignInScreen::openRegistration);
    col->addWidget(button);
    return box;
}

// Puts both steps into the same card, one below the other, and refresh() shows one of them at a
// time. The title and the banner sit above both, so each step uses the same ones.
QWidget* StaffSignInScreen::buildSignInCard(QWidget* parent) {
    QFrame* card = SignInUi::card(parent, QStringLiteral("signInCard"), 20);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(24, 22, 24, 24);
    col->setSpacing(12);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(10);
    // Kept as a member because refresh() changes the title with the step.
    cardTitle_ = SignInUi::plainLabel(config_.cardTitle, card, QStringLiteral("cardTitle"), 19, 800, kInk, true);
    titleRow->addWidget(cardTitle_, 1);
    titleRow->addWidget(SignInUi::pill(config_.cardPill, std::nullopt, config_.accent, tint(config_.accent, 0.10), card,
                                       QStringLiteral("cardPill"), 11),
                        0, Qt::AlignVCenter);
    col->addLayout(titleRow);

    banner_ = new SignInUi::ErrorBanner(card, QStringLiteral("errorBanner"));
    col->addWidget(banner_);

    // Credentials step.
    credentialsStep_ = new QWidget(card);
    auto* creds = new QVBoxLayout(credentialsStep_);
    creds->setContentsMargins(0, 0, 0, 0);
    creds->setSpacing(8);
    auto* loginIdCaption = SignInUi::fieldCaption(config_.loginIdLabel, credentialsStep_, QStringLiteral("loginIdLabel"));
    creds->addWidget(loginIdCaption);
    loginIdField_ = new QLineEdit(credentialsStep_);
    // The buddy ties the caption to its field, so that screen readers can name the field by it.
    loginIdCaption->setBuddy(loginIdField_);
    loginIdField_->setObjectName(QStringLiteral("loginIdField"));
    loginIdField_->setPlaceholderText(config_.loginIdHint);
    // These only shape on-screen keyboards and do not check what is typed; proceedToOtp trims the
    // text and refuses an empty one.
    loginIdField_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    SignInUi::addLeadingIcon(loginIdField_, config_.loginIdIcon, kFieldIcon);
    creds->addWidget(loginIdField_);
    creds->addSpacing(6);
    auto* passwordCaption = SignInUi::fieldCaption(QStringLiteral("Password"), credentialsStep_, QStringLiteral("passwordLabel"));
    creds->addWidget(passwordCaption);
    passwordField_ = new QLineEdit(credentialsStep_);
    passwordCaption->setBuddy(passwordField_);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    passwordField_->setPlaceholderText(config_.passwordHint);
    // Masked before the toggle is added, because the toggle starts out offering to show the
    // password.
    passwordField_->setEchoMode(QLineEdit::Password);
    SignInUi::addLeadingIcon(passwordField_, u"lock", kFieldIcon);
    SignInUi::addVisibilityToggle(passwordField_, QStringLiteral("passwordVisibility"), kFieldIcon);
    creds->addWidget(passwordField_);
    // The "text" variant is what the screen's style sheet selects for its flat buttons.
    auto* forgot = SignInUi::flatButton(QStringLiteral("Forgot password?"), "text", credentialsStep_, QStringLiteral("forgotPasswordButton"));
    creds->addWidget(forgot, 0, Qt::AlignRight);
    continueButton_ = new ProgressButton(QStringLiteral("Continue with Email OTP"), credentialsStep_);
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    continueButton_->setBusyText(QStringLiteral("Verifying Credentials..."));
    continueButton_->setIdleIcon(MaterialIcons::icon(u"arrow_forward", Qt::white, 18));
    // Puts the icon after the text, so the arrow points onward from the end of the label.
    continueButton_->setLayoutDirection(Qt::RightToLeft);
    creds->addWidget(continueButton_);
    auto* note = SignInUi::plainLabel(QStringLiteral("Security Note: Enter password first, followed by your 6-digit email OTP."),
                                      credentialsStep_, QStringLiteral("securityNote"), 12, 500, kMuted);
    note->setAlignment(Qt::AlignCenter);
    creds->addSpacing(2);
    creds->addWidget(note);
    col->addWidget(credentialsStep_);

    // The code step is filled in when a code is first sent (see ensureCodeStep).
    codeStep_ = new QWidget(card);
    // The empty step takes its place in the card now, so that filling it later leaves the card's
    // layout alone.
    col->addWidget(codeStep_);

    // The click does not wait for the request; an exception the coroutine lets out ends in
    // reportStepFailure.
    connect(continueButton_, &QPushButton::clicked, this, [this] { fireAndForget(proceedToOtp(), SignInUi::reportStepFailure); });
    // Return in the login id does nothing: the password is still to come.
    FormKeys::returnRuns(credentialsStep_, continueButton_, {passwordField_});
    connect(forgot, &QPushButton::clicked, this, &StaffSignInScreen::openForgotPassword);
    return card;
}

// Fills the code step once. codeField_ tells whether that has happened, so calling this again for
// a resend does nothing and keeps the existing widgets.
void StaffSignInScreen::ensureCodeStep() {
    if (codeField_) return;
    auto* code = new QVBoxLayout(codeStep_);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(8);
    auto* notice = new QFrame(codeStep_);
    notice->setObjectName(QStringLiteral("codeNoticeBox"));
    notice->setAttribute(Qt::WA_StyledBackground, true);
    notice->setStyleSheet(QStringLiteral("QFrame#codeNoticeBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(css(config_.noticeBackground), css(tint(config_.noticeForeground, 0.25))));
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    noticeRow->setSpacing(10);
    noticeRow->addWidget(MaterialIcons::label(u"mail", config_.noticeForeground, 20, notice), 0, Qt::AlignTop);
    // Starts empty: refresh() writes the text, which contains the login id.
    codeNotice_ = SignInUi::plainLabel(QString(), notice, QStringLiteral("codeNotice"), 13, 500, config_.noticeForeground);
    noticeRow->addWidget(codeNotice_, 1);
    code->addWidget(notice);
    code->addSpacing(6);
    auto* codeCaption = SignInUi::fieldCaption(QStringLiteral("Enter 6-Digit Email Code"), codeStep_, QStringLiteral("codeLabel"));
    code->addWidget(codeCaption);
    codeField_ = new OtpCodeField(codeStep_);
    codeCaption->setBuddy(codeField_);
    codeField_->setObjectName(QStringLiteral("codeField"));
    code->addWidget(codeField_);
    code->addSpacing(4);
    verifyButton_ = new ProgressButton(config_.verifyButton, codeStep_);
    verifyButton_->setObjectName(QStringLiteral("verifyButton"));
    verifyButton_->setBusyText(QStringLiteral("Verifying OTP..."));
    verifyButton_->setIdleIcon(MaterialIcons::icon(u"shield", Qt::white, 18));
    code->addWidget(verifyButton_);
    auto* actions = new QHBoxLayout();
    auto* change = SignInUi::flatButton(QStringLiteral("Change Details"), "text", codeStep_, QStringLiteral("changeDetailsButton"));
    change->setIcon(MaterialIcons::icon(u"arrow_back", config_.accent, 16));
    actions->addWidget(change);
    actions->addStretch(1);
    resendButton_ = SignInUi::flatButton(QStringLiteral("Resend Code"), "text", codeStep_, QStringLiteral("resendButton"));
    actions->addWidget(resendButton_);
    code->addLayout(actions);

    // A resend repeats the whole request with the login id and password, which are still in the
    // hidden credentials fields.
    connect(resendButton_, &QPushButton::clicked, this, [this] { fireAndForget(proceedToOtp(), SignInUi::reportStepFailure); });
    connect(verifyButton_, &QPushButton::clicked, this, [this] { fireAndForget(verifyOtp(), SignInUi::reportStepFailure); });
    FormKeys::returnRuns(codeStep_, verifyButton_, {codeField_});
    // Going back only flips the flag. The login id and password keep their text, so the user can
    // correct one of them and continue.
    connect(change, &QPushButton::clicked, this, [this] {
        otpSent_ = false;
        refresh();
    });
    // On the first code the step is still hidden here, so this is in place before refresh()
    // reveals it.
    FormKeys::focusOnShow(codeStep_, codeField_);
    // The code step's widgets exist only from here on, so the order set in the constructor is
    // chained again with them.
    chainTabOrder();
}

// The strip has a dark background of its own whatever the accent, so its texts get fixed light
// colours instead of kInk and kMuted. The button's looks come from the screen's style sheet, by
// object name.
QWidget* StaffSignInScreen::buildDownloadStrip(QWidget* parent) {
    auto* strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("downloadStrip"));
    strip->setAttribute(Qt::WA_StyledBackground, true);
    strip->setStyleSheet(QStringLiteral("QFrame#downloadStrip { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                        " stop:0 #0F172A, stop:1 #1E293B); border-radius: 18px; }"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(12);
    auto* iconTile = new QFrame(strip);
    iconTile->setObjectName(QStringLiteral("downloadIconTile"));
    iconTile->setFixedSize(42, 42);
    iconTile->setStyleSheet(QStringLiteral("QFrame#downloadIconTile { background: %1; border-radius: 12px; }")
                                .arg(css(config_.accent)));
    auto* tileLayout = new QVBoxLayout(iconTile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(MaterialIcons::label(u"download", Qt::white, 22, iconTile), 0, Qt::AlignCenter);
    row->addWidget(iconTile);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(SignInUi::plainLabel(config_.downloadTitle, strip, QStringLiteral("downloadTitle"), 14, 700, Qt::white));
    texts->addWidget(
        SignInUi::plainLabel(config_.downloadSubtitle, strip, QStringLiteral("downloadSubtitle"), 12, 400, QColor(0xFF94A3B8)));
    row->addLayout(texts, 1);
    auto* get = new QPushButton(QStringLiteral("Get APK"), strip);
    get->setObjectName(QStringLiteral("getApkButton"));
    get->setCursor(Qt::PointingHandCursor);
    // The address is the configured downloads URL, a slash and the config's file name, so the
    // slash between them belongs in neither part.
    connect(get, &QPushButton::clicked, this, [this] {
        // Whether the browser opened is not reported on this screen.
        urls_.openWebLink(AppConfig::downloadsUrl() + QLatin1Char('/') + config_.downloadFile);
    });
    row->addWidget(get, 0, Qt::AlignVCenter);
    return strip;
}

// submitting_ covers the code request made here, from the checked input to the answer. verifyOtp
// sets no flag of its own, so its busy state comes from the provider.
bool StaffSignInScreen::isBusy() const { return auth_.isLoading() || submitting_; }

// The one place where state reaches the widgets. It changes no state itself, so it can run after
// any change and as often as the signals ask. Code that changes otpSent_, error_ or submitting_
// has to call it, or the screen keeps showing the old state.
void StaffSignInScreen::refresh() {
    const bool busy = isBusy();
    cardTitle_->setText(otpSent_ ? QStringLiteral("Enter Verification Code") : config_.cardTitle);
    banner_->setMessage(error_);
    // The two conditions are opposites, so exactly one step is visible.
    setShown(credentialsStep_, !otpSent_);
    setShown(codeStep_, otpSent_);
    continueButton_->setBusy(busy);
    // Everything below belongs to the code step, whose widgets are still null before the first
    // code is sent.
    if (!codeField_) return;
    codeNotice_->setText(QStringLiteral("A 6-digit verification code has been dispatched to your email for %1.")
                             .arg(loginIdField_->text().trimmed()));
    verifyButton_->setBusy(busy);
    const int left = countdown_->secondsLeft();
    resendButton_->setText(countdown_->label(QStringLiteral("Resend Code"), QStringLiteral("Resend in ")));
    // With 1 second left the button is still disabled; at 0 it can be pressed. Each change of the
    // countdown runs refresh() again, which is what brings the button back.
    resendButton_->setEnabled(left < 1);
}

// Asks for a code, both for Continue and for a resend. Input errors are shown without a request.
// After a success the code step appears with an empty field and a new countdown; after a failure
// the current step stays and the banner gives the reason.
QCoro::Task<void> StaffSignInScreen::proceedToOtp() {
    // The screen may be destroyed while the request runs; this pointer lives in the coroutine and
    // tells so afterwards.
    QPointer<StaffSignInScreen> self(this);
    const QString loginId = loginIdField_->text().trimmed();
    if (loginId.isEmpty()) {
        error_ = config_.emptyLoginIdError;
        refresh();
        FormKeys::focusNow(loginIdField_);
        co_return;
    }
    // Not trimmed, unlike the login id: spaces may be part of a password.
    const QString password = passwordField_->text();
    if (password.isEmpty()) {
        error_ = QStringLiteral("Please enter your password.");
        refresh();
        FormKeys::focusNow(passwordField_);
        co_return;
    }
    // Removes the old message before the request, so that the banner does not show a past error
    // while the new attempt runs.
    error_.reset();
    submitting_ = true;
    refresh();

    const bool sent = co_await auth_.requestLoginOtp(loginId, password, config_.portal);
    // After this check fails no member may be touched, because the screen is gone.
    if (!self) co_return;
    submitting_ = false;
    if (sent) {
        // Must come before codeField_ is used and before otpSent_ lets refresh() show the step.
        ensureCodeStep();
        otpSent_ = true;
        // Drops digits typed before a resend, so that the new code starts in an empty field.
        codeField_->clear();
        error_.reset();
        // Started only after a success: a refused resend does not make the user wait again.
        countdown_->start();
        // Also after a resend, whose button now waits for its countdown.
        FormKeys::focusNow(codeField_);
        snack();
    } else {
        // The provider's own message comes first; the config's text is used when it gives none.
        error_ = auth_.error().value_or(config_.requestFailedFallback);
        // A resend refused at the code step leaves the focus where it is.
        if (!otpSent_) FormKeys::focusNow(passwordField_);
    }
    // Shows the outcome of either branch, including the end of the busy state.
    refresh();
}

// Sends the typed code with the login id, which is read again from the hidden credentials field.
// It is started only from the code step, so codeField_ exists here.
QCoro::Task<void> StaffSignInScreen::verifyOtp() {
    QPointer<StaffSignInScreen> self(this);
    const QString loginId = loginIdField_->text().trimmed();
    const QString code = codeField_->code();
    // An incomplete code stops here and costs no request.
    if (code.size() != OtpCodeField::kDigits) {
        error_ = QStringLiteral("Please enter the complete 6-digit OTP code.");
        refresh();
        FormKeys::focusNow(codeField_);
        co_return;
    }
    error_.reset();
    refresh();

    const bool signedIn = co_await auth_.verifyLoginOtp(loginId, code, config_.portal);
    // The screen may have been closed while the answer was awaited, so nothing below may run
    // without it.
    if (!self) co_return;
    if (signedIn) {
        // Leaving may take this screen off the stack, so the coroutine returns at once and does
        // not refresh it.
        SignInUi::leaveAfterSignIn(this);
        co_return;
    }
    error_ = auth_.error().value_or(QStringLiteral("Invalid or expired OTP code."));
    refresh();
    // The typed code is left in the field and the focus goes back there, ready for a correction.
    FormKeys::focusNow(codeField_);
}

// Confirms a sent code in a message bar in the accent colour. It appears after each successful
// request, resends included.
void StaffSignInScreen::snack() {
    MessageOptions options;
    options.background = config_.accent;
    MessageBar::show(this, QStringLiteral("A 6-digit verification code has been sent to your registered email."),
                     std::move(options));
}

void StaffSignInScreen::openRegistration() {
    // A config without a registration page leaves the prompt's button without effect.
    if (!config_.makeRegistrationScreen) return;
    // The new page is handed to pushPage, which deletes it if this screen is on no navigator.
    SignInUi::pushPage(this, config_.makeRegistrationScreen(services_), config_.registrationRoute);
}

void StaffSignInScreen::openForgotPassword() {
    // Created without a parent for the same reason: pushPage either passes it to the navigator or
    // deletes it.
    SignInUi::pushPage(this, new ForgotPasswordScreen(services_), QStringLiteral("forgot-password"));
}
