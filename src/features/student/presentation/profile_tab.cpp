/*
 * Shows the student's account page and runs the application to become a doctor. sync() gathers the
 * user, referral info, conversion status, streak and case count, and replaces the whole page when
 * one of them has changed. Open Portal, delete and sign-out leave the tab as signals for its owner
 * to act on. The conversion is handled here: its card opens ConvertDoctorDialog, whose fields
 * write into the StudentPracticeState, and after acceptance convertAccount() is called on that
 * state. Tab and dialog keep references to the state, so it must outlive both.
 */
#include "features/student/presentation/profile_tab.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/student/data/practice_records.h"
#include "features/student/presentation/home_tab.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/student_practice_state.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace ps = PracticeStyle;

namespace {

// Gives a frame its name and a rounded look, and returns the same frame so that it can wrap a
// constructor call. The rules select by that name and so need it to be set. The focus border shows
// which card the keyboard is on, and the QLabel rule keeps borders and fills off the texts inside.
QFrame* card(QFrame* f, const QString& name, const QString& ground, const QString& border) {
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; } QFrame#%1:focus { border: 2px solid #00695C; }"
                                    " QFrame#%1 QLabel { border: none; background: transparent; }")
                         .arg(name, ground, border));
    return f;
}

// One figure with its icon above and its caption below. The name goes to the value label and the
// frame gets it with "Tile" added: "streakDays" names the number and "streakDaysTile" the box. The
// caption also serves as the icon's accessible name.
QWidget* statTile(const QColor& accent, const char16_t* icon, const QString& label, const QString& value, const QString& name, QWidget* parent) {
    auto* t = card(new QFrame(parent), name + QStringLiteral("Tile"), QStringLiteral("white"), QStringLiteral("#E2E8F0"));
    auto* l = new QVBoxLayout(t);
    auto* i = new QLabel(t);
    MaterialIcons::setOn(i, QStringView(icon), accent, 22);
    i->setAccessibleName(label);
    l->addWidget(i);
    auto* v = ps::label(value, t, 18, QFont::Black);
    v->setObjectName(name);
    l->addWidget(v);
    auto* s = ps::label(label, t, 11);
    s->setStyleSheet(QStringLiteral("color: #64748B;"));
    l->addWidget(s);
    return t;
}

}  // namespace

// Opens with what the state already holds, so details typed before a cancel are there again the
// next time.
ConvertDoctorDialog::ConvertDoctorDialog(StudentPracticeState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("ConvertDoctorDialog"));
    setWindowTitle(QStringLiteral("Convert to Doctor Account"));
    setMaximumWidth(480);
    setMinimumWidth(420);
    auto* l = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    auto* cap = new QLabel(this);
    MaterialIcons::setOn(cap, u"school", ps::teal(), 24);
    cap->setAccessibleName(QStringLiteral("Graduation"));
    head->addWidget(cap);
    head->addWidget(ps::label(QStringLiteral("Convert to Doctor Account"), this, 17, QFont::Bold), 1);
    l->addLayout(head);
    l->addWidget(ps::label(QStringLiteral("Graduated from college? Submit your State Medical Council registration details to convert your account to a "
                                          "verified Homeopathic Doctor."),
                           this, 12));
    // Index i ties these four arrays and fields_ together, so a row must be moved or added in all
    // of them. trySubmit() also goes by index, so a new order changes which fields it checks.
    QString* targets[] = {&state_.regNumber, &state_.regCouncil, &state_.regState, &state_.qualification, &state_.college};
    const char* labels[] = {"Medical Registration Number *", "State Medical / Homeopathic Council *", "Registration State *",
                            "Degree / Qualification *", "Medical College & University *"};
    const char* hints[] = {"e.g. CCH/12345/2026", "e.g. Maharashtra Council of Homoeopathy", "e.g. Maharashtra, Karnataka, Delhi",
                           "e.g. BHMS, MD (Hom)", "e.g. National Homoeopathic Medical College"};
    const char* names[] = {"regNumber", "regCouncil", "regState", "qualification", "college"};
    for (int i = 0; i < 5; ++i) {
        // The buddy set below makes "&" a shortcut mark, hence caption(): "Medical College &
        // University *" appears as written.
        auto* caption = ps::label(ps::caption(QString::fromLatin1(labels[i])), this, 12, QFont::DemiBold);
        l->addWidget(caption);
        fields_[i] = new QLineEdit(*targets[i], this);
        fields_[i]->setObjectName(QString::fromLatin1(names[i]));
        fields_[i]->setPlaceholderText(QString::fromLatin1(hints[i]));
        caption->setBuddy(fields_[i]);
        // The lambda takes a copy of the pointer, because the targets array is gone when the
        // constructor returns. The string it points to belongs to the state and stays.
        QString* target = targets[i];
        connect(fields_[i], &QLineEdit::textChanged, this, [target](const QString& t) { *target = t; });
        l->addWidget(fields_[i]);
    }
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelConversion"));
    // With this off, Cancel does not take over the default role from Submit when it has the focus.
    cancel->setAutoDefault(false);
    ps::outlined(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    auto* submit = new QPushButton(MaterialIcons::icon(u"check", Qt::white), QStringLiteral("Submit Application"), this);
    submit->setObjectName(QStringLiteral("submitConversion"));
    submit->setDefault(true);
    ps::filled(submit);
    connect(submit, &QPushButton::clicked, this, [this] { trySubmit(); });
    row->addWidget(submit);
    l->addLayout(row);
    fields_[0]->setFocus();
}

// Stops at the first blank field it checks, puts the focus there and leaves the dialog open.
// Spaces alone count as blank. Nothing is sent from here; accept() merely ends the wait in
// openConvertDialog().
void ConvertDoctorDialog::trySubmit() {
    for (int i = 0; i < 3; ++i) {
        if (fields_[i]->text().trimmed().isEmpty()) {
            state_.snack(QStringLiteral("Please fill in your medical registration details!"), true);
            fields_[i]->setFocus();
            return;
        }
    }
    accept();
}

// Uses no member of the tab, so the tab may be destroyed while the dialog is open. The window owns
// the dialog and may take it down first, which is why it is held through a QPointer.
QCoro::Task<void> StudentProfileTab::openConvertDialog(QWidget* context, StudentPracticeState& state) {
    QPointer<StudentPracticeState> alive(&state);
    QPointer<ConvertDoctorDialog> dialog = new ConvertDoctorDialog(state, context->window());
    const int result = co_await openDialog(dialog);
    if (dialog) dialog->deleteLater();
    // Order matters: alive is asked first, since calling isClosed() on a destroyed state would be
    // undefined behaviour.
    if (result != QDialog::Accepted || !alive || state.isClosed()) co_return;
    // No details are passed, because the fields have written them into the state while the user
    // typed.
    co_await state.convertAccount();
}

StudentProfileTab::StudentProfileTab(StudentPracticeState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("studentProfileTab"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    area_ = ps::verticalScroll(this);
    l->addWidget(area_);
    // AuthProvider is the one source this tab listens to. New referral info, conversion status,
    // streak or case counts show up when sync() is next called.
    connect(&state_.services().get<AuthProvider>(), &Observable::changed, this, [this] { sync(); });
    sync();
}

// Cheap to call often: with unchanged data it returns before any widget is made. Otherwise it
// builds a complete new page and puts it in place at the end.
void StudentProfileTab::sync() {
    const Json& user = state_.services().get<AuthProvider>().user();
    const Json& info = state_.referralInfo();
    const Json& conversion = state_.conversionStatus();
    // Whatever the page displays has to be part of this signature, or a change to it would not be
    // drawn. The bar keeps the two numbers apart: streak 1 with 23 cases and streak 12 with 3
    // cases would both read 123 without it.
    const QByteArray signature = json::dump(user) + json::dump(info) + json::dump(conversion) + QByteArray::number(state_.streak()) + '|' +
                                 QByteArray::number(state_.casesCompleted());
    // Keeping the present page also keeps its scroll position and keyboard focus. The widget test
    // makes sure that a first page gets built.
    if (signature == shown_ && area_->widget()) return;
    shown_ = signature;

    auto* page = new QWidget();
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(14, 14, 14, 14);
    l->setSpacing(12);

    auto* header = new QFrame(page);
    header->setObjectName(QStringLiteral("profileHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#profileHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #004D40, stop:1 #00695C); border-radius: 14px; }"
                                         " QFrame#profileHeader QLabel { background: transparent; }"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 14, 16, 14);
    const QString name = json::has(user, "full_name") ? json::str(user, "full_name") : QStringLiteral("Homeopathic Student Intern");
    auto* avatar = new QLabel(name.isEmpty() ? QStringLiteral("S") : name.left(1).toUpper(), header);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    // The radius of 26px in the style is half of this size, which makes the square a circle;
    // change both together.
    avatar->setFixedSize(52, 52);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("QLabel#profileAvatar { background: white; color: #00695C; border-radius: 26px; font-size: 22px; font-weight: 800; }"));
    hl->addWidget(avatar);
    auto* who = new QVBoxLayout();
    auto* nameLabel = ps::label(name, header, 17, QFont::Black);
    nameLabel->setObjectName(QStringLiteral("profileName"));
    nameLabel->setWordWrap(false);
    nameLabel->setStyleSheet(QStringLiteral("color: white;"));
    who->addWidget(nameLabel);
    auto* college = ps::label(json::str(user, "college_name", QStringLiteral("BHMS College of Homeopathy")), header, 12);
    college->setObjectName(QStringLiteral("profileCollege"));
    college->setWordWrap(false);
    college->setStyleSheet(QStringLiteral("color: #B2DFDB;"));
    who->addWidget(college);
    const QString email = json::str(user, "email"), phone = json::str(user, "phone_number");
    // One contact line at most: the email if there is one, else the phone number, and no line at
    // all without either.
    if (!email.isEmpty() || !phone.isEmpty()) {
        auto* contact = ps::label(email.isEmpty() ? phone : email, header, 11);
        contact->setObjectName(QStringLiteral("profileContact"));
        contact->setStyleSheet(QStringLiteral("color: #E0F2F1;"));
        who->addWidget(contact);
    }
    hl->addLayout(who, 1);
    l->addWidget(header);

    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(8);
    // A given total_coins wins. Without it the coins are worked out at ten per referral, the rate
    // printed on the card below: 3 referred gives 30.
    const qint64 coins = json::has(info, "total_coins") ? json::integer(info, "total_coins") : json::integer(info, "total_referred") * 10;
    tiles->addWidget(statTile(QColor(0x16, 0xA3, 0x4A), u"workspace_premium", QStringLiteral("Streak Days"), QStringLiteral("%1 / 100").arg(state_.streak()),
                              QStringLiteral("streakDays"), page));
    tiles->addWidget(statTile(QColor(0x02, 0x84, 0xC7), u"check_circle", QStringLiteral("Cases Solved"), QString::number(state_.casesCompleted()),
                              QStringLiteral("casesSolved"), page));
    tiles->addWidget(statTile(QColor(0xD9, 0x77, 0x06), u"toll", QStringLiteral("Referral Coins"), QString::number(coins), QStringLiteral("referralCoins"), page));
    l->addLayout(tiles);
    // Gets the same streak as the first tile, so the two agree.
    l->addWidget(certificateCard(state_.streak(), page));

    auto* referral = card(new QFrame(page), QStringLiteral("profileReferral"), QStringLiteral("#E0F2F1"), QStringLiteral("#80CBC4"));
    auto* rl = new QVBoxLayout(referral);
    auto* rtop = new QHBoxLayout();
    auto* gift = new QLabel(referral);
    MaterialIcons::setOn(gift, u"card_giftcard", ps::teal(), 20);
    gift->setAccessibleName(QStringLiteral("Rewards"));
    rtop->addWidget(gift);
    rtop->addWidget(ps::label(QStringLiteral("Refer & Earn ₹30 Vouchers"), referral, 14, QFont::Bold), 1);
    auto* portal = new QPushButton(QStringLiteral("Open Portal"), referral);
    portal->setObjectName(QStringLiteral("openReferralPortal"));
    ps::filled(portal);
    // Signal connected to signal: the click is passed on, and opening the portal is up to whoever
    // listens.
    connect(portal, &QPushButton::clicked, this, &StudentProfileTab::openReferrals);
    rtop->addWidget(portal);
    rl->addLayout(rtop);
    rl->addWidget(ps::label(QStringLiteral("1 Referral = 10 Coins. 3 Referrals = 30 Coins"), referral, 12));
    const size_t vouchers = json::listOfMapsAt(info, "active_vouchers").size();
    if (vouchers > 0) {
        auto* v = ps::label(QStringLiteral("You have %1 unlocked voucher(s) ready to use!").arg(vouchers), referral, 12, QFont::Bold);
        v->setObjectName(QStringLiteral("unlockedVouchers"));
        v->setStyleSheet(QStringLiteral("color: #15803D;"));
        rl->addWidget(v);
    }
    l->addWidget(referral);

    l->addWidget(ps::label(QStringLiteral("Account Actions & Graduation"), page, 15, QFont::Bold));

    // Lower-casing lets "Pending" match as well. A missing status becomes "none", which, like any
    // value other than the two tested below, ends in the branch that offers the form.
    const QString status = json::str(conversion, "status", QStringLiteral("none")).toLower();
    const qint64 cooling = json::integer(conversion, "cooling_days_remaining", 0);
    const QString comment = json::str(conversion, "reviewer_comment");
    // A tap handler cannot wait for a coroutine, so the task is started and left to run by itself.
    std::function<void()> openForm = [this] { fireAndForget(openConvertDialog(this, state_)); };
    QString ground = QStringLiteral("white"), border = QStringLiteral("#E2E8F0"), title, subtitle, chip;
    const char16_t* icon = u"school";
    QColor iconColor(0x25, 0x63, 0xEB);
    // Stays empty unless a branch sets it. TapCard then takes no focus and ignores clicks, which
    // is how the card is switched off during a review or a cooling period.
    std::function<void()> tap;
    if (status == QLatin1String("pending")) {
        ground = QStringLiteral("#FFFBEB");
        border = QStringLiteral("#FDE68A");
        icon = u"hourglass_top";
        iconColor = QColor(0xD9, 0x77, 0x06);
        title = QStringLiteral("Doctor Conversion Under Review");
        subtitle = QStringLiteral("Your credentials and council registration are under review by our medical board. You can continue using your student "
                                  "account in the meantime.");
        chip = QStringLiteral("Under Review");
    } else if (status == QLatin1String("rejected")) {
        ground = QStringLiteral("#FEF2F2");
        border = QStringLiteral("#FECACA");
        icon = u"cancel";
        iconColor = QColor(0xDC, 0x26, 0x26);
        title = QStringLiteral("Account Conversion Rejected");
        // The reviewer's comment, if any, gets a line of its own above the cooling period.
        subtitle = (comment.isEmpty() ? QString() : comment + QLatin1Char('\n')) +
                   QStringLiteral("Cooling Period: You can re-apply in %1 days.").arg(cooling);
        chip = QStringLiteral("%1 d left").arg(cooling);
        // With 5 days left the card reads "5 d left" and does nothing; at 0 or less it opens the
        // form again.
        if (cooling <= 0) tap = openForm;
    } else {
        title = QStringLiteral("Convert to Doctor Account");
        subtitle = QStringLiteral("Graduated from college? Submit registration details to convert to Doctor.");
        tap = openForm;
    }
    // tap is handed over here, after the branches have settled it, because TapCard decides in its
    // constructor whether it can be focused. Clicks on the labels inside count too, as a QLabel
    // passes on mouse events it has no use for.
    auto* conv = card(new ps::TapCard(tap, page), QStringLiteral("conversionCard"), ground, border);
    conv->setProperty("status", status);
    conv->setAccessibleName(title);
    auto* cl = new QHBoxLayout(conv);
    auto* ci = new QLabel(conv);
    MaterialIcons::setOn(ci, QStringView(icon), iconColor, 24);
    ci->setAccessibleName(title);
    cl->addWidget(ci, 0, Qt::AlignTop);
    auto* ct = new QVBoxLayout();
    auto* tl = ps::label(title, conv, 14, QFont::Bold);
    tl->setObjectName(QStringLiteral("conversionTitle"));
    ct->addWidget(tl);
    auto* sl = ps::label(subtitle, conv, 12);
    sl->setObjectName(QStringLiteral("conversionSubtitle"));
    sl->setStyleSheet(QStringLiteral("color: #475569;"));
    ct->addWidget(sl);
    cl->addLayout(ct, 1);
    // A chip tells how a pending or rejected application stands. Without one the card leads to the
    // form, and the chevron says so.
    if (!chip.isEmpty()) {
        auto* c = ps::label(chip, conv, 11, QFont::Bold);
        c->setObjectName(QStringLiteral("conversionChip"));
        c->setWordWrap(false);
        c->setStyleSheet(QStringLiteral("color: %1; background: white; border-radius: 8px; padding: 1px 8px;").arg(iconColor.name()));
        cl->addWidget(c);
    } else {
        auto* chevron = new QLabel(conv);
        MaterialIcons::setOn(chevron, u"chevron_right", QColor(0x94, 0xA3, 0xB8), 22);
        chevron->setAccessibleName(QStringLiteral("Open"));
        cl->addWidget(chevron);
    }
    l->addWidget(conv);

    // Tapping deletes nothing by itself; it emits deleteRequested and leaves the rest to the
    // receiver. Unlike the card above, this one has an action in every state.
    auto* del = card(new ps::TapCard([this] { Q_EMIT deleteRequested(); }, page), QStringLiteral("deleteAccountCard"), QStringLiteral("white"), QStringLiteral("#FCA5A5"));
    del->setAccessibleName(QStringLiteral("Delete Student Account"));
    auto* dl = new QHBoxLayout(del);
    auto* bin = new QLabel(del);
    MaterialIcons::setOn(bin, u"delete", QColor(0xDC, 0x26, 0x26), 22);
    bin->setAccessibleName(QStringLiteral("Delete"));
    dl->addWidget(bin);
    auto* dt = new QVBoxLayout();
    auto* dtitle = ps::label(QStringLiteral("Delete Student Account"), del, 13, QFont::Bold);
    dtitle->setStyleSheet(QStringLiteral("color: #DC2626;"));
    dt->addWidget(dtitle);
    dt->addWidget(ps::label(QStringLiteral("Permanently delete student account. You can register as Doctor or Patient later."), del, 11));
    dl->addLayout(dt, 1);
    l->addWidget(del);

    auto* signOut = new QPushButton(MaterialIcons::icon(u"logout", ps::teal()), QStringLiteral("Sign Out of Student Account"), page);
    signOut->setObjectName(QStringLiteral("profileSignOut"));
    ps::outlined(signOut);
    connect(signOut, &QPushButton::clicked, this, &StudentProfileTab::signOutRequested);
    l->addWidget(signOut);
    l->addStretch();
    // The area takes ownership of the new page and deletes the former one, so no pointer to a
    // widget of a page may be kept from one sync() to the next. Handing over the finished page
    // also means that a half-built one is not shown.
    area_->setWidget(page);
}
