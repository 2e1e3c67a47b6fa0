/*
 * Builds the student's landing page and keeps its two changing parts, the invite code and the
 * certificate card, in step with StudentPracticeState. The constructor lays out the fixed parts
 * once and ends with sync(), which fills in the rest and can be called again whenever the state
 * changes. The hub cards and the rewards link only emit signals, leaving navigation to the owner
 * of the tab, while copying and sharing go straight to the services reached through the state.
 */
#include "features/student/presentation/home_tab.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/material_icons.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/patient_portal/presentation/referral_page.h"
#include "features/student/data/practice_records.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/student_practice_state.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <tuple>

namespace pr = PracticeRecords;
namespace ps = PracticeStyle;

// Draws a fixed picture of one streak value and offers no way to update it, so a new streak needs
// a new card; sync() replaces it.
QWidget* certificateCard(int streak, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("certificateCard"));
    card->setStyleSheet(QStringLiteral("QFrame#certificateCard { background: #F0FDF4; border: 1px solid #86EFAC; border-radius: 12px; }"));
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(14, 12, 14, 12);
    auto* top = new QHBoxLayout();
    auto* icon = new QLabel(card);
    MaterialIcons::setOn(icon, u"workspace_premium", QColor(0x16, 0xA3, 0x4A), 22);
    icon->setAccessibleName(QStringLiteral("Certificate"));
    top->addWidget(icon);
    top->addWidget(ps::label(QStringLiteral("100-Day Clinical Certificate"), card, 14, QFont::Bold), 1);
    // The text shows the streak as it is, while the bar below stops at its ends: 130 days read
    // \"130 / 100 Days\" over a full bar.
    auto* days = ps::label(QStringLiteral("%1 / 100 Days").arg(streak), card, 13, QFont::Bold);
    days->setObjectName(QStringLiteral("certificateDays"));
    days->setWordWrap(false);
    days->setStyleSheet(QStringLiteral("color: #15803D;"));
    top->addWidget(days);
    l->addLayout(top);
    auto* bar = new QProgressBar(card);
    bar->setObjectName(QStringLiteral("certificateProgress"));
    bar->setAccessibleName(QStringLiteral("Days towards the certificate"));
    bar->setRange(0, 100);
    // QProgressBar ignores a value outside its range instead of cutting it off, so an unclamped
    // 130 would leave the bar empty. With the clamp 130 becomes 100 and a negative streak becomes
    // 0.
    bar->setValue(std::clamp(streak, 0, 100));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #DCFCE7; border: none; border-radius: 3px; }"
                                      "QProgressBar::chunk { background: #16A34A; border-radius: 3px; }"));
    l->addWidget(bar);
    auto* text = ps::label(QStringLiteral("Solve AI patient cases for 100 consecutive days without any breaks to receive an official Certificate "
                                          "of Clinical Excellence from the Velmora Medical Board."),
                           card, 12);
    text->setStyleSheet(QStringLiteral("color: #166534;"));
    l->addWidget(text);
    return card;
}

namespace {

// Builds one tile of the hub. The whole card is the click target, so the title and subtitle are
// also set as its accessible name and description. The :focus rule gives keyboard users a visible
// border.
QWidget* hubCard(const QColor& accent, const char16_t* icon, const QString& subtitle, const QString& title, std::function<void()> tap,
                 QWidget* parent) {
    auto* card = new ps::TapCard(std::move(tap), parent);
    card->setAccessibleName(title);
    card->setAccessibleDescription(subtitle);
    card->setObjectName(QStringLiteral("hubCard"));
    card->setStyleSheet(QStringLiteral("QFrame#hubCard { background: white; border: 1px solid #E2E8F0; border-radius: 12px; }"
                                       "QFrame#hubCard:hover { background: #F8FAFC; }"
                                       "QFrame#hubCard:focus { border: 2px solid #00695C; }"));
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(12, 10, 12, 10);
    auto* badge = new QLabel(card);
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    // Works on a copy, because the icon below still needs the accent at full strength. HexArgb
    // writes the alpha in front of the colour, as #AARRGGBB, so the tenth of opacity survives in
    // the style sheet; the default name() would drop it.
    QColor tint = accent;
    tint.setAlphaF(0.10);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    MaterialIcons::setOn(badge, QStringView(icon), accent, 20);
    l->addWidget(badge);
    // Both lines go through the same steps with their own text, size, weight and colour. The title
    // comes first and so stands on top.
    for (const auto& [text, size, weight, color] : {std::tuple{title, 14, QFont::Bold, QStringLiteral("#0F172A")},
                                                    std::tuple{subtitle, 12, QFont::Normal, QStringLiteral("#64748B")}}) {
        auto* line = new QLabel(card);
        line->setTextFormat(Qt::PlainText);
        QFont f = line->font();
        f.setPixelSize(size);
        f.setWeight(weight);
        line->setFont(f);
        line->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
        line->setText(text);
        // Ignored keeps the length of the text out of the card's width, so a long subtitle cannot
        // push its grid column wider than the other. Text that does not fit is cut off, as these
        // labels do not wrap.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The font size also decides which line is the title. Changing 14 in the list above
        // without changing it here would name both lines hubSubtitle.
        line->setObjectName(size == 14 ? QStringLiteral("hubTitle") : QStringLiteral("hubSubtitle"));
        l->addWidget(line);
    }
    return card;
}

}  // namespace

// Keeps a reference to the state, which therefore has to outlive the tab. code_ and
// certificateHolder_ must both exist before the sync() at the end, since it writes to them without
// a check.
StudentHomeTab::StudentHomeTab(StudentPracticeState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("studentHomeTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = ps::verticalScroll(this);
    auto* page = new CenteredColumn(820, 16, 16, 16);
    QVBoxLayout* l = page->column();
    l->setSpacing(14);

    auto* invite = new QFrame(page);
    invite->setObjectName(QStringLiteral("inviteCard"));
    invite->setStyleSheet(QStringLiteral("QFrame#inviteCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #0F766E, stop:1 #042F2E);"
                                         " border: 1px solid #2DD4BF; border-radius: 16px; }"
                                         "QFrame#inviteCard QLabel { background: transparent; border: none; }"));
    auto* il = new QVBoxLayout(invite);
    il->setContentsMargins(18, 14, 18, 12);
    il->setSpacing(8);
    auto* top = new QHBoxLayout();
    auto* gift = new QLabel(invite);
    MaterialIcons::setOn(gift, u"card_giftcard", ps::amber(), 18);
    gift->setAccessibleName(QStringLiteral("Rewards"));
    top->addWidget(gift);
    auto* tag = ps::label(QStringLiteral("REFER & EARN REWARDS"), invite, 11, QFont::Bold);
    tag->setStyleSheet(QStringLiteral("color: #FBBF24;"));
    tag->setWordWrap(false);
    top->addWidget(tag);
    top->addStretch();
    auto* coins = ps::label(QStringLiteral("10 COINS / STUDENT"), invite, 10, QFont::Bold);
    coins->setWordWrap(false);
    coins->setStyleSheet(QStringLiteral("color: #042F2E; background: #5EEAD4; border-radius: 8px; padding: 2px 8px;"));
    top->addWidget(coins);
    il->addLayout(top);
    auto* headline = ps::label(QStringLiteral("Invite 3 Students → Earn ₹30 Voucher!"), invite, 20, QFont::Black);
    headline->setStyleSheet(QStringLiteral("color: white;"));
    il->addWidget(headline);
    auto* sub = ps::label(QStringLiteral("Earn 10 coins for every student who registers using your invite code."), invite, 12);
    sub->setStyleSheet(QStringLiteral("color: #CCFBF1;"));
    il->addWidget(sub);
    auto* codeBox = new QFrame(invite);
    codeBox->setObjectName(QStringLiteral("inviteCodeBox"));
    codeBox->setStyleSheet(QStringLiteral("QFrame#inviteCodeBox { background: rgba(0,0,0,70); border-radius: 10px; border: none; }"));
    auto* cl = new QHBoxLayout(codeBox);
    cl->setContentsMargins(12, 8, 8, 8);
    auto* codeTexts = new QVBoxLayout();
    auto* codeLabel = ps::label(QStringLiteral("YOUR INVITE CODE"), codeBox, 10, QFont::Bold);
    codeLabel->setStyleSheet(QStringLiteral("color: #99F6E4;"));
    codeTexts->addWidget(codeLabel);
    // Starts empty; sync() puts in the code at the end of the constructor and after later changes.
    code_ = ps::label(QString(), codeBox, 20, QFont::Black);
    code_->setObjectName(QStringLiteral("inviteCode"));
    code_->setWordWrap(false);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont cf = code_->font();
    // The extra two pixels between letters are set on the font because Qt style sheets have no
    // property for letter spacing.
    cf.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code_->setFont(cf);
    code_->setStyleSheet(QStringLiteral("color: #FBBF24;"));
    codeTexts->addWidget(code_);
    cl->addLayout(codeTexts, 1);
    auto* copy = new QToolButton(codeBox);
    copy->setObjectName(QStringLiteral("copyInviteCode"));
    copy->setIcon(MaterialIcons::icon(u"content_copy", Qt::white, 20));
    copy->setToolTip(QStringLiteral("Copy Code"));
    copy->setAccessibleName(QStringLiteral("Copy Code"));
    copy->setAutoRaise(true);
    copy->setCursor(Qt::PointingHandCursor);
    // The code is worked out at the moment of the click rather than captured here, so a code that
    // arrives after the page was built is the one copied. Sharing does the same.
    connect(copy, &QToolButton::clicked, this, [this] {
        state_.services().get<Clipboard>().setText(inviteCode());
        state_.snack(QStringLiteral("Invite code copied to clipboard!"));
    });
    cl->addWidget(copy);
    auto* share = new QPushButton(MaterialIcons::icon(u"share", Qt::white), QStringLiteral("Share"), codeBox);
    share->setObjectName(QStringLiteral("shareInvite"));
    ps::filled(share, QColor(0x25, 0xD3, 0x66));
    connect(share, &QPushButton::clicked, this, [this] {
        // Sharing is a coroutine and a click handler cannot await it, so it is started and left to
        // run by itself.
        fireAndForget(ReferralShare::shareOnWhatsApp(state_.services().get<UrlLauncher>(), pr::inviteText(inviteCode())));
    });
    cl->addWidget(share);
    il->addWidget(codeBox);
    // A single & in a button's text marks a shortcut letter and disappears; doubling it shows one
    // ampersand.
    auto* rewards = new QPushButton(MaterialIcons::icon(u"arrow_forward", QColor(0x99, 0xF6, 0xE4)), QStringLiteral("View Coin Rewards && Vouchers"), invite);
    rewards->setObjectName(QStringLiteral("viewRewards"));
    // Reversing the direction of this button puts its arrow after the text instead of before it.
    rewards->setLayoutDirection(Qt::RightToLeft);
    rewards->setFlat(true);
    rewards->setCursor(Qt::PointingHandCursor);
    rewards->setStyleSheet(QStringLiteral("QPushButton { color: #99F6E4; border: none; background: transparent; font-weight: 600; }"));
    connect(rewards, &QPushButton::clicked, this, &StudentHomeTab::openReferrals);
    il->addWidget(rewards, 0, Qt::AlignRight);
    l->addWidget(invite);

    // Holds the certificate's place in the column. Since sync() adds each new card inside this
    // holder, the card stays between the invitation and the hub however often it is replaced.
    certificateHolder_ = new QWidget(page);
    auto* ch = new QVBoxLayout(certificateHolder_);
    ch->setContentsMargins(0, 0, 0, 0);
    l->addWidget(certificateHolder_);

    l->addWidget(ps::label(QStringLiteral("Quick Clinical & Academic Hub"), page, 15, QFont::Bold));
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    // What one hub tile needs. tab is the number sent with openTab(), so it has to match the
    // numbering used by whoever handles that signal.
    struct Hub {
        QColor accent;
        const char16_t* icon;
        QString subtitle, title;
        int tab;
    };
    const Hub hubs[] = {{QColor(0x00, 0x69, 0x5C), u"smart_toy", QStringLiteral("Take live clinical cases"), QStringLiteral("AI Patient Simulator"), 1},
                        {QColor(0x7C, 0x3A, 0xED), u"menu_book", QStringLiteral("Totality analysis on the classical repertory"),
                         QStringLiteral("Rubrics & Repertory"), 2},
                        {QColor(0x1E, 0x3A, 0x8A), u"school", QStringLiteral("AIAPGET, UPSC, PSC"), QStringLiteral("PG Entrance Mocks"), 3},
                        {QColor(0x0D, 0x94, 0x88), u"extension", QStringLiteral("Riddles & knowledge quiz"), QStringLiteral("Quizzes & Games"), 4}};
    int n = 0;
    for (const Hub& h : hubs) {
        // The handler outlives the local hubs array, so it captures this plain number and not h.
        const int tab = h.tab;
        QWidget* card = hubCard(h.accent, h.icon, h.subtitle, h.title, [this, tab] { Q_EMIT openTab(tab); }, page);
        card->setProperty("tab", tab);
        // Fills two columns row by row: tiles 0 to 3 land at (0,0), (0,1), (1,0) and (1,1). A
        // fifth would open a third row.
        grid->addWidget(card, n / 2, n % 2);
        ++n;
    }
    l->addLayout(grid);

    auto* tip = new QFrame(page);
    tip->setObjectName(QStringLiteral("clinicalTip"));
    tip->setStyleSheet(QStringLiteral("QFrame#clinicalTip { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 12px; }"));
    auto* tl = new QHBoxLayout(tip);
    auto* bulb = new QLabel(tip);
    MaterialIcons::setOn(bulb, u"lightbulb", ps::amber(), 22);
    bulb->setAccessibleName(QStringLiteral("Tip"));
    tl->addWidget(bulb, 0, Qt::AlignTop);
    auto* tt = new QVBoxLayout();
    tt->addWidget(ps::label(QStringLiteral("Clinical Tip for Classical Case Taking"), tip, 13, QFont::Bold));
    tt->addWidget(ps::label(QStringLiteral("Always inquire about modalities (< aggravations & > ameliorations), mental generals, thermal reaction "
                                           "(chilly vs warm), thirst, and sleep before finalizing the simillimum."),
                            tip, 12));
    tl->addLayout(tt, 1);
    l->addWidget(tip);
    l->addStretch();
    area->setWidget(page);
    outer->addWidget(area);
    // Called last, so the page already has its code and streak when it is first shown.
    sync();
}

// Nothing is cached: each call derives the code from the current referral info and the signed-in
// user. The label, the clipboard and the shared message all come through here and so follow the
// same rule.
QString StudentHomeTab::inviteCode() const {
    return pr::homeInviteCode(state_.referralInfo(), state_.services().get<AuthProvider>().user());
}

// Cheap to call often: the code is just set again, and the certificate card is rebuilt only when
// the streak has changed. certificateStreak_ has to start at a value that streak() does not
// return, or the first call would add no card.
void StudentHomeTab::sync() {
    code_->setText(inviteCode());
    const int streak = state_.streak();
    if (streak != certificateStreak_) {
        certificateStreak_ = streak;
        // deleteLater() puts off the deletion until control is back in the event loop. The pointer
        // is overwritten on the next line, so the old card is not touched again, and it leaves the
        // layout when it is destroyed.
        if (certificate_) certificate_->deleteLater();
        certificate_ = certificateCard(streak, certificateHolder_);
        certificateHolder_->layout()->addWidget(certificate_);
    }
}
