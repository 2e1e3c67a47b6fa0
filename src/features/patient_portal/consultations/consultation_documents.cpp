/*
 * Shows a patient the documents attached to one consultation and lets them view, download, add and
 * remove files. showPatientDocsDialog loads the list, opens the dialog and disposes of it
 * afterwards. An upload that sent something and a successful removal both end in refresh, which
 * replaces documents_, lets rebuildList recreate the rows and then calls onChanged_. The work runs
 * in coroutines started by button clicks, so the dialog may be gone after a co_await; a QPointer
 * taken at the start is tested before members are touched again. uploading_ blocks a second
 * upload, and syncUpload must follow each change to it.
 */
#include "features/patient_portal/consultations/consultation_documents.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/protected_file_opener.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/consultations/consultation_records.h"
#include "features/patient_portal/data/portal_repository.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kTeal(0x00897B);
const QColor kRed(0xD32F2F);
const QColor kGreen(0x2E7D32);

// Returned by value and used as a temporary inside a co_await expression. The temporary lives
// until that whole expression ends, so the opener stays alive while its view or download is
// suspended.
ProtectedFileOpener openerOf(ServiceRegistry& s) { return ProtectedFileOpener(s); }

// File names come from outside, and a QLabel left on automatic format may render text that looks
// like markup. Fixing the format to plain text shows such a name literally.
QLabel* plain(const QString& text, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

}  // namespace

namespace patient_consultations {

QString documentName(const Json& d) {
    const QString name = json::str(d, "filename");
    return name.isEmpty() ? QStringLiteral("Report Document") : name;
}

// Separate from documentName because the result is set inside a sentence: without a filename the
// question reads "remove "this file"?" instead of naming a "Report Document".
QString removalName(const Json& d) {
    const QString name = json::str(d, "filename");
    return name.isEmpty() ? QStringLiteral("this file") : name;
}

// Judged by the name alone, ignoring case: "Scan.PDF" counts as a PDF, while a document without a
// filename does not and gets the image icon.
bool isPdfDocument(const Json& d) { return json::str(d, "filename").toLower().endsWith(QLatin1String(".pdf")); }

// Works on its own copies of the repository, id and file list, so the run does not depend on the
// dialog that started it. With three files of which the second is too large, onSkip is called once
// and the result is 2.
QCoro::Task<int> sendReports(PortalRepository repository, QString appointmentId, QList<PickedFile> files,
                             std::function<void(const QString&)> onSkip) {
    int sent = 0;
    for (PickedFile& file : files) {
        // The size is known before the contents are read, so a large file is never loaded.
        const qint64 size = !file.bytes.isEmpty() || file.path.isEmpty() ? file.bytes.size() : QFileInfo(file.path).size();
        // A file of exactly kMaxReportBytes is still sent. Skipping moves on to the next file,
        // whereas an unreadable file or a failed upload ends the run.
        if (size > kMaxReportBytes) {
            if (onSkip) onSkip(file.name);
            continue;
        }
        QByteArray bytes = std::move(file.bytes);
        // A picked file may carry its contents or just a path. The disk is read only when no bytes
        // came with it, and this happens per file, so the contents of later files are not read
        // while earlier ones upload.
        if (bytes.isEmpty() && !file.path.isEmpty()) {
            QFile f(file.path);
            // The exception leaves the coroutine through co_return's place, so the count of files
            // already sent is lost to the caller and attempt() reports an error instead.
            if (!f.open(QIODevice::ReadOnly)) throw PlainError(QStringLiteral("Could not read ") + file.name + QLatin1Char('.'));
            bytes = f.readAll();
        }
        MultipartFile part;
        part.bytes = std::move(bytes);
        part.fileName = file.name;
        part.contentType = documentContentType(file.name);
        co_await repository.uploadConsultationDocument(appointmentId, std::move(part));
        // Reached only when the upload did not throw, so skipped and failed files are not counted.
        ++sent;
    }
    co_return sent;
}

}  // namespace patient_consultations

namespace pc = patient_consultations;

// Expects documents that are already loaded; nothing is fetched here. The registry is kept as a
// reference and must outlive the dialog, while the id, documents and callback are moved into
// members.
ConsultationDocumentsDialog::ConsultationDocumentsDialog(ServiceRegistry& services, QString appointmentId,
                                                         std::vector<Json> documents, std::function<void()> onChanged,
                                                         QWidget* parent)
    : QDialog(parent), services_(services), repository_(services), appointmentId_(std::move(appointmentId)),
      documents_(std::move(documents)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("consultationDocumentsDialog"));
    setWindowTitle(QStringLiteral("Reports & Documents"));
    setMaximumWidth(kMaxWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->addWidget(MaterialIcons::label(u"menu_book", kTeal, 26, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    QLabel* title = plain(QStringLiteral("Reports & Documents"), this);
    AppTheme::applyTextStyle(title, AppTheme::current().text.titleLarge);
    titles->addWidget(title);
    QLabel* sub = plain(QStringLiteral("Upload or remove files shared with doctor"), this);
    sub->setStyleSheet(QStringLiteral("color: #607D8B;"));
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    layout->addLayout(head);

    upload_ = new QPushButton(this);
    upload_->setObjectName(QStringLiteral("uploadReports"));
    upload_->setMinimumHeight(40);
    // A clicked() slot cannot await, so the coroutine is started and left to finish by itself. The
    // row buttons in rebuildList do the same.
    connect(upload_, &QPushButton::clicked, this, [this] { fireAndForget(uploadNewFiles()); });
    layout->addWidget(upload_);

    // The order in which pages are added matters: rebuildList selects index 0 for the empty notice
    // and index 1 for the list.
    body_ = new QStackedWidget(this);
    auto* empty = new QWidget(body_);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setAlignment(Qt::AlignCenter);
    auto* cloud = MaterialIcons::label(u"download", QColor(0x90A4AE), 44, empty);
    cloud->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(cloud);
    QLabel* none = plain(QStringLiteral("No documents or reports uploaded yet."), empty);
    none->setObjectName(QStringLiteral("documentsEmpty"));
    none->setAlignment(Qt::AlignCenter);
    QFont bold = none->font();
    bold.setBold(true);
    none->setFont(bold);
    emptyLayout->addWidget(none);
    QLabel* hint = plain(QStringLiteral("Upload lab tests, previous prescriptions, or photos for your doctor."), empty);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(hint);
    body_->addWidget(empty);
    list_ = new QListWidget(body_);
    list_->setObjectName(QStringLiteral("documentsList"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setMaximumHeight(kMaxListHeight);
    // The rows are widgets with margins of their own: the theme's item padding would cut them.
    list_->setStyleSheet(QStringLiteral("QListView::item { padding: 0px; }"));
    body_->addWidget(list_);
    layout->addWidget(body_, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("documentsClose"));
    // Close rejects the dialog, so its result code says nothing about whether files changed.
    // Callers learn of changes through onChanged_.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The button has no text or icon and the stack has no chosen page until these two calls run.
    // They come before resize so that sizeHint() measures the real content.
    syncUpload();
    rebuildList();
    resize(kMaxWidth, qMin(sizeHint().height() + 20, 620));
    upload_->setFocus();
}

// Derives the button's enabled state, text and icon from uploading_ alone, so it can be called at
// any time and repeated without harm.
void ConsultationDocumentsDialog::syncUpload() {
    upload_->setEnabled(!uploading_);
    if (uploading_) {
        upload_->setText(QStringLiteral("Uploading..."));
        upload_->setIcon(MaterialIcons::icon(u"refresh", QColor(0x607D8B), 18));
    } else {
        upload_->setText(QStringLiteral("Upload Reports (PDF / Image)"));
        upload_->setIcon(MaterialIcons::icon(u"download", Qt::white, 18));
    }
    // Copied from the visible text so that a screen reader also hears the change to
    // "Uploading...".
    upload_->setAccessibleName(upload_->text());
}

// Rebuilds the list from documents_ instead of patching single rows, so it must run after
// documents_ is replaced. An empty vector just switches to the notice page.
void ConsultationDocumentsDialog::rebuildList() {
    list_->clear();
    body_->setCurrentIndex(documents_.empty() ? 0 : 1);
    const AppColors& c = AppTheme::current().colors;
    for (const Json& doc : documents_) {
        const QString name = pc::documentName(doc);
        auto* row = new QWidget(list_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 6, 8, 6);
        const bool pdf = pc::isPdfDocument(doc);
        auto* icon = MaterialIcons::label(pdf ? u"file_download" : u"medical_information", pdf ? kRed : kTeal, 24, row);
        icon->setObjectName(pdf ? QStringLiteral("pdfIcon") : QStringLiteral("imageIcon"));
        h->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* label = plain(QString(), row);
        label->setObjectName(QStringLiteral("documentName"));
        // Cuts the name to 260 pixels using the label's own font, so a long name cannot widen the
        // row. The tooltip keeps the full name.
        label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, 260));
        label->setToolTip(name);
        texts->addWidget(label);
        QLabel* shared = plain(QStringLiteral("Shared with Doctor"), row);
        shared->setStyleSheet(QStringLiteral("color: #2E7D32; font-size: 11px;"));
        texts->addWidget(shared);
        h->addLayout(texts, 1);
        // Captures row, layout and name by reference, which is sound because it is called only
        // within this pass of the loop. The accessible name includes the file name, since
        // otherwise the buttons of different rows would sound alike.
        auto button = [&](QStringView glyph, const QColor& colour, const QString& tip, const char* objectName) {
            auto* b = new QToolButton(row);
            b->setIcon(MaterialIcons::icon(glyph, colour, 20));
            b->setToolTip(tip);
            b->setAccessibleName(tip + QStringLiteral(": ") + name);
            b->setObjectName(QString::fromLatin1(objectName));
            b->setAutoRaise(true);
            h->addWidget(b);
            return b;
        };
        // The click handlers hold their own copy. A reference into documents_ would dangle once
        // refresh replaces the vector.
        const Json d = doc;
        connect(button(u"visibility", c.primary, QStringLiteral("View file"), "viewFile"), &QToolButton::clicked, this,
                [this, d] { fireAndForget(viewDoc(d)); });
        connect(button(u"download", c.primary, QStringLiteral("Download file"), "downloadFile"), &QToolButton::clicked, this,
                [this, d] { fireAndForget(downloadDoc(d)); });
        connect(button(u"close", kRed, QStringLiteral("Remove document"), "removeDocument"), &QToolButton::clicked, this,
                [this, d] { fireAndForget(removeDoc(d)); });
        auto* item = new QListWidgetItem(list_);
        // Measured once the style has sized the two lines and the buttons; a hint taken before
        // made the name and "Shared with Doctor" overlap.
        row->ensurePolished();
        const QMargins m = h->contentsMargins();
        int height = label->sizeHint().height() + shared->sizeHint().height() + m.top() + m.bottom();
        // The row is as tall as the tallest of its two text lines, its buttons and its own size
        // hint, with the margins added to the first two.
        for (QToolButton* b : row->findChildren<QToolButton*>()) height = qMax(height, b->sizeHint().height() + m.top() + m.bottom());
        item->setSizeHint(QSize(row->sizeHint().width(), qMax(height, row->sizeHint().height())));
        list_->setItemWidget(item, row);
    }
    // Reserves about 58 pixels a row up to the cap: three documents give 3 * 58 + 4 = 178, while
    // six would give 352 and are held at 320, after which the list scrolls.
    list_->setMinimumHeight(qMin(kMaxListHeight, int(documents_.size()) * 58 + 4));
}

void ConsultationDocumentsDialog::say(const QString& text, const QColor& colour) {
    MessageOptions o;
    o.background = colour;
    MessageBar::show(this, text, std::move(o));
}

// uploading_ is tested twice because it is set only after the picker returns: another call may
// have started uploading while this one was waiting for a choice. Cancelling the picker yields an
// empty list and changes nothing.
QCoro::Task<void> ConsultationDocumentsDialog::uploadNewFiles() {
    if (uploading_) co_return;
    QPointer<ConsultationDocumentsDialog> self(this);
    QList<PickedFile> files =
        co_await services_.get<FileDialogs>().pickFiles(this, QStringLiteral("Upload reports"), pc::kReportExtensions, true);
    if (!self || files.isEmpty() || uploading_) co_return;
    uploading_ = true;
    syncUpload();
    // The callback captures the QPointer, not this, because a file can be skipped after the dialog
    // has been destroyed; the message is then dropped.
    auto outcome = co_await attempt(pc::sendReports(repository_, appointmentId_, std::move(files), [self](const QString& name) {
        if (self) MessageBar::showError(self, name + QStringLiteral(" is larger than 10 MB and was skipped."));
    }));
    if (!self) co_return;
    // Cleared before the outcome is examined, so the button becomes usable again after a failure
    // as well as after a success.
    uploading_ = false;
    syncUpload();
    if (!outcome.ok()) {
        say(QStringLiteral("Upload failed: ") + errorText(outcome.error), kRed);
        co_return;
    }
    const int sent = *outcome.value;
    // Zero means that every picked file was too large. Each was already reported through the
    // callback, and the server's list has not changed, so no reload is needed.
    if (sent <= 0) co_return;
    say(QString::number(sent) + (sent == 1 ? QStringLiteral(" report") : QStringLiteral(" reports")) +
            QStringLiteral(" uploaded for your doctor."),
        kTeal);
    co_await refresh();
}

// Takes the document by value because the row it came from may be rebuilt while the question or
// the request is pending. The row disappears through refresh, not by editing documents_ here.
QCoro::Task<void> ConsultationDocumentsDialog::removeDoc(Json document) {
    QPointer<ConsultationDocumentsDialog> self(this);
    const QString name = pc::removalName(document);
    const int answer = co_await showAlert(
        this, QStringLiteral("Remove Report?"),
        QStringLiteral("Are you sure you want to remove \"") + name +
            QStringLiteral("\"?\n\nThis file will be permanently deleted and removed from your consulting doctor's view."),
        {{QStringLiteral("Cancel"), false}, {QStringLiteral("Remove File"), true}});
    // 1 is the position of "Remove File" in the button list above. Reordering those buttons means
    // changing this test too; other answers leave the document alone.
    if (!self || answer != 1) co_return;
    auto outcome = co_await attempt(
        repository_.removeConsultationDocument(appointmentId_, json::str(document, "id")));
    if (!self) co_return;
    if (!outcome.ok()) {
        say(QStringLiteral("Could not remove file: ") + errorText(outcome.error), kRed);
        co_return;
    }
    say(QLatin1Char('"') + name + QStringLiteral("\" has been removed from your consultation."), kTeal);
    co_await refresh();
}

// A failed reload is silent: the previous rows stay and onChanged_ is not called. On success the
// callback runs last, after documents_ and the rows already agree.
QCoro::Task<void> ConsultationDocumentsDialog::refresh() {
    QPointer<ConsultationDocumentsDialog> self(this);
    auto outcome = co_await attempt(repository_.consultationDocuments(appointmentId_));
    if (!self || !outcome.ok()) co_return;
    documents_ = std::move(*outcome.value);
    rebuildList();
    if (onChanged_) onChanged_();
}

QCoro::Task<void> ConsultationDocumentsDialog::viewDoc(Json document) {
    QPointer<ConsultationDocumentsDialog> self(this);
    // The opener names the local copy itself, from the bytes; the uploaded name is only offered
    // when the file has to be saved instead.
    auto result = co_await attempt(openerOf(services_).view(this, json::str(document, "url"), pc::documentName(document)));
    if (self && result.error) MessageBar::showError(self, errorText(result.error));
}

QCoro::Task<void> ConsultationDocumentsDialog::downloadDoc(Json document) {
    QPointer<ConsultationDocumentsDialog> self(this);
    // Prefers the dedicated download link and falls back to the viewing link when the document has
    // none.
    const QString link = json::str(document, "download_url", json::str(document, "url"));
    auto result = co_await attempt(openerOf(services_).download(this, link, pc::documentName(document)));
    if (self && result.error) MessageBar::showError(self, errorText(result.error));
}

// Takes the registry by reference, so it must outlive the whole call. The caller widget is tracked
// because it can be destroyed during loading; in that case, or when it is null, neither a dialog
// nor a message appears.
QCoro::Task<void> showPatientDocsDialog(ServiceRegistry& services, QString appointmentId, QWidget* caller,
                                        std::function<void()> onChanged) {
    QPointer<QWidget> where(caller);
    auto outcome = co_await attempt(PortalRepository(services).consultationDocuments(appointmentId));
    if (!where) co_return;
    if (!outcome.ok()) {
        MessageBar::showError(where, QStringLiteral("Could not load reports: ") + errorText(outcome.error));
        co_return;
    }
    auto* dialog = new ConsultationDocumentsDialog(services, appointmentId, std::move(*outcome.value), std::move(onChanged), where);
    // The dialog is a child of the caller and is deleted with it, possibly while still open. The
    // guard prevents a second deletion, and deleteLater waits for the event loop instead of
    // destroying the dialog in the middle of its own event handling.
    QPointer<ConsultationDocumentsDialog> guard(dialog);
    co_await openDialog(dialog);
    if (guard) guard->deleteLater();
}
