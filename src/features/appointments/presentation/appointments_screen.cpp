/*
 * Shows a clinic's appointments as a list of cards and runs the doctor's and the receptionist's
 * actions on them. Scope, search, date, status and sort live in members; a control changes one of
 * them, redraws the header and calls load(), which turns them into a query and puts the reply in
 * the model. The list state object hands out a ticket for each load and decides between ring,
 * failure, empty page and rows. Actions send a request, invalidate that state if data changed, and
 * load again. Code after a co_await first checks through a QPointer that the screen still exists.
 * A timer separately polls for reception notices.
 */
#include "features/appointments/presentation/appointments_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/services/chime_sound.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/appointments/presentation/appointment_list_model.h"
#include "features/appointments/presentation/appointments_report_dialog.h"
#include "features/appointments/presentation/new_appointment_dialog.h"
#include "features/appointments/presentation/reschedule_dialog.h"
#include "features/appointments/presentation/slot_board.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/cases/data/case_repository.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "features/patients/data/patient_repository.h"
#include "features/patients/presentation/patient_case_history_sheet.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QResizeEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using appointments::Action;

namespace {

// Twenty seconds between polls, before the registered TimerIntervals scale it.
constexpr int kNoticeIntervalMs = 20000;

// The key is what load() sends as the scope and what names the chip; chip and title are display
// texts. Those hold characters outside Latin-1 handling such as the middle dot in UTF-8, so they
// are read with fromUtf8, while keys are plain ASCII.
struct ScopeInfo {
    const char* key;
    const char* chip;
    const char* title;
};
// The chips appear in this order. The keys "today" and "history6m" are also compared by name in
// the header, the query and the view key, so renaming one means changing those places too.
constexpr ScopeInfo kScopes[] = {
    {"today", "Today", "Today's schedule"},
    {"tomorrow", "Tomorrow", "Tomorrow"},
    {"week", "This Week", "This Week"},
    {"upcoming", "Upcoming", "Upcoming"},
    {"history6m", "History · 6 months", "History · 6 months"},
};
// These values go to the server as the status filter. "all" gets its label where the chips are
// built; the others take theirs from statusLabel.
const char* const kStatusFilters[] = {"all", "completed", "arrived", "cancelled", "no_show", "rescheduled"};

// A checkable button flips its own check mark when clicked, before any handler runs. The mark is
// therefore not the source of truth: refreshHeader() sets it again from the selected scope or
// status.
QPushButton* chip(const QString& text, const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCheckable(true);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { min-height: 22px; min-width: 0px; padding: 4px 14px; border-radius: 15px; border: 1px solid #CBD5E1;"
        " background: white; color: #334155; font-weight: 500; }"
        "QPushButton:hover { background: #F1F5F9; }"
        "QPushButton:checked { background: #00796B; color: white; border-color: #00796B; font-weight: 600; }"));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// The list takes Return and the menu key on a card to offer its actions from the keyboard.
class CardListView : public QListView {
public:
    using QListView::QListView;
    // Receives the card's index and a position in global coordinates, ready for a popup menu. It
    // may be left empty; both callers test it.
    std::function<void(const QModelIndex&, const QPoint&)> onMenu;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Without a current card these keys fall through to the normal list handling. With one
        // they are consumed here, so the base class never treats Return as an activation.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Menu) && currentIndex().isValid()) {
            // visualRect is relative to the viewport, so the centre of the card is mapped through
            // the viewport and not through the list, whose frame or margins could shift it.
            if (onMenu) onMenu(currentIndex(), viewport()->mapToGlobal(visualRect(currentIndex()).center()));
            return;
        }
        QListView::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        // A right click between or below the cards hits no index and opens nothing.
        const QModelIndex index = indexAt(e->pos());
        if (index.isValid() && onMenu) onMenu(index, e->globalPos());
    }
    void resizeEvent(QResizeEvent* e) override {
        QListView::resizeEvent(e);
        // A card's height follows the width (its buttons wrap when narrow); a top-to-bottom list
        // lays its items out again only when its height changes.
        if (e->size().width() != e->oldSize().width()) scheduleDelayedItemsLayout();
    }
};

}  // namespace

// Builds the page from top to bottom, then the model, delegate and list, and only then refreshes
// header and body, because both of those read model_ and the widgets created before it. Timer and
// first load come last, when everything they touch exists.
AppointmentsScreen::AppointmentsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent),
      services_(services),
      auth_(services.get<AuthProvider>()),
      clock_(services.get<Clock>()),
      clinicId_(std::move(clinicId)),
      repo_(std::make_unique<AppointmentRepository>(services)),
      patients_(std::make_unique<PatientRepository>(services)) {
    setObjectName(QStringLiteral("appointmentsScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("AppointmentsScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Appointments"), this);
    bar->addBackButton();
    newAppointment_ = new QPushButton(QStringLiteral("New Appointment"), bar);
    newAppointment_->setObjectName(QStringLiteral("newAppointmentButton"));
    newAppointment_->setProperty("variant", QStringLiteral("filled"));
    newAppointment_->setIcon(MaterialIcons::icon(u"person_add", Qt::white));
    // Booking is for receptionists. refreshBody() sets the visibility again, so a role that
    // changes later is picked up at the next load.
    newAppointment_->setVisible(canBook());
    bar->addAction(newAppointment_);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setIcon(MaterialIcons::icon(u"refresh", c.onSurface));
    bar->addAction(refresh);
    page->addWidget(bar);
    // A Qt slot cannot await, so handlers start the coroutine detached and return to the event
    // loop at once.
    connect(newAppointment_, &QPushButton::clicked, this, [this] { fireAndForget(createAppointment()); });
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(load()); });

    // Header panel.
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("appointmentsHeader"));
    header->setStyleSheet(QStringLiteral("#appointmentsHeader { background: white; border-bottom: 1px solid #E2E8F0; }"));
    auto* h = new QVBoxLayout(header);
    h->setContentsMargins(16, 10, 16, 12);
    h->setSpacing(10);
    auto* subtitle = new QLabel(QStringLiteral("Schedule, consultation & visit history"), header);
    subtitle->setStyleSheet(QStringLiteral("color: #64748B;"));
    h->addWidget(subtitle);
    auto* titleRow = new QHBoxLayout();
    headerTitle_ = new QLabel(header);
    headerTitle_->setObjectName(QStringLiteral("headerTitle"));
    headerTitle_->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700;"));
    activePill_ = new QLabel(header);
    activePill_->setObjectName(QStringLiteral("activePill"));
    activePill_->setStyleSheet(QStringLiteral("background: #E0F2F1; color: #00796B; border-radius: 10px; padding: 2px 10px; font-weight: 600;"));
    titleRow->addWidget(headerTitle_);
    titleRow->addWidget(activePill_);
    titleRow->addStretch(1);
    h->addLayout(titleRow);

    auto* scopeScroll = new QScrollArea(header);
    scopeScroll->setFrameShape(QFrame::NoFrame);
    scopeScroll->setWidgetResizable(true);
    scopeScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scopeScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scopeScroll->setFixedHeight(48);
    auto* scopeBox = new QWidget(scopeScroll);
    auto* scopeRow = new QHBoxLayout(scopeBox);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    scopeRow->setSpacing(8);
    for (const ScopeInfo& s : kScopes) {
        // The object name, such as scope_today, is how refreshHeader() later finds the chip to
        // check.
        auto* b = chip(QString::fromUtf8(s.chip), QStringLiteral("scope_") + QLatin1String(s.key), scopeBox);
        const QString key = QLatin1String(s.key);
        connect(b, &QPushButton::clicked, this, [this, key] { setScope(key); });
        scopeRow->addWidget(b);
        scopeChips_.append(b);
    }
    scopeRow->addStretch(1);
    // The chips keep their width and the row scrolls instead of squeezing them.
    scopeBox->setMinimumWidth(scopeRow->sizeHint().width());
    scopeScroll->setWidget(scopeBox);
    h->addWidget(scopeScroll);

    // Search, date and report controls share one row so that refreshHeader() can hide them
    // together outside the history scope.
    searchRow_ = new QWidget(header);
    auto* sr = new QHBoxLayout(searchRow_);
    sr->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(searchRow_);
    search_->setObjectName(QStringLiteral("appointmentSearch"));
    search_->setPlaceholderText(QStringLiteral("Search patient name, code, complaint..."));
    sr->addWidget(search_, 1);
    clearSearch_ = new QToolButton(searchRow_);
    clearSearch_->setObjectName(QStringLiteral("clearSearch"));
    clearSearch_->setToolTip(QStringLiteral("Clear search"));
    clearSearch_->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant));
    sr->addWidget(clearSearch_);
    dateButton_ = new QPushButton(searchRow_);
    dateButton_->setObjectName(QStringLiteral("filterDateButton"));
    dateButton_->setProperty("variant", QStringLiteral("outlined"));
    dateButton_->setIcon(MaterialIcons::icon(u"calendar_today", c.primary));
    sr->addWidget(dateButton_);
    clearDate_ = new QToolButton(searchRow_);
    clearDate_->setObjectName(QStringLiteral("clearDateFilter"));
    clearDate_->setToolTip(QStringLiteral("Clear Date Filter"));
    clearDate_->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant));
    sr->addWidget(clearDate_);
    auto* report = new QPushButton(QStringLiteral("Report"), searchRow_);
    report->setObjectName(QStringLiteral("reportButton"));
    report->setProperty("variant", QStringLiteral("outlined"));
    sr->addWidget(report);
    h->addWidget(searchRow_);
    // Typing alone asks for nothing: the text counts once Return copies it, trimmed, into
    // appliedSearch_. Query, view key and clear button use that copy, so half-typed text cannot
    // slip into a reload started by another control.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        appliedSearch_ = search_->text().trimmed();
        refreshHeader();
        fireAndForget(load());
    });
    // Both the visible text and the applied copy are cleared; leaving the copy would keep the old
    // search in the query.
    connect(clearSearch_, &QToolButton::clicked, this, [this] {
        search_->clear();
        appliedSearch_.clear();
        refreshHeader();
        fireAndForget(load());
    });
    connect(dateButton_, &QPushButton::clicked, this, [this] { fireAndForget(chooseFilterDate()); });
    connect(clearDate_, &QToolButton::clicked, this, [this] {
        filterDate_.reset();
        refreshHeader();
        fireAndForget(load());
    });
    connect(report, &QPushButton::clicked, this, [this] { fireAndForget(showReport()); });

    statusRow_ = new QWidget(header);
    auto* st = new QHBoxLayout(statusRow_);
    st->setContentsMargins(0, 0, 0, 0);
    st->setSpacing(6);
    st->addWidget(new QLabel(QStringLiteral("Status: "), statusRow_));
    auto* statusScroll = new QScrollArea(statusRow_);
    statusScroll->setFrameShape(QFrame::NoFrame);
    statusScroll->setWidgetResizable(true);
    statusScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statusScroll->setFixedHeight(48);
    auto* statusBox = new QWidget(statusScroll);
    auto* statusChipsRow = new QHBoxLayout(statusBox);
    statusChipsRow->setContentsMargins(0, 0, 0, 0);
    statusChipsRow->setSpacing(6);
    for (const char* value : kStatusFilters) {
        const QString v = QLatin1String(value);
        auto* b = chip(v == QLatin1String("all") ? QStringLiteral("All") : appointments::statusLabel(v),
                       QStringLiteral("status_") + v, statusBox);
        connect(b, &QPushButton::clicked, this, [this, v] {
            // Clicking the chip that is already chosen has just unchecked it. The header refresh
            // checks it again, and no request is sent because the view is unchanged.
            if (statusFilter_ == v) {
                refreshHeader();
                return;
            }
            statusFilter_ = v;
            refreshHeader();
            fireAndForget(load());
        });
        statusChipsRow->addWidget(b);
        statusChips_.append(b);
    }
    statusChipsRow->addStretch(1);
    statusBox->setMinimumWidth(statusChipsRow->sizeHint().width());
    statusScroll->setWidget(statusBox);
    st->addWidget(statusScroll, 1);
    sortToggle_ = new QPushButton(statusRow_);
    sortToggle_->setObjectName(QStringLiteral("sortToggle"));
    sortToggle_->setProperty("variant", QStringLiteral("text"));
    // The arrow follows the word.
    sortToggle_->setLayoutDirection(Qt::RightToLeft);
    st->addWidget(sortToggle_);
    connect(sortToggle_, &QPushButton::clicked, this, [this] {
        sort_ = sort_ == QLatin1String("newest") ? QStringLiteral("oldest") : QStringLiteral("newest");
        refreshHeader();
        fireAndForget(load());
    });
    h->addWidget(statusRow_);
    page->addWidget(header);

    // Body: progress, empty state or the cards.
    body_ = new QStackedWidget(this);
    // The ring sits in a box that can centre it. The box is the actual stack page, which is why
    // refreshBody() reaches it through ring_->parentWidget().
    auto* ringBox = new QWidget(body_);
    auto* rl = new QVBoxLayout(ringBox);
    ring_ = new ProgressRing(40, ringBox);
    ring_->setObjectName(QStringLiteral("appointmentsProgress"));
    rl->addWidget(ring_, 0, Qt::AlignCenter);
    body_->addWidget(ringBox);

    empty_ = new QWidget(body_);
    empty_->setObjectName(QStringLiteral("appointmentsEmpty"));
    auto* el = new QVBoxLayout(empty_);
    el->addStretch(1);
    el->addWidget(MaterialIcons::label(u"calendar_today", c.onSurfaceVariant, 48, empty_), 0, Qt::AlignHCenter);
    auto* emptyTitle = new QLabel(QStringLiteral("No appointments in this view"), empty_);
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    el->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    auto* emptyNote = new QLabel(QStringLiteral("Your schedule is clear here."), empty_);
    emptyNote->setStyleSheet(QStringLiteral("color: #64748B;"));
    el->addWidget(emptyNote, 0, Qt::AlignHCenter);
    emptyCreate_ = new QPushButton(QStringLiteral("Create appointment"), empty_);
    emptyCreate_->setObjectName(QStringLiteral("createAppointmentButton"));
    emptyCreate_->setProperty("variant", QStringLiteral("filled"));
    emptyCreate_->setVisible(canBook());
    el->addWidget(emptyCreate_, 0, Qt::AlignHCenter);
    el->addStretch(2);
    body_->addWidget(empty_);
    // A failure is not an empty day: the reason and "Try Again", which asks for the same view again.
    const FailurePage failure = failurePage(body_, QStringLiteral("appointmentsFailure"));
    failure_ = failure.page;
    failureText_ = failure.text;
    failureRetry_ = failure.retry;
    body_->addWidget(failure_);
    connect(failureRetry_, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    connect(emptyCreate_, &QPushButton::clicked, this, [this] { fireAndForget(createAppointment()); });

    model_ = new AppointmentListModel(this);
    // The delegate calls back for the actions and for today's date instead of storing them, so it
    // sees the present role and day at each call. The guard gives harmless empty answers if a call
    // comes while the screen is being torn down.
    QPointer<AppointmentsScreen> self(this);
    delegate_ = new AppointmentCardDelegate(
        [self](const Json& row) {
            return self ? appointments::actionsFor(row, self->canDoctorActions(), self->canBook()) : QList<Action>{};
        },
        [self] { return self ? self->today() : QString(); }, this);
    // The local pointer keeps the concrete type, because onMenu is assigned through it below.
    auto* list = new CardListView(body_);
    list_ = list;
    list_->setObjectName(QStringLiteral("appointmentsList"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setResizeMode(QListView::Adjust);
    // Cards are tall, so scrolling by whole items would jump a card at a time.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, the view gets mouse moves only while a button is held, which leaves no
    // hover over the card buttons.
    list_->setMouseTracking(true);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; } QListView::item:selected { background: transparent; }"));
    list->onMenu = [this](const QModelIndex& index, const QPoint& pos) { openActionMenu(index, pos); };
    body_->addWidget(list_);
    page->addWidget(body_, 1);
    // Buttons drawn on a card end in runAction(), the same entry the keyboard and context menu
    // use, so a confirmation cannot be bypassed by either way in.
    connect(delegate_, &AppointmentCardDelegate::actionTriggered, this,
            [this](int row, Action action) { fireAndForget(runAction(row, action)); });

    FormKeys::tabOrder({search_, clearSearch_, dateButton_, clearDate_, report, list_});
    FormKeys::focusOnShow(this, list_);
    refreshHeader();
    refreshBody();

    // The cursor starts at the opening, so the first poll asks for what came since then.
    noticeCursor_ = clock_.nowUtc();
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setObjectName(QStringLiteral("receptionNoticeTimer"));
    noticeTimer_->setInterval(services.get<TimerIntervals>().scaledMs(kNoticeIntervalMs));
    connect(noticeTimer_, &QTimer::timeout, this, [this] { fireAndForget(pollReceptionNotices()); });
    // The first poll comes one full interval after the opening, not right away.
    noticeTimer_->start();
    // The first load waits for the event loop, so the constructor has returned and the caller can
    // place the screen before a request starts. With this as context the call is dropped if the
    // screen is gone by then.
    QTimer::singleShot(0, this, [this] { fireAndForget(load()); });
}

// Defined here, where the repository types held by unique_ptr are complete; their deleters need
// that.
AppointmentsScreen::~AppointmentsScreen() = default;

// Both roles are asked of the auth provider at each call and for this clinic, so nothing about
// them is cached in the screen.
bool AppointmentsScreen::canBook() const { return auth_.isReceptionist(clinicId_); }
bool AppointmentsScreen::canDoctorActions() const { return auth_.isDoctor(clinicId_); }

QDateTime AppointmentsScreen::nowLocal() const { return clock_.nowUtc().toLocalTime(); }
// The day is taken from local time, not UTC. At an offset of +5:30, 20:00 UTC on 3 May is already
// 01:30 on 4 May, and the schedule must follow the wall clock.
QString AppointmentsScreen::today() const { return appointments::dateString(nowLocal().date()); }

void AppointmentsScreen::show(const QString& message, bool error) {
    MessageOptions options;
    options.kind = error ? MessageKind::error : MessageKind::normal;
    // Errors keep the colours of their own message kind; only ordinary messages get the green
    // background.
    if (!error) options.background = QColor(0x087F6C);
    MessageBar::show(this, message, std::move(options));
}

// Search, date, status and sort survive a change of scope, but load() and viewKey() ignore them
// outside the history, so they take effect again on return.
void AppointmentsScreen::setScope(const QString& scope) {
    scope_ = scope;
    refreshHeader();
    fireAndForget(load());
}

// Writes the header controls from the members and the loaded rows, so it can be called after any
// change and as often as needed. setChecked does not emit clicked, so restoring the chips here
// starts no new load.
void AppointmentsScreen::refreshHeader() {
    const bool history = scope_ == QLatin1String("history6m");
    for (const ScopeInfo& s : kScopes) {
        if (scope_ == QLatin1String(s.key)) headerTitle_->setText(QString::fromUtf8(s.title));
    }
    for (QPushButton* b : scopeChips_) b->setChecked(b->objectName() == QStringLiteral("scope_") + scope_);
    for (QPushButton* b : statusChips_) b->setChecked(b->objectName() == QStringLiteral("status_") + statusFilter_);
    // Waiting and in-progress visits count as active. Two waiting, one in progress and one
    // completed give "3 active". The rows come from the model, so the number is correct once
    // load() has stored them, which is why load() calls this again at its end.
    int active = 0;
    for (const Json& row : model_ ? model_->rows() : std::vector<Json>{}) {
        const QString s = appointments::statusOf(row);
        if (s == QLatin1String("waiting") || s == QLatin1String("in_progress")) ++active;
    }
    activePill_->setText(QStringLiteral("%1 active").arg(active));
    // A failed load knows of no patient, waiting or not.
    activePill_->setVisible(scope_ == QLatin1String("today") && listState_.view(model_->rowCount() > 0) != ListLoadState::View::Failure);
    searchRow_->setVisible(history);
    statusRow_->setVisible(history);
    clearSearch_->setVisible(!appliedSearch_.isEmpty());
    dateButton_->setText(filterDate_ ? appointments::dateString(*filterDate_) : QStringLiteral("Filter Date"));
    // A filled button marks a date filter in force, an outlined one none.
    AppTheme::setStyleProperty(dateButton_, "variant", filterDate_ ? QStringLiteral("filled") : QStringLiteral("outlined"));
    clearDate_->setVisible(filterDate_.has_value());
    const bool newest = sort_ == QLatin1String("newest");
    sortToggle_->setText(newest ? QStringLiteral("Newest") : QStringLiteral("Oldest"));
    sortToggle_->setIcon(MaterialIcons::icon(newest ? u"arrow_downward" : u"arrow_upward", AppTheme::current().colors.primary, 16));
    sortToggle_->setAccessibleName(newest ? QStringLiteral("Sort: newest first") : QStringLiteral("Sort: oldest first"));
}

// Picks the stack page from the load state together with whether the model holds rows. It must
// follow each change of either one, otherwise the page on show no longer matches the data.
void AppointmentsScreen::refreshBody() {
    switch (listState_.view(model_->rowCount() > 0)) {
        case ListLoadState::View::Loading: body_->setCurrentWidget(ring_->parentWidget()); break;
        case ListLoadState::View::Failure: body_->setCurrentWidget(failure_); break;
        case ListLoadState::View::Empty: body_->setCurrentWidget(empty_); break;
        case ListLoadState::View::Rows: body_->setCurrentWidget(list_); break;
    }
    const bool book = canBook();
    newAppointment_->setVisible(book);
    emptyCreate_->setVisible(book);
}

// Names what the user is asking for, so that the list state can tell a reload of the same view
// from a switch to another. Outside the history the scope alone decides, because the other filters
// are not sent.
QString AppointmentsScreen::viewKey() const {
    if (scope_ != QLatin1String("history6m")) return scope_;
    // Empty parts keep their place between the separators: no search and no date still gives five
    // parts, history6m, two empty ones, all and newest. The separator is a control character that
    // ordinary typed text does not contain, so a search cannot run into its neighbour. A filter
    // added to the history query belongs here as well.
    const QStringList parts = {scope_, appliedSearch_, filterDate_ ? appointments::dateString(*filterDate_) : QString(),
                               statusFilter_, sort_};
    return parts.join(QChar(0x1F));
}

// Fetches the current view and shows the result. It reports failures itself and returns normally,
// so a caller cannot tell from it whether the reload worked. Overlapping calls are allowed; the
// ticket sorts them out.
QCoro::Task<void> AppointmentsScreen::load() {
    AppointmentQuery query;
    query.scope = scope_;
    if (scope_ == QLatin1String("history6m")) {
        query.search = appliedSearch_;
        // Both ends get the same day, so the filter selects exactly one date.
        if (filterDate_) query.fromDate = query.toDate = appointments::dateString(*filterDate_);
        query.status = statusFilter_;
        query.sort = sort_;
    }
    // Only the reply of the latest request counts: a slower reply for an earlier scope, filter,
    // date or search must not replace what the user now asks for.
    const quint64 ticket = listState_.begin(viewKey());
    // Drawn before the wait, so the body reflects that a request is under way.
    refreshBody();
    QPointer<AppointmentsScreen> self(this);
    const auto outcome = co_await attempt(repo_->list(clinicId_, query));
    // The order matters: listState_ is a member, so the screen has to be known alive before the
    // ticket is checked. An outdated reply leaves without touching rows, header or body, as the
    // newer request will do that.
    if (!self || !listState_.isLatest(ticket)) co_return;
    bool kept = false;
    if (outcome.ok()) {
        std::vector<Json> rows;
        for (const Json& row : *outcome.value) {
            // Online appointments are dropped before the model sees them, so neither the cards nor
            // the active count include them. A reply holding nothing else ends on the empty page.
            if (!appointments::isOnline(row)) rows.push_back(row);
        }
        model_->setRows(std::move(rows));
        listState_.succeeded(ticket);
    } else {
        const QString text = QStringLiteral("Could not load appointments: ") + errorText(outcome.error);
        // The list state decides whether the present rows may stay: it knows which view they
        // answered and whether they were invalidated.
        if (listState_.failed(ticket, text) == ListLoadState::Failure::DropRows) {
            // The rows on show answer another view (or are older than a change made here); none
            // of them may pass for this one.
            model_->setRows({});
        } else {
            kept = true;
        }
        failureText_->setText(text);
    }
    // Header and body follow the outcome in both branches, after rows and state have been updated;
    // any earlier they would show the old count and page.
    refreshHeader();
    refreshBody();
    // When rows stay on show there is no failure page, so the reason goes into the message bar.
    // Otherwise the page carries it, and the focus moves to "Try Again" because the list is hidden
    // then.
    if (kept) show(*listState_.error(), true);
    else if (listState_.view(model_->rowCount() > 0) == ListLoadState::View::Failure) FormKeys::focusNow(failureRetry_);
}

// Uses the same rule and the same roles as the delegate, so the menu offers what the card shows as
// buttons.
QList<Action> AppointmentsScreen::actionsOf(int row) const {
    return appointments::actionsFor(model_->record(row), canDoctorActions(), canBook());
}

// The rectangle is in viewport coordinates, as visualRect gives them, and moves with scrolling.
QRect AppointmentsScreen::actionButtonRect(int row, Action action) const {
    const QModelIndex index = model_->index(row);
    return delegate_->actionRect(list_->visualRect(index), model_->record(row), action);
}

void AppointmentsScreen::openActionMenu(const QModelIndex& index, const QPoint& globalPos) {
    const QList<Action> actions = actionsOf(index.row());
    if (actions.isEmpty()) return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("appointmentActionsMenu"));
    // popup() returns at once and nobody waits for the menu, so it deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = index.row();
    for (Action a : actions) {
        // With the screen as context object, a triggered entry does nothing once the screen is
        // gone.
        menu->addAction(appointments::actionLabel(a), this, [this, row, a] { fireAndForget(runAction(row, a)); });
    }
    menu->popup(globalPos);
}

// Single entry for the card buttons and the menu. Start, complete, reopen and cancel ask for
// confirmation first; the other actions run straight away and end inside the switch.
QCoro::Task<void> AppointmentsScreen::runAction(int rowIndex, Action action) {
    // The row number may come from a list that has since become shorter.
    if (rowIndex < 0 || rowIndex >= model_->rowCount()) co_return;
    // A copy, because the model can be refilled during any of the waits that follow, and the
    // action must stay with the appointment that was chosen.
    const Json row = model_->record(rowIndex);
    struct Confirm {
        const char* kind;
        const char* title;
        const char* text;
    };
    // The confirmations are static, so the pointer to one stays valid across the wait for the
    // answer. The kind has to match a string doctorAction() tests for.
    static const Confirm start{"start", "Start consultation?", "Velmora will create or attach the appointment case and open it for the doctor."};
    static const Confirm complete{"complete", "Complete without medicine?",
                                  "This records that the doctor completed the visit and no medicine/prescription is required."};
    static const Confirm reopen{"reopen", "Reopen this case?",
                                "The finalized case will become editable again and the appointment will return to the doctor."};
    static const Confirm cancel{"cancel", "Cancel appointment?", "The appointment will remain in history as cancelled."};
    // Still null after the switch would mean an action with neither a confirmation nor an early
    // return; a new action needs one of the two, since the pointer is dereferenced below.
    const Confirm* confirm = nullptr;
    switch (action) {
        case Action::Start: confirm = &start; break;
        case Action::Complete: confirm = &complete; break;
        case Action::Reopen: confirm = &reopen; break;
        case Action::Cancel: confirm = &cancel; break;
        case Action::Resume: co_await doctorAction(QStringLiteral("resume"), row); co_return;
        case Action::CallNext: co_await requestNext(row); co_return;
        case Action::MarkArrived: co_await receptionAction(QStringLiteral("arrived"), row); co_return;
        case Action::NoShow: co_await receptionAction(QStringLiteral("no_show"), row); co_return;
        case Action::Reschedule: co_await reschedule(row); co_return;
        case Action::PrevHistory: co_await showPatientHistory(row); co_return;
        case Action::OpenCase: co_await openCase(row); co_return;
    }
    QPointer<AppointmentsScreen> self(this);
    const int answer = co_await showAlert(this, QString::fromUtf8(confirm->title), QString::fromUtf8(confirm->text),
                                          {{QStringLiteral("Back")}, {QStringLiteral("Continue"), true}});
    // The answer is the index of the button: 0 is Back, 1 is Continue. Anything but 1 leaves the
    // appointment alone.
    if (!self || answer != 1) co_return;
    co_await doctorAction(QLatin1String(confirm->kind), row);
}

// Sends one of five requests and then brings the screen up to date. Cancel reloads and reports;
// start, resume and reopen reload and go on into the case; complete reloads and reports.
QCoro::Task<void> AppointmentsScreen::doctorAction(QString kind, Json row) {
    QPointer<AppointmentsScreen> self(this);
    const QString id = json::str(row, "id");
    // Not a coroutine itself: it picks a repository call and returns its task, so the captured
    // references are used at once. Whatever matches no test ends in cancelAppointment, so a new
    // kind must be tested above that last line.
    auto request = [&]() -> QCoro::Task<Json> {
        if (kind == QLatin1String("start")) return repo_->startConsultation(clinicId_, id);
        if (kind == QLatin1String("resume")) return repo_->resumeConsultation(clinicId_, id);
        if (kind == QLatin1String("complete")) return repo_->doneNoMedicine(clinicId_, id);
        if (kind == QLatin1String("reopen")) return repo_->reopenCase(clinicId_, id);
        return repo_->cancelAppointment(clinicId_, id);
    };
    const auto reply = co_await attempt(request());
    if (!self) co_return;
    // The request failed, so the rows are still current and no reload is needed.
    if (!reply.ok()) {
        show(QStringLiteral("Action failed: ") + errorText(reply.error), true);
        co_return;
    }
    if (kind == QLatin1String("cancel")) {
        co_await reloadAndSay(QStringLiteral("Appointment cancelled."));
        co_return;
    }
    // The card still shows the state before the action; a failed reload must not keep it.
    listState_.invalidate();
    // The list is reloaded before the case opens, so the refreshed state already lies beneath it.
    co_await load();
    if (!self) co_return;
    // Starting a visit can create the case, and then the row copied beforehand has no id for it.
    // The reply is therefore asked first and the row is the fallback, for instance when a resumed
    // visit's reply carries none.
    QString caseId = json::str(*reply.value, "case_id");
    if (caseId.isEmpty()) caseId = json::str(row, "case_id");
    if ((kind == QLatin1String("start") || kind == QLatin1String("resume") || kind == QLatin1String("reopen")) && !caseId.isEmpty()) {
        // The temporary repository lives until the whole co_await expression is finished, so it
        // outlasts the request it started.
        const auto caseReply = co_await attempt(
            CaseRepository(services_).getCase(clinicId_, caseId));
        if (!self) co_return;
        if (!caseReply.ok()) {
            show(QStringLiteral("Action failed: ") + errorText(caseReply.error), true);
            co_return;
        }
        // A reply that is no JSON object, such as null, has nothing to open.
        if (!caseReply.value->is_object()) co_return;
        co_await openCaseData(*caseReply.value);
        co_return;
    }
    // Reached by complete, and by the other kinds when neither reply nor row named a case.
    show(kind == QLatin1String("complete") ? QStringLiteral("Visit marked completed — no medicine required.")
                                           : QStringLiteral("Appointment updated."));
}

// Opens the case page and resumes here when push() completes. Both ways into a case, through an
// action or directly, end in this method, so the reload afterwards is written once. Without a
// navigator above the screen nothing happens.
QCoro::Task<void> AppointmentsScreen::openCaseData(Json caseData) {
    QPointer<AppointmentsScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new CaseDetailScreen(services_, clinicId_, std::move(caseData)), QStringLiteral("case"));
    if (!self) co_return;
    // The visit may have moved on in the case workspace.
    listState_.invalidate();
    co_await load();
}

// Knows two kinds: "arrived", and anything else as no-show. The conditional evaluates just the
// chosen side, so a single request leaves.
QCoro::Task<void> AppointmentsScreen::receptionAction(QString kind, Json row) {
    QPointer<AppointmentsScreen> self(this);
    const QString id = json::str(row, "id");
    const bool arrived = kind == QLatin1String("arrived");
    const auto reply = co_await attempt(arrived ? repo_->markArrived(clinicId_, id) : repo_->markNoShow(clinicId_, id));
    if (!self) co_return;
    if (!reply.ok()) {
        show(QStringLiteral("Could not update appointment: ") + errorText(reply.error), true);
        co_return;
    }
    co_await reloadAndSay(arrived ? QStringLiteral("Patient marked arrived.") : QStringLiteral("Patient marked no-show."));
}

// Sends a notice and changes no appointment, so the list is neither invalidated nor reloaded. The
// confirmation appears only after the server has accepted it.
QCoro::Task<void> AppointmentsScreen::requestNext(Json row) {
    QPointer<AppointmentsScreen> self(this);
    const auto reply = co_await attempt(repo_->requestNextPatient(clinicId_, json::str(row, "id")));
    if (!self || !reply.ok()) co_return;
    show(QStringLiteral("Reception notified to send the next patient."));
}

// Opens a case without changing the visit: it fetches the full case, adds what the appointment
// knows, and hands the result to openCaseData().
QCoro::Task<void> AppointmentsScreen::openCase(Json row) {
    QPointer<AppointmentsScreen> self(this);
    const QString caseId = json::str(row, "case_id");
    const auto reply = co_await attempt(
        CaseRepository(services_).getCase(clinicId_, caseId));
    if (!self) co_return;
    if (!reply.ok()) {
        show(QStringLiteral("Could not open case: ") + errorText(reply.error), true);
        co_return;
    }
    if (!reply.value->is_object()) co_return;
    Json copy = *reply.value;
    // The name shown on the card wins over whatever the fetched case holds. If the row has none,
    // the field is set to null, so it exists either way.
    copy["patient_name"] = json::has(row, "patient_name") ? json::at(row, "patient_name") : Json(nullptr);
    const QString status = appointments::statusOf(row);
    // The flag is set for these two statuses; for others the value from the server stays as it is.
    if (status == QLatin1String("with_medical_staff") || status == QLatin1String("completed")) copy["is_with_medical_staff"] = true;
    co_await openCaseData(std::move(copy));
}

// Missing texts get placeholders for the sheet's display. The type is compared in upper case, so
// "online" and "Online" count as well. Viewing the history changes nothing here, so no reload
// follows.
QCoro::Task<void> AppointmentsScreen::showPatientHistory(Json row) {
    co_await PatientCaseHistorySheet::show(this, services_, clinicId_, json::str(row, "patient_id"),
                                           json::str(row, "patient_name", QStringLiteral("Patient")),
                                           json::str(row, "patient_code", QStringLiteral("—")),
                                           json::str(row, "appointment_type").toUpper() == QLatin1String("ONLINE"));
}

// Lets the booking dialogs speak through this screen's message bar. The function holds a guard and
// not a bare pointer, so a copy that outlives the screen does nothing when called.
std::function<void(const QString&, bool)> AppointmentsScreen::messenger() {
    return [self = QPointer<AppointmentsScreen>(this)](const QString& text, bool error) {
        if (self) self->show(text, error);
    };
}

// Takes over a newly created dialog, waits for it and disposes of it. Booking and rescheduling
// share it and differ in the dialog and the closing message.
QCoro::Task<void> AppointmentsScreen::runBookingDialog(QDialog* dialog, QString done) {
    QPointer<AppointmentsScreen> self(this);
    QPointer<QDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    // Runs before the result is looked at, so a cancelled dialog is freed too. The guard covers a
    // dialog already deleted along with the screen, its parent.
    if (guard) guard->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    // The list is reloaded just after an accepted dialog; cancelling costs no request.
    co_await reloadAndSay(std::move(done));
}

// For use after a change the server has accepted. Invalidating first means a failed reload drops
// the outdated rows instead of keeping them. The message is shown even if that reload fails,
// because the change itself went through.
QCoro::Task<void> AppointmentsScreen::reloadAndSay(QString done) {
    QPointer<AppointmentsScreen> self(this);
    listState_.invalidate();
    co_await load();
    if (!self) co_return;
    show(done);
}

// The row is moved into the dialog, which works on that copy whatever happens to the list
// meanwhile.
QCoro::Task<void> AppointmentsScreen::reschedule(Json row) {
    co_await runBookingDialog(new RescheduleDialog(*repo_, clock_, clinicId_, std::move(row), messenger(), this),
                              QStringLiteral("Appointment rescheduled successfully."));
}

QCoro::Task<void> AppointmentsScreen::createAppointment() {
    co_await runBookingDialog(new NewAppointmentDialog(*repo_, *patients_, clock_, clinicId_, messenger(), this),
                              QStringLiteral("Appointment booked successfully."));
}

// Of the history filters the report takes the date alone; search, status and sort do not narrow
// it. Without a date the period is left open.
QCoro::Task<void> AppointmentsScreen::showReport() {
    std::optional<QString> date;
    if (filterDate_) date = appointments::dateString(*filterDate_);
    co_await showAppointmentsReport(this, *repo_, clinicId_, date);
}

// The picker starts at the active filter, or today if there is none, and allows today and the 185
// days before it: on 30 June 2024 the earliest choice is 28 December 2023. Dismissing it keeps the
// filter as it was.
QCoro::Task<void> AppointmentsScreen::chooseFilterDate() {
    const QDate today = nowLocal().date();
    QPointer<AppointmentsScreen> self(this);
    const std::optional<QDate> picked =
        co_await pickAppointmentDate(this, filterDate_.value_or(today), today.addDays(-185), today);
    if (!self || !picked) co_return;
    filterDate_ = *picked;
    refreshHeader();
    co_await load();
}

// Runs on each timer tick and does nothing for users who cannot book. polling_ keeps a slow answer
// from overlapping with the next tick, so two polls never work with the same cursor.
QCoro::Task<void> AppointmentsScreen::pollReceptionNotices() {
    if (!canBook() || polling_) co_return;
    polling_ = true;
    // The cursor moves only once the server has answered, and then to the moment this request
    // left, so a failed poll loses no notice and nothing recorded meanwhile is skipped.
    const QDateTime sentAt = clock_.nowUtc();
    QPointer<AppointmentsScreen> self(this);
    const auto reply = co_await attempt(repo_->receptionNotices(clinicId_, appointments::cursorText(noticeCursor_)));
    if (!self) co_return;
    // Released before the reply is examined; after the error return below, one failed poll would
    // otherwise block all later ones.
    polling_ = false;
    if (!reply.ok()) co_return;
    noticeCursor_ = sentAt;
    // The cursor has moved even when there was nothing new, so the next poll covers just the time
    // since this one.
    if (reply.value->empty()) co_return;
    // However many notices arrived, they give one chime and one alert.
    services_.get<ChimeSound>().play();
    // Detached, so the poll finishes now and does not wait for someone to answer the alert.
    fireAndForget(showDoctorNextAlert());
}

QCoro::Task<void> AppointmentsScreen::showDoctorNextAlert() {
    QPointer<AppointmentsScreen> self(this);
    const int answer = co_await showAlert(this, QStringLiteral("Doctor Waiting for Next Patient"),
                                          QStringLiteral("🔔 Doctor is waiting for next patient, please send them in now!"),
                                          {{QStringLiteral("OK, Sending Patient In"), true}});
    // Index 0 is the alert's one button; closing it any other way skips the reload. Nothing was
    // changed from here, so the state is not invalidated and a failed load may keep the present
    // rows.
    if (!self || answer != 0) co_return;
    co_await load();
}
