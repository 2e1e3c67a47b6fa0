#include "features/patients/presentation/patient_case_history_sheet.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/line_icons.h"
#include "features/patients/presentation/record_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kIndigo(0xFF4338CA);
const QColor kDarkTeal(0xFF0F766E);

QLabel* heading(const QString& text, QWidget* parent) {
    QLabel* label = RecordWidgets::coloured(text, QStringLiteral("labelMedium"), AppTheme::current().colors.onSurfaceVariant, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(f);
    return label;
}

}  // namespace

PatientCaseHistorySheet::WeightLook PatientCaseHistorySheet::weightLook(const Json& weight) {
    const qint64 w = weight.is_null() ? 2 : json::toInteger(weight, 2);
    if (weight.is_null() || w == 2) return {QStringLiteral("Important"), QColor(0xFFCCFBF1)};
    if (w == 1) return {QStringLiteral("Minor"), QColor(0xFFE5E7EB)};
    if (w == 3) return {QStringLiteral("Keynote"), QColor(0xFFFEF3C7)};
    return {QStringLiteral("Important"), QColor(0xFFE5E7EB)};
}

QString PatientCaseHistorySheet::notesText(const Json& entry) {
    const QString notes = json::str(entry, "narrative_notes");
    if (!notes.trimmed().isEmpty()) return notes;
    return QStringLiteral("Chief complaint: ") + json::str(entry, "chief_complaint", QStringLiteral("General Consultation")) +
           QStringLiteral("\nNo additional narrative notes recorded.");
}

QString PatientCaseHistorySheet::medicineLine(const Json& m) {
    QString line = QStringLiteral("• ") + json::str(m, "remedy_name") + QLatin1Char(' ') + json::str(m, "potency") +
                   QStringLiteral(" | ") + json::str(m, "dosage");
    const QString instructions = json::str(m, "instructions");
    if (!instructions.isEmpty()) line += QStringLiteral(" (") + instructions + QStringLiteral(")");
    return line;
}

QCoro::Task<void> PatientCaseHistorySheet::show(QWidget* anyWidget, ServiceRegistry& services, QString clinicId, QString patientId,
                                                QString patientName, QString uniqueId, bool isOnline) {
    auto* sheet = new PatientCaseHistorySheet(services, std::move(clinicId), std::move(patientId), std::move(patientName),
                                              std::move(uniqueId), isOnline);
    co_await BottomSheet::open(anyWidget, sheet, SheetHeights{0.85, 0.5, 0.95});
}

PatientCaseHistorySheet::PatientCaseHistorySheet(ServiceRegistry& services, QString clinicId, QString patientId, QString patientName,
                                                 QString uniqueId, bool isOnline, QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)), patientId_(std::move(patientId)) {
    setObjectName(QStringLiteral("patientCaseHistorySheet"));
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 12);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(8);
    QLabel* name = RecordWidgets::text(patientName, QStringLiteral("titleLarge"), this, QStringLiteral("historyPatientName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    nameRow->addWidget(name);
    QLabel* badge = RecordWidgets::text(uniqueId, QStringLiteral("labelMedium"), this, QStringLiteral("historyUniqueId"));
    badge->setStyleSheet(QStringLiteral("background-color: %1; color: white; border-radius: 6px; padding: 2px 8px; font-weight: 700;")
                             .arg(AppTheme::cssColor(isOnline ? kIndigo : kDarkTeal)));
    nameRow->addWidget(badge, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    titles->addLayout(nameRow);
    QLabel* kind = RecordWidgets::coloured(isOnline ? QStringLiteral("Online Teleconsultation Case History (Strict Doctor Isolation)")
                                                    : QStringLiteral("In-Person Clinic Case Taking & Narrative Notes"),
                                           QStringLiteral("bodySmall"), c.onSurfaceVariant, this, QStringLiteral("historyKind"));
    kind->setWordWrap(true);
    titles->addWidget(kind);
    head->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("historyClose"));
    close->setIcon(LineIcons::icon(LineIcon::Close, c.onSurfaceVariant, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    body_ = new QStackedWidget(this);
    body_->addWidget(RecordWidgets::progressPage(body_, QStringLiteral("historyLoading")));
    const RecordWidgets::ErrorPage error = RecordWidgets::errorPage(body_, QStringLiteral("historyError"));
    errorPage_ = error.page;
    errorText_ = error.text;
    body_->addWidget(errorPage_);
    connect(error.retry, &QPushButton::clicked, this, [this] {
        body_->setCurrentIndex(0);
        fireAndForget(load());
    });
    emptyPage_ = RecordWidgets::emptyState(RecordIcon::Notes, 48, QStringLiteral("No prior case history recorded"),
                                           QStringLiteral("Clinical notes and selected rubrics will appear here once recorded."), body_,
                                           QStringLiteral("historyEmpty"));
    body_->addWidget(emptyPage_);
    auto* scroll = new QScrollArea(body_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    listPage_ = scroll;
    auto* list = new QWidget(scroll);
    listLayout_ = new QVBoxLayout(list);
    listLayout_->setContentsMargins(0, 4, 4, 8);
    listLayout_->setSpacing(16);
    scroll->setWidget(list);
    body_->addWidget(listPage_);
    layout->addWidget(body_, 1);

    connect(close, &QToolButton::clicked, this, [this] { BottomSheet::close(this); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { BottomSheet::close(this); });
    setFocusPolicy(Qt::StrongFocus);

    fireAndForget(load());
}

QCoro::Task<void> PatientCaseHistorySheet::load() {
    QPointer<PatientCaseHistorySheet> self(this);
    const QString path = ApiPath::clinic(clinicId_, QStringLiteral("/appointments/patients/") + ApiPath::segment(patientId_) +
                                                        QStringLiteral("/history"));
    auto outcome = co_await attempt(services_.get<ApiClient>().get(path));
    if (!self) co_return;
    if (outcome.error) {
        errorText_->setText(QStringLiteral("Could not load clinical history: ") + errorText(outcome.error));
        showError();
        co_return;
    }
    if (!outcome.value->is_object()) {
        errorText_->setText(QStringLiteral("Could not load clinical history: the server's reply was not understood."));
        showError();
        co_return;
    }
    entries_ = json::listOfMapsAt(*outcome.value, "history");
    showEntries();
}

void PatientCaseHistorySheet::showError() {
    body_->setCurrentWidget(errorPage_);
    FormKeys::focusNow(errorPage_->findChild<QPushButton*>());
}

void PatientCaseHistorySheet::showEntries() {
    if (entries_.empty()) {
        body_->setCurrentWidget(emptyPage_);
        return;
    }
    for (size_t i = 0; i < entries_.size(); ++i) listLayout_->addWidget(tile(entries_[i], i == 0, listLayout_->parentWidget()));
    listLayout_->addStretch(1);
    body_->setCurrentWidget(listPage_);
}

QWidget* PatientCaseHistorySheet::tile(const Json& entry, bool expanded, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    QFrame* card = RecordWidgets::card(parent, QStringLiteral("historyTile"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ClickCard(card);
    header->setObjectName(QStringLiteral("historyTileHeader"));
    header->setStyleSheet(QStringLiteral("ClickCard { background: transparent; border-radius: 14px; }"
                                         "ClickCard[focused=\"true\"] { border: 2px solid %1; }")
                              .arg(AppTheme::cssColor(c.primary)));
    auto* headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(14, 12, 14, 12);
    headRow->setSpacing(12);
    auto* icon = new QLabel(header);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(LineIcons::pixmap(LineIcon::MedicalInfo, c.primary, 20));
    icon->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 18px;").arg(AppTheme::cssColor(c.primaryContainer)));
    headRow->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* title = RecordWidgets::text(json::str(entry, "chief_complaint", QStringLiteral("General Consultation")),
                                        QStringLiteral("titleSmall"), header, QStringLiteral("historyTileTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    texts->addWidget(RecordWidgets::coloured(json::str(entry, "created_at") + QStringLiteral(" · Status: ") +
                                                 json::str(entry, "status", QStringLiteral("draft")).toUpper(),
                                             QStringLiteral("bodySmall"), c.onSurfaceVariant, header, QStringLiteral("historyTileSubtitle")));
    headRow->addLayout(texts, 1);
    auto* arrow = RecordIcons::label(RecordIcon::ArrowDropDown, c.onSurfaceVariant, 24, header);
    headRow->addWidget(arrow);
    layout->addWidget(header);

    auto* details = new QWidget(card);
    details->setObjectName(QStringLiteral("historyTileDetails"));
    auto* d = new QVBoxLayout(details);
    d->setContentsMargins(16, 0, 16, 16);
    d->setSpacing(8);
    auto* divider = new QFrame(details);
    divider->setFrameShape(QFrame::HLine);
    d->addWidget(divider);
    d->addWidget(heading(QStringLiteral("CHIEF COMPLAINT & NARRATIVE NOTES"), details));
    QLabel* notes = RecordWidgets::text(notesText(entry), QStringLiteral("bodyMedium"), details, QStringLiteral("historyNotes"));
    notes->setWordWrap(true);
    notes->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 10px; padding: 10px;")
                             .arg(AppTheme::cssColor(AppTheme::withOpacity(c.onSurface, 0.04))));
    d->addWidget(notes);
    d->addWidget(heading(QStringLiteral("SELECTED RUBRICS"), details));
    const std::vector<Json> rubrics = json::listOfMapsAt(entry, "rubrics");
    if (rubrics.empty()) {
        d->addWidget(RecordWidgets::coloured(QStringLiteral("No repertory rubrics attached to this case."), QStringLiteral("bodySmall"),
                                             c.onSurfaceVariant, details, QStringLiteral("historyNoRubrics")));
    } else {
        auto* chips = new QWidget(details);
        auto* flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const Json& rubric : rubrics) {
            const WeightLook look = weightLook(json::at(rubric, "weight"));
            QLabel* chip = RecordWidgets::text(json::str(rubric, "label", QStringLiteral("Rubric")) + QStringLiteral(" (") + look.label +
                                                   QStringLiteral(")"),
                                               QStringLiteral("labelMedium"), chips, QStringLiteral("historyRubric"));
            chip->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 8px; padding: 3px 8px;").arg(AppTheme::cssColor(look.color)));
            flow->addWidget(chip);
        }
        d->addWidget(chips);
    }
    const std::vector<Json> prescriptions = json::listOfMapsAt(entry, "prescriptions");
    if (!prescriptions.empty()) {
        d->addWidget(heading(QStringLiteral("PRESCRIBED REMEDIES"), details));
        for (const Json& rx : prescriptions) {
            auto* box = new QFrame(details);
            box->setObjectName(QStringLiteral("historyPrescription"));
            box->setStyleSheet(QStringLiteral("QFrame#historyPrescription { background-color: #FFEFF6FF; border-radius: 10px; }"));
            auto* b = new QVBoxLayout(box);
            b->setContentsMargins(12, 10, 12, 10);
            b->setSpacing(4);
            QLabel* code = RecordWidgets::text(QStringLiteral("Slip Code: ") + json::str(rx, "prescription_code", QStringLiteral("RX")),
                                               QStringLiteral("labelLarge"), box, QStringLiteral("historySlipCode"));
            QFont f = code->font();
            f.setBold(true);
            code->setFont(f);
            b->addWidget(code);
            for (const Json& m : json::listOfMapsAt(rx, "medicines")) {
                QLabel* line = RecordWidgets::text(medicineLine(m), QStringLiteral("bodyMedium"), box, QStringLiteral("historyMedicine"));
                line->setWordWrap(true);
                b->addWidget(line);
            }
            d->addWidget(box);
        }
    }
    layout->addWidget(details);
    details->setVisible(expanded);
    connect(header, &ClickCard::clicked, details, [details] { details->setVisible(!details->isVisible()); });
    return card;
}
