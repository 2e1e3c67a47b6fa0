/*
 * Shows the applications held by PlatformAdminState as a card list with a detail page, and sends
 * the decisions made there. refresh() puts the state's rows into the list and restores the
 * selection; showDetail() builds the page for the selected row and ties its buttons to the
 * coroutines. decide() sends a decision and has the state load again, while documents() opens a
 * dialog whose rows start download(). selectedId_ is shared with the card list, and busy_ links
 * decide() to the buttons through updateBusy(). The tab can be destroyed while a coroutine waits,
 * so they watch it through a QPointer.
 */
#include "features/admin/presentation/verifications_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/download_bytes_io.h"
#include "core/platform/platform_services.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "features/admin/data/admin_records.h"
#include "features/admin/data/platform_admin_repositories.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/platform_admin_state.h"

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

namespace {

// The id is the key for everything here: the card list's selection, the entries in busy_ and the
// repository calls.
QString idOf(const Json& app) { return json::text(json::at(app, "id")); }

// The comment of a hold or a rejection; none when the dialog is cancelled.
QCoro::Task<std::optional<QString>> askComment(QWidget* parent, const QString& title) {
    // titledDialog fills in this pointer, and askNote then adds its field and buttons to that
    // layout.
    QVBoxLayout* column = nullptr;
    QPointer<QDialog> dialog = titledDialog(parent, QStringLiteral("decisionDialog"), title, 0, &column);
    co_return co_await askNote(dialog, column,
                               {.caption = QStringLiteral("Comment / reason"),
                                .fieldName = QStringLiteral("decisionComment"),
                                .cancelName = QStringLiteral("decisionCancel"),
                                .acceptText = QStringLiteral("Save"),
                                .acceptName = QStringLiteral("decisionSave")});
}

}  // namespace

VerificationsTab::VerificationsTab(ServiceRegistry& services, PlatformAdminState& state, QWidget* parent)
    : QWidget(parent), services_(services), state_(state) {
    body_ = reviewBody(this, QStringLiteral("verificationsTab"), QStringLiteral("applications"), QString::fromLatin1(kEmptyText));
    // The list gets the address of selectedId_, not a copy. This class itself only clears that
    // member, so a non-empty id arrives through this pointer.
    model_ = cardList(body_, this,
                      {.describe =
                           [](const Json& app) {
                               const bool student = AdminRecords::applicationIsStudent(app);
                               return CardText{AdminRecords::applicationTitle(app), AdminRecords::applicationSubtitle(app),
                                               student ? QStringLiteral("school") : QStringLiteral("pending_actions"),
                                               student ? QColor(0x7C, 0x3A, 0xED) : QColor(0x00, 0x69, 0x5C),
                                               student ? QStringLiteral("STUDENT") : QStringLiteral("DOCTOR"),
                                               student ? QColor(0x7C, 0x3A, 0xED) : QColor(0x00, 0x69, 0x5C)};
                           },
                       .selectedId = &selectedId_,
                       .idOf = idOf,
                       .chosen = [this] { showDetail(); },
                       .retry = [this] { fireAndForget(state_.load()); }});
    refresh();
}

void VerificationsTab::refresh() {
    // Keep this a reference: setAll() below takes its address, and a local copy would be gone once
    // refresh() returns.
    const auto& rows = state_.rows(PlatformAdminState::Applications);
    // Copied before the member is cleared below, otherwise there would be nothing left to look for
    // in the new rows.
    const QString keep = selectedId_;
    model_->setAll(&rows);
    body_->showLoad(state_.listState(PlatformAdminState::Applications), !rows.empty());
    selectedId_.clear();
    // Rows may have moved or gone since the last load, so the old selection is looked up by id and
    // not by row number. If no row has that id, for instance because a decided application is no
    // longer returned, showDetail() runs with nothing selected.
    if (!body_->reselect(keep, [this](int r) { return idOf(model_->json(r)); })) showDetail();
}

void VerificationsTab::showDetail() {
    const std::optional<int> chosen = body_->chosenRow(!selectedId_.isEmpty());
    // With no chosen row there is no application to draw, so no page is built.
    if (!chosen) return;
    const Json app = model_->json(*chosen);
    // The handlers below capture this copy, so a click acts on the application the page was built
    // for even if selectedId_ changes later.
    const QString id = selectedId_;
    QVBoxLayout* c = nullptr;
    QWidget* page = detailPage(QStringLiteral("applicationDetail"), &c);
    c->addWidget(heading(AdminRecords::applicationTitle(app), page));
    c->addWidget(plain(AdminRecords::applicationSubtitle(app), page, QStringLiteral("applicationSubtitle"), "bodySmall"));
    // Captures locals by reference, which holds because it is called only within this method and
    // never stored.
    const auto row = [&](const QString& label, const QString& value, const QString& name) {
        c->addWidget(plain(label + QStringLiteral(": ") + value, page, name));
    };
    row(QStringLiteral("Phone"), json::text(json::at(app, "phone")), QStringLiteral("applicationPhone"));
    row(QStringLiteral("Type"),
        AdminRecords::applicationIsStudent(app) ? QStringLiteral("Student") : QStringLiteral("Doctor / Practitioner"),
        QStringLiteral("applicationType"));
    // College and semester get a line only when they have text, while phone and type are shown for
    // each application.
    if (const QString college = json::text(json::at(app, "college_details")); !college.isEmpty())
        row(QStringLiteral("College"), college, QStringLiteral("applicationCollege"));
    if (const QString semester = json::text(json::at(app, "current_semester")); !semester.isEmpty())
        row(QStringLiteral("Semester"), semester, QStringLiteral("applicationSemester"));

    QPushButton* docs = button(QStringLiteral("View / Download Documents"), "outlined", QStringLiteral("folder"), page,
                               QStringLiteral("viewDocuments"));
    QPushButton* hold = button(QStringLiteral("Hold"), "outlined", {}, page, QStringLiteral("holdApplication"));
    QPushButton* reject = button(QStringLiteral("Reject"), "outlined", {}, page, QStringLiteral("rejectApplication"));
    reject->setStyleSheet(QStringLiteral("QPushButton { color: #C62828; }"));
    QPushButton* approve = button(QStringLiteral("Approve"), "filled", {}, page, QStringLiteral("approveApplication"));
    c->addSpacing(6);
    c->addWidget(flowRow(page, {docs, hold, reject, approve}));
    connect(docs, &QPushButton::clicked, this, [this, id] { fireAndForget(documents(id)); });
    connect(hold, &QPushButton::clicked, this, [this, id] { fireAndForget(decide(id, QStringLiteral("on_hold"))); });
    connect(reject, &QPushButton::clicked, this, [this, id] { fireAndForget(decide(id, QStringLiteral("rejected"))); });
    connect(approve, &QPushButton::clicked, this, [this, id] { fireAndForget(decide(id, QStringLiteral("approved"))); });
    // The page has to be in place before updateBusy(), which looks for the buttons in
    // body_->detail(). New buttons start enabled, so without that call, drawing the page again
    // during a pending decision would let a second one start.
    body_->setDetail(page);
    updateBusy();
}

void VerificationsTab::updateBusy() {
    QWidget* detail = body_->detail();
    if (!detail) return;
    // Only the selected application counts. While A's decision is pending, selecting B gives
    // enabled buttons, and returning to A gives disabled ones.
    const bool busy = busy_.contains(selectedId_);
    // These must match the object names given in showDetail(). The documents button is left out,
    // so documents can still be opened during a decision.
    for (const char* name : {"holdApplication", "rejectApplication", "approveApplication"}) {
        if (auto* b = detail->findChild<QPushButton*>(QString::fromLatin1(name))) b->setEnabled(!busy);
    }
}

// Runs one decision from click to reload: mark the application busy, ask for a comment unless it
// is an approval, send, then report. The strings are taken by value because the coroutine outlives
// the click handler that started it.
QCoro::Task<void> VerificationsTab::decide(QString applicationId, QString status) {
    const auto redraw = [this] { updateBusy(); };
    // The decision's buttons stay off while its comment is asked for, so no second decision starts.
    if (!markBusy(busy_, applicationId, redraw)) co_return;
    QPointer<VerificationsTab> self(this);
    QString comment;
    // An approval skips the dialog and is sent with an empty comment.
    if (status != QLatin1String("approved")) {
        const std::optional<QString> typed = co_await askComment(
            this, status == QLatin1String("rejected") ? QStringLiteral("Reject application") : QStringLiteral("Hold application"));
        // The tab may have been destroyed while the dialog was open, so this check must come
        // before busy_ or redraw is touched.
        if (!self) co_return;
        if (!typed) {
            // A cancelled dialog never reaches finishBusyWrite, so the mark is taken off here.
            // Without this the application's buttons would stay disabled.
            busy_.remove(applicationId);
            redraw();
            co_return;
        }
        comment = *typed;
    }
    // Lives in the coroutine's frame, so it is still there while the request made from it is
    // awaited.
    VerificationRepository repository(state_.services());
    const bool sent = co_await finishBusyWrite(this, busy_, applicationId, repository.decide(applicationId, status, comment),
                                               {.redraw = redraw, .afterSuccess = [this] { return state_.load(); }});
    if (!sent) co_return;
    snack(this, AdminRecords::decisionMessage(status));
}

QCoro::Task<void> VerificationsTab::documents(QString applicationId) {
    QPointer<VerificationsTab> self(this);
    // Selecting another application or a refresh can replace the detail page during the request.
    // The QPointer then turns null and the button is simply not enabled again.
    QPointer<QPushButton> opener = body_->detail() ? body_->detail()->findChild<QPushButton*>(QStringLiteral("viewDocuments")) : nullptr;
    if (opener) opener->setEnabled(false);
    VerificationRepository repository(state_.services());
    // A failed request arrives as docs.error, so it can be reported after the button has been
    // enabled again.
    const Outcome<std::vector<Json>> docs = co_await attempt(repository.documents(applicationId));
    if (!self) co_return;
    if (opener) opener->setEnabled(true);
    if (docs.error) {
        snack(this, QStringLiteral("Could not load documents: ") + errorTextWithoutPrefix(docs.error), true);
        co_return;
    }

    QVBoxLayout* column = nullptr;
    QPointer<QDialog> dialog = titledDialog(this, QStringLiteral("documentsDialog"), QStringLiteral("Submitted Documents"), 520, &column);
    if (docs.value->empty()) {
        column->addWidget(plain(QStringLiteral("No documents uploaded."), dialog, QStringLiteral("noDocuments")));
    }
    // Numbers the object names from zero: the first row has documentName0 and downloadDocument0.
    int n = 0;
    for (const Json& doc : *docs.value) {
        auto* line = new QWidget(dialog);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 4, 0, 4);
        auto* clip = new QLabel(line);
        MaterialIcons::setOn(clip, u"attach_file", QColor(0x60, 0x60, 0x60), 18);
        row->addWidget(clip);
        row->addWidget(plain(AdminRecords::documentTitle(doc), line, QStringLiteral("documentName%1").arg(n)), 1);
        QPushButton* get = button(QStringLiteral("Download"), "tonal", QStringLiteral("download"), line,
                                  QStringLiteral("downloadDocument%1").arg(n));
        get->setAccessibleName(QStringLiteral("Download ") + AdminRecords::documentTitle(doc));
        row->addWidget(get);
        // The document is captured by value, since docs belongs to this coroutine. The button
        // pointer is good at the moment of the click, and download() guards it from then on.
        connect(get, &QPushButton::clicked, this, [this, applicationId, doc, get] { fireAndForget(download(applicationId, doc, get)); });
        column->addWidget(line);
        ++n;
    }
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("documentsClose"));
    // Close has the reject role, so pressing it emits rejected, which closes the dialog and lets
    // the wait below end.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    co_await openDialog(dialog);
    // The dialog may already be gone when the wait ends, hence the check. Nothing after the wait
    // touches the tab.
    if (dialog) dialog->deleteLater();
}

QCoro::Task<void> VerificationsTab::download(QString applicationId, Json document, QPushButton* pressed) {
    QPointer<VerificationsTab> self(this);
    // The button belongs to the documents dialog, which can be closed and deleted during the
    // download. The name hides the button() helper inside this method.
    QPointer<QPushButton> button(pressed);
    if (button) button->setEnabled(false);
    // Captures by reference, so it must be awaited before download() ends, as it is below; the
    // locals it uses live in this coroutine's frame until then.
    const auto fetchAndSave = [&]() -> QCoro::Task<bool> {
        VerificationRepository repository(state_.services());
        QByteArray bytes = co_await repository.documentBytes(json::text(json::at(document, "download_path")));
        QWidget* parent = button ? button->window() : static_cast<QWidget*>(this);
        co_return co_await saveDownloadedBytes(services_.get<FileDialogs>(), parent, std::move(bytes),
                                               AdminRecords::documentFileName(document, applicationId));
    };
    // Fetching and saving share one attempt, so a failure in either leads to the same message.
    const Outcome<bool> saved = co_await attempt(fetchAndSave());
    // Comes before the check on the tab because the button has its own guard.
    if (button) button->setEnabled(true);
    if (!self) co_return;
    // There are three outcomes: an error is reported, true confirms the save, and false without an
    // error shows nothing.
    if (saved.error) {
        snack(this, QStringLiteral("Could not download document: ") + errorTextWithoutPrefix(saved.error), true);
    } else if (*saved.value) {
        snack(this, QStringLiteral("Document saved successfully."));
    }
}
