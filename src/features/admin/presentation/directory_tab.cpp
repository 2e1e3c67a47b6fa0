/*
 * Shows the accounts held by PlatformAdminState as a list beside a detail page, narrowed by a
 * search text and a group. The query and the group live in state_, so the handlers write them
 * there and then call applyFilter(), which hands the model row numbers instead of copies.
 * refresh() also recounts the chips and has to run once state_ holds new accounts. showDetail()
 * builds a new page for the chosen row, and toggle() and resend() mark their keys in busy_ so that
 * updateBusy() can switch off the matching button while a request runs.
 */
#include "features/admin/presentation/directory_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/material_icons.h"
#include "features/admin/data/admin_records.h"
#include "features/admin/data/platform_admin_repositories.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/platform_admin_state.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace AdminWidgets;
using AdminRecords::DirectoryGroup;

namespace {

// Violet marks students and teal marks doctors, in the list as well as on the detail page.
const QColor kViolet(0x7C, 0x3A, 0xED);
const QColor kTeal(0x00, 0x79, 0x6B);

// The user id, unlike a row number, still names the same account after a filter or a reload has
// moved it.
QString idOf(const Json& a) { return json::text(json::at(a, "user_id")); }

// The comparison is exact and in lower case, so callers pass the raw status and upper-case only
// the label. "accepted" gives green, "rejected" red, and everything else, an empty status
// included, amber.
QColor offerColor(const QString& status) {
    if (status == QLatin1String("accepted")) return {0x2E, 0x7D, 0x32};
    if (status == QLatin1String("rejected")) return {0xC6, 0x28, 0x28};
    return {0xB4, 0x53, 0x09};
}

}  // namespace

// Draws whatever state_ already holds and starts no load itself; state_.load() runs from Retry and
// after a successful toggle.
DirectoryTab::DirectoryTab(ServiceRegistry& services, PlatformAdminState& state, QWidget* parent)
    : QWidget(parent), services_(services), state_(state) {
    body_ = reviewBody(this, QStringLiteral("directoryTab"), QStringLiteral("accounts"), QString::fromLatin1(kEmptyText));

    search_ = searchField(this, QStringLiteral("directorySearch"),
                          QStringLiteral("Search by name, email, medical degree, college or system..."));
    // Set before textChanged is connected, so restoring the earlier query does not write it back
    // or filter before model_ exists.
    search_->setText(state_.directoryQuery());
    body_->top()->addWidget(search_);

    auto* chipRow = new QWidget(this);
    auto* chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(8);
    groups_ = new QButtonGroup(this);
    groups_->setExclusive(true);
    // The order matters: refresh() labels chips_[0], [1] and [2] by position. The button ids are
    // the DirectoryGroup values, which the idClicked handler casts back.
    const struct {
        DirectoryGroup group;
        const char* name;
        const char* icon;
    } chips[] = {{DirectoryGroup::All, "directoryAll", ""},
                 {DirectoryGroup::Doctors, "directoryDoctors", "medical_services"},
                 {DirectoryGroup::Students, "directoryStudents", "school"}};
    for (const auto& chip : chips) {
        QPushButton* b = button(QString(), "chip", QString::fromLatin1(chip.icon), chipRow, QString::fromLatin1(chip.name));
        b->setCheckable(true);
        b->setChecked(state_.directoryGroup() == chip.group);
        groups_->addButton(b, static_cast<int>(chip.group));
        chipLayout->addWidget(b);
        chips_ << b;
    }
    chipLayout->addStretch(1);
    body_->top()->addWidget(chipRow);

    // The list is given the address of selectedId_, so the list and this tab share one selection;
    // showDetail() reads the id from there.
    model_ = cardList(
        body_, this,
        {.describe =
             [](const Json& a) {
                 const bool student = AdminRecords::accountIsStudent(a);
                 return CardText{AdminRecords::accountName(a),
                                 json::text(json::at(a, "email")) + QStringLiteral(" • ") + json::text(json::at(a, "phone_number")),
                                 student ? QStringLiteral("school") : QStringLiteral("medical_services"), student ? kViolet : kTeal,
                                 student ? QStringLiteral("STUDENT") : QStringLiteral("DOCTOR"), student ? kViolet : kTeal};
             },
         .selectedId = &selectedId_,
         .idOf = idOf,
         .chosen = [this] { showDetail(); },
         .retry = [this] { fireAndForget(state_.load()); }});
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.setDirectoryQuery(text);
        applyFilter();
    });
    connect(groups_, &QButtonGroup::idClicked, this, [this](int id) {
        state_.setDirectoryGroup(static_cast<DirectoryGroup>(id));
        applyFilter();
    });
    setFocusProxy(search_);
    refresh();
}

// The counts come from the whole index, before search and group, so typing does not change them.
// With 10 accounts of which 4 are students, the chips read All (10), Doctors (6) and Medical
// Students (4).
void DirectoryTab::refresh() {
    const auto& index = state_.directoryIndex();
    int students = 0;
    for (const auto& e : index) students += e.student ? 1 : 0;
    const int total = static_cast<int>(index.size());
    chips_[0]->setText(QStringLiteral("All (%1)").arg(total));
    chips_[1]->setText(QStringLiteral("Doctors (%1)").arg(total - students));
    chips_[2]->setText(QStringLiteral("Medical Students (%1)").arg(students));
    applyFilter();
}

// The model gets a pointer to the rows in state_ and the numbers of those that match, so a
// keystroke copies no accounts. A failure is tested before the empty list, otherwise a failed load
// would read as a filter without matches.
void DirectoryTab::applyFilter() {
    const auto& rows = state_.rows(PlatformAdminState::Accounts);
    const QString keep = selectedId_;
    model_->setRows(&rows, AdminRecords::filterDirectory(state_.directoryIndex(), state_.directoryGroup(), state_.directoryQuery()));
    const ListLoadState& load = state_.listState(PlatformAdminState::Accounts);
    if (load.view(!rows.empty()) == ListLoadState::View::Failure) {
        body_->showFailure(*load.error());
    } else if (model_->rowCount() == 0) {
        body_->showEmpty();
    } else {
        body_->showRows();
    }
    // The id was saved in keep before setRows() and is cleared here, so an account that the filter
    // has hidden does not stay selected. reselect() looks for the saved id among the new rows; if
    // it reports false, showDetail() is called directly to bring the detail side up to date.
    selectedId_.clear();
    if (!body_->reselect(keep, [this](int r) { return idOf(model_->json(r)); })) showDetail();
}

// Rebuilds the whole page on each call, so a button's text, colour and handler come from the same
// record.
void DirectoryTab::showDetail() {
    const std::optional<int> chosen = body_->chosenRow(!selectedId_.isEmpty());
    if (!chosen) return;
    // A copy, because the click handler of the offer link keeps the record beyond this call, when
    // the rows in state_ may have been replaced.
    const Json a = model_->json(*chosen);
    const bool student = AdminRecords::accountIsStudent(a);
    const QColor accent = student ? kViolet : kTeal;
    QVBoxLayout* c = nullptr;
    QWidget* page = detailPage(QStringLiteral("accountDetail"), &c);

    auto* header = new QHBoxLayout();
    auto* avatar = new QLabel(page);
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(MaterialIcons::pixmap(student ? u"school" : u"medical_services", Qt::white, 24));
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 22px; }").arg(AppTheme::cssColor(accent)));
    header->addWidget(avatar);
    auto* names = new QVBoxLayout();
    auto* nameRow = new QHBoxLayout();
    QLabel* name = heading(AdminRecords::accountName(a), page, "titleMedium");
    name->setObjectName(QStringLiteral("accountName"));
    nameRow->addWidget(name);
    nameRow->addWidget(tag(student ? QStringLiteral("STUDENT") : QStringLiteral("DOCTOR"), accent, page, QStringLiteral("accountRole")));
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    names->addWidget(plain(json::text(json::at(a, "email")) + QStringLiteral(" • ") + json::text(json::at(a, "phone_number")),
                           page, QStringLiteral("accountContact"), "bodySmall"));
    header->addLayout(names, 1);
    header->addWidget(tag(AdminRecords::accountSystem(a).toUpper(), student ? QColor(0x86, 0x19, 0x8F) : kTeal, page,
                          QStringLiteral("accountSystem")),
                      0, Qt::AlignTop);
    c->addLayout(header);

    QList<QWidget*> chipWidgets;
    for (const QString& chip : AdminRecords::accountChips(a)) chipWidgets << infoChip(QStringLiteral("info"), chip, page);
    QWidget* chipFlow = flowRow(page, chipWidgets, 6);
    chipFlow->setObjectName(QStringLiteral("accountChips"));
    c->addWidget(chipFlow);

    // An empty bank line means that no details were added: the panel then turns amber with a
    // warning icon in place of green with the bank icon.
    const QString bank = AdminRecords::bankLine(a);
    auto* bankBox = new QFrame(page);
    bankBox->setObjectName(QStringLiteral("bankPanel"));
    auto* bankRow = new QHBoxLayout(bankBox);
    const QColor bankColor = bank.isEmpty() ? QColor(0xB4, 0x53, 0x09) : QColor(0x2E, 0x7D, 0x32);
    auto* bankIcon = new QLabel(bankBox);
    MaterialIcons::setOn(bankIcon, bank.isEmpty() ? u"warning" : u"account_balance", bankColor, 18);
    bankRow->addWidget(bankIcon, 0, Qt::AlignTop);
    bankRow->addWidget(plain(bank.isEmpty() ? QStringLiteral("Bank Details: Not added yet by doctor") : bank, bankBox,
                             QStringLiteral("bankText"), "bodySmall", !bank.isEmpty()),
                       1);
    // The id selector keeps the background and the rounding on the panel; a bare rule would pass
    // on to the labels inside it.
    bankBox->setStyleSheet(QStringLiteral("#bankPanel { background: %1; border-radius: 10px; }")
                               .arg(AppTheme::cssColor(AppTheme::withOpacity(bankColor, 0.10))));
    c->addWidget(bankBox);

    QList<QWidget*> actions;
    const QString offer = AdminRecords::offerStatus(a);
    actions << tag(QStringLiteral("Offer: ") + offer.toUpper(), offerColor(offer), page, QStringLiteral("offerTag"));
    if (AdminRecords::hasOfferLink(a)) {
        QPushButton* copy = button(QStringLiteral("Copy Offer Link"), "outlined", QStringLiteral("content_copy"), page,
                                   QStringLiteral("copyOfferLink"));
        connect(copy, &QPushButton::clicked, this, [this, a] {
            services_.get<Clipboard>().setText(AdminRecords::offerLink(a, AppConfig::webAppBaseUrl()));
            snack(this, QStringLiteral("Offer link copied to clipboard!"));
        });
        actions << copy;
    }
    // Resending is addressed by application, not by user, so an account without an application id
    // gets no such button.
    const QString applicationId = json::text(json::at(a, "application_id"));
    if (!applicationId.isEmpty()) {
        QPushButton* resendButton = button(QStringLiteral("Resend Letter"), "outlined", QStringLiteral("send"), page,
                                           QStringLiteral("resendLetter"));
        connect(resendButton, &QPushButton::clicked, this, [this, applicationId] { fireAndForget(resend(applicationId)); });
        actions << resendButton;
    }
    const bool active = AdminRecords::accountIsActive(a);
    QPushButton* toggleButton = button(active ? QStringLiteral("Deactivate") : QStringLiteral("Activate"), "outlined",
                                       active ? QStringLiteral("block") : QStringLiteral("check_circle"), page,
                                       QStringLiteral("toggleAccount"),
                                       active ? QColor(0xC6, 0x28, 0x28) : QColor(0x2E, 0x7D, 0x32));
    toggleButton->setStyleSheet(active ? QStringLiteral("QPushButton { color: #C62828; background: #FDECEC; }")
                                       : QStringLiteral("QPushButton { color: #2E7D32; background: #E8F5E9; }"));
    // Captured by value: selectedId_ may name another account by the time the button is clicked.
    const QString userId = selectedId_;
    connect(toggleButton, &QPushButton::clicked, this, [this, userId, active] { fireAndForget(toggle(userId, active)); });
    actions << toggleButton;
    c->addSpacing(4);
    c->addWidget(flowRow(page, actions));
    body_->setDetail(page);
    // Must follow setDetail(), since updateBusy() finds the buttons through body_->detail(). New
    // buttons start enabled, so coming back to an account whose request is still running would
    // otherwise offer it again.
    updateBusy();
}

// Looks the buttons up by object name and tolerates their absence. The keys contain ids, so a
// request for one account leaves the buttons of another usable.
void DirectoryTab::updateBusy() {
    QWidget* detail = body_->detail();
    if (!detail || selectedId_.isEmpty()) return;
    if (auto* b = detail->findChild<QPushButton*>(QStringLiteral("toggleAccount")))
        b->setEnabled(!busy_.contains(QStringLiteral("toggle:") + selectedId_));
    const QModelIndex index = body_->list()->currentIndex();
    if (!index.isValid()) return;
    // The resend key is built from the application id, which selectedId_ does not hold, so it is
    // read from the current row.
    const QString applicationId = json::text(json::at(model_->json(index.row()), "application_id"));
    if (auto* b = detail->findChild<QPushButton*>(QStringLiteral("resendLetter")))
        b->setEnabled(!busy_.contains(QStringLiteral("resend:") + applicationId));
}

// The id is taken by value because the coroutine outlives the click that started it. The request
// carries only the user id, with no wanted state, so a doubled request could undo itself; the key
// in busy_ guards against that.
QCoro::Task<void> DirectoryTab::toggle(QString userId, bool wasActive) {
    const QString key = QStringLiteral("toggle:") + userId;
    const auto redraw = [this] { updateBusy(); };
    if (!markBusy(busy_, key, redraw)) co_return;
    DirectoryRepository repository(state_.services());
    // The accounts are loaded again after a success, because the status shown comes from state_
    // and not from the reply.
    const bool sent = co_await finishBusyWrite(
        this, busy_, key, repository.toggleStatus(userId),
        {.redraw = redraw, .afterSuccess = [this] { return state_.load(); }, .failurePrefix = QStringLiteral("Error: ")});
    if (!sent) co_return;
    // The wording follows wasActive, the status the button was drawn with: true gives
    // "deactivated".
    snack(this, wasActive ? QStringLiteral("Account deactivated.") : QStringLiteral("Account activated."));
}

// Works like toggle() under its own key, so a letter on its way does not block switching the same
// account.
QCoro::Task<void> DirectoryTab::resend(QString applicationId) {
    const QString key = QStringLiteral("resend:") + applicationId;
    const auto redraw = [this] { updateBusy(); };
    if (!markBusy(busy_, key, redraw)) co_return;
    VerificationRepository repository(state_.services());
    // The letter changes nothing the console shows, so nothing is loaded again.
    const bool sent = co_await finishBusyWrite(this, busy_, key, repository.resendLetter(applicationId),
                                               {.redraw = redraw, .failurePrefix = QStringLiteral("Error: ")});
    if (!sent) co_return;
    snack(this, QStringLiteral("Appointment letter and offer re-sent to account."));
}
