/*
 * Shows one clinic's online consultations as an upcoming and a completed list and runs the actions
 * offered on their cards. load() fetches the consultations, splits them into upcoming_ and
 * completed_, and showLists() turns that state into model rows and a visible page. A card's action
 * comes back as a row number, which runAction() resolves to an appointment and passes to one
 * coroutine per action. The user, the timer and finished actions can each start a load, so loads
 * may overlap, and sequence numbers decide which reply is kept. The coroutines hold a QPointer to
 * the screen and test it after waiting, because the screen can be destroyed meanwhile.
 */
#include "features/online_doctors/doctor_online_consultations_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/platform/protected_file_opener.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "features/online_doctors/data/online_doctors_repository.h"
#include "features/online_doctors/doctor_consultation_room_screen.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/online_doctors/presentation/online_consultation_list.h"
#include "features/online_doctors/presentation/patient_documents_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace oc = online_consultations;
using oc::Action;

// Builds the pages first and starts loading last. load(false) runs at once up to its first wait
// and calls showLists(), which touches both models, both page stacks, the failure text and body_,
// so all of these must exist by then.
DoctorOnlineConsultationsScreen::DoctorOnlineConsultationsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), repository_(services), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("DoctorOnlineConsultationsScreen"));
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bar_ = new AppBar(QStringLiteral("Online Consultations"), this);
    bar_->addBackButton();
    bar_->setLeading(AppLogo::barTile(bar_));
    auto barButton = [&](QStringView icon, const QString& text, const QString& name) {
        auto* b = new QToolButton(bar_);
        b->setObjectName(name);
        b->setIcon(MaterialIcons::icon(icon, c.primary, 20));
        b->setText(text);
        b->setToolTip(text);
        b->setAccessibleName(text);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar_->addAction(b);
        return b;
    };
    QToolButton* guide = barButton(u"menu_book", QStringLiteral("Doctor Guide (PDF)"), QStringLiteral("doctorGuide"));
    QToolButton* refresh = barButton(u"refresh", QStringLiteral("Refresh"), QStringLiteral("refresh"));
    // Replaces the tooltip that barButton took from the text, so that it names the key too; the
    // label and the accessible name stay "Refresh".
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    layout->addWidget(bar_);

    connect(guide, &QToolButton::clicked, this, [this] {
        // A page for the browser: no token goes with it.
        services_.get<UrlLauncher>().openWebLink(repository_.navigationGuideLink());
    });
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(load(false)); });
    FormKeys::reloadOn(this, [this] { fireAndForget(load(false)); });

    // Holds three pages, progress, failure and tabs; after construction showLists() alone chooses
    // between them.
    body_ = new QStackedWidget(this);
    progressPage_ = ProgressRing::centredPage(body_, c.primary);
    body_->addWidget(progressPage_);

    FailurePage failure = failurePage(body_, QStringLiteral("consultationsFailure"),
                                      {QStringLiteral("Could not load online consultations."), {}, {}, {}});
    failurePage_ = failure.page;
    failureText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load(false)); });
    body_->addWidget(failurePage_);

    tabs_ = new QTabWidget(body_);
    tabs_->setObjectName(QStringLiteral("consultationTabs"));
    tabs_->setDocumentMode(true);
    // buildTab fills the three members given by address. Both tabs must be built before the first
    // load, since showLists() updates the two together.
    tabs_->addTab(buildTab(true, &upcomingModel_, &upcomingView_, &upcomingPages_), QStringLiteral("Upcoming"));
    tabs_->addTab(buildTab(false, &completedModel_, &completedView_, &completedPages_), QStringLiteral("Completed"));
    body_->addWidget(tabs_);
    layout->addWidget(body_, 1);
    body_->setCurrentWidget(progressPage_);

    timer_ = new QTimer(this);
    timer_->setInterval(services_.get<TimerIntervals>().scaledMs(kReloadIntervalMs));
    // A tick loads silently: no progress page covers the lists and a failure shows no message. It
    // does not wait for a load still running; the sequence check in load() sorts out the replies.
    connect(timer_, &QTimer::timeout, this, [this] { fireAndForget(load(true)); });
    timer_->start();
    fireAndForget(load(false));
    FormKeys::focusOnShow(this);
}

DoctorOnlineConsultationsScreen::~DoctorOnlineConsultationsScreen() = default;

// Builds one tab and hands its model, view and page stack back through the pointers. The empty
// notice is added first and the list second, giving them indexes 0 and 1, which showLists() uses
// as plain numbers; changing the order here means changing it there.
QWidget* DoctorOnlineConsultationsScreen::buildTab(bool upcomingTab, OnlineConsultationModel** model, OnlineConsultationListView** view,
                                                   QStackedWidget** pages) {
    const AppColors& c = AppTheme::current().colors;
    *pages = new QStackedWidget(tabs_);
    auto* empty = new QWidget(*pages);
    empty->setObjectName(upcomingTab ? QStringLiteral("upcomingEmpty") : QStringLiteral("completedEmpty"));
    auto* el = new QVBoxLayout(empty);
    el->addStretch();
    el->addWidget(MaterialIcons::label(u"medical_services", c.onSurfaceVariant, 48, empty), 0, Qt::AlignCenter);
    auto* heading = new QLabel(upcomingTab ? QStringLiteral("No upcoming consultations") : QStringLiteral("No completed consultations"), empty);
    AppTheme::applyTextStyle(heading, AppTheme::current().text.titleMedium);
    el->addWidget(heading, 0, Qt::AlignCenter);
    el->addWidget(new QLabel(upcomingTab ? QStringLiteral("Paid appointments will appear here.")
                                         : QStringLiteral("Completed consultations will be stored here."),
                             empty),
                  0, Qt::AlignCenter);
    el->addStretch();
    (*pages)->addWidget(empty);

    *model = new OnlineConsultationModel(upcomingTab, this);
    *view = new OnlineConsultationListView(*pages);
    (*view)->setObjectName(upcomingTab ? QStringLiteral("upcomingList") : QStringLiteral("completedList"));
    (*view)->setAccessibleName(upcomingTab ? QStringLiteral("Upcoming consultations") : QStringLiteral("Completed consultations"));
    (*view)->setModel(*model);
    // The row counts within one tab only, so row 0 can exist in both lists. The tab is captured by
    // value to tell them apart, and because the handler outlives this call.
    connect(*view, &OnlineConsultationListView::actionTriggered, this,
            [this, upcomingTab](int row, Action action) { runAction(upcomingTab, row, action); });
    (*pages)->addWidget(*view);
    return *pages;
}

// visualRect gives the card's place in the viewport, and the delegate finds the button from it, so
// a result holds only for the current scroll position and layout.
QRect DoctorOnlineConsultationsScreen::actionButtonRect(bool upcomingTab, int row, Action action) const {
    OnlineConsultationListView* view = list(upcomingTab);
    const QModelIndex index = view->model()->index(row, 0);
    return view->cardDelegate()->actionRect(view->visualRect(index), index, action);
}

// Derives the whole display from the stored state, so it can be called after any change. A running
// load that is not silent wins over the rest; the failure page needs an error and no successful
// load so far; otherwise the tabs show. A refresh that fails after one good load therefore leaves
// the old lists in view.
void DoctorOnlineConsultationsScreen::showLists() {
    upcomingModel_->setRows(upcoming_);
    completedModel_->setRows(completed_);
    // Each tab chooses for itself: with no upcoming and three completed consultations, the first
    // shows its empty notice and the second its list.
    upcomingPages_->setCurrentIndex(upcoming_.empty() ? 0 : 1);
    completedPages_->setCurrentIndex(completed_.empty() ? 0 : 1);
    if (isLoading()) {
        body_->setCurrentWidget(progressPage_);
    } else if (!loadedOnce_ && firstLoadError_) {
        failureText_->setText(*firstLoadError_);
        body_->setCurrentWidget(failurePage_);
    } else {
        body_->setCurrentWidget(tabs_);
    }
}

// Fetches the consultations and shows them. A silent load differs in two ways: it does not raise
// loadingCount_, and it keeps its errors to itself. Its rows are applied like those of any other
// load.
QCoro::Task<void> DoctorOnlineConsultationsScreen::load(bool silent) {
    QPointer<DoctorOnlineConsultationsScreen> self(this);
    // Numbers the loads in the order they start. If load 1 is slow and load 2 answers first,
    // appliedSeq_ becomes 2, and the later reply of load 1 is dropped because 1 is not greater
    // than 2.
    const quint64 seq = ++startedSeq_;
    if (!silent) {
        // A count rather than a flag, because loads overlap: with two running, the first reply
        // lowers it from 2 to 1 and the second is still accounted for.
        ++loadingCount_;
        showLists();
    }
    auto outcome = co_await attempt(repository_.clinicConsultations(clinicId_));
    // Must come before any member is touched, the counter included, since the screen may have been
    // destroyed during the request.
    if (!self) co_return;
    // Lowered on success and failure alike, and before the final showLists(), which would
    // otherwise still count this load as running.
    if (!silent) --loadingCount_;
    // A load that started after this one has been shown already: this reply is older.
    if (outcome.ok() && seq > appliedSeq_) {
        appliedSeq_ = seq;
        oc::Tabs tabs = oc::split(std::move(*outcome.value));
        upcoming_ = std::move(tabs.upcoming);
        completed_ = std::move(tabs.completed);
        // From here on a failed load can no longer bring up the failure page; the error of an
        // earlier attempt is dropped with it.
        loadedOnce_ = true;
        firstLoadError_.reset();
    }
    if (outcome.error && !silent) {
        const QString reason = errorText(outcome.error);
        // Kept only while nothing has loaded yet. If an older load fails after a newer one
        // succeeded, the user gets the message below but keeps the lists.
        if (!loadedOnce_) firstLoadError_ = reason;
        MessageBar::showError(this, QStringLiteral("Could not load online consultations: ") + reason);
    }
    showLists();
}

// Marks or clears an appointment as having a request under way. Both models get the whole set,
// because the id does not say which tab holds the card and a reload may move it to the other.
// Callers clear the mark right after their wait, before looking at errors, so that a failed
// request does not leave the card busy.
void DoctorOnlineConsultationsScreen::setBusy(const QString& id, bool busy) {
    if (busy) {
        busy_.insert(id);
    } else {
        busy_.remove(id);
    }
    upcomingModel_->setBusy(busy_);
    completedModel_->setBusy(busy_);
}

// Resolves the row against the lists as they are now. With three rows only 0 to 2 pass; any other
// number is ignored.
void DoctorOnlineConsultationsScreen::runAction(bool upcomingTab, int row, Action action) {
    const std::vector<Json>& rows = upcomingTab ? upcoming_ : completed_;
    if (row < 0 || size_t(row) >= rows.size()) return;
    // A copy, because a reload replaces the vectors while the action is still waiting. The
    // coroutines also take their argument by value, as this local is gone once runAction returns.
    const Json appointment = rows[size_t(row)];
    switch (action) {
        case Action::Join: fireAndForget(joinMeeting(appointment)); break;
        case Action::Prescribe: fireAndForget(prescribe(appointment)); break;
        case Action::Complete: fireAndForget(markCompleted(appointment)); break;
        case Action::CaseTaking: fireAndForget(startCaseTaking(appointment)); break;
        case Action::Documents: fireAndForget(viewDocs(json::str(appointment, "id"))); break;
        case Action::PrescriptionPdf: fireAndForget(openPrescriptionPdf(appointment)); break;
    }
}

// Gets the meeting link first and opens the room only once it has one; on failure the user stays
// on the list with a message.
QCoro::Task<void> DoctorOnlineConsultationsScreen::joinMeeting(Json appointment) {
    QPointer<DoctorOnlineConsultationsScreen> self(this);
    const QString id = json::str(appointment, "id");
    setBusy(id, true);
    auto outcome = co_await attempt(repository_.joinLink(id, QString::fromLatin1(kNoLinkText)));
    if (!self) co_return;
    // Cleared before the room opens, so the card is busy only while the link is fetched and not
    // for the whole consultation.
    setBusy(id, false);
    if (!outcome.ok()) {
        MessageBar::showError(this, errorText(outcome.error));
        co_return;
    }
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new DoctorConsultationRoomScreen(services_, clinicId_, appointment, *outcome.value),
                             QStringLiteral("consultation-room"));
    if (!self) co_return;
    // The consultation may have changed while the room was open, so the lists are refreshed
    // without covering them with the progress page.
    co_await load(true);
}

// Starts the case for the appointment, fetches that case and opens it. Unlike joinMeeting, it does
// not wait for the opened page to close.
QCoro::Task<void> DoctorOnlineConsultationsScreen::startCaseTaking(Json appointment) {
    QPointer<DoctorOnlineConsultationsScreen> self(this);
    const QString id = json::str(appointment, "id");
    setBusy(id, true);
    // Both requests run under one attempt, so a failure of either, or the error thrown for a reply
    // without a case id, ends in the same message. The repository and ids are passed as copies, so
    // the second request does not read members of a screen that closed during the first.
    auto outcome = co_await attempt([](OnlineDoctorsRepository repository, QString clinicId, QString id) -> QCoro::Task<Json> {
        const Json reply = co_await repository.startCase(id);
        const QString caseId = json::str(reply, "case_id");
        if (caseId.isEmpty()) throw PlainError(QString::fromLatin1(kNoCaseText));
        co_return co_await repository.clinicCase(clinicId, caseId);
    }(repository_, clinicId_, id));
    if (!self) co_return;
    setBusy(id, false);
    if (!outcome.ok()) {
        MessageBar::showError(this, errorText(outcome.error));
        co_return;
    }
    Json caseData = *outcome.value;
    // Adds the appointment's details to the fetched case before it is passed on, replacing any
    // values the reply had under these three keys.
    caseData["appointment_id"] = json::at(appointment, "id");
    caseData["is_online"] = true;
    caseData["patient_name"] = json::at(appointment, "patient_name");
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    // Nothing is reloaded when the case closes; the next tick does.
    fireAndForget([](QCoro::Task<QVariant> task) -> QCoro::Task<void> { co_await std::move(task); }(
        navigator->push(new CaseDetailScreen(services_, clinicId_, std::move(caseData)), QStringLiteral("case"))));
}

QCoro::Task<void> DoctorOnlineConsultationsScreen::markCompleted(Json appointment) {
    QPointer<DoctorOnlineConsultationsScreen> self(this);
    // The answer is the index of the chosen button: 0 keeps the consultation open, 1 completes it.
    // Testing for exactly 1 means any other result changes nothing.
    const int answer = co_await showAlert(
        this, QStringLiteral("Mark consultation as completed?"),
        QStringLiteral("This closes the online consultation and disables further joining for this appointment. Make sure the "
                       "clinical work, prescription and follow-up instructions are finished first."),
        {{QStringLiteral("Keep open"), false}, {QStringLiteral("Mark as completed"), true}});
    if (!self || answer != 1) co_return;
    const QString id = json::str(appointment, "id");
    // Set only after the confirmation, so a card is not marked busy while the question is open or
    // after it was declined.
    setBusy(id, true);
    auto outcome = co_await attempt(repository_.completeConsultation(id));
    if (!self) co_return;
    setBusy(id, false);
    if (!outcome.ok()) {
        MessageBar::showError(this, errorText(outcome.error));
        co_return;
    }
    MessageBar::show(this, QStringLiteral("Consultation marked as completed."));
    // The card is not moved between the lists here; its new place comes from the reloaded data.
    co_await load(false);
}

QCoro::Task<void> DoctorOnlineConsultationsScreen::prescribe(Json appointment) {
    QPointer<DoctorOnlineConsultationsScreen> self(this);
    const QString id = json::str(appointment, "id");
    // An empty id is passed as no appointment at all rather than as an empty string. The lists are
    // reloaded only if the dialog reports that a prescription was sent.
    const bool sent = co_await HomeoPrescriptionDialog::run(new HomeoPrescriptionDialog(
        repository_, services_.get<TimerIntervals>(), clinicId_, id.isEmpty() ? std::nullopt : std::optional<QString>(id), std::nullopt, this));
    if (!self || !sent) co_return;
    co_await load(false);
}

// Loads the patient's documents, then shows them in a dialog whose view and download callbacks
// share one helper.
QCoro::Task<void> DoctorOnlineConsultationsScreen::viewDocs(QString appointmentId) {
    QPointer<DoctorOnlineConsultationsScreen> self(this);
    auto outcome = co_await attempt(repository_.patientDocuments(appointmentId));
    if (!self) co_return;
    if (!outcome.ok()) {
        MessageBar::showError(this, QStringLiteral("Could not load patient documents: ") + errorText(outcome.error));
        co_return;
    }
    ServiceRegistry& services = services_;
    // The opener fetches files on the API host with the bearer header; the patient's file name is
    // only ever the name proposed in the save dialog.
    auto run = [self, &services](const Json& document, bool view) {
        if (!self) return;
        const QString name = PatientDocumentsDialog::fileName(document);
        // Viewing takes "url"; downloading prefers "download_url" and falls back to "url", so a
        // document that has only "url" serves both.
        const QString link = view ? json::str(document, "url") : json::str(document, "download_url", json::str(document, "url"));
        QPointer<QWidget> where(self.data());
        // Nobody waits for this transfer, so run returns while it is still going. Everything it
        // needs is therefore a parameter copied into the coroutine; captures would be lost with
        // the temporary lambda. The screen is tested again before an error is shown on it.
        fireAndForget([](ProtectedFileOpener opener, QPointer<QWidget> where, QString link, QString name, bool view) -> QCoro::Task<void> {
            auto result = co_await attempt(view ? opener.view(where, link, name) : opener.download(where, link, name));
            if (result.error && where) MessageBar::showError(where, errorText(result.error));
        }(OnlineDoctorsRepository::fileOpener(services), where, link, name, view));
    };
    auto* dialog = new PatientDocumentsDialog(
        std::move(*outcome.value), [run](const Json& d) { run(d, true); }, [run](const Json& d) { run(d, false); }, this);
    // The dialog is a child of the screen, so closing the screen deletes it during the wait. The
    // guard prevents a second deletion through a dangling pointer.
    QPointer<PatientDocumentsDialog> guard(dialog);
    co_await openDialog(dialog);
    if (guard) guard->deleteLater();
}

// Fetches the prescription and then opens it. Both steps share one attempt, so a failed download
// and a failed opening are reported alike.
QCoro::Task<void> DoctorOnlineConsultationsScreen::openPrescriptionPdf(Json appointment) {
    QPointer<DoctorOnlineConsultationsScreen> self(this);
    ProtectedFileOpener opener = OnlineDoctorsRepository::fileOpener(services_);
    // The opener is passed by reference, which holds because this coroutine waits for the inner
    // one and keeps the opener alive until it ends.
    auto outcome = co_await attempt([](ProtectedFileOpener& opener, OnlineDoctorsRepository repository, QPointer<QWidget> where,
                                       QString id) -> QCoro::Task<void> {
        QByteArray bytes = co_await repository.prescriptionPdf(id);
        co_await opener.viewBytes(where, std::move(bytes), QStringLiteral("Prescription.pdf"));
    }(opener, repository_, QPointer<QWidget>(this), json::str(appointment, "id")));
    if (!self) co_return;
    if (outcome.error) MessageBar::showError(this, errorText(outcome.error));
}
