/*
 * Shows what a student has earned by referrals, together with the invite code, ways to share it
 * and the unlocked vouchers. The constructor builds a stack with a progress page and a failure
 * page and starts load(), which fetches the figures through the state's repository. A good reply
 * is stored in info_ and buildContent() turns it into a third page; a failed one switches to the
 * failure page, whose retry button runs load() again. The invite code, the share text and the
 * figures are read from info_, so it has to be filled before the content is built. The dialog
 * keeps a reference to the state, which must outlive it.
 */
#include "features/student/presentation/referral_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/patient_portal/presentation/referral_page.h"
#include "features/student/data/practice_records.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/student_practice_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pr = PracticeRecords;
namespace ps = PracticeStyle;

// The page order matters: load() picks progress as index 0 and failure as index 1, so the two
// pages must be added in that order. The content page is added later and selected by pointer
// instead.
StudentReferralDialog::StudentReferralDialog(StudentPracticeState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("StudentReferralDialog"));
    setWindowTitle(QStringLiteral("Student Refer & Earn Vouchers"));
    setMaximumWidth(480);
    setMinimumWidth(400);
    auto* l = new QVBoxLayout(this);
    stack_ = new QStackedWidget(this);
    auto* progress = new QWidget(stack_);
    progress->setObjectName(QStringLiteral("referralProgress"));
    progress->setFixedHeight(120);
    auto* pl = new QVBoxLayout(progress);
    auto* ring = new ProgressRing(32, progress);
    ring->setColor(ps::teal());
    pl->addWidget(ring, 0, Qt::AlignCenter);
    stack_->addWidget(progress);
    FailurePage failure = failurePage(stack_, QStringLiteral("referralFailure"),
                                      {QStringLiteral("Your referral rewards could not be loaded."), {}, {}, {}});
    failureText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    stack_->addWidget(failure.page);
    l->addWidget(stack_, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeReferrals"));
    // Close is the default button, while the content page turns autoDefault off on its own
    // buttons. Enter therefore closes the dialog even when Copy or Share has the focus; those
    // react to Space or a click.
    close->setDefault(true);
    ps::outlined(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    l->addWidget(close, 0, Qt::AlignRight);
    // This comes last because load() touches stack_ at its very start and failureText_ after an
    // error, so both must exist by now.
    fireAndForget(load());
}

// Prefers the code from the server. An empty code or the placeholder "..." counts as no code, and
// one derived from the signed-in user is used instead. Before a reply has arrived info_ is an
// empty object, so the fallback applies then too.
QString StudentReferralDialog::inviteCode() const {
    const QString server = json::str(info_, "referral_code");
    if (!server.isEmpty() && server != QLatin1String("...")) return server;
    return pr::homeInviteCode(Json::object(), state_.services().get<AuthProvider>().user());
}

// A message supplied by the server is used as it is, even when it is empty, since the test is for
// presence. Without one the text is composed around inviteCode(), so both paths of that method
// apply here as well.
QString StudentReferralDialog::shareMessage() const {
    return json::has(info_, "share_message") ? json::str(info_, "share_message") : pr::inviteText(inviteCode());
}

// Runs at opening and again for a retry. The part before the co_await resets the dialog to the
// progress page; the part after it runs when the reply is in, by which time the dialog may have
// been closed and deleted.
QCoro::Task<void> StudentReferralDialog::load() {
    QPointer<StudentReferralDialog> self(this);
    loading_ = true;
    stack_->setCurrentIndex(0);
    Outcome<Json> reply = co_await attempt(state_.repository().referralInfo());
    // No member may be touched before this check: self turns null when the dialog is destroyed
    // during the request, and loading_ or stack_ would then be freed memory.
    if (!self) co_return;
    loading_ = false;
    if (reply.error) {
        // Zero students and coins would misstate what the student has earned.
        failureText_->setText(errorText(reply.error));
        stack_->setCurrentIndex(1);
        co_return;
    }
    // info_ is replaced only on success, and before buildContent(), which reads it for the
    // figures, the code and the vouchers.
    info_ = std::move(*reply.value);
    buildContent();
}

void StudentReferralDialog::buildContent() {
    // A repeated load replaces the earlier page. removeWidget() takes it out of the stack but does
    // not delete it, hence the separate deleteLater().
    if (content_) {
        stack_->removeWidget(content_);
        content_->deleteLater();
    }
    const int referred = static_cast<int>(json::integer(info_, "total_referred", 0));
    // This number comes from the server and is not worked out from the referral count. Only when
    // it is absent does the default of 3, a full round, stand in.
    const int needed = static_cast<int>(json::integer(info_, "students_needed_for_next_voucher", 3));
    // Position within the current round of three, from 0 to 2. With 7 referrals 7 % 3 = 1, shown
    // as 1/3 students and 10/30 coins; with 6 it is back at 0. C++ keeps the sign of the dividend,
    // so the added 3 folds a negative count into range: -1 gives -1, then 2.
    const int cycle = ((referred % 3) + 3) % 3;

    auto* area = ps::verticalScroll(stack_);
    area->setObjectName(QStringLiteral("referralContent"));
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto* page = new QWidget();
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(10);
    auto* head = new QHBoxLayout();
    auto* gift = new QLabel(page);
    MaterialIcons::setOn(gift, u"card_giftcard", ps::teal(), 24);
    gift->setAccessibleName(QStringLiteral("Rewards"));
    head->addWidget(gift);
    head->addWidget(ps::label(QStringLiteral("Student Refer & Earn Vouchers"), page, 17, QFont::Bold), 1);
    l->addLayout(head);

    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("rewardsPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#rewardsPanel { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #E0F2F1, stop:1 #F0FDF4);"
                                        " border: 1px solid #80CBC4; border-radius: 12px; } QFrame#rewardsPanel QLabel { border: none; background: transparent; }"));
    auto* pl = new QVBoxLayout(panel);
    auto* ph = new QHBoxLayout();
    auto* square = new QLabel(panel);
    square->setFixedSize(28, 28);
    square->setAlignment(Qt::AlignCenter);
    MaterialIcons::setOn(square, u"card_giftcard", ps::amber(), 18);
    square->setAccessibleName(QStringLiteral("Rewards"));
    square->setStyleSheet(QStringLiteral("background: #00695C; border-radius: 6px;"));
    ph->addWidget(square);
    ph->addWidget(ps::label(QStringLiteral("Referral Rewards System"), panel, 14, QFont::Bold), 1);
    pl->addLayout(ph);
    auto* rules = new QFrame(panel);
    rules->setObjectName(QStringLiteral("rulesBox"));
    rules->setStyleSheet(QStringLiteral("QFrame#rulesBox { background: white; border-radius: 8px; }"));
    auto* rl = new QVBoxLayout(rules);
    rl->addWidget(ps::label(QStringLiteral("🪙 1 Referral = 10 Coins"), rules, 13));
    rl->addWidget(ps::label(QStringLiteral("🎁 3 Referrals (30 Coins) = one ₹30 voucher"), rules, 13));
    pl->addWidget(rules);
    auto* figures = new QHBoxLayout();
    // Builds one white tile with a number above its caption. The name goes to the number label,
    // and the frame takes the same name plus "Box", for example "referredCountBox", so that the
    // frame's style rule can address that frame alone and leave its labels unframed.
    auto figure = [&](const QString& value, const QString& label, const QString& color, const QString& name) {
        auto* box = new QFrame(panel);
        box->setObjectName(name + QStringLiteral("Box"));
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(box->objectName()));
        auto* bl = new QVBoxLayout(box);
        auto* v = ps::label(value, box, 20, QFont::Black);
        v->setObjectName(name);
        v->setAlignment(Qt::AlignCenter);
        v->setStyleSheet(QStringLiteral("color: %1;").arg(color));
        bl->addWidget(v);
        auto* t = ps::label(label, box, 11);
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet(QStringLiteral("color: #64748B;"));
        bl->addWidget(t);
        figures->addWidget(box, 1);
    };
    figure(QString::number(referred), QStringLiteral("Students"), QStringLiteral("#00695C"), QStringLiteral("referredCount"));
    // Coins are computed here at 10 per referral over the whole total, so 7 referrals show 70,
    // whereas the progress row below counts the current round only.
    figure(QString::number(referred * 10), QStringLiteral("Coins Earned"), QStringLiteral("#D97706"), QStringLiteral("coinsCount"));
    figure(QString::number(needed), QStringLiteral("For Next Voucher"), QStringLiteral("#059669"), QStringLiteral("neededCount"));
    pl->addLayout(figures);
    auto* progressRow = new QHBoxLayout();
    auto* students = ps::label(QStringLiteral("Progress: %1/3 Students").arg(cycle), panel, 12, QFont::DemiBold);
    students->setObjectName(QStringLiteral("progressStudents"));
    progressRow->addWidget(students, 1);
    auto* coins = ps::label(QStringLiteral("%1/30 Coins").arg(cycle * 10), panel, 12, QFont::DemiBold);
    coins->setObjectName(QStringLiteral("progressCoins"));
    coins->setAlignment(Qt::AlignRight);
    progressRow->addWidget(coins);
    pl->addLayout(progressRow);
    auto* bar = new QProgressBar(panel);
    bar->setObjectName(QStringLiteral("voucherProgress"));
    bar->setAccessibleName(QStringLiteral("Progress towards the next voucher"));
    bar->setRange(0, 3);
    bar->setValue(cycle);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: white; border: none; border-radius: 4px; } QProgressBar::chunk { background: #00695C; border-radius: 4px; }"));
    pl->addWidget(bar);
    l->addWidget(panel);

    auto* codeLabel = ps::label(QStringLiteral("YOUR STUDENT INVITE CODE"), page, 11, QFont::Bold);
    codeLabel->setStyleSheet(QStringLiteral("color: #475569;"));
    l->addWidget(codeLabel);
    auto* codeBox = new QFrame(page);
    codeBox->setObjectName(QStringLiteral("codeBox"));
    codeBox->setStyleSheet(QStringLiteral("QFrame#codeBox { background: #F1F5F9; border-radius: 8px; }"));
    auto* cl = new QHBoxLayout(codeBox);
    auto* code = ps::label(inviteCode(), codeBox, 20, QFont::Black);
    code->setObjectName(QStringLiteral("dialogInviteCode"));
    code->setWordWrap(false);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont cf = code->font();
    cf.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code->setFont(cf);
    code->setStyleSheet(QStringLiteral("color: #00695C;"));
    cl->addWidget(code, 1);
    auto* copy = new QPushButton(MaterialIcons::icon(u"content_copy", ps::teal()), QStringLiteral("Copy"), codeBox);
    copy->setObjectName(QStringLiteral("copyStudentCode"));
    copy->setAutoDefault(false);
    ps::outlined(copy);
    // The code is asked for at the moment of the click. The confirmation is shown on the parent,
    // which open() sets to the window the dialog was opened from.
    connect(copy, &QPushButton::clicked, this, [this] {
        state_.services().get<Clipboard>().setText(inviteCode());
        MessageBar::show(parentWidget(), QStringLiteral("Student referral code copied!"));
    });
    cl->addWidget(copy);
    l->addWidget(codeBox);
    auto* share = new QPushButton(MaterialIcons::icon(u"share", Qt::white), QStringLiteral("Share Invite on WhatsApp"), page);
    share->setObjectName(QStringLiteral("shareStudentInvite"));
    share->setAutoDefault(false);
    ps::filled(share, QColor(0x25, 0xD3, 0x66));
    connect(share, &QPushButton::clicked, this,
            [this] { fireAndForget(ReferralShare::shareOnWhatsApp(state_.services().get<UrlLauncher>(), shareMessage())); });
    l->addWidget(share);

    auto* vLabel = ps::label(QStringLiteral("YOUR UNLOCKED ₹30 VOUCHERS"), page, 11, QFont::Bold);
    vLabel->setStyleSheet(QStringLiteral("color: #475569;"));
    l->addWidget(vLabel);
    const std::vector<Json> vouchers = json::listOfMapsAt(info_, "active_vouchers");
    if (vouchers.empty()) {
        auto* none = ps::label(QStringLiteral("No active vouchers yet. Invite 3 students to unlock your first ₹30 voucher!"), page, 12);
        none->setObjectName(QStringLiteral("noVouchers"));
        none->setStyleSheet(QStringLiteral("background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 8px; padding: 10px; color: #64748B;"));
        l->addWidget(none);
    }
    int n = 0;
    for (const Json& v : vouchers) {
        const QString voucherCode = json::str(v, "code");
        auto* row = new QFrame(page);
        // Numbered names (voucher0, voucher1 and so on) let the style rule below match this one
        // row without giving its child labels a border.
        row->setObjectName(QStringLiteral("voucher%1").arg(n++));
        row->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F0FDF4; border: 1px solid #86EFAC; border-radius: 8px; }").arg(row->objectName()));
        auto* vl = new QHBoxLayout(row);
        auto* ticket = new QLabel(row);
        MaterialIcons::setOn(ticket, u"confirmation_number", QColor(0x16, 0xA3, 0x4A), 22);
        ticket->setAccessibleName(QStringLiteral("Voucher"));
        vl->addWidget(ticket);
        auto* texts = new QVBoxLayout();
        auto* vc = ps::label(voucherCode, row, 14, QFont::Black);
        vc->setObjectName(QStringLiteral("voucherCode"));
        vc->setStyleSheet(QStringLiteral("border: none;"));
        texts->addWidget(vc);
        auto* d = ps::label(QStringLiteral("₹30 Discount (Single-use)"), row, 11);
        d->setStyleSheet(QStringLiteral("border: none; color: #166534;"));
        texts->addWidget(d);
        vl->addLayout(texts, 1);
        auto* vcopy = new QPushButton(MaterialIcons::icon(u"content_copy", QColor(0x16, 0xA3, 0x4A)), QStringLiteral("Copy"), row);
        vcopy->setObjectName(QStringLiteral("copyVoucher"));
        vcopy->setAccessibleName(QStringLiteral("Copy voucher ") + voucherCode);
        vcopy->setAutoDefault(false);
        ps::outlined(vcopy, QColor(0x16, 0xA3, 0x4A));
        // The code is captured by value, as the loop variable is gone by the time the button is
        // clicked.
        connect(vcopy, &QPushButton::clicked, this, [this, voucherCode] {
            state_.services().get<Clipboard>().setText(voucherCode);
            MessageBar::show(parentWidget(), QStringLiteral("Voucher code copied to clipboard!"));
        });
        vl->addWidget(vcopy);
        l->addWidget(row);
    }
    l->addStretch();
    area->setWidget(page);
    content_ = area;
    stack_->addWidget(content_);
    stack_->setCurrentWidget(content_);
    // Focus is given once the page is the current one, because a widget on a hidden page cannot
    // take it yet.
    share->setFocus();
    resize(480, 640);
}

// Returns at once while the dialog runs in a coroutine of its own. The dialog belongs to the
// window of the calling widget, so it can also be destroyed together with that window.
void StudentReferralDialog::open(QWidget* context, StudentPracticeState& state) {
    QPointer<StudentReferralDialog> dialog = new StudentReferralDialog(state, context->window());
    // The lambda captures nothing and takes the pointer as a parameter: parameters are copied into
    // the coroutine frame, while captures live in the lambda object, which is gone at the end of
    // this statement although the coroutine is still waiting.
    fireAndForget([](QPointer<StudentReferralDialog> d) -> QCoro::Task<void> {
        co_await openDialog(d);
        // The pointer is null if the parent window has already deleted the dialog; otherwise it is
        // freed here, once it has closed.
        if (d) d->deleteLater();
    }(dialog));
}
