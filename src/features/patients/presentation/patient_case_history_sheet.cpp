/*
 * Builds a sheet with a patient's name above a stack of four pages (loading, error, empty, list)
 * and fills it from the repository. The constructor starts load as its last act; load ends in
 * showError or showEntries, which pick the page, unless the sheet has gone by then. The retry
 * button returns to the loading page and runs load again with the stored ids. The static helpers
 * only shape JSON into labels and text and touch none of the sheet's state.
 */
#include "features/patients/presentation/patient_case_history_sheet.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "features/patients/data/patient_repository.h"
#include "features/patients/presentation/case_history_model.h"
#include "features/patients/presentation/record_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kIndigo(0xFF4338CA);
const QColor kDarkTeal(0xFF0F766E);

}  // namespace

// A null weight is treated as 2. Weights 1, 2 and 3 have a look of their own; any other number,
// such as 5, is labelled like 2 but coloured like 1.
PatientCaseHistorySheet::WeightLook PatientCaseHistorySheet::weightLook(const Json& weight) {
    const qint64 w = weight.is_null() ? 2 : json::toInteger(weight, 2);
    if (weight.is_null() || w == 2) return {QStringLiteral("Important"), QColor(0xFFCCFBF1)};
    if (w == 1) return {QStringLiteral("Minor"), QColor(0xFFE5E7EB)};
    if (w == 3) return {QStringLiteral("Keynote"), QColor(0xFFFEF3C7)};
    return {QStringLiteral("Important"), QColor(0xFFE5E7EB)};
}

QString PatientCaseHistorySheet::notesText(const Json& entry) {
    const QString notes = json::str(entry, "narrative_notes");
    // Trimming is for the test alone: notes of nothing but spaces count as missing, while real
    // notes are returned with their own spacing and line breaks.
    if (!notes.trimmed().isEmpty()) return notes;
    return QStringLiteral("Chief complaint: ") + json::str(entry, "chief_complaint", QStringLiteral("General Consultation")) +
           QStringLiteral("\nNo additional narrative notes recorded.");
}

QString PatientCaseHistorySheet::medicineLine(const Json& m) {
    // The space and the bar are added whatever the fields hold; the brackets depend on there being
    // instructions. A full record reads "• Arnica 30C | 4 pills (before meals)".
    QString line = QStringLiteral("• ") + json::str(m, "remedy_name") + QLatin1Char(' ') + json::str(m, "potency") +
                   QStringLiteral(" | ") + json::str(m, "dosage");
    const QString instructions = json::str(m, "instructions");
    if (!instructions.isEmpty()) line += QStringLiteral(" (") + instructions + QStringLiteral(")");
    return line;
}

QCoro::Task<void> PatientCaseHistorySheet::show(QWidget* anyWidget, ServiceRegistry& services, QString clinicId, QString patientId,
                                                QString patientName, QString uniqueId, bool isOnline) {
    // The request is already under way before the sheet is opened, because the constructor starts
    // it. The services are held by reference and must outlive the sheet.
    auto* sheet = new PatientCaseHistorySheet(services, std::move(clinicId), std::move(patientId), std::move(patientName),
                                              std::move(uniqueId), isOnline);
    co_await BottomSheet::open(anyWidget, sheet, SheetHeights{0.85, 0.5, 0.95});
}

// Name, unique id and isOnline go into the header here and are not kept. The two ids are stored
// because load needs them again on a retry; isOnline changes the wording and the badge colour, not
// the request.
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
    close->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    body_ = new QStackedWidget(this);
    // The loading page has to be added first: a stacked widget starts on its first page, and the
    // retry handler returns to it by index 0. The other pages are reached by pointer, so their
    // order is free.
    body_->addWidget(RecordWidgets::progressPage(body_, QStringLiteral("historyLoading")));
    const FailurePage error = failurePage(body_, QStringLiteral("historyError"));
    errorPage_ = error.page;
    errorText_ = error.text;
    body_->addWidget(errorPage_);
    connect(error.retry, &QPushButton::clicked, this, [this] {
        body_->setCurrentIndex(0);
        fireAndForget(load());
    });
    emptyPage_ = RecordWidgets::emptyState(u"notes", 48, QStringLiteral("No prior case history recorded"),
                                           QStringLiteral("Clinical notes and selected rubrics will appear here once recorded."), body_,
                                           QStringLiteral("historyEmpty"));
    body_->addWidget(emptyPage_);
    model_ = new CaseHistoryModel(this);
    list_ = new CaseHistoryList(body_);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setModel(model_);
    listPage_ = list_;
    body_->addWidget(listPage_);
    layout->addWidget(body_, 1);

    connect(close, &QToolButton::clicked, this, [this] { BottomSheet::close(this); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits Escape to when the focus is on the sheet or a widget inside it, so the key keeps its
    // meaning elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { BottomSheet::close(this); });
    setFocusPolicy(Qt::StrongFocus);

    // Comes last because load ends by using the pages, the model and the list, which must exist by
    // then.
    fireAndForget(load());
}

QCoro::Task<void> PatientCaseHistorySheet::load() {
    // The sheet can be closed and destroyed while the request runs. The pointer then turns null,
    // and it has to be tested before any member is touched after the co_await.
    QPointer<PatientCaseHistorySheet> self(this);
    auto outcome = co_await attempt(PatientRepository(services_).caseHistory(clinicId_, patientId_));
    if (!self) co_return;
    if (outcome.error) {
        errorText_->setText(QStringLiteral("Could not load clinical history: ") + errorText(outcome.error));
        showError();
        co_return;
    }
    // A reply of the wrong shape is reported as a failure, so that it does not pass for a patient
    // without history.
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
    // Done after the page switch, since a button on a hidden page cannot take the focus.
    FormKeys::focusNow(errorPage_->findChild<QPushButton*>());
}

void PatientCaseHistorySheet::showEntries() {
    // The model is filled before the empty check, so it matches entries_ in both cases; the check
    // then keeps the code below from asking for row 0 of an empty list.
    model_->setEntries(entries_);
    if (entries_.empty()) {
        body_->setCurrentWidget(emptyPage_);
        return;
    }
    // Tabbing into the list lands on the first case, the one shown open.
    list_->selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
    body_->setCurrentWidget(listPage_);
}
