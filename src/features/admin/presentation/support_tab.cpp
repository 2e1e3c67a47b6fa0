/*
 * Shows the support tickets held by state_ as a list with a detail page, and lets the user change
 * a ticket's state, answer it or save its attachment. refresh() hands the rows to the list and
 * picks the former ticket again by id; showDetail() builds the page for the selection and ends in
 * updateBusy(). Each action puts a key made of its kind and the ticket id into busy_, which locks
 * its control while it runs. After a successful change of state or answer, state_ is loaded again.
 */
#include "features/admin/presentation/support_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/download_bytes_io.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "features/admin/data/admin_records.h"
#include "features/admin/data/platform_admin_repositories.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/platform_admin_state.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace AdminWidgets;
namespace R = AdminRecords;

namespace {

QString t(const Json& map, std::string_view key) { return json::text(json::at(map, key)); }

const QColor kGreenTeal(0x0F, 0x76, 0x6E);

// Builds the upper part of the dialog and leaves the text field, the buttons and the result to
// askNote(). incident and subject are references but are read only before the co_await, so they
// need not outlive the dialog.
QCoro::Task<std::optional<QString>> askResponse(QWidget* parent, const QString& incident, const QString& subject) {
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("supportResponseDialog"));
    const QString title = incident.isEmpty() ? QStringLiteral("Support Comment") : QStringLiteral("Support Response — ") + incident;
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(560);
    auto* column = new QVBoxLayout(dialog);
    auto* titleRow = new QHBoxLayout();
    auto* agent = new QLabel(dialog);
    MaterialIcons::setOn(agent, u"support_agent", kGreenTeal, 22);
    titleRow->addWidget(agent);
    titleRow->addWidget(heading(title, dialog, "titleMedium"), 1);
    column->addLayout(titleRow);
    if (!subject.isEmpty()) column->addWidget(plain(QStringLiteral("Subject: ") + subject, dialog, QStringLiteral("responseSubject")));
    QLabel* note = plain(QStringLiteral("This response will be saved to the incident activity log and emailed to the user in official "
                                        "Velmora enterprise format with company logo, incident details, and support signature."),
                         dialog, QStringLiteral("responseNote"), "bodySmall");
    note->setStyleSheet(QStringLiteral("QLabel { background: #E3F2FD; color: #0D47A1; border-radius: 8px; padding: 8px; }"));
    column->addWidget(note);
    co_return co_await askNote(dialog, column,
                               {.caption = QStringLiteral("Support Comments / Resolution Notes"),
                                .fieldName = QStringLiteral("responseText"),
                                .placeholder = QStringLiteral("Type your official response to the customer here..."),
                                .lines = 6,
                                .cancelName = QStringLiteral("responseCancel"),
                                .acceptText = QStringLiteral("Send Official Response"),
                                .acceptName = QStringLiteral("responseSend"),
                                .acceptIcon = u"send"});
}

}  // namespace

SupportTab::SupportTab(ServiceRegistry& services, PlatformAdminState& state, QWidget* parent)
    : QWidget(parent), services_(services), state_(state) {
    body_ = reviewBody(this, QStringLiteral("supportTab"), QStringLiteral("tickets"), QString::fromLatin1(kEmptyText));
    // The list gets the address of selectedId_, so the selection is kept in one place:
    // showDetail() reads the same string the list works with.
    model_ = cardList(body_, this,
                      {.describe =
                           [](const Json& ticket) {
                               const QString status = R::ticketStatus(ticket);
                               const QString subject = json::has(ticket, "subject") ? t(ticket, "subject") : QStringLiteral("No Subject");
                               return CardText{R::incidentNumber(ticket) + QStringLiteral(" · ") + subject,
                                               R::ticketCaller(ticket) + QStringLiteral(" · ") + R::ticketPriority(ticket),
                                               QStringLiteral("support_agent"), kGreenTeal, R::statusTagText(status),
                                               R::statusTagColor(status)};
                           },
                       .selectedId = &selectedId_,
                       .chosen = [this] { showDetail(); },
                       .retry = [this] { fireAndForget(state_.load()); }});
    refresh();
}

// Restores the selection by id, not by row number: a ticket that moved from row 3 to row 0 is
// still found. The id is copied first because selectedId_ is cleared before reselect() runs.
// Without a match, showDetail() is called here to handle the missing selection.
void SupportTab::refresh() {
    const auto& rows = state_.rows(PlatformAdminState::Tickets);
    const QString keep = selectedId_;
    model_->setAll(&rows);
    body_->showLoad(state_.listState(PlatformAdminState::Tickets), !rows.empty());
    selectedId_.clear();
    if (!body_->reselect(keep, [this](int r) { return t(model_->json(r), "id"); })) showDetail();
}

// Builds the detail page anew from one ticket. Its id, incident number and subject are copied into
// the click handlers, so an action stays with the ticket the page was built for even if the
// selection changes.
void SupportTab::showDetail() {
    const std::optional<int> chosen = body_->chosenRow(!selectedId_.isEmpty());
    if (!chosen) return;
    const Json ticket = model_->json(*chosen);
    const QString id = selectedId_;
    const QString status = R::ticketStatus(ticket);
    const QString incident = R::incidentNumber(ticket);
    QVBoxLayout* c = nullptr;
    QWidget* page = detailPage(QStringLiteral("ticketDetail"), &c);

    QLabel* number = tag(incident, Qt::white, page, QStringLiteral("incidentNumber"));
    number->setStyleSheet(QStringLiteral("QLabel { color: white; background: #263238; border-radius: 6px; padding: 2px 8px;"
                                         " font-family: monospace; font-weight: 700; }"));
    c->addWidget(flowRow(page, {number, tag(R::statusTagText(status), R::statusTagColor(status), page, QStringLiteral("ticketStatus")),
                                tag(R::ticketPriority(ticket), QColor(0xB4, 0x53, 0x09), page, QStringLiteral("ticketPriority")),
                                tag(QStringLiteral("Assignment: Support Desk"), QColor(0x45, 0x5A, 0x64), page)},
                         6));

    auto* caller = new QFrame(page);
    caller->setObjectName(QStringLiteral("callerPanel"));
    // The rule names the object so that it colours this panel only; without a selector the style
    // would also reach the labels inside.
    caller->setStyleSheet(QStringLiteral("#callerPanel { background: #F5F7F8; border-radius: 10px; }"));
    auto* callerRow = new QHBoxLayout(caller);
    auto* who = new QVBoxLayout();
    who->addWidget(plain(QStringLiteral("CALLER / REQUESTER"), caller, {}, "labelSmall"));
    auto* nameRow = new QHBoxLayout();
    auto* person = new QLabel(caller);
    MaterialIcons::setOn(person, u"person", QColor(0x45, 0x5A, 0x64), 16);
    nameRow->addWidget(person);
    QLabel* callerName = heading(R::ticketCaller(ticket), caller, "bodyMedium");
    callerName->setObjectName(QStringLiteral("ticketCaller"));
    nameRow->addWidget(callerName);
    // An empty address would show as a bare pair of brackets, so the label is left out.
    if (const QString email = t(ticket, "contact_email"); !email.isEmpty())
        nameRow->addWidget(plain(QStringLiteral("(") + email + QStringLiteral(")"), caller, QStringLiteral("ticketEmail"), "bodySmall"));
    nameRow->addStretch(1);
    who->addLayout(nameRow);
    callerRow->addLayout(who, 1);
    if (const QString created = t(ticket, "created_at"); !created.isEmpty()) {
        auto* opened = new QVBoxLayout();
        opened->addWidget(plain(QStringLiteral("OPENED"), caller, {}, "labelSmall"));
        opened->addWidget(plain(R::dateOf(created), caller, QStringLiteral("ticketOpened"), "bodySmall"));
        callerRow->addLayout(opened);
    }
    c->addWidget(caller);

    c->addWidget(heading(json::has(ticket, "subject") ? t(ticket, "subject") : QStringLiteral("No Subject"), page));
    QLabel* description = plain(json::has(ticket, "description") ? t(ticket, "description") : QStringLiteral("No description provided."),
                                page, QStringLiteral("ticketDescription"), "bodyMedium", true);
    description->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #CFD8DC; border-radius: 8px; padding: 10px; }"));
    c->addWidget(description);

    const std::vector<Json> comments = json::listOfMapsAt(ticket, "comments");
    if (!comments.empty()) {
        c->addWidget(plain(QStringLiteral("ACTIVITY STREAM / WORK NOTES"), page, {}, "labelSmall"));
        int n = 0;
        for (const Json& comment : comments) {
            const bool support = R::isSupportComment(comment);
            auto* entry = new QFrame(page);
            // The style rule below is built from this name, so each entry needs its own. The third
            // comment becomes comment2, and only the rule for #comment2 paints it.
            entry->setObjectName(QStringLiteral("comment%1").arg(n++));
            entry->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                                     .arg(entry->objectName(), support ? QStringLiteral("#E8F5E9") : QStringLiteral("#F1F3F4")));
            auto* e = new QVBoxLayout(entry);
            auto* head = new QHBoxLayout();
            auto* sign = new QLabel(entry);
            MaterialIcons::setOn(sign, support ? u"support_agent" : u"chat_bubble", support ? kGreenTeal : QColor(0x60, 0x60, 0x60), 16);
            head->addWidget(sign);
            const QString author = json::str(comment, "author");
            // Support entries carry the desk's name whatever author is stored; other entries fall
            // back to User when the author is empty.
            QLabel* name = heading(support ? QStringLiteral("Velmora Support") : (author.isEmpty() ? QStringLiteral("User") : author),
                                   entry, "bodySmall");
            name->setObjectName(QStringLiteral("commentAuthor"));
            head->addWidget(name, 1);
            if (json::has(comment, "created_at")) head->addWidget(plain(R::dateOf(t(comment, "created_at")), entry, {}, "labelSmall"));
            e->addLayout(head);
            e->addWidget(plain(R::commentWords(comment), entry, QStringLiteral("commentWords"), "bodyMedium", true));
            c->addWidget(entry);
        }
    }

    QList<QWidget*> actions;
    // Without the flag there is no button, so updateBusy() has to cope with a page that lacks it.
    if (json::isTrue(ticket, "has_attachment")) {
        QPushButton* attachment = button(QStringLiteral("Attachment"), "outlined", QStringLiteral("attach_file"), page,
                                         QStringLiteral("ticketAttachment"));
        connect(attachment, &QPushButton::clicked, this, [this, id] { fireAndForget(downloadAttachment(id)); });
        actions << attachment;
    }
    auto* stateBox = new QWidget(page);
    auto* stateRow = new QHBoxLayout(stateBox);
    stateRow->setContentsMargins(0, 0, 0, 0);
    auto* stateLabel = new QLabel(QStringLiteral("State: "), stateBox);
    stateRow->addWidget(stateLabel);
    auto* menu = new QComboBox(stateBox);
    menu->setObjectName(QStringLiteral("ticketState"));
    // The label is what the menu shows; the value travels as item data and is what setStatus()
    // sends.
    for (const R::TicketState& s : R::ticketStates()) menu->addItem(QString::fromLatin1(s.label), QString::fromLatin1(s.value));
    // If no entry holds the value from menuState(), findData() gives -1 and the box shows no
    // choice.
    menu->setCurrentIndex(menu->findData(R::menuState(status)));
    stateLabel->setBuddy(menu);
    stateRow->addWidget(menu);
    actions << stateBox;
    // activated comes from the user's choice only, so setCurrentIndex() above sends nothing. It
    // also fires when the entry already shown is picked again.
    connect(menu, &QComboBox::activated, this, [this, id, menu](int i) { fireAndForget(setStatus(id, menu->itemData(i).toString())); });
    // The doubled ampersand shows as a single one; a lone one would mark a shortcut key.
    QPushButton* post = button(QStringLiteral("Post Support Comment && Email"), "filled", QStringLiteral("send"), page,
                               QStringLiteral("postSupportComment"));
    // Read without the No Subject text used on the page, so askResponse() can get an empty string
    // and leave its subject line out.
    const QString subject = t(ticket, "subject");
    connect(post, &QPushButton::clicked, this, [this, id, incident, subject] { fireAndForget(addComment(id, incident, subject)); });
    actions << post;
    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    c->addWidget(divider);
    c->addWidget(flowRow(page, actions));
    // The page has to be in place first, because updateBusy() looks for the controls in
    // body_->detail(). New controls start enabled, so without that call a rebuild during a request
    // would unlock them.
    body_->setDetail(page);
    updateBusy();
}

// Sets the controls of the open page by looking up their keys in busy_. With status:12 in the set,
// ticket 12 has its menu locked but its answer button free, and ticket 13 is not affected. The
// object names and key prefixes must match those used in showDetail() and the three actions.
void SupportTab::updateBusy() {
    QWidget* detail = body_->detail();
    if (!detail || selectedId_.isEmpty()) return;
    if (auto* w = detail->findChild<QComboBox*>(QStringLiteral("ticketState")))
        w->setEnabled(!busy_.contains(QStringLiteral("status:") + selectedId_));
    if (auto* w = detail->findChild<QPushButton*>(QStringLiteral("postSupportComment")))
        w->setEnabled(!busy_.contains(QStringLiteral("comment:") + selectedId_));
    if (auto* w = detail->findChild<QPushButton*>(QStringLiteral("ticketAttachment")))
        w->setEnabled(!busy_.contains(QStringLiteral("attachment:") + selectedId_));
}

// The arguments are taken by value because they are needed after the click handler has returned.
// markBusy() turns the call away if the same ticket already has a state change running.
QCoro::Task<void> SupportTab::setStatus(QString ticketId, QString status) {
    const QString key = QStringLiteral("status:") + ticketId;
    const auto redraw = [this] { updateBusy(); };
    if (!markBusy(busy_, key, redraw)) co_return;
    SupportDeskRepository repository(state_.services());
    // A refused change draws the menu again with the recorded state.
    const bool sent = co_await finishBusyWrite(
        this, busy_, key, repository.setStatus(ticketId, status),
        {.redraw = redraw, .afterSuccess = [this] { return state_.load(); }, .redrawOnFailure = [this] { showDetail(); }});
    if (!sent) co_return;
    // The message shows the sent value in capitals, not the menu's label: a value of closed would
    // read CLOSED.
    snack(this, QStringLiteral("Incident state updated to ") + status.toUpper());
}

// The key is taken before the dialog opens, so a second press cannot open another dialog for the
// same ticket. The tab is checked after the dialog, which may stay open for a long time.
QCoro::Task<void> SupportTab::addComment(QString ticketId, QString incident, QString subject) {
    const QString key = QStringLiteral("comment:") + ticketId;
    const auto redraw = [this] { updateBusy(); };
    if (!markBusy(busy_, key, redraw)) co_return;
    QPointer<SupportTab> self(this);
    const std::optional<QString> text = co_await askResponse(this, incident, subject);
    if (!self) co_return;
    // A cancelled dialog and an empty text are treated alike, and nothing is sent.
    // finishBusyWrite() is not reached on this path, so the key is removed here; left in busy_, it
    // would keep the button locked for this ticket.
    if (!text || text->isEmpty()) {
        busy_.remove(key);
        updateBusy();
        co_return;
    }
    SupportDeskRepository repository(state_.services());
    // Unlike setStatus(), this passes no redrawOnFailure: the answer was typed in the dialog, so
    // the detail page has no changed control to set back.
    const bool sent = co_await finishBusyWrite(this, busy_, key, repository.addComment(ticketId, *text),
                                               {.redraw = redraw, .afterSuccess = [this] { return state_.load(); }});
    if (!sent) co_return;
    snack(this, QStringLiteral("Official support response sent and emailed to customer."));
}

// Only reads from the support desk, so it does without finishBusyWrite() and the reload of state_,
// and releases its key itself.
QCoro::Task<void> SupportTab::downloadAttachment(QString ticketId) {
    const QString key = QStringLiteral("attachment:") + ticketId;
    if (!markBusy(busy_, key, [this] { updateBusy(); })) co_return;
    QPointer<SupportTab> self(this);
    // Fetching and saving form one task, so a single attempt() covers an error in either step. The
    // lambda is kept in a variable because its coroutine uses the captures after resuming, and the
    // lambda object must still exist then.
    const auto fetchAndSave = [&]() -> QCoro::Task<bool> {
        SupportDeskRepository repository(state_.services());
        QByteArray bytes = co_await repository.attachment(ticketId);
        co_return co_await saveDownloadedBytes(services_.get<FileDialogs>(), this, std::move(bytes), R::attachmentFileName(ticketId));
    };
    const Outcome<bool> saved = co_await attempt(fetchAndSave());
    if (!self) co_return;
    busy_.remove(key);
    updateBusy();
    // There are three outcomes: an error is shown, true is confirmed, and false ends without a
    // message.
    if (saved.error) {
        snack(this, errorTextWithoutPrefix(saved.error), true);
    } else if (*saved.value) {
        snack(this, QStringLiteral("Attachment saved."));
    }
}
