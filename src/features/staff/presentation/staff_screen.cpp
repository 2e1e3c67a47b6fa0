/*
 * Runs a clinic's staff accounts: a card list with a per-row menu, a dialog that creates an
 * account, and a confirmation that shows the new login id. A single role table feeds the legend,
 * the card colours and the dialog's check boxes. The list is filled by load(), which takes a
 * ticket from listState_, awaits the repository and then calls sync() to pick the loading, list or
 * failure page. Adding and removing an account both end in another load(), so the rows come from
 * the server and are not edited in place. Coroutines that touch the screen or a dialog after a
 * wait hold a QPointer to it and stop if it was destroyed meanwhile.
 */
#include "features/staff/presentation/staff_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "features/settings/presentation/admin_ui.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Height of a whole row, gap included: paint() insets the card by 5.5 at top and bottom, which
// leaves a card 85 high and 11 pixels between neighbours.
constexpr int kRowHeight = 96;
constexpr int kMenuSide = 40;

// Takes the full row rectangle, not the inset card. The delegate draws the dots here, the list
// view tests clicks against it and openMenu() hangs the menu from it, so all three agree as long
// as they share this function. For a row at 0,0 of 320 x 96 the square starts at x = 319 - 40 - 10
// = 269 and y = (96 - 40) / 2 = 28.
QRect menuRect(const QRect& row) {
    return QRect(row.right() - kMenuSide - 10, row.top() + (row.height() - kMenuSide) / 2, kMenuSide, kMenuSide);
}

// One account: avatar in the role's colour, name, tags, and the menu mark when it has a menu.
class StaffDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {320, kRowHeight}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast is unchecked: this delegate works only on a view whose model is a JsonListModel
        // itself. A proxy model in between would make it undefined behaviour.
        const Json& m = static_cast<const JsonListModel*>(index.model())->row(index.row());
        const AppColors& c = AppTheme::current().colors;
        const StaffRoleStyle role = StaffScreen::styleFor(json::str(m, "role"));
        const qreal dpr = p->device()->devicePixelRatioF();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The half pixels put the one-pixel outline on pixel centres, so it stays sharp with
        // antialiasing on.
        const QRectF box = QRectF(option.rect).adjusted(0.5, 5.5, -0.5, -5.5);
        // Keyboard focus, selection and hover share one stronger outline, so the current row can
        // be seen without a mouse.
        const bool hot = option.state & (QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_MouseOver);
        p->setPen(QPen(AppTheme::withOpacity(role.color, hot ? 0.6 : 0.25), 1));
        p->setBrush(c.surface);
        p->drawRoundedRect(box, 14, 14);
        // The card is painted twice: first the opaque surface colour, then a 4% wash of the role
        // colour over it. With the wash alone the page background would show through.
        p->setBrush(AppTheme::withOpacity(role.color, 0.04));
        p->drawRoundedRect(box, 14, 14);
        const QRectF avatar(box.left() + 14, box.center().y() - 22, 44, 44);
        p->setPen(Qt::NoPen);
        p->setBrush(AppTheme::withOpacity(role.color, 0.14));
        p->drawEllipse(avatar);
        p->drawPixmap(QPointF(avatar.center().x() - 11, avatar.center().y() - 11), MaterialIcons::pixmap(role.icon, role.color, 22, dpr));

        const bool menu = StaffScreen::offersMenu(m);
        const qreal left = avatar.right() + 14;
        // Text ends short of the menu mark when there is one. On a 320 wide row that is 319.5 - 58
        // = 261.5, just left of the mark at 269; without a menu it runs to 305.5.
        const qreal right = box.right() - (menu ? kMenuSide + 18 : 14);
        QFont bold = option.font;
        bold.setBold(true);
        bold.setPixelSize(15);
        const QFontMetricsF fb(bold);
        p->setFont(bold);
        p->setPen(c.onSurface);
        p->drawText(QRectF(left, box.top() + 10, right - left, fb.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fb.elidedText(json::str(m, "full_name"), Qt::ElideRight, right - left));

        // Tags: the login id, the phone, the role; then the deactivated mark.
        QFont small = option.font;
        small.setPixelSize(12);
        p->setFont(small);
        const QFontMetricsF fs(small);
        qreal x = left;
        // The name starts 10 below the card's top, so the tags begin 6 below the name's line,
        // whatever the font's height.
        const qreal y = box.top() + 16 + fb.height();
        // Draws one pill and moves x past it, so the order of the calls is the order on screen and
        // earlier tags get the room first. The width is the text plus 16, cut to what is left
        // before the right edge. With 60 left and a text of 100, the pill is 60 wide and its text
        // is elided to 48.
        auto tag = [&](const QString& text, const QColor& color) {
            if (text.isEmpty()) return;
            const qreal w = std::min(fs.horizontalAdvance(text) + 16, right - x);
            // Too narrow for readable text: the tag is left out and x stays where it was.
            if (w <= 20) return;
            const QRectF t(x, y, w, fs.height() + 8);
            p->setPen(Qt::NoPen);
            p->setBrush(AppTheme::withOpacity(color, 0.12));
            p->drawRoundedRect(t, 8, 8);
            p->setPen(color);
            p->drawText(t, Qt::AlignCenter, fs.elidedText(text, Qt::ElideRight, w - 12));
            x += w + 8;
        };
        const QString staffId = json::str(m, "staff_id");
        if (!staffId.isEmpty()) tag(QStringLiteral("ID: ") + staffId, c.onSurfaceVariant);
        tag(json::str(m, "phone_number"), c.onSurfaceVariant);
        // The server's description wins over the raw role value when the field is present.
        tag(json::has(m, "role_description") ? json::str(m, "role_description") : json::str(m, "role"), role.color);
        // A record without is_active counts as active; the mark appears only when the field is
        // there and is not true.
        if (json::has(m, "is_active") && !json::isTrue(m, "is_active")) {
            p->setPen(AdminUi::kRed);
            p->drawText(QRectF(left, y + fs.height() + 12, right - left, fs.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        QStringLiteral("⛔ Deactivated"));
        }
        if (menu) {
            const QRect r = menuRect(option.rect);
            p->setPen(Qt::NoPen);
            p->setBrush(c.onSurfaceVariant);
            // Three dots, 6 apart, centred on the square; the added 0.5 makes up for
            // QRect::center() rounding down on an even side.
            for (int i = -1; i <= 1; ++i) p->drawEllipse(QPointF(r.center().x() + 0.5, r.center().y() + 0.5 + i * 6), 2, 2);
        }
        p->restore();
    }
};

// Plain text keeps the label from reading role texts as markup. The colour is taken from the theme
// at the moment of creation.
QLabel* roleLine(const StaffRoleStyle& role, QWidget* parent) {
    auto* row = new QLabel(parent);
    row->setTextFormat(Qt::PlainText);
    row->setWordWrap(true);
    row->setText(role.label + QStringLiteral(": ") + role.description);
    row->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.onSurface)));
    return row;
}

}  // namespace

// ---- Roles ----

const QList<StaffRoleStyle>& StaffScreen::offeredRoles() {
    // Built on the first call and shared from then on, so references into it stay valid while the
    // program runs. The first string of each entry is the value sent to the server, the next two
    // are for display. The order here is the order of the legend and of the check boxes, and the
    // first entry's box is the one shown when no role was chosen.
    static const QList<StaffRoleStyle> roles = {
        {QStringLiteral("doctor"), QStringLiteral("Doctor"), QStringLiteral("Case management, prescriptions, AI analysis"),
         QColor(0x00, 0x79, 0x6B), u"medical_services"},
        {QStringLiteral("medical_staff"), QStringLiteral("Medical Staff"),
         QStringLiteral("Dispensary — inventory, prescription lookup by code"), QColor(0x15, 0x65, 0xC0), u"medical_information"},
        {QStringLiteral("receptionist"), QStringLiteral("Receptionist"), QStringLiteral("Patient registration only"),
         QColor(0x79, 0x55, 0x48), u"person"},
    };
    return roles;
}

// Compares the whole string, so a value that joins several roles, such as "doctor,receptionist",
// gets the grey person style at the end. The owner and unknown roles come back with empty label
// and description; only their colour and icon are meant for use.
StaffRoleStyle StaffScreen::styleFor(const QString& role) {
    for (const StaffRoleStyle& style : offeredRoles()) {
        if (style.value == role) return style;
    }
    if (role == QLatin1String("owner")) return {role, {}, {}, QColor(0x6A, 0x1B, 0x9A), u"verified"};
    return {role, {}, {}, QColor(0x75, 0x75, 0x75), u"person"};
}

// Both the painting of the dots and openMenu() ask this, so a card without dots has no menu by
// keyboard either. The role may be a comma-separated list: "doctor, owner" splits into "doctor"
// and " owner", and the trimmed second piece gives false. An empty role gives one empty piece and
// so true.
bool StaffScreen::offersMenu(const Json& member) {
    // Any account that holds the owner role, alone or with others, is the owner's own.
    for (const QString& piece : json::str(member, "role").split(QLatin1Char(','))) {
        if (piece.trimmed() == QLatin1String("owner")) return false;
    }
    return true;
}

// ---- The add dialog ----

AddStaffDialog::AddStaffDialog(StaffRepository& repository, QString clinicId, QWidget* parent)
    : QDialog(parent), repository_(repository), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("addStaffDialog"));
    setWindowTitle(QStringLiteral("Add Staff Member"));
    setModal(true);
    setMinimumWidth(420);
    const AppColors& c = AppTheme::current().colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(scroll);
    auto* l = new QVBoxLayout(content);
    l->setContentsMargins(24, 20, 24, 12);
    l->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* title = AdminUi::title(QStringLiteral("Add Staff Member"), content, "titleLarge");
    l->addWidget(title);
    name_ = AdminUi::labelledField(l, content, QStringLiteral("Full name *"), QStringLiteral("staffName"));
    phone_ = AdminUi::labelledField(l, content, QStringLiteral("Phone (10 digits, optional)"), QStringLiteral("staffPhone"));
    AdminUi::digitsOnly(phone_, 10);
    email_ = AdminUi::labelledField(l, content, QStringLiteral("Email (for password reset)"), QStringLiteral("staffEmail"));
    password_ = AdminUi::labelledField(l, content, QStringLiteral("Password *"), QStringLiteral("staffPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    QAction* eye = password_->addAction(MaterialIcons::icon(u"visibility", c.onSurfaceVariant, 18), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("togglePassword"));
    eye->setToolTip(QStringLiteral("Show password"));
    // The theme colours are captured by value, as this runs long after the constructor's reference
    // has gone. The current echo mode is the only record of whether the password is visible, so
    // the icon and tooltip are set from it on each click.
    connect(eye, &QAction::triggered, this, [this, eye, c] {
        const bool hidden = password_->echoMode() == QLineEdit::Password;
        password_->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(MaterialIcons::icon(hidden ? u"visibility_off" : u"visibility", c.onSurfaceVariant, 18));
        eye->setToolTip(hidden ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    });

    l->addWidget(AdminUi::title(QStringLiteral("Role:"), content, "titleSmall"));
    l->addWidget(AdminUi::note(QStringLiteral("Select one or more roles:"), content));
    // Collects the widgets in the order Tab should visit them; the role boxes and the two buttons
    // are appended as they are made.
    QList<QWidget*> order = {name_, phone_, email_, password_};
    for (const StaffRoleStyle& role : StaffScreen::offeredRoles()) {
        auto* box = new QCheckBox(role.label, content);
        box->setObjectName(QStringLiteral("role_") + role.value);
        box->setIcon(MaterialIcons::icon(role.icon, role.color, 18));
        box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; font-weight: 700; }").arg(AppTheme::cssColor(role.color)));
        // Set before the toggled handler is connected, so ticking a preset role doesn't run the
        // handler and roles_ stays as it was.
        box->setChecked(roles_.contains(role.value));
        l->addWidget(box);
        auto* description = AdminUi::note(role.description, content);
        description->setContentsMargins(28, 0, 0, 4);
        l->addWidget(description);
        order << box;
        const QString value = role.value;
        // Keeps roles_ equal to the ticked boxes without duplicates. New roles go to the end, so
        // the request lists them in the order they were ticked.
        connect(box, &QCheckBox::toggled, this, [this, value](bool on) {
            if (on && !roles_.contains(value)) roles_.append(value);
            if (!on) roles_.removeAll(value);
        });
    }
    error_ = new QLabel(content);
    error_->setObjectName(QStringLiteral("staffError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.error)));
    error_->hide();
    l->addWidget(error_);

    auto* actions = new QHBoxLayout();
    actions->setContentsMargins(24, 8, 24, 16);
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // An auto-default button takes over as the default when it gets focus; with this off, "Create
    // Account" remains the dialog's default.
    cancel->setAutoDefault(false);
    actions->addWidget(cancel);
    create_ = new ProgressButton(QStringLiteral("Create Account"), this);
    create_->setObjectName(QStringLiteral("createAccount"));
    create_->setProperty("variant", QStringLiteral("filled"));
    create_->setDefault(true);
    actions->addWidget(create_);
    outer->addLayout(actions);
    order << cancel << create_;
    FormKeys::tabOrder(order);
    FormKeys::returnRuns(content, create_, {name_, phone_, email_, password_});
    FormKeys::focusOnShow(this, name_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, [this] { fireAndForget(create()); });
    resize(460, 640);
}

// Returns the fields exactly as typed. Trimming is left to check() and bodyFor(), and the password
// is not trimmed by either.
AddStaffDialog::Input AddStaffDialog::input() const {
    return {name_->text(), phone_->text(), email_->text(), password_->text(), roles_};
}

// Returns the first problem found, or an empty string when the input may be sent. Roles come
// first, then name and password under one message, then the email. A password of 5 characters
// fails and one of 6 passes, spaces included. create() tests the same conditions in the same order
// to find the field at fault, so a change here needs the same change there.
QString AddStaffDialog::check(const Input& in) {
    if (in.roles.isEmpty()) return QStringLiteral("Select at least one role.");
    if (in.fullName.trimmed().isEmpty() || in.password.size() < 6) return QStringLiteral("Name required, password min 6 chars.");
    if (in.email.trimmed().isEmpty() || !in.email.contains(QLatin1Char('@')))
        return QStringLiteral("Valid email required (for password reset).");
    return {};
}

// Optional fields that are blank after trimming are left out of the object instead of being sent
// as empty strings. The password goes as typed, since trimming it would store something other than
// what the user entered.
Json AddStaffDialog::bodyFor(const Input& in) {
    Json body = Json::object();
    body["full_name"] = json::toStd(in.fullName.trimmed());
    if (!in.phone.trimmed().isEmpty()) body["phone_number"] = json::toStd(in.phone.trimmed());
    if (!in.email.trimmed().isEmpty()) body["email"] = json::toStd(in.email.trimmed());
    body["password"] = json::toStd(in.password);
    Json roles = Json::array();
    for (const QString& role : in.roles) roles.push_back(json::toStd(role));
    body["roles"] = roles;
    return body;
}

// The part of the trimmed name before the first space: " Jane Doe " gives "Jane". It is empty
// until an account was created, because createdName_ is set only then.
QString AddStaffDialog::firstName() const { return createdName_.trimmed().section(QLatin1Char(' '), 0, 0); }

// Validates, sends one request and closes the dialog with Accepted on success; on failure the
// dialog stays open with the reason and the typed values. The input is read once at the start, so
// edits made during the wait affect neither the request nor the name shown afterwards.
QCoro::Task<void> AddStaffDialog::create() {
    // A second click or Return during the wait must not create a second account.
    if (creating_) co_return;
    const Input in = input();
    const QString problem = check(in);
    // Also clears the message of an earlier attempt once the input is valid.
    error_->setText(problem);
    error_->setVisible(!problem.isEmpty());
    if (!problem.isEmpty()) {
        // The message stands under the roles, below the fold of a short screen.
        QWidget* field = in.roles.isEmpty()                  ? findChild<QWidget*>(QStringLiteral("role_") + StaffScreen::offeredRoles().first().value)
                         : in.fullName.trimmed().isEmpty()   ? static_cast<QWidget*>(name_)
                         : in.password.size() < 6            ? static_cast<QWidget*>(password_)
                                                             : static_cast<QWidget*>(email_);
        FormKeys::revealError(error_, field);
        co_return;
    }
    // The dialog can be destroyed with its screen while the request runs; after the wait no member
    // may be touched before this pointer is tested.
    QPointer<AddStaffDialog> self(this);
    creating_ = true;
    create_->setBusy(true);
    const Outcome<Json> outcome = co_await attempt(repository_.createStaff(clinicId_, bodyFor(in)));
    if (!self) co_return;
    // Must be reset before accept(), because done() ignores calls while creating_ is set and the
    // dialog would stay open.
    creating_ = false;
    create_->setBusy(false);
    if (!outcome.ok()) {
        error_->setText(errorText(outcome.error));
        error_->show();
        FormKeys::revealError(error_, nullptr);
        co_return;
    }
    const QString id = json::str(*outcome.value, "staff_id");
    // Without an id in the answer a dash is kept, so the confirmation still has something to show.
    staffId_ = id.isEmpty() ? QStringLiteral("—") : id;
    createdName_ = in.fullName;
    accept();
}

// QDialog routes both accept() and reject() through here, so Cancel, Escape and the window's close
// button have no effect while a request is running. The dialog therefore stays up to report how
// the request ended.
void AddStaffDialog::done(int result) {
    // The typed password goes with the dialog, whichever way it closes.
    if (creating_) return;
    password_->clear();
    password_->setEchoMode(QLineEdit::Password);
    QDialog::done(result);
}

// ---- The screen ----

StaffScreen::StaffScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), repository_(services), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("staffScreen"));
    const AppColors& c = AppTheme::current().colors;
    AdminUi::Page page = AdminUi::page(this, QStringLiteral("Staff Management"), 760, false);
    QToolButton* refresh = AdminUi::barButton(page.bar, u"refresh", QStringLiteral("Refresh"), QStringLiteral("refreshButton"));
    QToolButton* add = AdminUi::barButton(page.bar, u"person_add", QStringLiteral("Add staff"), QStringLiteral("addStaffButton"));

    // The order of the pages is fixed: 0 loading, 1 list, 2 failure. sync() selects them by these
    // numbers and load() looks for the retry button on page 2.
    body_ = new QStackedWidget(this);
    body_->addWidget(AdminUi::loadingBody(body_, QStringLiteral("staffLoading")));
    body_->addWidget(page.scroll);
    const FailurePage failure =
        failurePage(body_, QStringLiteral("staffFailure"), {.heading = QStringLiteral("Staff accounts could not be loaded.")});
    failureText_ = failure.text;
    body_->addWidget(failure.page);
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    layout()->addWidget(body_);
    // Relies on the page helper having given this widget a QVBoxLayout; the cast is not checked.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(body_, 1);

    QWidget* host = page.content;
    QVBoxLayout* legend = nullptr;
    QFrame* legendBox = AdminUi::tintedBox(host, c.primary, &legend, QStringLiteral("roleLegend"));
    legend->addWidget(AdminUi::title(QStringLiteral("Staff Roles"), host, "titleSmall"));
    for (const StaffRoleStyle& role : offeredRoles()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(MaterialIcons::label(role.icon, role.color, 18, host), 0, Qt::AlignTop);
        auto* name = new QLabel(role.label + QStringLiteral(":"), host);
        name->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(AppTheme::cssColor(role.color)));
        row->addWidget(name, 0, Qt::AlignTop);
        auto* text = roleLine(role, host);
        // Replaces the combined "label: description" text, as the label already stands beside it
        // in the role's colour.
        text->setText(role.description);
        row->addWidget(text, 1);
        legend->addLayout(row);
    }
    page.column->addWidget(legendBox);

    empty_ = new QWidget(host);
    empty_->setObjectName(QStringLiteral("noStaff"));
    {
        auto* l = new QVBoxLayout(empty_);
        l->setContentsMargins(0, 32, 0, 0);
        l->setSpacing(12);
        auto* icon = MaterialIcons::label(u"person_add", c.onSurfaceVariant, 56, empty_);
        l->addWidget(icon, 0, Qt::AlignHCenter);
        auto* text = AdminUi::title(QStringLiteral("No staff added yet."), empty_, "titleMedium");
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        auto* first = AdminUi::filledButton(QStringLiteral("Add First Staff Member"), empty_, QStringLiteral("addFirstStaff"));
        l->addWidget(first, 0, Qt::AlignHCenter);
        connect(first, &QPushButton::clicked, this, [this] { fireAndForget(showAddDialog()); });
    }
    page.column->addWidget(empty_);

    staff_ = new JsonListModel(this);
    list_ = new FitListView(host);
    list_->setObjectName(QStringLiteral("staffList"));
    // A view does not take ownership of its delegate, so the list is passed as parent to have it
    // deleted along with the list. The model belongs to the screen in the same way.
    list_->setItemDelegate(new StaffDelegate(list_));
    list_->setModel(staff_);
    page.column->addWidget(list_);
    page.column->addStretch(1);
    // Room under the last card for the floating button.
    page.column->addSpacing(64);

    list_->setButtonRect(menuRect);
    connect(list_, &FitListView::buttonClicked, this, [this](int row) { openMenu(row); });
    // Activation, such as Return on the current row, opens the same menu as a click on the dots.
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { openMenu(index.row()); });

    // A direct child of the screen and in no layout: resizeEvent() places it, and raise() keeps it
    // above the stacked pages.
    fab_ = AdminUi::filledButton(QStringLiteral("Add Staff"), this, QStringLiteral("addStaffFab"));
    fab_->setIcon(MaterialIcons::icon(u"person_add", c.onPrimary, 18));
    fab_->setMinimumHeight(48);
    fab_->adjustSize();
    fab_->raise();

    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
    connect(add, &QToolButton::clicked, this, [this] { fireAndForget(showAddDialog()); });
    connect(fab_, &QPushButton::clicked, this, [this] { fireAndForget(showAddDialog()); });
    FormKeys::focusOnShow(this, list_);
    // Needs the stack, both list widgets, the model and the floating button, so it comes after all
    // of them are built. The first load then starts without holding up the constructor.
    sync();
    fireAndForget(load());
}

void StaffScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fab_->resize(fab_->sizeHint().width() + 24, 48);
    // Keeps 24 pixels to the right and bottom edges. In an 800 x 600 screen with a button 140
    // wide, it lands at 636, 528.
    fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
    fab_->raise();
}

// Brings the widgets in line with listState_ and the model, and must run after either changes.
// Within the list page exactly one of the empty hint and the list is visible, decided by the row
// count alone.
void StaffScreen::sync() {
    const ListLoadState::View view = listState_.view(staff_->rowCount() > 0);
    body_->setCurrentIndex(view == ListLoadState::View::Loading ? 0 : view == ListLoadState::View::Failure ? 2 : 1);
    empty_->setVisible(staff_->rowCount() == 0);
    list_->setVisible(staff_->rowCount() > 0);
    fab_->raise();
}

QCoro::Task<void> StaffScreen::load() {
    QPointer<StaffScreen> self(this);
    // Each load gets its own ticket. If Refresh is pressed twice, the first answer is dropped
    // below even when it arrives last, so older rows can't replace newer ones.
    const quint64 ticket = listState_.begin();
    sync();
    const Outcome<std::vector<Json>> outcome = co_await attempt(repository_.listStaff(clinicId_));
    if (!self || !listState_.isLatest(ticket)) co_return;
    // A failure is not an empty clinic: the reason and "Try Again" instead of "No staff added yet".
    if (outcome.ok()) {
        staff_->setRows(*outcome.value);
        listState_.succeeded(ticket);
    } else {
        const QString reason = errorText(outcome.error);
        failureText_->setText(reason);
        // The load state decides whether rows already on screen survive a failed load; they are
        // cleared only when it says DropRows.
        if (listState_.failed(ticket, reason) == ListLoadState::Failure::DropRows) staff_->setRows({});
    }
    sync();
    // Asked again after the rows may have been dropped. When the failure page is up, focus goes to
    // its button so that the keyboard user can retry at once.
    if (listState_.view(staff_->rowCount() > 0) == ListLoadState::View::Failure)
        FormKeys::focusNow(body_->widget(2)->findChild<QPushButton*>());
}

// Returns the menu without waiting for a choice, or null for a row out of range or an account
// without a menu. The menu deletes itself on closing, so callers must not keep the pointer.
QMenu* StaffScreen::openMenu(int row) {
    if (row < 0 || row >= staff_->rowCount()) return nullptr;
    // A copy, held by both actions: a reload may replace the rows while the menu is open, and the
    // choice must still apply to the account it was opened for.
    const Json member = staff_->row(row);
    if (!offersMenu(member)) return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("staffMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* logout = menu->addAction(QStringLiteral("Force logout from device"));
    QAction* remove = menu->addAction(QStringLiteral("Remove account"));
    connect(logout, &QAction::triggered, this, [this, member] { fireAndForget(forceLogout(member)); });
    // The local action named remove hides the method of that name, hence the explicit this.
    connect(remove, &QAction::triggered, this, [this, member] { fireAndForget(this->remove(member)); });
    const QRect r = menuRect(list_->visualRect(staff_->index(row)));
    menu->popup(list_->viewport()->mapToGlobal(r.bottomLeft()));
    return menu;
}

// Takes the member by value so that the coroutine owns it across the wait. The list is not
// reloaded; the outcome appears only in the message bar.
QCoro::Task<void> StaffScreen::forceLogout(Json member) {
    QPointer<StaffScreen> self(this);
    const auto outcome = co_await attempt(repository_.forceLogout(clinicId_, json::str(member, "id")));
    if (!self) co_return;
    if (outcome.ok()) {
        MessageBar::show(this, QStringLiteral("Staff account logged out from the other device."));
    } else {
        MessageBar::showError(this, QStringLiteral("Could not force logout: ") + errorText(outcome.error));
    }
}

QCoro::Task<void> StaffScreen::remove(Json member) {
    QPointer<StaffScreen> self(this);
    QDialog* dialog = nullptr;
    // The task is kept and awaited further down. Starting it already creates the dialog and fills
    // the pointer, which gives a chance to name and colour the button before the user answers.
    QCoro::Task<int> asked = showAlert(this, QStringLiteral("Remove Staff"),
                                       QStringLiteral("Remove %1 from this clinic?").arg(json::str(member, "full_name")),
                                       {{QStringLiteral("Cancel")}, {QStringLiteral("Remove"), true}}, true, &dialog);
    if (dialog) {
        const auto buttons = dialog->findChildren<QPushButton*>();
        if (!buttons.isEmpty()) {
            // The last button found is taken to be "Remove", which is passed last in the list
            // above.
            buttons.last()->setObjectName(QStringLiteral("confirmRemove"));
            buttons.last()->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }")
                                              .arg(AppTheme::cssColor(AdminUi::kRed)));
        }
    }
    const int choice = co_await std::move(asked);
    // Choices are counted from 0 in the order passed, so 1 is "Remove" and any other result leaves
    // the account alone.
    if (!self || choice != 1) co_return;
    const auto outcome = co_await attempt(repository_.removeStaff(clinicId_, json::str(member, "id")));
    if (!self || !outcome.ok()) co_return;
    // The removed account must not stay listed when the reload fails.
    listState_.invalidate();
    co_await load();
}

QCoro::Task<void> StaffScreen::showAddDialog() {
    QPointer<StaffScreen> self(this);
    // A child of the screen, so it goes with the screen and never outlives the repository it uses.
    QPointer<AddStaffDialog> dialog = new AddStaffDialog(repository_, clinicId_, this);
    const int result = co_await openDialog(dialog.data());
    // Either object may have gone while the dialog was open, so both are tested before the results
    // are read.
    if (!self || !dialog) co_return;
    // Both values are copied out before the dialog is released. The release comes before the test
    // of the result, so a cancelled dialog is freed too.
    const QString staffId = dialog->staffId();
    const QString firstName = dialog->firstName();
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    // Runs alongside the confirmation below, so the new account can appear in the list while the
    // dialog is still open.
    fireAndForget(load());

    const AppColors& c = AppTheme::current().colors;
    // Guarded like the first dialog: as a child of the screen it may be destroyed during the wait,
    // and the final deleteLater() is then skipped.
    QPointer<QDialog> done = new QDialog(this);
    done->setObjectName(QStringLiteral("accountCreatedDialog"));
    done->setWindowTitle(QStringLiteral("Account Created"));
    done->setModal(true);
    auto* l = new QVBoxLayout(done);
    l->setContentsMargins(24, 22, 24, 16);
    l->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->addWidget(MaterialIcons::label(u"check_circle", AdminUi::kGreen, 28, done));
    head->addWidget(AdminUi::title(QStringLiteral("Account Created"), done, "titleLarge"), 1);
    l->addLayout(head);
    auto* added = new QLabel(firstName + QStringLiteral(" has been added successfully."), done);
    added->setObjectName(QStringLiteral("createdText"));
    added->setTextFormat(Qt::PlainText);
    added->setWordWrap(true);
    l->addWidget(added);
    QVBoxLayout* boxLayout = nullptr;
    QFrame* box = AdminUi::tintedBox(done, c.primary, &boxLayout, QStringLiteral("loginIdBox"));
    auto* heading = new QLabel(QStringLiteral("STAFF LOGIN ID"), box);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 2px;")
                               .arg(AppTheme::cssColor(c.onSurfaceVariant)));
    boxLayout->addWidget(heading);
    auto* id = new QLabel(staffId, box);
    id->setObjectName(QStringLiteral("createdStaffId"));
    id->setTextFormat(Qt::PlainText);
    id->setAlignment(Qt::AlignCenter);
    // Lets the user select and copy the id instead of retyping it.
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = id->font();
    big.setPixelSize(28);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    id->setFont(big);
    id->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.primary)));
    boxLayout->addWidget(id);
    l->addWidget(box);
    // Only the id is shown here. The password field was cleared when the add dialog closed, so it
    // can't be repeated at this point.
    auto* share = new QLabel(QStringLiteral("Share this Staff ID + password with %1.\nThey use it to log in to Velmora.").arg(firstName),
                             done);
    share->setTextFormat(Qt::PlainText);
    share->setWordWrap(true);
    l->addWidget(share);
    auto* gotIt = AdminUi::filledButton(QStringLiteral("Got it"), done, QStringLiteral("gotIt"));
    gotIt->setDefault(true);
    l->addWidget(gotIt, 0, Qt::AlignRight);
    connect(gotIt, &QPushButton::clicked, done, &QDialog::accept);
    done->setMinimumWidth(380);
    co_await openDialog(done.data());
    if (done) done->deleteLater();
}
