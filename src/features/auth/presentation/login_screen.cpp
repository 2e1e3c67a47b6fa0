/*
 * Shows the patient sign-in card with a welcome panel, and switches the same card between sign-in
 * and registration. Sign-in has two steps, told apart by loginOtpStep_: submitLogin first sends id
 * and password through AuthProvider, then the emailed code. Handlers change busy_, loginError_ and
 * fieldErrors_ and call refresh(), which also runs when AuthProvider or the resend countdown
 * changes. The code step, the registration form, the narrow hero and the field messages are built
 * on first need, so their pointers can be null until then. The start address can preset the mode
 * and referral code or open another registration page.
 */
#include "features/auth/presentation/login_screen.h"

#include "app/start_address.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/availability_check.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/otp_code_field.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/resend_countdown.h"
#include "core/widgets/visibility.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/sign_in_widgets.h"
#include "features/onboarding/clinic_registration_screen.h"
#include "features/student/student_registration_screen.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr int kContentMaxWidth = 1180;
constexpr int kWideFrom = 1100;
constexpr int kHeroFrom = 700;
constexpr int kCardWidth = 500;
constexpr int kPagePadding = 24;

// Sent with the code request and again with its verification, so both steps name the same portal.
const QString kPortal = QStringLiteral("patient");

// Much of the look hangs on dynamic properties (segment, variant, busy, error, channel) which the
// code sets on the widgets. A focused field swaps one pixel of padding for a thicker border so its
// text stays put: 1 + 12 becomes 2 + 11 at the sides, and 1 + 40 becomes 2 + 39 on the left of a
// combo box.
QString screenStyleSheet() {
    return QStringLiteral(R"QSS(
QWidget#LoginScreen { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #F4F7FD, stop:1 #EAF0FA); }
QScrollArea#loginScroll, QWidget#loginScrollContent { background: transparent; border: none; }
QFrame#brandLogoBox { background: #FFFFFF; border: 1px solid #DCE4F0; border-radius: 12px; }
QFrame#modeSwitch { background: #EEF2F8; border-radius: 14px; }
QPushButton[segment="true"] { background: transparent; color: #52647C; border: none; border-radius: 11px;
  padding: 10px 4px; font-size: 14px; font-weight: 600; min-width: 0px; min-height: 20px; }
QPushButton[segment="true"]:hover { background: rgba(255, 255, 255, 120); }
QPushButton[segment="true"]:checked { background: #FFFFFF; color: #245DC1; }
QPushButton[segment="true"]:disabled { color: #94A3B8; }
QLineEdit, QComboBox { background: #F8FAFC; color: #0F172A; border: 1px solid #CBD5E1; border-radius: 12px;
  padding: 11px 12px; font-size: 15px; }
QLineEdit { lineedit-password-character: 8226; }
QLineEdit:focus, QComboBox:focus { background: #FFFFFF; border: 2px solid #245DC1; padding: 10px 11px; }
QLineEdit[error="true"], QComboBox[error="true"] { border: 1px solid #DC2626; }
QLineEdit[error="true"]:focus, QComboBox[error="true"]:focus { border: 2px solid #DC2626; }
QComboBox { padding-left: 40px; }
QComboBox:focus { padding-left: 39px; }
QComboBox::drop-down { border: none; width: 30px; }
QPushButton#loginMainButton, QPushButton#regSubmitButton, QPushButton#verifyCreateButton {
  background: #245DC1; color: #FFFFFF; border: none; border-radius: 12px; padding: 13px 18px;
  font-size: 15px; font-weight: 700; min-height: 22px; }
QPushButton#loginMainButton:hover, QPushButton#regSubmitButton:hover, QPushButton#verifyCreateButton:hover {
  background: #1E4FA6; }
QPushButton#loginMainButton:disabled, QPushButton#regSubmitButton:disabled, QPushButton#verifyCreateButton:disabled {
  background: #CBD5E1; }
QPushButton#loginMainButton[busy="true"]:disabled, QPushButton#regSubmitButton[busy="true"]:disabled,
QPushButton#verifyCreateButton[busy="true"]:disabled { background: #5B82CF; }
QPushButton[variant="text"] { background: transparent; color: #245DC1; border: none; border-radius: 10px;
  padding: 8px 12px; font-size: 14px; font-weight: 600; min-width: 0px; min-height: 0px; }
QPushButton[variant="text"]:hover { background: rgba(36, 93, 193, 20); }
QPushButton[variant="link"] { background: transparent; color: #245DC1; border: none; padding: 4px 2px;
  font-size: 13px; font-weight: 600; min-width: 0px; min-height: 18px; }
QPushButton[variant="link"]:hover { color: #173D79; }
QPushButton[variant="link"]:disabled { color: #94A3B8; }
QPushButton[variant="chip"] { background: #FFFFFF; color: #334155; border: 1px solid #CBD5E1; border-radius: 17px;
  padding: 7px 18px; font-size: 14px; font-weight: 600; min-width: 0px; min-height: 0px; }
QPushButton[variant="chip"]:checked { background: #E7EFFF; color: #173D79; border: 1.5px solid #245DC1; }
QPushButton#dobBox { background: #F8FAFC; border: 1px solid #CBD5E1; border-radius: 12px; padding: 0px;
  min-height: 46px; text-align: left; }
QPushButton#dobBox:hover { border-color: #94A3B8; }
QPushButton#dobBox[error="true"] { border: 2px solid #DC2626; }
QFrame#codeSentNotice, QFrame#emailCodeBox { background: #EFF5FF; border: 1px solid #CFE0FA; border-radius: 12px; }
QFrame#spamNote { background: #FFFBEB; border: 1px solid #FDE68A; border-radius: 12px; }
QFrame#mobileBox[channel="sms"] { background: #FFF7ED; border: 1px solid #FED7AA; border-radius: 12px; }
QFrame#mobileBox[channel="whatsapp"] { background: #F0FDF4; border: 1px solid #BBF7D0; border-radius: 12px; }
QLabel#ageTag { background: #E7EFFF; color: #173D79; border-radius: 9px; padding: 2px 8px; font-size: 11px;
  font-weight: 700; }
)QSS");
}

// A friend's referral code of the start address: "ref", else "referral", else "code"; when that
// is missing or empty, the same names in the query of the fragment (addresses of the form
// "#/register?code=XY9").
QString referralFromStartAddress(const StartAddress& address) {
    // Only the presence of a name is tested, not its value: a "ref" that is present but empty ends
    // the search, and "code" is not looked at in that round.
    const auto firstOf = [](const std::function<std::optional<QString>(const QString&)>& lookup) -> std::optional<QString> {
        for (const char* name : {"ref", "referral", "code"}) {
            if (auto value = lookup(QString::fromLatin1(name))) return value;
        }
        return std::nullopt;
    };
    std::optional<QString> found = firstOf([&address](const QString& name) { return address.query(name); });
    const QString fragment = address.rawFragment();
    if ((!found || found->isEmpty()) && fragment.contains(QLatin1Char('?'))) {
        // "register?code=XY9" and "/register?code=XY9" both become the path and query of a
        // complete URL, which QUrl can then split. The host in front only makes the text
        // parseable; nothing is requested from it.
        const QString pathAndQuery = fragment.startsWith(QLatin1Char('/')) ? fragment : QLatin1Char('/') + fragment;
        const QUrl inner(QStringLiteral("https://placeholder.invalid") + pathAndQuery, QUrl::StrictMode);
        if (inner.isValid()) {
            const QUrlQuery query(inner);
            found = firstOf([&query](const QString& name) -> std::optional<QString> {
                if (!query.hasQueryItem(name)) return std::nullopt;
                // Percent escapes are decoded, so "%20" becomes a blank, which the trim at the end
                // removes from either side of the code.
                return query.queryItemValue(name, QUrl::FullyDecoded);
            });
        }
    }
    // An empty result stands for "no referral", whether no name was found or its value was blank;
    // applyStartAddress tests for that.
    return found.value_or(QString()).trimmed();
}

// The sign-in's welcome: beside the card in a wide window with its scene, above it without one
// in a narrow window.
WellnessHero* makeHero(bool showScene, const QString& objectName, QWidget* parent) {
    auto* hero = new WellnessHero(QStringLiteral("A little care.\nA healthier every day."),
                                  QStringLiteral("Your appointments, nutrition and everyday progress, together in one thoughtful space."),
                                  showScene, parent);
    hero->setObjectName(objectName);
    return hero;
}

}  // namespace

// The order of construction matters. The hero, card and row layouts come first because
// updateLayoutMode uses them; the start address follows because it may build the registration
// form; the change signals and the first refresh come after that, once there are widgets to
// update.
LoginScreen::LoginScreen(ServiceRegistry& services, Options options, QWidget* parent)
    : QWidget(parent),
      services_(services),
      options_(options),
      auth_(services.get<AuthProvider>()),
      codes_(services),
      urls_(services.get<UrlLauncher>()),
      clock_(services.get<Clock>()) {
    setObjectName(QStringLiteral("LoginScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(screenStyleSheet());

    const TimerIntervals& intervals = services.get<TimerIntervals>();
    countdown_ = new ResendCountdown(intervals, this);
    emailCheck_ = new AvailabilityCheck(AvailabilityCheck::Kind::email, services, this);
    phoneCheck_ = new AvailabilityCheck(AvailabilityCheck::Kind::phone, services, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The padding lies inside the page so the shadows of the hero and the card are not clipped.
    const ScrollColumn frame = scrollColumn(this, kContentMaxWidth + 2 * kPagePadding, QMargins(kPagePadding, 20, kPagePadding, 28));
    scroll_ = frame.scroll;
    scroll_->setObjectName(QStringLiteral("loginScroll"));
    frame.content->setObjectName(QStringLiteral("loginScrollContent"));
    outer->addWidget(scroll_);
    QWidget* page = frame.column;
    QVBoxLayout* pageLayout = frame.layout;
    pageLayout->setSpacing(28);
    pageLayout->addWidget(buildHeader(page));

    // The hero and the card are children of the page itself and are arranged by nested layouts
    // only: a wrapper widget would clip their shadows at its edges.
    bodyLayout_ = new QBoxLayout(QBoxLayout::TopToBottom);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    heroWide_ = makeHero(true, QStringLiteral("wellnessHeroWide"), page);
    card_ = buildCard(page);
    // Each row centres its widget with stretches rather than an alignment, so the row works out
    // the widget's width before asking for its height and wrapped texts get the room they need.
    // The narrow hero goes between the two stretches once a narrow window first needs it.
    heroRow_ = new QHBoxLayout();
    heroRow_->setSpacing(0);
    heroRow_->addStretch(1);
    heroRow_->addStretch(1);
    auto* cardRow = new QHBoxLayout();
    cardRow->setSpacing(0);
    cardRow->addStretch(1);
    // A stretch of 100 against 1 on either side gives the card nearly the whole row until it
    // reaches its maximum width; what is left is then shared by both sides, which centres it.
    cardRow->addWidget(card_, 100, Qt::AlignTop);
    cardRow->addStretch(1);
    bodyLayout_->addWidget(heroWide_, 1, Qt::AlignTop);
    bodyLayout_->addLayout(heroRow_);
    bodyLayout_->addLayout(cardRow);
    pageLayout->addLayout(bodyLayout_);
    pageLayout->addWidget(buildFooter(page), 0, Qt::AlignHCenter);
    pageLayout->addStretch(1);

    isRegistration_ = options_.startInRegistration;
    // The start address can only switch registration on. When it asks for nothing, the mode from
    // options_ stands.
    applyStartAddress();
    // setMode() would not do here: it calls resetFields(), which would wipe the referral code that
    // the start address has just filled in.
    if (isRegistration_) ensureRegistrationForm();

    connect(&auth_, &AuthProvider::changed, this, &LoginScreen::refresh);
    connect(countdown_, &ResendCountdown::changed, this, &LoginScreen::refresh);

    updateLayoutMode();
    refresh();

    // Each step takes the focus into its first field when it appears.
    FormKeys::focusOnShow(passwordStep_, loginIdField_);
    // The constructor sets the first chain; ensureCodeStep() sets it again once its widgets exist.
    chainTabOrder();

    // The registration screens named by the start address open above this one once it shows.
    QTimer::singleShot(0, this, &LoginScreen::openRegistrationFromStartAddress);
}

// The countdown and the availability checks are children of the screen: they stop with it.
LoginScreen::~LoginScreen() = default;

int LoginScreen::resendSecondsLeft() const { return countdown_->secondsLeft(); }

// Builds the whole chain anew at each call. Before the code step exists, its field, back button
// and resend button are null, so the list given to tabOrder can hold null pointers.
void LoginScreen::chainTabOrder() {
    const auto named = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
    QList<QWidget*> order = {loginIdField_, loginPasswordField_, loginOtpField_, loginMainButton_,
                             named("forgotPasswordButton"), named("backToPasswordButton"), resendButton_};
    // The chips come from genderGroup_, which is only read once the registration form is there.
    if (registrationForm_) {
        order << QList<QWidget*>{regNameField_, regEmailField_, regPhoneField_};
        for (QAbstractButton* chip : genderGroup_->buttons()) order << chip;
        order << QList<QWidget*>{dobBox_,         regCityField_,    regStateField_,        regPincodeField_,
                                 regPasswordField_, regReferralField_, regSubmitButton_,   regEmailOtpField_,
                                 regPhoneOtpField_, verifyCreateButton_, named("editDetailsButton"), sendSmsButton_,
                                 regResendButton_};
    }
    // The mode tabs stand above the form on the card but come after it in the chain, so tabbing
    // starts with the fields to fill in.
    order << QList<QWidget*>{signInTab_, registerTab_, named("websiteButton"), supportButton_};
    FormKeys::tabOrder(order);
}

QWidget* LoginScreen::buildHeader(QWidget* parent) {
    const AppColors& colors = AppTheme::current().colors;
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* logoBox = new QFrame(header);
    logoBox->setObjectName(QStringLiteral("brandLogoBox"));
    logoBox->setFixedSize(44, 44);
    auto* logoLayout = new QVBoxLayout(logoBox);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    // The pixmap is asked for with the device pixel ratio, so that it stays sharp on high-density
    // displays.
    const QPixmap logo = AppLogo::pixmap(34, devicePixelRatioF());
    QLabel* logoImage = nullptr;
    // If no logo image is available an icon takes its place. Both get the object name "brandLogo",
    // so a lookup by name works in either case.
    if (!logo.isNull()) {
        logoImage = new QLabel(logoBox);
        logoImage->setPixmap(logo);
    } else {
        logoImage = MaterialIcons::label(u"eco", colors.primary, 26, logoBox);
    }
    logoImage->setObjectName(QStringLiteral("brandLogo"));
    logoLayout->addWidget(logoImage, 0, Qt::AlignCenter);
    row->addWidget(logoBox);
    row->addWidget(SignInUi::plainLabel(QStringLiteral("Velmora"), header, QStringLiteral("brandName"), 22, 800,
                                        QColor(0xFF102A43), false));
    row->addStretch(1);
    auto* website = SignInUi::flatButton(QStringLiteral("Website"), "text", header, QStringLiteral("websiteButton"));
    website->setIcon(MaterialIcons::icon(u"public", colors.primary, 18));
    connect(website, &QPushButton::clicked, this, [this] { urls_.openWebLink(AppConfig::websiteUrl()); });
    row->addWidget(website);
    return header;
}

QWidget* LoginScreen::buildCard(QWidget* parent) {
    const AppColors& colors = AppTheme::current().colors;
    QFrame* card = SignInUi::card(parent, QStringLiteral("patientCard"), 24);
    card->setMaximumWidth(kCardWidth);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(28, 26, 28, 28);
    col->setSpacing(14);
    cardLayout_ = col;

    col->addWidget(SignInUi::plainLabel(QStringLiteral("Online Consultation & Pharmacy"), card, QStringLiteral("cardTitle"),
                                        21, 800, QColor(0xFF102A43)));
    col->addWidget(SignInUi::plainLabel(QStringLiteral("Consult verified homeopathic doctors & order authentic medicines."),
                                        card, QStringLiteral("cardSubtitle"), 13, 400, colors.onSurfaceVariant));

    auto* switchFrame = new QFrame(card);
    switchFrame->setObjectName(QStringLiteral("modeSwitch"));
    switchFrame->setAttribute(Qt::WA_StyledBackground, true);
    auto* switchRow = new QHBoxLayout(switchFrame);
    switchRow->setContentsMargins(4, 4, 4, 4);
    switchRow->setSpacing(4);
    signInTab_ = new QPushButton(QStringLiteral("Sign In"), switchFrame);
    signInTab_->setObjectName(QStringLiteral("signInTab"));
    signInTab_->setIcon(MaterialIcons::icon(u"login", colors.primary, 18));
    registerTab_ = new QPushButton(QStringLiteral("New Registration"), switchFrame);
    registerTab_->setObjectName(QStringLiteral("registerTab"));
    registerTab_->setIcon(MaterialIcons::icon(u"person_add", colors.primary, 18));
    modeGroup_ = new QButtonGroup(this);
    modeGroup_->setExclusive(true);
    for (QPushButton* tab : {signInTab_, registerTab_}) {
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setProperty("segment", true);
        modeGroup_->addButton(tab);
        switchRow->addWidget(tab, 1);
    }
    // clicked is emitted for the user's clicks and not when code checks a tab, so showing the
    // current mode on the tabs cannot call setMode() again. It also fires for a tab that is
    // already checked, which setMode() allows for.
    connect(signInTab_, &QPushButton::clicked, this, [this] { setMode(false); });
    connect(registerTab_, &QPushButton::clicked, this, [this] { setMode(true); });
    col->addWidget(switchFrame);
    col->addSpacing(4);

    // Only the sign-in form is built with the card; the registration form waits for
    // ensureRegistrationForm().
    loginForm_ = buildLoginForm(card);
    col->addWidget(loginForm_);
    return card;
}

QWidget* LoginScreen::buildFooter(QWidget* parent) {
    const AppColors& colors = AppTheme::current().colors;
    auto* footer = new QWidget(parent);
    footer->setMaximumWidth(480);
    auto* col = new QVBoxLayout(footer);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* support = SignInUi::flatButton(QStringLiteral("Contact support"), "text", footer, QStringLiteral("contactSupportButton"));
    support->setIcon(MaterialIcons::icon(u"mail", colors.primary, 18));
    connect(support, &QPushButton::clicked, this, [this] {
        // The support address is configuration, not outside input; a mail link is not a web link.
        urls_.openExternal(QUrl(QStringLiteral("mailto:") + AppConfig::supportEmail()));
    });
    col->addWidget(support, 0, Qt::AlignHCenter);
    supportButton_ = support;
    auto* maker = SignInUi::plainLabel(QStringLiteral("By Brelvan Software"), footer, QStringLiteral("makerLine"), 12, 500,
                                       colors.onSurfaceVariant, false);
    maker->setAlignment(Qt::AlignCenter);
    col->addWidget(maker, 0, Qt::AlignHCenter);
    return footer;
}

// Runs on every resize step. The direction, stretch and card width are touched only when the
// window crosses the wide limit, so repeated calls within one mode do little.
void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayoutMode();
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLayoutMode();
}

// Chooses between hero beside card, hero above card, and card alone. The padding takes 48 pixels,
// so a window of 1148 leaves 1100 and is wide, while 1147 is narrow. In a narrow window the hero
// shows from a width of 748, which leaves 700; below that the card stands alone.
void LoginScreen::updateLayoutMode() {
    const int available = qMin(kContentMaxWidth, width() - 2 * kPagePadding);
    const bool wide = available >= kWideFrom;
    const bool showHero = width() - 2 * kPagePadding >= kHeroFrom;
    // wideLayout_ is empty before the first call, so this branch runs once in any case and sets up
    // whichever mode the screen starts in.
    if (!wideLayout_ || *wideLayout_ != wide) {
        wideLayout_ = wide;
        bodyLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        bodyLayout_->setSpacing(wide ? 48 : 24);
        bodyLayout_->setStretchFactor(heroWide_, wide ? 1 : 0);
        if (wide) {
            card_->setFixedWidth(kCardWidth);
            card_->layout()->setContentsMargins(28, 26, 28, 28);
        } else {
            // setFixedWidth in the wide mode sets the minimum and the maximum. The minimum has to
            // be released here, or the card could not shrink in a narrow window.
            card_->setMinimumWidth(0);
            card_->setMaximumWidth(kCardWidth);
        }
    }
    setShown(heroWide_, wide);
    // Created the first time a narrow window has room for it and kept from then on; later mode
    // changes only show or hide it.
    if (!wide && showHero && !heroNarrow_) {
        heroNarrow_ = makeHero(false, QStringLiteral("wellnessHero"), heroWide_->parentWidget());
        heroNarrow_->setMaximumWidth(kCardWidth);
        // heroRow_ holds two stretches, at positions 0 and 1. Inserting at 1 puts the hero between
        // them and moves the second stretch to 2.
        heroRow_->insertWidget(1, heroNarrow_, 100);
    }
    if (heroNarrow_) setShown(heroNarrow_, !wide && showHero);
    // A phone-sized window gives the fields the width of the card's padding.
    if (!wide) {
        // Worked out on every narrow call and not just on a mode change, because the limit lies
        // inside the narrow range: a window of 480 gets 18 at the sides and one of 500 gets 28.
        const int padding = width() < kCardWidth ? 18 : 28;
        card_->layout()->setContentsMargins(padding, 24, padding, 26);
    }
}

// Sets the starting mode from the fragment, "mode" or "role", and fills in a referral code.
// Without a start address nothing changes. The fragment "register-doctor" also contains
// "register", so this card is in registration mode beneath the clinic page that
// openRegistrationFromStartAddress() pushes.
void LoginScreen::applyStartAddress() {
    const StartAddress* address = services_.find<StartAddress>();
    if (!address) return;
    const QString fragment = address->fragment();
    const QString mode = address->query(QStringLiteral("mode")).value_or(QString()).toLower();
    const QString role = address->query(QStringLiteral("role")).value_or(QString()).toLower();
    if (fragment.contains(QStringLiteral("register")) || mode == QStringLiteral("register") || role == QStringLiteral("patient")) {
        isRegistration_ = true;
    }
    const QString referral = referralFromStartAddress(*address);
    if (!referral.isEmpty()) {
        // The form has to be built before its referral field can be filled. A code on its own is
        // enough to choose registration: "xy9" in the address opens the form with "XY9" entered.
        ensureRegistrationForm();
        regReferralField_->setText(referral.toUpper());
        isRegistration_ = true;
    }
}

void LoginScreen::openRegistrationFromStartAddress() {
    if (registrationPushChecked_) return;
    // Set before anything else is looked at, so the start address can open a page at most once in
    // the life of this screen, even if the function is called again.
    registrationPushChecked_ = true;
    const StartAddress* address = services_.find<StartAddress>();
    if (!address) return;
    const QString fragment = address->fragment();
    const QString role = address->query(QStringLiteral("role")).value_or(QString()).toLower();
    // The clinic page is tested first, so it wins if the fragment names it while the role says
    // "student". At most one page is pushed.
    if (fragment.contains(QStringLiteral("register-doctor")) || fragment.contains(QStringLiteral("clinic-registration")) ||
        role == QStringLiteral("doctor")) {
        // The new page is created without a parent and handed to pushPage.
        SignInUi::pushPage(this, new ClinicRegistrationScreen(services_), QStringLiteral("register-doctor"));
    } else if (fragment.contains(QStringLiteral("student-registration")) || fragment.contains(QStringLiteral("register-student")) ||
               role == QStringLiteral("student")) {
        SignInUi::pushPage(this, new StudentRegistrationScreen(services_), QStringLiteral("student-registration"));
    }
}

// ---------------------------------------------------------------------------------------------
// Sign in

QWidget* LoginScreen::buildLoginForm(QWidget* parent) {
    const AppColors& colors = AppTheme::current().colors;
    const QColor fieldIcon(0xFF64748B);
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("loginForm"));
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto* headingRow = new QHBoxLayout();
    headingRow->setSpacing(10);
    auto* headingTexts = new QVBoxLayout();
    headingTexts->setSpacing(2);
    loginHeading_ = SignInUi::plainLabel(QString(), form, QStringLiteral("loginHeading"), 19, 800, QColor(0xFF102A43));
    headingTexts->addWidget(loginHeading_);
    headingTexts->addWidget(SignInUi::plainLabel(QStringLiteral("Online Consultation & Pharmacy"), form,
                                                 QStringLiteral("loginHeadingLine"), 12, 500, colors.onSurfaceVariant));
    headingRow->addLayout(headingTexts, 1);
    headingRow->addWidget(SignInUi::pill(QStringLiteral("Email OTP"), u"lock_clock", colors.primary,
                                         QColor(0xFFE7EFFF), form, QStringLiteral("emailOtpBadge")),
                          0, Qt::AlignTop);
    col->addLayout(headingRow);
    loginIntro_ = SignInUi::plainLabel(QString(), form, QStringLiteral("loginIntro"), 13, 400, colors.onSurfaceVariant);
    col->addWidget(loginIntro_);

    loginBanner_ = new SignInUi::ErrorBanner(form, QStringLiteral("loginErrorBanner"));
    col->addWidget(loginBanner_);

    // Password step.
    passwordStep_ = new QWidget(form);
    auto* pw = new QVBoxLayout(passwordStep_);
    pw->setContentsMargins(0, 0, 0, 0);
    pw->setSpacing(6);
    auto* loginIdCaption = SignInUi::fieldCaption(QStringLiteral("Mobile Number / Email"), passwordStep_);
    pw->addWidget(loginIdCaption);
    loginIdField_ = new QLineEdit(passwordStep_);
    loginIdCaption->setBuddy(loginIdField_);
    loginIdField_->setObjectName(QStringLiteral("loginIdField"));
    loginIdField_->setPlaceholderText(QStringLiteral("Enter Mobile Number or Email"));
    loginIdField_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    SignInUi::addLeadingIcon(loginIdField_, u"person", fieldIcon);
    // The key ties the field to its mark: submitLogin() puts the same "loginId" into fieldErrors_
    // when the id is empty, and typing in the field takes it out again.
    addTextFieldWithError(pw, loginIdField_, QStringLiteral("loginId"), QStringLiteral("Please enter your login identifier"),
                          QStringLiteral("loginIdError"));
    // Return in the login id moves on to the password, as the keyboard's "next" action does.
    connect(loginIdField_, &QLineEdit::returnPressed, this, [this] { loginPasswordField_->setFocus(Qt::TabFocusReason); });

    pw->addSpacing(6);
    auto* passwordRow = new QHBoxLayout();
    auto* passwordCaption = SignInUi::fieldCaption(QStringLiteral("Password"), passwordStep_);
    passwordRow->addWidget(passwordCaption);
    passwordRow->addStretch(1);
    auto* forgot = SignInUi::flatButton(QStringLiteral("Forgot Password?"), "link", passwordStep_, QStringLiteral("forgotPasswordButton"));
    connect(forgot, &QPushButton::clicked, this, [this] {
        // The page opens on top of this one, so what has been typed here is still in place when it
        // closes.
        SignInUi::pushPage(this, new ForgotPasswordScreen(services_), QStringLiteral("forgot-password"));
    });
    passwordRow->addWidget(forgot);
    pw->addLayout(passwordRow);
    loginPasswordField_ = new QLineEdit(passwordStep_);
    passwordCaption->setBuddy(loginPasswordField_);
    loginPasswordField_->setObjectName(QStringLiteral("loginPasswordField"));
    loginPasswordField_->setPlaceholderText(QStringLiteral("Enter your password"));
    loginPasswordField_->setEchoMode(QLineEdit::Password);
    SignInUi::addLeadingIcon(loginPasswordField_, u"lock", fieldIcon);
    SignInUi::addVisibilityToggle(loginPasswordField_, QStringLiteral("loginPasswordVisibility"), fieldIcon);
    addTextFieldWithError(pw, loginPasswordField_, QStringLiteral("password"), QStringLiteral("Please enter your password"),
                          QStringLiteral("loginPasswordError"));
    col->addWidget(passwordStep_);

    // The code step is built when it is first needed; until then it is an empty box in its
    // place (see ensureCodeStep).
    codeStep_ = new QWidget(form);
    col->addWidget(codeStep_);

    col->addSpacing(4);
    loginMainButton_ = new ProgressButton(QStringLiteral("Continue with Email OTP"), form);
    loginMainButton_->setObjectName(QStringLiteral("loginMainButton"));
    col->addWidget(loginMainButton_);

    // One button serves both steps; submitLogin() decides by loginOtpStep_ whether it sends the
    // password or the code.
    connect(loginMainButton_, &QPushButton::clicked, this, [this] { fireAndForget(submitLogin(), SignInUi::reportStepFailure); });
    // Only the password field submits on Return. The id field is left out because its Return moves
    // the focus on to the password.
    FormKeys::returnRuns(form, loginMainButton_, {loginPasswordField_});
    return form;
}

// loginOtpField_ doubles as the sign that the step has been built, so further calls return at
// once. The widgets go into the empty codeStep_ box made by buildLoginForm, which already holds
// the right place in the form.
void LoginScreen::ensureCodeStep() {
    if (loginOtpField_) return;
    const AppColors& colors = AppTheme::current().colors;
    auto* cs = new QVBoxLayout(codeStep_);
    cs->setContentsMargins(0, 0, 0, 0);
    cs->setSpacing(8);
    auto* notice = new QFrame(codeStep_);
    notice->setObjectName(QStringLiteral("codeSentNotice"));
    notice->setAttribute(Qt::WA_StyledBackground, true);
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    noticeRow->setSpacing(10);
    noticeRow->addWidget(MaterialIcons::label(u"mail", colors.primary, 20, notice), 0, Qt::AlignTop);
    noticeRow->addWidget(SignInUi::plainLabel(QStringLiteral("Verification code has been sent to your registered email address."),
                                              notice, QStringLiteral("codeSentText"), 13, 600, QColor(0xFF173D79)),
                         1);
    cs->addWidget(notice);
    auto* spam = new QFrame(codeStep_);
    spam->setObjectName(QStringLiteral("spamNote"));
    spam->setAttribute(Qt::WA_StyledBackground, true);
    auto* spamRow = new QHBoxLayout(spam);
    spamRow->setContentsMargins(12, 8, 12, 8);
    spamRow->setSpacing(10);
    spamRow->addWidget(MaterialIcons::label(u"warning", QColor(0xFFB45309), 18, spam), 0, Qt::AlignTop);
    spamRow->addWidget(SignInUi::plainLabel(QStringLiteral("Please check your Spam / Junk folder if you do not see the email in your inbox."),
                                            spam, QStringLiteral("spamNoteText"), 12, 500, QColor(0xFF92400E)),
                       1);
    cs->addWidget(spam);
    cs->addSpacing(6);
    auto* codeCaption = SignInUi::fieldCaption(QStringLiteral("Enter 6-Digit Email Code *"), codeStep_);
    cs->addWidget(codeCaption);
    loginOtpField_ = new OtpCodeField(codeStep_);
    codeCaption->setBuddy(loginOtpField_);
    loginOtpField_->setObjectName(QStringLiteral("loginOtpField"));
    addInputWithError(cs, loginOtpField_, QStringLiteral("loginOtp"), QStringLiteral("Please enter the 6-digit OTP"),
                      QStringLiteral("loginOtpError"));
    auto* codeActions = new QHBoxLayout();
    auto* back = SignInUi::flatButton(QStringLiteral("Back to Password"), "link", codeStep_, QStringLiteral("backToPasswordButton"));
    back->setIcon(MaterialIcons::icon(u"arrow_back", colors.primary, 16));
    codeActions->addWidget(back);
    codeActions->addStretch(1);
    resendButton_ = SignInUi::flatButton(QStringLiteral("Resend Code"), "link", codeStep_, QStringLiteral("loginResendButton"));
    codeActions->addWidget(resendButton_);
    cs->addLayout(codeActions);

    // The main button lies outside codeStep_, so Return in the code field has to be tied to it
    // separately here.
    FormKeys::returnRuns(codeStep_, loginMainButton_, {loginOtpField_});
    connect(resendButton_, &QPushButton::clicked, this, [this] { fireAndForget(resendLoginCode(), SignInUi::reportStepFailure); });
    connect(back, &QPushButton::clicked, this, &LoginScreen::backToPassword);
    FormKeys::focusOnShow(codeStep_, loginOtpField_);
    // New widgets join the end of Qt's focus chain, after the footer; rebuilding the chain puts
    // the code field and its buttons back among the form's fields.
    chainTabOrder();
}

// Two sources count. auth_ reports any request running through the shared provider, and busy_
// covers this screen's own steps until their results have been applied.
bool LoginScreen::isBusy() const { return auth_.isLoading() || busy_; }

// Runs the current step. Input is checked on the screen first, and a missing value or incomplete
// code is marked and focused without a request. Each co_await is followed by a self check, because
// the screen can be closed while the server is answering.
QCoro::Task<void> LoginScreen::submitLogin() {
    if (isBusy()) co_return;
    QPointer<LoginScreen> self(this);
    // The field gives up the focus while the step runs; a refused step brings it back to the
    // field to correct, an accepted one to the code field of the step that appears.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // The id is trimmed but the password is taken as typed, since blanks can belong to it.
    const QString loginId = loginIdField_->text().trimmed();
    const QString password = loginPasswordField_->text();

    if (loginOtpStep_) {
        const QString code = loginOtpField_->code();
        // A partial code never reaches the server, so it does not cost the user a verification
        // attempt.
        if (code.size() != OtpCodeField::kDigits) {
            fieldErrors_.insert(QStringLiteral("loginOtp"));
            snack(QStringLiteral("Please enter the complete 6-digit verification code."), true);
            refresh();
            FormKeys::focusNow(loginOtpField_);
            co_return;
        }
        loginError_.reset();
        refresh();
        // The id still comes from the password step's field, which is hidden now but keeps its
        // text. busy_ is not set on this path; the provider's loading flag blocks a second submit.
        const bool signedIn = co_await auth_.verifyLoginOtp(loginId, code, kPortal);
        if (!self) co_return;
        if (signedIn) {
            // Leaving is the last act on success, as the screen may be gone afterwards.
            SignInUi::leaveAfterSignIn(this);
            co_return;
        }
        // The provider's own text is preferred and the fixed sentence is used when it holds none.
        // The code step stays open, so another code can be typed straight away.
        loginError_ = auth_.error().value_or(QStringLiteral("Invalid or expired verification code."));
        refresh();
        FormKeys::focusNow(loginOtpField_);
        co_return;
    }

    // All empty fields are gathered before anything is shown, so both can be marked together; the
    // focus goes to the id if that is empty, otherwise to the password.
    QSet<QString> missing;
    if (loginId.isEmpty()) missing.insert(QStringLiteral("loginId"));
    if (password.isEmpty()) missing.insert(QStringLiteral("password"));
    if (!missing.isEmpty()) {
        // Assigned rather than merged, so marks left from an earlier attempt disappear.
        fieldErrors_ = missing;
        refresh();
        FormKeys::focusNow(loginId.isEmpty() ? loginIdField_ : loginPasswordField_);
        co_return;
    }
    loginError_.reset();
    // The provider clears its loading flag and notifies before this coroutine goes on. busy_ keeps
    // the form locked across that gap, until the step has been switched below.
    busy_ = true;
    refresh();
    const bool sent = co_await auth_.requestLoginOtp(loginId, password, kPortal);
    if (!self) co_return;
    busy_ = false;
    if (sent) {
        // Must come before the field is cleared: until the first accepted password, loginOtpField_
        // is null.
        ensureCodeStep();
        loginOtpStep_ = true;
        loginOtpField_->clear();
        loginError_.reset();
        fieldErrors_.clear();
        countdown_->start();
        snack(QStringLiteral("A 6-digit login verification code has been sent to your registered email."));
    } else {
        // The screen stays at the password step with both fields as typed, and the focus goes to
        // the password, the likelier one to correct.
        loginError_ = auth_.error().value_or(QStringLiteral("Invalid login ID or password."));
        FormKeys::focusNow(loginPasswordField_);
    }
    refresh();
}

// Asks for a new code by repeating the first step's request with the id and password still held in
// the hidden fields. The countdown is tested here as well as on the button, so a call that comes
// early does nothing.
QCoro::Task<void> LoginScreen::resendLoginCode() {
    if (isBusy() || countdown_->isRunning()) co_return;
    QPointer<LoginScreen> self(this);
    busy_ = true;
    refresh();
    const bool sent = co_await auth_.requestLoginOtp(loginIdField_->text().trimmed(), loginPasswordField_->text(), kPortal);
    if (!self) co_return;
    busy_ = false;
    if (sent) {
        // The wait starts only after a successful send. A failed one leaves the countdown stopped,
        // so the user can try again at once.
        countdown_->start();
        // The resend button waits for its countdown now; the new code is typed next.
        FormKeys::focusNow(loginOtpField_);
        snack(QStringLiteral("Fresh verification code sent to your email. Check inbox/spam folder."));
    } else {
        snack(auth_.error().value_or(QStringLiteral("Failed to resend code")), true);
    }
    refresh();
}

// Only the code is dropped. Id and password keep their text, so the user can correct one of them
// and continue.
void LoginScreen::backToPassword() {
    loginOtpStep_ = false;
    if (loginOtpField_) loginOtpField_->clear();
    refresh();
}

void LoginScreen::setMode(bool registration) {
    // Choosing the segment already shown changes nothing, as with any segmented switch.
    if (registration == isRegistration_ || isBusy()) {
        // The button group has already moved the check mark to the clicked tab by the time this
        // runs, so the screen is refreshed even when the change is refused.
        refresh();
        return;
    }
    // Built before the mode changes, so isRegistration_ is never true here without a form to show.
    if (registration) ensureRegistrationForm();
    isRegistration_ = registration;
    loginError_.reset();
    // Emptied before resetFields() clears the texts. Each clear can emit textChanged and so call
    // removeFieldError(), which then finds nothing to remove and does not refresh once per field.
    fieldErrors_.clear();
    resetFields();
    refresh();
}

// Returns both forms to their starting state, texts and progress flags alike, without redrawing;
// setMode() calls refresh() afterwards.
void LoginScreen::resetFields() {
    countdown_->cancel();
    // The casts give the list one element type. The code field can still be null here, hence the
    // check in the loop.
    for (QLineEdit* field : {static_cast<QLineEdit*>(loginIdField_), loginPasswordField_, static_cast<QLineEdit*>(loginOtpField_)}) {
        if (field) field->clear();
    }
    if (registrationForm_) {
        // These pointers are used without a null check, so each of them has to exist whenever
        // registrationForm_ does.
        for (QLineEdit* field : {regNameField_, regEmailField_, regPhoneField_, regPasswordField_, regCityField_, regPincodeField_,
                                 regReferralField_, static_cast<QLineEdit*>(regEmailOtpField_),
                                 static_cast<QLineEdit*>(regPhoneOtpField_)}) {
            field->clear();
        }
        // An index of -1 leaves the combo box with no entry selected.
        regStateField_->setCurrentIndex(-1);
    }
    // The flags have to go back together with the texts: a "verified" mark must not carry over to
    // another email address or phone number typed later.
    regUseSms_ = false;
    regEmailVerified_ = false;
    regPhoneVerified_ = false;
    loginOtpStep_ = false;
    regOtpSent_ = false;
    regGender_ = QStringLiteral("Female");
    regDob_.reset();
    loginError_.reset();
    fieldErrors_.clear();
}

void LoginScreen::snack(const QString& message, bool isError) {
    MessageOptions options;
    if (isError) {
        options.kind = MessageKind::error;
    } else {
        options.background = AppTheme::current().colors.primary;
    }
    MessageBar::show(this, message, std::move(options));
}

// Adds the input and records what is needed to mark it later, under a key that is also used in
// fieldErrors_. The recorded layout must be the one that directly holds the input, because
// showFieldError() looks up the input's position in it.
void LoginScreen::addInputWithError(QBoxLayout* col, QWidget* input, const QString& key, const QString& errorText,
                                    const QString& errorName) {
    col->addWidget(input);
    // The message under the field is made the first time the field is marked.
    fieldErrorWidgets_.insert(key, FieldError{input, nullptr, col, errorText, errorName});
}

// Marks or unmarks one field. The reference has to be to the stored entry: the label made on the
// first mark is remembered there, and a copy would lead to another label each time. Unmarking a
// field that was never marked creates no label.
void LoginScreen::showFieldError(FieldError& error, bool shown) {
    if (shown && !error.label) {
        error.label = SignInUi::plainLabel(error.text, error.input->parentWidget(), error.name, 12, 500, QColor(0xFFDC2626));
        // Placed directly beneath its field: with the input at position 1 of the layout, the label
        // goes to 2 and whatever followed moves down.
        error.layout->insertWidget(error.layout->indexOf(error.input) + 1, error.label);
    }
    if (error.label) setShown(error.label, shown);
    // The property drives the [error="true"] rules of the screen's style sheet, which turn the
    // border red.
    AppTheme::setStyleProperty(error.input, "error", shown);
}

// Adds to addInputWithError() that any change of the text takes the field's mark away, so a
// corrected field stops being red as soon as the user types.
void LoginScreen::addTextFieldWithError(QBoxLayout* col, QLineEdit* field, const QString& key, const QString& errorText,
                                        const QString& errorName) {
    addInputWithError(col, field, key, errorText, errorName);
    connect(field, &QLineEdit::textChanged, this, [this, key] { removeFieldError(key); });
}

void LoginScreen::removeFieldError(const QString& key) {
    // remove() reports whether the key was present, so typing in an unmarked field does not
    // refresh the screen at every keystroke.
    if (fieldErrors_.remove(key)) refresh();
}
