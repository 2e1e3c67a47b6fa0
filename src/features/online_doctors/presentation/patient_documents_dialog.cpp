/*
 * Builds the dialog once, in the constructor, from the vector it takes over; nothing refreshes it
 * afterwards. An empty vector gives a line of text, otherwise a list whose rows are real widgets
 * with an icon, the name and two buttons. A click passes a copy of that row's document to the
 * caller's view or download callback, so the dialog itself opens and saves nothing. showEvent
 * picks the size just before the window appears.
 */
#include "features/online_doctors/presentation/patient_documents_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

QString PatientDocumentsDialog::fileName(const Json& document) { return json::str(document, "filename", QStringLiteral("Document")); }

bool PatientDocumentsDialog::isPdfName(const QString& name) { return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

PatientDocumentsDialog::PatientDocumentsDialog(std::vector<Json> documents, DocumentAction view, DocumentAction download, QWidget* parent)
    : QDialog(parent), documents_(std::move(documents)) {
    setObjectName(QStringLiteral("patientDocumentsDialog"));
    setWindowTitle(QStringLiteral("Patient documents"));
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Patient documents"), this);
    AppTheme::applyTextStyle(title, AppTheme::current().text.titleLarge);
    layout->addWidget(title);

    // list_ stays null in this case, so a caller of list() must expect a null pointer when there
    // are no documents.
    if (documents_.empty()) {
        auto* empty = new QLabel(QString::fromLatin1(kEmptyText), this);
        empty->setObjectName(QStringLiteral("documentsEmpty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setWordWrap(true);
        layout->addWidget(empty);
    } else {
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("documentsList"));
        list_->setSelectionMode(QAbstractItemView::NoSelection);
        list_->setFocusPolicy(Qt::NoFocus);
        // The rows are widgets with margins of their own: the theme's item padding would cut them.
        list_->setStyleSheet(QStringLiteral("QListView::item { padding: 0px; }"));
        for (size_t i = 0; i < documents_.size(); ++i) {
            const Json& doc = documents_[i];
            const QString name = fileName(doc);
            auto* row = new QWidget(list_);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(8, 6, 8, 6);
            const bool pdf = isPdfName(name);
            auto* icon = MaterialIcons::label(pdf ? u"file_download" : u"medical_information", pdf ? QColor(0xC62828) : QColor(0x00897B), 22, row);
            icon->setObjectName(pdf ? QStringLiteral("pdfIcon") : QStringLiteral("documentIcon"));
            h->addWidget(icon);
            auto* label = new QLabel(row);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            // Two lines at most: a line spacing of 17 gives 36 pixels. The tool tip carries the
            // whole name when a longer one is cut.
            label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
            label->setText(name);
            label->setToolTip(name);
            h->addWidget(label, 1);
            // Captures by reference, which holds because the lambda runs inside this loop pass.
            // The click handler outlives the pass, so it takes its own copies of the callback and
            // the document.
            auto button = [&](QStringView glyph, const QString& tip, const DocumentAction& action) {
                auto* b = new QToolButton(row);
                b->setIcon(MaterialIcons::icon(glyph, c.primary, 20));
                b->setToolTip(tip);
                b->setAccessibleName(tip + QStringLiteral(": ") + name);
                b->setObjectName(tip == QLatin1String("View document") ? QStringLiteral("viewDocument") : QStringLiteral("downloadDocument"));
                b->setAutoRaise(true);
                const Json d = doc;
                connect(b, &QToolButton::clicked, this, [action, d] {
                    // An empty std::function would throw when called, so a missing callback makes
                    // the button do nothing.
                    if (action) action(d);
                });
                h->addWidget(b);
            };
            button(u"visibility", QStringLiteral("View document"), view);
            button(u"download", QStringLiteral("Download file"), download);
            auto* item = new QListWidgetItem(list_);
            // Measured once the style has sized the buttons, and with room for a name of two
            // lines: a hint taken earlier cut the names and squeezed the buttons to slivers.
            row->ensurePolished();
            const int lines = label->fontMetrics().lineSpacing() * 2 + 2;
            // With a line spacing of 17 and margins of 6 and 6, the row gets at least 36 + 12 = 48
            // pixels, more if its own hint or a button needs it.
            int height = qMax(row->sizeHint().height(), lines + h->contentsMargins().top() + h->contentsMargins().bottom());
            for (QToolButton* b : row->findChildren<QToolButton*>()) {
                b->ensurePolished();
                height = qMax(height, b->sizeHint().height() + h->contentsMargins().top() + h->contentsMargins().bottom());
            }
            item->setSizeHint(QSize(row->sizeHint().width(), height));
            list_->setItemWidget(item, row);
        }
        layout->addWidget(list_, 1);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void PatientDocumentsDialog::showEvent(QShowEvent* event) {
    // Nine tenths of the window's width, within the screen.
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    int width = window ? window->width() * 9 / 10 : 720;
    // A parent 1000 pixels wide gives 900, no parent gives 720. On a screen with 1366 available
    // pixels the cap is 1326.
    if (const QScreen* s = screen()) width = qMin(width, s->availableGeometry().width() - 40);
    // The floor of 320 is applied last, so it wins over the screen cap; the height is the hint
    // plus 40, cut at 560.
    resize(qMax(320, width), qMin(sizeHint().height() + 40, 560));
    QDialog::showEvent(event);
}
