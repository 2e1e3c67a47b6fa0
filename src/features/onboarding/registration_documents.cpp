// The later steps of the application wizards: the details cards, the documents, the submission
// and the success page.

#include "features/onboarding/registration_wizard.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "features/auth/presentation/sign_in_widgets.h"
#include "features/onboarding/data/registration_repository.h"
#include "features/onboarding/registration_widgets.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace RegistrationUi;

namespace {

const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);
const QColor kGreen(0xFF16A34A);
const QColor kErrorRed(0xFFC62828);

QString kiloBytes(qint64 size) { return QString::number(static_cast<double>(size) / 1024.0, 'f', 1); }

// A file's format as its leading bytes show it. unknown is in neither accepted set in typeProblem,
// so such content is refused whatever the file is called.
enum class Kind { pdf, jpeg, png, webp, unknown };

// Looks at content only. Signatures must sit at byte 0, apart from the WEBP mark: RIFF is a
// container shared with other formats such as WAV, so bytes 8 to 11 are compared as well, which
// needs at least 12 bytes. Shorter or empty input falls through to unknown.
Kind sniff(const QByteArray& head) {
    if (head.startsWith("%PDF")) return Kind::pdf;
    if (head.startsWith("\xFF\xD8\xFF")) return Kind::jpeg;
    if (head.startsWith("\x89PNG")) return Kind::png;
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return Kind::webp;
    return Kind::unknown;
}

// Photo slots take webp but not pdf, the other slots pdf but not webp. The list serves both as the
// picker's filter and as the extension test in typeProblem, which has a matching split by content;
// a new format has to be added in both places and to sniff.
QStringList extensionsFor(bool photo) {
    return photo ? QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}
                 : QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("pdf")};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Later steps and documents

void RegistrationWizard::buildLaterSteps() {
    // The steps are built once; later calls leave the cards, and whatever was typed into them, as
    // they are.
    if (laterSteps_) return;
    laterSteps_ = new QWidget(column_);
    laterSteps_->setObjectName(QStringLiteral("laterSteps"));
    auto* col = new QVBoxLayout(laterSteps_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(18);
    for (QWidget* card : details_->buildCards(laterSteps_, *checks_)) col->addWidget(card);

    SectionCard docs = sectionCard(laterSteps_, QStringLiteral("documentsCard"), config_.documentsTitle, details_->documentsSubtitle(),
                                   glyph(Glyph::Upload, config_.accent, 24), config_.accent);
    // rebuildDocumentTiles works through these three pointers, and a null documentsCard_ is its
    // sign that there is nothing to rebuild yet. They must be set before the call at the end.
    documentsCard_ = docs.card;
    documentsSubtitle_ = docs.subtitle;
    tilesLayout_ = docs.body;
    col->addWidget(documentsCard_);

    submitButton_ = new ProgressButton(config_.submitText, laterSteps_);
    submitButton_->setObjectName(QStringLiteral("submitButton"));
    submitButton_->setProperty("role", "primary");
    submitButton_->setBusyText(config_.busyText);
    submitButton_->setIdleIcon(glyph(Glyph::Send, Qt::white, 18));
    submitButton_->setCursor(Qt::PointingHandCursor);
    col->addWidget(submitButton_);
    connect(submitButton_, &QPushButton::clicked, this, [this] {
        // submit reports the problems it expects in the page itself; this handler only logs an
        // exception that escapes it.
        fireAndForget(submit(), [](std::exception_ptr) { qWarning("The application could not be handled."); });
    });
    // Return in a one-line field of the details submits; pick fields open their list instead.
    for (QLineEdit* field : laterSteps_->findChildren<QLineEdit*>()) {
        if (field->isReadOnly()) continue;
        connect(field, &QLineEdit::returnPressed, submitButton_, [this] {
            if (submitButton_->isEnabled()) submitButton_->click();
        });
    }

    // Taking the locked panel's own index puts the new steps directly above it. If the panel is
    // not in the layout, indexOf gives -1 and insertWidget appends at the end.
    const int at = columnLayout_->indexOf(lockedPanel_);
    columnLayout_->insertWidget(at, laterSteps_);
    rebuildDocumentTiles();
}

// Throws away the tiles and builds one for each slot the details now ask for. files_ is left alone
// and is keyed by field name, so a document picked earlier shows as filled again when its slot is
// still there or comes back.
void RegistrationWizard::rebuildDocumentTiles() {
    if (!documentsCard_) return;
    // Deletion waits for the event loop, so a frame is not destroyed while a signal from one of
    // its own buttons may still be running. Clearing tiles_ right after keeps refreshTiles away
    // from the doomed widgets.
    for (const UploadTile& t : tiles_) t.frame->deleteLater();
    tiles_.clear();
    documentsSubtitle_->setText(details_->documentsSubtitle());
    for (const DocumentSlot& slot : details_->documentSlots()) {
        UploadTile t;
        t.slot = slot;
        t.frame = new QFrame(documentsCard_);
        t.frame->setObjectName(slot.field + QStringLiteral("Tile"));
        t.frame->setAttribute(Qt::WA_StyledBackground, true);
        auto* row = new QHBoxLayout(t.frame);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        t.leading = new QLabel(t.frame);
        t.leading->setObjectName(slot.field + QStringLiteral("Leading"));
        t.leading->setFixedSize(44, 44);
        t.leading->setAlignment(Qt::AlignCenter);
        row->addWidget(t.leading, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        t.title = label(QString(), t.frame, slot.field + QStringLiteral("Title"), 14, 700, kInk);
        texts->addWidget(t.title);
        // refreshTiles casts the subtitle to ElidedLabel under this same setting, so the two
        // branches must stay in step with it.
        if (config_.removableDocuments) {
            auto* elided = new ElidedLabel(t.frame);
            elided->setObjectName(slot.field + QStringLiteral("Subtitle"));
            elided->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(css(kMuted)));
            t.subtitle = elided;
        } else {
            t.subtitle = label(QString(), t.frame, slot.field + QStringLiteral("Subtitle"), 12, 400, kMuted);
        }
        texts->addWidget(t.subtitle);
        row->addLayout(texts, 1);
        t.pick = new QPushButton(QStringLiteral("Upload"), t.frame);
        t.pick->setObjectName(slot.field + QStringLiteral("Upload"));
        t.pick->setProperty("role", "outlined");
        t.pick->setCursor(Qt::PointingHandCursor);
        row->addWidget(t.pick, 0, Qt::AlignVCenter);
        // The click handlers outlive this loop, so they hold their own copy of the field name and
        // not a reference to the slot.
        const QString field = slot.field;
        connect(t.pick, &QPushButton::clicked, this, [this, field] {
            fireAndForget(pickFile(field), [](std::exception_ptr) { qWarning("A document could not be picked."); });
        });
        if (config_.removableDocuments) {
            t.remove = new QPushButton(t.frame);
            t.remove->setObjectName(slot.field + QStringLiteral("Remove"));
            t.remove->setProperty("role", "text");
            t.remove->setIcon(glyph(Glyph::Delete, kErrorRed, 20));
            t.remove->setIconSize(QSize(20, 20));
            t.remove->setToolTip(QStringLiteral("Remove"));
            t.remove->setCursor(Qt::PointingHandCursor);
            row->addWidget(t.remove, 0, Qt::AlignVCenter);
            // Only the entry in files_ goes; the file on disk is untouched. The tile stays and
            // refreshTiles turns it back to its empty state.
            connect(t.remove, &QPushButton::clicked, this, [this, field] {
                files_.remove(field);
                refreshTiles();
            });
        }
        tilesLayout_->addWidget(t.frame);
        tiles_.append(t);
    }
    refreshTiles();
}

// Redraws the existing tiles from files_ and loading_ without creating or deleting widgets, so it
// must run after each change to either. There are two looks: with removableDocuments off, a filled
// tile shows the file name as its title and offers Change; with it on, the slot title stays and
// Upload gives way to Remove.
void RegistrationWizard::refreshTiles() {
    const QColor a = config_.accent;
    for (const UploadTile& t : tiles_) {
        const auto it = files_.constFind(t.slot.field);
        const bool filled = it != files_.cend();
        const bool doctorStyle = !config_.removableDocuments;
        // The selector names the frame because QLabel is itself a QFrame: a bare QFrame rule would
        // draw the border around the labels inside the tile too.
        QString frameStyle = QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                 .arg(t.frame->objectName(), filled && doctorStyle ? QStringLiteral("#F0FDF4") : QStringLiteral("#F8FAFC"),
                                      filled ? QStringLiteral("#86EFAC") : QStringLiteral("#E2E8F0"));
        t.frame->setStyleSheet(frameStyle);

        // Leading picture: a thumbnail of a picked photo, else a round badge.
        QPixmap leading;
        // The thumbnail is null when the picked photo could not be decoded; the tile then falls
        // back to the green check badge.
        if (filled && doctorStyle && t.slot.photo && !it->thumbnail.isNull()) {
            leading = it->thumbnail;
        } else {
            const bool green = filled;
            const QColor fg = green ? Qt::white : a;
            QIcon icon;
            if (filled) icon = glyph(Glyph::Check, fg, 22);
            else if (t.slot.photo) icon = doctorStyle ? glyph(Glyph::Camera, fg, 22) : glyph(Glyph::AddPhoto, fg, 22);
            else icon = glyph(Glyph::Upload, fg, 22);
            // 88 device pixels at ratio 2 make a 44 by 44 picture, the size of the label. The
            // painter then works in those logical units: a 22 wide icon at offset 11 leaves 11 on
            // each side. The fill is needed because a new pixmap starts with undefined content.
            leading = QPixmap(88, 88);
            leading.setDevicePixelRatio(2.0);
            leading.fill(Qt::transparent);
            // The painter ends with this block, before the pixmap is handed to the label; a pixmap
            // should not be shared while it is still being painted on.
            QPainter p(&leading);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(green ? kGreen : tint(a, 0.12));
            p.drawEllipse(QRectF(0, 0, 44, 44));
            icon.paint(&p, QRect(11, 11, 22, 22));
        }
        t.leading->setPixmap(leading);

        if (doctorStyle) {
            t.title->setText(filled ? it->name : t.slot.title);
            // Red is kept for a mandatory slot that is still empty; an optional empty one has the
            // muted colour.
            const bool warn = !filled && t.slot.mandatory;
            t.subtitle->setText(filled ? QStringLiteral("Ready to submit (%1 KB)").arg(kiloBytes(it->size)) : t.slot.hint);
            t.subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;")
                                          .arg(warn ? css(kErrorRed) : filled ? QStringLiteral("#15803D") : css(kMuted)));
            t.pick->setText(filled ? QStringLiteral("Change") : QStringLiteral("Upload"));
            t.pick->setEnabled(!loading_);
        } else {
            t.title->setText(t.slot.title);
            // Both values go in with a single arg call, so a percent sign and digit in a file
            // name, as in "50%2.pdf", is not taken for a placeholder.
            const QString sub = filled ? QStringLiteral("%1 (%2 KB)").arg(it->name, kiloBytes(it->size)) : t.slot.hint;
            static_cast<ElidedLabel*>(t.subtitle)->setFullText(sub);
            // Exactly one of the two buttons shows at a time, so replacing a document here means
            // removing it first.
            t.pick->setVisible(!filled);
            if (t.remove) t.remove->setVisible(filled);
        }
    }
}

// Returns an empty string when the file is acceptable, else the message to show. Name and content
// must both be on the slot's list, but they are not compared with each other: PNG bytes named
// scan.jpg pass. "Scan.final.PDF" gives "pdf"; a name without a dot gives no extension and is
// refused, where section alone would return the whole name and let a file called just "pdf"
// through.
QString RegistrationWizard::typeProblem(const QByteArray& head, const QString& fileName, bool photo) {
    const QString ext = fileName.contains(QLatin1Char('.')) ? fileName.section(QLatin1Char('.'), -1).toLower() : QString();
    const Kind kind = sniff(head);
    const bool kindOk = photo ? (kind == Kind::jpeg || kind == Kind::png || kind == Kind::webp)
                              : (kind == Kind::jpeg || kind == Kind::png || kind == Kind::pdf);
    if (extensionsFor(photo).contains(ext) && kindOk) return {};
    return photo ? QStringLiteral("Please choose a JPG, PNG or WEBP image.") : QStringLiteral("Please choose a PDF, JPG or PNG file.");
}

// Takes the field by value because the coroutine outlives the click, and the handler holding the
// string may go with its tile meanwhile. files_ changes only at the very end, so a cancelled or
// refused pick leaves the earlier document in place.
QCoro::Task<void> RegistrationWizard::pickFile(QString field) {
    QPointer<RegistrationWizard> self(this);
    // The slot is copied out, as the list it comes from is a temporary. A field that is no longer
    // offered ends the pick before a dialog opens.
    std::optional<DocumentSlot> slot;
    for (const DocumentSlot& s : details_->documentSlots()) {
        if (s.field == field) slot = s;
    }
    if (!slot) co_return;
    const QList<PickedFile> picked =
        co_await services_.get<FileDialogs>().pickFiles(this, slot->title, extensionsFor(slot->photo), false);
    // The wizard may have been closed while the dialog was open, so self is tested before any
    // member is used.
    if (!self || picked.isEmpty()) co_return;
    const PickedFile& file = picked.first();
    if (file.bytes.size() > kMaxDocumentBytes) {
        snack(QStringLiteral("File must be under 10 MB."), true);
        co_return;
    }
    // 16 bytes are enough, since the longest signature test reads 12.
    if (const QString problem = typeProblem(file.bytes.left(16), file.name, slot->photo); !problem.isEmpty()) {
        snack(problem, true);
        co_return;
    }
    PickedDocument doc;
    doc.name = file.name;
    doc.path = file.path;
    doc.size = file.bytes.size();
    // A file on disk is read again when the application goes out; only a picker without paths
    // leaves the bytes to be kept.
    if (doc.path.isEmpty()) doc.bytes = file.bytes;
    if (slot->photo) {
        QPixmap image;
        // An image that cannot be decoded is still accepted; it merely has no thumbnail.
        if (image.loadFromData(file.bytes)) {
            // Scales until the shorter side is 88, then cuts the middle square. A 400 by 200 photo
            // becomes 176 by 88, and the copy starts at x = 44, y = 0.
            const QPixmap filled = image.scaled(88, 88, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            QPixmap thumb = filled.copy((filled.width() - 88) / 2, (filled.height() - 88) / 2, 88, 88);
            thumb.setDevicePixelRatio(2.0);
            doc.thumbnail = thumb;
        }
    }
    files_.insert(field, doc);
    refreshTiles();
}

// Returns nullopt on success, else the message for the user; out may hold partial or refused data
// then and must not be used. Kept bytes were checked when picked, whereas a file on disk may have
// changed since, so its size and type are tested again.
std::optional<QString> RegistrationWizard::readForUpload(const PickedDocument& document, const DocumentSlot& slot, QByteArray& out) {
    if (document.path.isEmpty()) {
        out = document.bytes;
        return std::nullopt;
    }
    const QString gone = QStringLiteral("\"%1\" can no longer be read. Please upload it again.").arg(document.name);
    QFile file(document.path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return gone;
    // Tested before reading, so a file that has grown huge is not loaded into memory.
    if (file.size() > kMaxDocumentBytes) return QStringLiteral("\"%1\": File must be under 10 MB.").arg(document.name);
    // Asking for one byte beyond the limit exposes a file that grows after the size test: the
    // result is then longer than kMaxDocumentBytes and is refused below.
    out = file.read(kMaxDocumentBytes + 1);
    // A file that is now empty is reported like a missing one.
    if (out.isEmpty() || file.error() != QFileDevice::NoError) return gone;
    if (out.size() > kMaxDocumentBytes) return QStringLiteral("\"%1\": File must be under 10 MB.").arg(document.name);
    if (const QString problem = typeProblem(out.left(16), document.name, slot.photo); !problem.isEmpty()) {
        return QStringLiteral("\"%1\": %2").arg(document.name, problem);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Submission

QCoro::Task<void> RegistrationWizard::submit() {
    // Blocks a second send while one is running and after one has succeeded. Nothing suspends
    // between here and the point where loading_ is set, so two quick clicks cannot both get
    // through.
    if (loading_ || submitted_) co_return;
    QPointer<RegistrationWizard> self(this);
    if (!identityVerified_) {
        snack(QStringLiteral("Please verify both your email address and mobile phone number first."), true);
        co_return;
    }
    if (!checks_->run()) co_return;
    const auto filled = [this](const QString& field) { return files_.contains(field); };
    // missingDocument answers with the message to show, or an empty string when nothing required
    // is lacking.
    if (const QString missing = details_->missingDocument(filled); !missing.isEmpty()) {
        snack(missing, true);
        co_return;
    }

    // One snapshot supplies both the common fields and those the details append, so they describe
    // the same input.
    const Applicant a = applicant();
    MultipartFields fields;
    fields.append(QStringLiteral("full_name"), a.fullName);
    fields.append(QStringLiteral("email"), a.email);
    fields.append(QStringLiteral("phone_number"), a.phone);
    fields.append(QStringLiteral("password"), a.password);
    fields.append(QStringLiteral("otp_code"), a.emailCode);
    fields.append(QStringLiteral("phone_otp_code"), a.phoneCode);
    details_->appendFields(fields, a);

    QList<MultipartFile> parts;
    const QList<DocumentSlot> slots = details_->documentSlots();
    // The details choose what is sent, not files_, which can still hold documents for slots no
    // longer asked for.
    for (const QString& field : details_->sentDocuments(filled)) {
        const PickedDocument& doc = files_[field];
        DocumentSlot slot;
        for (const DocumentSlot& s : slots) {
            if (s.field == field) slot = s;
        }
        QByteArray bytes;
        // One unreadable document stops the whole application. loading_ is not set yet, so there
        // is no busy state to undo.
        if (const auto problem = readForUpload(doc, slot, bytes)) {
            snack(*problem, true);
            co_return;
        }
        parts.append(MultipartFile{bytes, doc.name, field, contentTypeFor(doc.name)});
    }

    // Set only once all the local checks and file reads are through, so the early returns above
    // need no cleanup. From here on, each path on which the wizard still exists must clear it
    // again.
    loading_ = true;
    refresh();
    const Outcome<Json> reply = co_await attempt(
        RegistrationRepository(services_).submitApplication(fields, parts));
    // The wizard can be destroyed while the request is under way; the reply is then dropped
    // without touching a member.
    if (!self) co_return;
    loading_ = false;
    // The form and the picked documents are kept, so the user can correct the input and send
    // again.
    if (reply.error) {
        snack(errorText(reply.error), true);
        refresh();
        co_return;
    }
    // Never reset here, so the guard at the top of submit refuses a repeat of an accepted
    // application.
    submitted_ = true;
    showSuccessPage();
}

// Builds the closing page from the texts the details supply and makes it the current page of the
// stack. The wizard's own pages are not removed.
void RegistrationWizard::showSuccessPage() {
    const SuccessPage content = details_->successPage(applicant(), AppConfig::supportEmail());
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("successPage"));
    const ScrollColumn frame = scrollColumn(page, 560, QMargins(0, 0, 0, 0), QMargins(16, 32, 16, 32));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame.scroll);
    frame.content->setObjectName(QStringLiteral("successScrollContent"));
    // This stretch and its twin after the card centre the card vertically when the page is taller
    // than its content.
    frame.layout->addStretch(1);
    auto* card = new QFrame(frame.column);
    card->setObjectName(QStringLiteral("successCard"));
    card->setProperty("stepCard", true);
    card->setAttribute(Qt::WA_StyledBackground, true);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(28, 30, 28, 28);
    col->setSpacing(14);
    auto* badge = new QLabel(card);
    badge->setFixedSize(76, 76);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of 38 is half of the 76 pixel side, which makes the square label a circle.
    badge->setStyleSheet(QStringLiteral("background: #DCFCE7; border-radius: 38px;"));
    badge->setPixmap(glyph(Glyph::Check, kGreen, 40).pixmap(40, 40));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = label(content.title, card, QStringLiteral("successTitle"), 21, 800, kInk);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* message = label(content.message, card, QStringLiteral("successMessage"), 14, 400, QColor(0xFF334155));
    message->setAlignment(Qt::AlignCenter);
    col->addWidget(message);
    auto* panel = new QFrame(card);
    panel->setObjectName(QStringLiteral("successPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("QFrame#successPanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(css(tint(config_.accent, 0.06)), css(tint(config_.accent, 0.22))));
    auto* pcol = new QVBoxLayout(panel);
    pcol->setContentsMargins(14, 12, 14, 12);
    pcol->setSpacing(6);
    pcol->addWidget(label(content.panelTitle, panel, QStringLiteral("successPanelTitle"), 14, 800, config_.accent));
    for (int i = 0; i < content.panelLines.size(); ++i) {
        pcol->addWidget(label(content.panelLines.at(i), panel, QStringLiteral("successLine%1").arg(i), 13, 500, QColor(0xFF334155)));
    }
    col->addWidget(panel);
    auto* button = new QPushButton(content.button, card);
    button->setObjectName(QStringLiteral("returnToSignInButton"));
    button->setProperty("role", "primary");
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &RegistrationWizard::leave);
    col->addWidget(button);
    frame.layout->addWidget(card);
    frame.layout->addStretch(1);

    successPage_ = page;
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    // Comes after the page switch, because a button on a hidden page cannot hold the keyboard
    // focus.
    FormKeys::focusNow(button);
}

// Closes the wizard only if it is the top page, or sits inside it, and another page lies beneath.
// Otherwise the sign-in screen is pushed, provided the configuration can make one; without a
// navigator nothing happens.
void RegistrationWizard::leave() {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    QWidget* top = nav->currentPage();
    if (nav->canPop() && top && (top == this || top->isAncestorOf(this))) {
        SignInUi::closePage(this);
        return;
    }
    // Opened from an entry link with nothing beneath: the sign-in it names comes up instead.
    if (config_.makeSignInScreen) SignInUi::pushPage(this, config_.makeSignInScreen(services_), QStringLiteral("login"));
}
