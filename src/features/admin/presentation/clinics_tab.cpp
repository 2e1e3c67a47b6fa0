/*
 * Shows the platform's clinics as a card list and, for the chosen clinic, a tree of its patients
 * with their cases and prescriptions. The clinic rows belong to a shared PlatformAdminState that
 * ClinicsTab merely displays, whereas each ClinicDetailsView fetches its own clinic's details when
 * created. Inside that view, load stores the reply, fill turns it into tree items, and
 * updateRevoke matches the revoke button to the selected patient. Revoking a patient's access ends
 * with another load, so the tree then reflects the server's answer.
 */
#include "features/admin/presentation/clinics_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/admin/data/admin_records.h"
#include "features/admin/data/platform_admin_repositories.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/platform_admin_state.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

using namespace AdminWidgets;

namespace {

// These roles are set on the top-level patient items alone. Code starting from a nested row must
// climb to its top ancestor before reading them.
constexpr int kPatientIdRole = Qt::UserRole + 1;
constexpr int kActiveRole = Qt::UserRole + 2;

QString t(const Json& map, std::string_view key) { return json::text(json::at(map, key)); }

// Makes a read-only tree entry whose tooltip repeats the full text, which helps when a long line
// is cut off. The caller passes it to appendRow, which takes ownership.
QStandardItem* item(const QString& text, bool bold = false) {
    auto* i = new QStandardItem(text);
    i->setEditable(false);
    i->setToolTip(text);
    if (bold) {
        QFont f = i->font();
        f.setBold(true);
        i->setFont(f);
    }
    return i;
}

}  // namespace

// Builds three stacked pages (progress, no patients, tree) and starts loading at once. The clinic
// record is held by value, so the view does not depend on the list it came from.
ClinicDetailsView::ClinicDetailsView(ServiceRegistry& services, Json clinic, QWidget* parent)
    : QWidget(parent), services_(services), clinic_(std::move(clinic)) {
    setObjectName(QStringLiteral("clinicDetail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 12, 16, 12);
    column->addWidget(heading(t(clinic_, "name"), this));
    column->addWidget(plain(AdminRecords::clinicSubtitle(clinic_), this, QStringLiteral("clinicCounts"), "bodySmall"));
    stack_ = new QStackedWidget(this);
    auto* progress = new QWidget(stack_);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(16, 16, 16, 16);
    progressLayout->addWidget(new ProgressRing(32, progress), 0, Qt::AlignCenter);
    progress->setObjectName(QStringLiteral("clinicDetailLoading"));
    // Must be added first, since fill shows the progress page by index 0.
    stack_->addWidget(progress);
    none_ = plain(QStringLiteral("No patients"), stack_, QStringLiteral("clinicNoPatients"));
    none_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(none_);
    tree_ = new QTreeView(stack_);
    tree_->setObjectName(QStringLiteral("clinicPatients"));
    tree_->setAccessibleName(QStringLiteral("Patients"));
    tree_->setHeaderHidden(true);
    tree_->setWordWrap(true);
    tree_->setUniformRowHeights(false);
    tree_->setMinimumHeight(320);
    model_ = new QStandardItemModel(this);
    tree_->setModel(model_);
    stack_->addWidget(tree_);
    column->addWidget(stack_, 1);

    revoke_ = button(QStringLiteral("Revoke patient account access"), "outlined", QStringLiteral("block"), this,
                     QStringLiteral("revokePatient"), QColor(0xC6, 0x28, 0x28));
    revoke_->setStyleSheet(QStringLiteral("QPushButton { color: #C62828; border-color: #C62828; }"));
    revoke_->setVisible(false);
    column->addWidget(revoke_, 0, Qt::AlignLeft);
    // Connected after setModel, because setModel gives the tree a new selection model and an
    // earlier connection would stay on the old one.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateRevoke(); });
    connect(revoke_, &QPushButton::clicked, this, [this] {
        // A case or medicine line may be selected, so the handler climbs to the patient. From a
        // symptom row it goes up through the case and the "Cases" heading.
        QModelIndex index = tree_->currentIndex();
        while (index.parent().isValid()) index = index.parent();
        const QString id = index.data(kPatientIdRole).toString();
        if (!id.isEmpty()) fireAndForget(revoke(id));
    });
    fill();
    fireAndForget(load());
}

// Fetches the clinic's details and redraws. On failure details_ keeps what an earlier load stored,
// so patients already shown remain.
QCoro::Task<void> ClinicDetailsView::load() {
    // Choosing another clinic replaces this view, possibly during the request, so nothing may be
    // touched after the wait until self is checked.
    QPointer<ClinicDetailsView> self(this);
    ClinicReviewRepository repository(services_);
    const Outcome<Json> reply = co_await attempt(repository.details(t(clinic_, "id")));
    if (!self) co_return;
    if (reply.ok()) {
        details_ = *reply.value;
    } else {
        snack(this, errorText(reply.error), true);
    }
    loading_ = false;
    fill();
}

// Picks the page to show and rebuilds the tree from details_. Since a rebuild discards all items,
// the selected patient is remembered by id and selected again afterwards.
void ClinicDetailsView::fill() {
    if (loading_) {
        stack_->setCurrentIndex(0);
        return;
    }
    const std::vector<Json> patients = details_ ? json::listOfMapsAt(*details_, "patients") : std::vector<Json>{};
    if (patients.empty()) {
        stack_->setCurrentWidget(none_);
        revoke_->setVisible(false);
        return;
    }
    // Has to be read before clear(), which invalidates the tree's current index.
    QString current;
    if (QModelIndex index = tree_->currentIndex(); index.isValid()) {
        while (index.parent().isValid()) index = index.parent();
        current = index.data(kPatientIdRole).toString();
    }
    model_->clear();
    for (const Json& p : patients) {
        // Blocked needs an explicit false, while kActiveRole below needs a true. A patient with no
        // account_active value therefore has the normal icon but no revoke button.
        const bool blocked = json::at(p, "account_active").is_boolean() && !json::at(p, "account_active").get<bool>();
        QStandardItem* patient = item(t(p, "full_name") + QStringLiteral("\n") + t(p, "phone") + QStringLiteral(" • ") + t(p, "email"));
        patient->setIcon(MaterialIcons::icon(blocked ? u"block" : u"person", blocked ? QColor(0xC6, 0x28, 0x28) : QColor(0x00, 0x79, 0x6B)));
        patient->setData(t(p, "id"), kPatientIdRole);
        patient->setData(json::isTrue(p, "account_active"), kActiveRole);
        patient->setAccessibleText(t(p, "full_name") + (blocked ? QStringLiteral(", access revoked") : QString()));
        patient->appendRow(item(QStringLiteral("DOB: ") + t(p, "date_of_birth") + QStringLiteral(" • Gender: ") + t(p, "gender")));
        patient->appendRow(item(QStringLiteral("Address: ") + t(p, "address")));
        // Shows just the count; a value that is not an array counts as 0.
        patient->appendRow(item(QStringLiteral("Appointments: ") +
                                QString::number(json::at(p, "appointments").is_array() ? json::at(p, "appointments").size() : 0)));
        // The heading is created only when there are cases, so patients without any get no empty
        // branch. Symptoms and rubrics within a case follow the same rule, as do prescriptions
        // below.
        const std::vector<Json> cases = json::listOfMapsAt(p, "cases");
        if (!cases.empty()) {
            QStandardItem* heading = item(QStringLiteral("Cases"), true);
            for (const Json& c : cases) {
                QStandardItem* entry = item(t(c, "chief_complaint") + QStringLiteral("\n") + t(c, "status"));
                QStringList symptoms;
                for (const Json& s : json::listOfMapsAt(c, "symptoms")) symptoms << t(s, "complaint");
                QStringList rubrics;
                for (const Json& r : json::listOfMapsAt(c, "rubrics")) rubrics << t(r, "path");
                if (!symptoms.isEmpty()) entry->appendRow(item(QStringLiteral("Symptoms: ") + symptoms.join(QStringLiteral(", "))));
                if (!rubrics.isEmpty()) entry->appendRow(item(QStringLiteral("Rubrics: ") + rubrics.join(QStringLiteral(" | "))));
                heading->appendRow(entry);
            }
            patient->appendRow(heading);
        }
        const std::vector<Json> prescriptions = json::listOfMapsAt(p, "prescriptions");
        if (!prescriptions.empty()) {
            QStandardItem* heading = item(QStringLiteral("Prescriptions"), true);
            for (const Json& rx : prescriptions) {
                // A prescription without a total is displayed as ₹0 instead of a bare currency
                // sign.
                const QString total = json::has(rx, "total") ? t(rx, "total") : QStringLiteral("0");
                QStandardItem* entry = item(t(rx, "prescription_code") + QStringLiteral(" • ₹") + total + QStringLiteral("\n") + t(rx, "created_at"));
                for (const Json& line : json::listOfMapsAt(rx, "lines")) entry->appendRow(item(AdminRecords::medicineLineText(line)));
                heading->appendRow(entry);
            }
            patient->appendRow(heading);
        }
        model_->appendRow(patient);
    }
    // The tree page must be current before updateRevoke runs, because that method hides the button
    // on other pages.
    stack_->setCurrentWidget(tree_);
    // Finds the earlier patient by id, since row numbers can differ after a reload. The patient is
    // selected and expanded again; a nested row that was selected is not restored, only its
    // patient.
    for (int r = 0; r < model_->rowCount(); ++r) {
        if (!current.isEmpty() && model_->item(r)->data(kPatientIdRole).toString() == current) {
            tree_->setCurrentIndex(model_->index(r, 0));
            tree_->expand(model_->index(r, 0));
        }
    }
    // Called explicitly because resetting the model clears the current index without a
    // currentChanged signal, which would leave the button in its old state.
    updateRevoke();
}

// Shows the button when the selected row belongs to a patient with an active account, and disables
// it while a revocation is running, whichever patient is selected.
void ClinicDetailsView::updateRevoke() {
    QModelIndex index = tree_->currentIndex();
    while (index.isValid() && index.parent().isValid()) index = index.parent();
    const bool canRevoke = index.isValid() && index.data(kActiveRole).toBool() && stack_->currentWidget() == tree_;
    revoke_->setVisible(canRevoke);
    revoke_->setEnabled(!revoking_);
}

// Sends the revocation for one patient and reloads on success. The id is a by-value parameter, so
// changing the selection during the request does not change who is revoked. revoking_ allows one
// request at a time and is reset on both outcomes.
QCoro::Task<void> ClinicDetailsView::revoke(QString patientId) {
    if (revoking_) co_return;
    QPointer<ClinicDetailsView> self(this);
    revoking_ = true;
    updateRevoke();
    // Being a local of the coroutine, the repository lives in its frame and stays valid throughout
    // the request.
    ClinicReviewRepository repository(services_);
    const Outcome<std::monostate> sent = co_await attempt(repository.revokePatient(patientId));
    if (!self) co_return;
    revoking_ = false;
    updateRevoke();
    if (sent.error) {
        snack(this, errorText(sent.error), true);
        co_return;
    }
    snack(this, QStringLiteral("Patient access revoked"));
    // The patients shown stay until the new details replace them.
    co_await load();
}

// Draws from the shared state and starts no load of its own; the retry action asks that state to
// load again.
ClinicsTab::ClinicsTab(ServiceRegistry&, PlatformAdminState& state, QWidget* parent) : QWidget(parent), state_(state) {
    body_ = reviewBody(this, QStringLiteral("clinicsTab"), QStringLiteral("clinics"), QString::fromLatin1(kEmptyText));
    model_ = cardList(body_, this,
                      {.describe =
                           [](const Json& c) {
                               return CardText{t(c, "name"), AdminRecords::clinicSubtitle(c), QStringLiteral("local_hospital"),
                                               QColor(0x15, 0x65, 0xC0), {}, {}};
                           },
                       .selectedId = &selectedId_,
                       .chosen = [this] { showDetail(); },
                       .retry = [this] { fireAndForget(state_.load()); }});
    refresh();
}

// Redraws the list from the shared rows. The model is given the address of the vector held by the
// state, not a copy made here, so this needs to run after those rows change.
void ClinicsTab::refresh() {
    const auto& rows = state_.rows(PlatformAdminState::Clinics);
    model_->setAll(&rows);
    body_->showLoad(state_.listState(PlatformAdminState::Clinics), !rows.empty());
    // A reload draws every clinic closed again.
    selectedId_.clear();
    // Removes the detail view of the clinic that was open, matching the cleared selection.
    body_->setDetail(nullptr);
}

// Creates a new view for each choice, so patient details are requested afresh whenever a clinic is
// opened.
void ClinicsTab::showDetail() {
    const std::optional<int> chosen = body_->chosenRow(!selectedId_.isEmpty());
    if (!chosen) return;
    body_->setDetail(new ClinicDetailsView(state_.services(), model_->json(*chosen)));
}
