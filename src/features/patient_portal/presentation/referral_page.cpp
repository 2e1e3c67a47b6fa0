/*
 * Shows a patient's referral code and referral earnings in two widgets, a full page and a compact
 * card, and lets the patient copy the code or send an invitation through WhatsApp. Both widgets
 * hold references to a ReferralInfoState and the AuthProvider, derive the code from the two
 * together, and rewrite their labels in refresh() when either emits changed. The card creates its
 * widgets in its constructor, while the page waits until it is first shown. Copying goes through
 * the clipboard service; sharing runs as a coroutine that nobody waits for. The services, state
 * and provider must outlive the widgets.
 */
#include "features/patient_portal/presentation/referral_page.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/patient_portal/data/portal_records.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "features/patient_portal/presentation/portal_loaders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ReferralShare {

// The message is taken by value because callers start this without waiting, so their own string
// may be gone once the coroutine resumes. The launcher is only a reference and has to stay alive
// until the task ends.
QCoro::Task<void> shareOnWhatsApp(UrlLauncher& urls, QString message) {
    const PortalRecords::WhatsAppLinks links = PortalRecords::whatsAppLinks(message);
    const bool hasApp = co_await urls.hasSchemeHandler(QString::fromLatin1(PortalRecords::kWhatsAppScheme));
    // The && keeps the app link from being tried when no handler is registered. A false result
    // from openExternal falls through to the web link, so a registered app that fails to open
    // still leaves the patient a way to share.
    if (hasApp && urls.openExternal(links.app)) co_return;
    urls.openExternal(links.web);
}

}  // namespace ReferralShare

namespace {

// The same colour as #0F5F5A in the sheet below, for labels that get their colour in code; change
// both together.
const QColor kDarkTeal(0xFF0F5F5A);

// The teal panel that frames the referral hero and card.
const char* kPanelSheet =
    "#referralPanel { border-radius: 24px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
    " stop:0 #0F766E, stop:1 #14B8A6); }"
    "#referralCodeBox { background-color: white; border-radius: 16px; }"
    "#referralPanel QLabel { color: white; background: transparent; }"
    "#referralCodeBox QLabel { color: #0F5F5A; }"
    "#referralShare { background-color: #25A244; color: white; border: none; border-radius: 12px;"
    " padding: 12px 18px; font-weight: 700; }"
    "#referralShare:hover { background-color: #1E8C3A; }"
    "#referralStatTile { background-color: white; border-radius: 16px; border: 1px solid #E2E8F0; }";

// The radius of 24 is half the fixed 48 pixel side, which is what makes the square label a circle;
// a new size needs a new radius. The parent must not be null, since its pixel ratio is read to
// render the icon sharply on high-density screens.
QLabel* iconCircle(QStringView icon, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(48, 48);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background-color: rgba(255,255,255,0.22); border-radius: 24px;"));
    label->setPixmap(MaterialIcons::pixmap(icon, Qt::white, 26, parent->devicePixelRatioF()));
    return label;
}

// The object name ties the button to the #referralShare rules of kPanelSheet, so it gets its green
// look only below a widget that carries that sheet. Callers connect the click themselves.
QPushButton* shareButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(MaterialIcons::icon(u"share", Qt::white, 18), text, parent);
    button->setObjectName(QStringLiteral("referralShare"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Only the bare code goes to the clipboard; the message is just what the bar displays over the
// given widget.
void copyWithMessage(ServiceRegistry& services, QWidget* from, const QString& code, const QString& message) {
    services.get<Clipboard>().setText(code);
    MessageBar::show(from, message);
}

}  // namespace

PatientReferralPage::PatientReferralPage(ServiceRegistry& services, ReferralInfoState& state, QWidget* parent)
    : QWidget(parent), services_(services), state_(state), auth_(services.get<AuthProvider>()) {
    setObjectName(QStringLiteral("referralPage"));
    // Both connections are needed because code() reads the referral info and the signed-in user;
    // with only one, a change in the other would leave an old code on screen. Either signal may
    // arrive before the page has been built, which refresh() allows for.
    connect(&state_, &Observable::changed, this, &PatientReferralPage::refresh);
    connect(&auth_, &Observable::changed, this, &PatientReferralPage::refresh);
}

QString PatientReferralPage::code() const { return PortalRecords::referralCode(state_.info(), auth_.user()); }
// The page and the card use different message builders, so a change of wording in one does not
// reach the other.
QString PatientReferralPage::shareMessage() const { return PortalRecords::pageShareMessage(state_.info(), code()); }

void PatientReferralPage::copyCode() {
    const QString shown = code();
    // The button is disabled while there is no code, but this method is public and can be called
    // directly, so it checks again rather than overwrite the clipboard with nothing.
    if (shown.isEmpty()) return;
    copyWithMessage(services_, this, shown, QStringLiteral("Referral code ") + shown + QStringLiteral(" copied to clipboard!"));
}

void PatientReferralPage::share() {
    // Without a code the invitation would have nothing to redeem, so no link is opened. Otherwise
    // the call returns at once and the launcher work goes on in the background.
    if (code().isEmpty()) return;
    fireAndForget(ReferralShare::shareOnWhatsApp(services_.get<UrlLauncher>(), shareMessage()));
}

void PatientReferralPage::showEvent(QShowEvent* event) {
    // content_ doubles as the built flag: it is null until the first show, and later shows keep
    // the existing widgets. Building before the base handler means the widgets exist when the page
    // appears.
    if (!content_) build();
    QWidget::showEvent(event);
}

// Must run only once, since it installs the page's layout and creates every child. It leaves the
// code and the two totals blank and relies on the refresh() at its end to fill them and to choose
// between spinner and content.
void PatientReferralPage::build() {
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spinnerBox = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(new ProgressRing(40, spinnerBox), 0, Qt::AlignCenter);
    spinner_ = spinnerBox;
    layout->addWidget(spinner_);

    ScrollColumn scroll = scrollColumn(this, 820, QMargins(20, 24, 20, 24));
    // From here on refresh() no longer returns early, although the labels and buttons it writes to
    // are still null. Nothing between this line and the closing refresh() may therefore trigger a
    // changed signal or hand control back to the event loop.
    content_ = scroll.scroll;
    // Set on the scroll area so that the rules reach the panel and the stat tiles below it. Labels
    // in the code box match both the white panel rule and the teal box rule, which are equally
    // specific, so the later one wins. Swapping them in the sheet would put white text on a white
    // box.
    content_->setStyleSheet(QString::fromLatin1(kPanelSheet));
    layout->addWidget(content_);
    QWidget* column = scroll.column;

    auto* panel = new QFrame(column);
    panel->setObjectName(QStringLiteral("referralPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(28, 28, 28, 28);
    panelLayout->setSpacing(0);
    auto* heroRow = new QHBoxLayout();
    heroRow->setSpacing(16);
    heroRow->addWidget(iconCircle(u"card_giftcard", panel));
    auto* heroText = new QVBoxLayout();
    heroText->setSpacing(4);
    auto* heading = PlainLabel::create(QStringLiteral("REFER & EARN 50 COINS"), panel, 22, 900);
    heading->setObjectName(QStringLiteral("referralHeading"));
    heroText->addWidget(heading);
    auto* line = PlainLabel::create(QStringLiteral("Give 30 Coins (₹30) to friends • Earn 50 Coins (₹50) per referral"), panel, 14, 500);
    line->setWordWrap(true);
    heroText->addWidget(line);
    heroRow->addLayout(heroText, 1);
    panelLayout->addLayout(heroRow);
    panelLayout->addSpacing(24);

    auto* box = new QFrame(panel);
    box->setObjectName(QStringLiteral("referralCodeBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(18, 14, 14, 14);
    auto* codeColumn = new QVBoxLayout();
    codeColumn->setSpacing(4);
    codeColumn->addWidget(PlainLabel::create(QStringLiteral("YOUR UNIQUE REFERRAL CODE"), box, 11, 700, c.onSurfaceVariant));
    code_ = PlainLabel::create(QString(), box, 26, 900, kDarkTeal);
    code_->setObjectName(QStringLiteral("referralCode"));
    // Lets the patient select the code by mouse or keyboard as well as use the copy button.
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Letter spacing is changed on a copy of the label's own font, so the size and weight given to
    // PlainLabel are kept.
    QFont spaced = code_->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    code_->setFont(spaced);
    codeColumn->addWidget(code_);
    boxLayout->addLayout(codeColumn, 1);
    copy_ = new QPushButton(MaterialIcons::icon(u"content_copy", c.onPrimary, 18), QStringLiteral("Copy Code"), box);
    copy_->setObjectName(QStringLiteral("referralCopy"));
    copy_->setProperty("variant", QStringLiteral("filled"));
    copy_->setCursor(Qt::PointingHandCursor);
    connect(copy_, &QPushButton::clicked, this, &PatientReferralPage::copyCode);
    boxLayout->addWidget(copy_, 0, Qt::AlignVCenter);
    panelLayout->addWidget(box);
    panelLayout->addSpacing(16);
    share_ = shareButton(QStringLiteral("Share Invite on WhatsApp"), panel);
    connect(share_, &QPushButton::clicked, this, &PatientReferralPage::share);
    panelLayout->addWidget(share_);
    scroll.layout->addWidget(panel);
    scroll.layout->addSpacing(28);

    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(16);
    // Builds one stat tile and hands its number label back through the value reference, which is
    // how referred_ and earned_ get set. The equal stretch of 1 gives the tiles the same share of
    // the row.
    const auto tile = [&](QStringView icon, const QString& caption, QLabel*& value, const char* name, const QColor& color) {
        auto* frame = new QFrame(column);
        frame->setObjectName(QStringLiteral("referralStatTile"));
        frame->setAttribute(Qt::WA_StyledBackground, true);
        auto* v = new QVBoxLayout(frame);
        v->setContentsMargins(20, 18, 20, 18);
        v->setSpacing(6);
        auto* head = new QHBoxLayout();
        auto* symbol = new QLabel(frame);
        symbol->setPixmap(MaterialIcons::pixmap(icon, color, 20, devicePixelRatioF()));
        head->addWidget(symbol);
        head->addWidget(PlainLabel::create(caption, frame, 13, 600, QColor(0xFF334155)), 1);
        v->addLayout(head);
        value = PlainLabel::create(QString(), frame, 28, 900, color);
        value->setObjectName(QString::fromLatin1(name));
        v->addWidget(value);
        tiles->addWidget(frame, 1);
    };
    tile(u"group", QStringLiteral("Friends Joined"), referred_, "referralFriendsJoined", kDarkTeal);
    tile(u"star", QStringLiteral("Coins Earned"), earned_, "referralCoinsEarned", QColor(0xFFB45309));
    scroll.layout->addLayout(tiles);
    scroll.layout->addStretch(1);
    refresh();
}

void PatientReferralPage::refresh() {
    // Changes that arrive before the first show are dropped here without loss, because build()
    // ends with a refresh that reads the current state.
    if (!content_) return;
    // Spinner and content are always set to opposite visibility, so exactly one of them is chosen.
    // The labels below are written even while loading, which means they are already filled when
    // the content is revealed.
    spinner_->setVisible(state_.loading());
    content_->setVisible(!state_.loading());
    const QString shown = code();
    code_->setText(shown);
    copy_->setEnabled(!shown.isEmpty());
    share_->setEnabled(!shown.isEmpty());
    const Json& info = state_.info();
    // A total that is absent from the info reads as "0", so the tiles show a number before any
    // info has come in.
    const auto count = [&info](const char* key) {
        return json::has(info, key) ? json::text(json::at(info, key)) : QStringLiteral("0");
    };
    referred_->setText(count("total_referred"));
    earned_->setText(QStringLiteral("🪙 ") + count("total_referral_coins_earned"));
}

PatientReferralCard::PatientReferralCard(ServiceRegistry& services, ReferralInfoState& state, QWidget* parent)
    : QFrame(parent), services_(services), state_(state), auth_(services.get<AuthProvider>()) {
    setObjectName(QStringLiteral("referralPanel"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The sheet is set on the card itself, whose object name is referralPanel, so the panel rule
    // styles the card while the other rules style its children.
    setStyleSheet(QString::fromLatin1(kPanelSheet));
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(iconCircle(u"card_giftcard", this));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    auto* tag = PlainLabel::create(QStringLiteral("REFER & EARN 50 COINS 🪙"), this, 10, 800);
    tag->setStyleSheet(QStringLiteral("background-color: #F59E0B; color: white; border-radius: 6px; padding: 2px 6px;"));
    titles->addWidget(tag, 0, Qt::AlignLeft);
    titles->addWidget(PlainLabel::create(QStringLiteral("Invite Friends & Family"), this, 18, 900));
    top->addLayout(titles, 1);
    referredBox_ = new QFrame(this);
    referredBox_->setObjectName(QStringLiteral("referralCardReferredBox"));
    referredBox_->setStyleSheet(
        QStringLiteral("#referralCardReferredBox { background-color: rgba(255,255,255,0.2); border-radius: 12px; }"));
    auto* referredLayout = new QVBoxLayout(referredBox_);
    referredLayout->setContentsMargins(12, 6, 12, 6);
    referred_ = PlainLabel::create(QString(), referredBox_, 16, 700);
    referred_->setObjectName(QStringLiteral("referralCardReferred"));
    referred_->setAlignment(Qt::AlignCenter);
    referredLayout->addWidget(referred_);
    auto* referredCaption = PlainLabel::create(QStringLiteral("Referred"), referredBox_, 11, 500);
    referredCaption->setAlignment(Qt::AlignCenter);
    referredLayout->addWidget(referredCaption);
    top->addWidget(referredBox_);
    layout->addLayout(top);
    layout->addSpacing(14);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("referralCodeBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(16, 12, 12, 12);
    auto* codeColumn = new QVBoxLayout();
    codeColumn->setSpacing(2);
    codeColumn->addWidget(PlainLabel::create(QStringLiteral("YOUR REFERRAL CODE"), box, 10, 700, c.onSurfaceVariant));
    code_ = PlainLabel::create(QString(), box, 19, 900, kDarkTeal);
    code_->setObjectName(QStringLiteral("referralCardCode"));
    QFont spaced = code_->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code_->setFont(spaced);
    codeColumn->addWidget(code_);
    boxLayout->addLayout(codeColumn, 1);
    auto* copy = new QPushButton(MaterialIcons::icon(u"content_copy", c.primary, 16), QStringLiteral("Copy"), box);
    copy->setObjectName(QStringLiteral("referralCardCopy"));
    copy->setProperty("variant", QStringLiteral("outlined"));
    copy->setCursor(Qt::PointingHandCursor);
    connect(copy, &QPushButton::clicked, this, &PatientReferralCard::copyCode);
    boxLayout->addWidget(copy, 0, Qt::AlignVCenter);
    layout->addWidget(box);
    layout->addSpacing(12);
    auto* shareNow = shareButton(QStringLiteral("Share via WhatsApp (Get 50 Coins)"), this);
    shareNow->setObjectName(QStringLiteral("referralShare"));
    connect(shareNow, &QPushButton::clicked, this, &PatientReferralCard::share);
    layout->addWidget(shareNow);

    connect(&state_, &Observable::changed, this, &PatientReferralCard::refresh);
    connect(&auth_, &Observable::changed, this, &PatientReferralCard::refresh);
    // Must come after all the labels exist, since this refresh(), unlike the page's, has no guard
    // for null pointers.
    refresh();
}

QString PatientReferralCard::code() const { return PortalRecords::referralCode(state_.info(), auth_.user()); }
QString PatientReferralCard::shareMessage() const { return PortalRecords::cardShareMessage(state_.info(), code()); }

void PatientReferralCard::copyCode() {
    copyWithMessage(services_, this, code(), QStringLiteral("Referral code copied to clipboard!"));
}

void PatientReferralCard::share() {
    fireAndForget(ReferralShare::shareOnWhatsApp(services_.get<UrlLauncher>(), shareMessage()));
}

void PatientReferralCard::refresh() {
    code_->setText(code());
    const Json& info = state_.info();
    const Json& referred = json::at(info, "total_referred");
    // The type test comes first because get<double>() throws on a value that is not a number. A
    // total of 3 shows the box with "3", while 0 or a non-number hides it, so a patient without
    // referrals sees no empty counter.
    const bool show = referred.is_number() && referred.get<double>() > 0;
    referred_->setText(show ? json::text(referred) : QString());
    referredBox_->setVisible(show);
}
