/*
 * Builds the doctor's home screen: a stack of progress, failure and content pages, the content
 * being an app bar, an offer banner and five tabs drawn from one profile and two consultation
 * lists. load() fetches those three, stores them and calls redraw(), which picks the page and
 * rebuilds the tabs when the data changed. Timers, tab changes and the doctor's actions lead back
 * to load(), so the widgets hold no state of their own worth keeping. The actions are coroutines
 * that can outlive the widget, so they check a QPointer to it after waiting before they touch a
 * member.
 */
#include "features/online_doctors/online_medical_doctor_dashboard.h"

#include "core/utils/money.h"
#include "core/widgets/app_logo.h"
#include "features/onboarding/doctor_offer_response_screen.h"
#include "features/online_doctors/presentation/whatsapp_inquiries_dialog.h"
#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/platform/protected_file_opener.h"
#include "core/theme/app_theme.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/image_cropper_dialog.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/velmora_help_bot.h"
#include "features/onboarding/doctor_first_time_setup_dialog.h"
#include "features/online_doctors/data/doctor_dashboard_rules.h"
#include "features/online_doctors/data/doctor_names.h"
#include "features/online_doctors/data/online_doctors_repository.h"
#include "features/online_doctors/doctor_consultation_room_screen.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/online_doctors/presentation/doctor_dashboard_forms.h"
#include "features/patients/presentation/unified_patient_records_screen.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace dd = doctor_dashboard;

namespace {

// Item data role that holds a history entry's PDF link. It lies above Qt::UserRole, so it cannot
// clash with the roles Qt uses for text, icon or tooltip.
constexpr int kPdfRole = Qt::UserRole + 1;

// Reads an amount in rupees and formats it without a currency sign, which the callers put in
// front. A missing key counts as 0.0 and so shows as a zero amount, not as blank text.
QString rupees(const Json& map, std::string_view key) {
    return Money::figure(Money::fromRupees(json::number(map, key, 0.0)));
}

// Forces plain text because much of what is shown comes from the server: with QLabel's automatic
// detection, a name containing markup would be rendered as rich text. Pass wrap = false for short
// labels that share a row and should keep their natural width.
QLabel* plain(const QString& text, QWidget* parent, bool wrap = true) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

// The style selects the frame by its object name. QLabel is itself a QFrame, so a bare QFrame rule
// would also draw the border and background around the labels inside. Renaming a card afterwards
// therefore loses its look.
QFrame* card(QWidget* parent, const QString& name, const QString& ground = {}) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    const AppColors& c = AppTheme::current().colors;
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                         .arg(name, ground.isEmpty() ? AppTheme::cssColor(c.surface) : ground, AppTheme::cssColor(c.outlineVariant)));
    return f;
}

// A scroll area whose content is rebuilt at every redraw.
QScrollArea* scrollTab(QWidget* parent, const QString& name) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    // The content follows the width of the viewport, which lets the word-wrapped labels reflow
    // when the window is resized.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

// Starts a tab over: the old content widget goes, with the cards in it, and an empty one takes its
// place. The builders get the new root through parentWidget() of the returned layout. Since the
// old cards are destroyed here, code that waits across a redraw must hold them by QPointer.
QVBoxLayout* freshContent(QScrollArea* area) {
    auto* w = new QWidget();
    // The layout is installed before setWidget(), as QScrollArea requires; a layout added later
    // would leave the content unshown until it is shown explicitly.
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(10);
    area->setWidget(w);  // deletes the previous content
    return l;
}

// A settings card: the whole card is the control, reached by Tab and run by a click, Return or
// Space; a card without an action takes no focus.
class TapCard : public QFrame {
public:
    TapCard(std::function<void()> tap, QWidget* parent) : QFrame(parent), tap_(std::move(tap)) {
        // Tests the member and not the parameter, which has already been moved from at this point.
        setFocusPolicy(tap_ ? Qt::StrongFocus : Qt::NoFocus);
        if (tap_) setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, and only with the pointer still over the card, so a press can be taken back
    // by dragging away. The base handler runs after the tap, so a tap must not delete the card
    // synchronously.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (tap_ && rect().contains(event->position().toPoint())) tap_();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (tap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            tap_();
            // Returning without the base call keeps the key event accepted. QWidget's handler
            // would ignore it and pass it to the parents, where Space or Return could trigger
            // something else as well.
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> tap_;
};

// Text made up only of spaces counts as unset too. A value that has content is returned as stored,
// not trimmed.
QString textOrUnset(const Json& profile, std::string_view key) {
    const QString v = json::str(profile, key);
    return v.trimmed().isEmpty() ? QStringLiteral("Not set") : v;
}

}  // namespace

// The factory is a function-local static handed out by reference, so assigning to the result
// replaces the offer page for the dashboards of the whole process. openOffer() copes with an empty
// function and with a factory that returns null.
std::function<QWidget*(ServiceRegistry&, const QString&)>& OnlineMedicalDoctorDashboard::offerPageFactory() {
    static std::function<QWidget*(ServiceRegistry&, const QString&)> factory =
        [](ServiceRegistry& services, const QString& token) -> QWidget* { return new DoctorOfferResponseScreen(services, token); };
    return factory;
}

// Replaceable in the same way as the offer page; openWhatsAppInquiries() does nothing when the
// function has been emptied.
std::function<void(QWidget*, ServiceRegistry&)>& OnlineMedicalDoctorDashboard::whatsAppInquiries() {
    static std::function<void(QWidget*, ServiceRegistry&)> open = [](QWidget* context, ServiceRegistry& services) {
        fireAndForget(WhatsAppInquiriesDialog::show(context, OnlineDoctorsRepository(services)));
    };
    return open;
}

// Replaceable as well, but its callers invoke it without testing for an empty function, so a
// replacement has to be callable. Calling an empty std::function throws. The bool it yields is not
// used in this class; the callers go by the reloaded profile.
std::function<QCoro::Task<bool>(QWidget*, ServiceRegistry&)>& OnlineMedicalDoctorDashboard::setupCheck() {
    static std::function<QCoro::Task<bool>(QWidget*, ServiceRegistry&)> check = [](QWidget* context, ServiceRegistry& services) {
        return DoctorFirstTimeSetupDialog::checkAndShow(context, services);
    };
    return check;
}

// The order matters: pages and tabs are built first, then the shortcuts and timers that refer to
// them, and last the first drawing and the first load, which use all of these.
OnlineMedicalDoctorDashboard::OnlineMedicalDoctorDashboard(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services), repository_(services) {
    setObjectName(QStringLiteral("OnlineMedicalDoctorDashboard"));
    const AppColors& c = AppTheme::current().colors;
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    body_ = new QStackedWidget(this);
    layout->addWidget(body_);

    progressPage_ = ProgressRing::centredPage(body_, c.primary);
    progressPage_->setObjectName(QStringLiteral("dashboardProgress"));
    body_->addWidget(progressPage_);

    const FailurePage failed = failurePage(body_, QStringLiteral("dashboardFailure"),
                                           {QStringLiteral("Your doctor portal could not be loaded."), {}, {}, {}});
    failurePage_ = failed.page;
    failureText_ = failed.text;
    connect(failed.retry, &QPushButton::clicked, this, [this] { fireAndForget(load(false)); });
    body_->addWidget(failurePage_);

    content_ = new QWidget(body_);
    auto* cl = new QVBoxLayout(content_);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    bar_ = new AppBar(QStringLiteral("Velmora Doctor Portal"), content_);
    bar_->setLeading(AppLogo::barTile(bar_));
    // Makes one icon-only button for the bar. With no visible text, the same string serves as
    // tooltip and as the name a screen reader announces. The lambda captures by reference, which
    // holds because it is called only while the constructor runs.
    auto barButton = [&](QStringView icon, const QColor& color, const QString& text, const QString& name) {
        auto* b = new QToolButton(bar_);
        b->setObjectName(name);
        b->setIcon(MaterialIcons::icon(icon, color, 20));
        b->setToolTip(text);
        b->setAccessibleName(text);
        b->setAutoRaise(true);
        bar_->addAction(b);
        return b;
    };
    connect(barButton(u"medical_information", c.primary, QStringLiteral("Unified Patient Records"), QStringLiteral("patientRecords")),
            &QToolButton::clicked, this, [this] { openPatientRecords(); });
    connect(barButton(u"forum", QColor(0x25, 0xD3, 0x66), QStringLiteral("WhatsApp Inquiries & Replies"), QStringLiteral("whatsApp")),
            &QToolButton::clicked, this, [this] { openWhatsAppInquiries(); });
    connect(barButton(u"smart_toy", c.primary, QStringLiteral("Need help?"), QStringLiteral("help")), &QToolButton::clicked, this,
            [this] { openSupport(); });
    connect(barButton(u"settings", c.primary, QStringLiteral("Settings"), QStringLiteral("settings")), &QToolButton::clicked, this,
            [this] { fireAndForget(editSettings()); });
    QToolButton* refresh = barButton(u"refresh", c.primary, QStringLiteral("Refresh"), QStringLiteral("refresh"));
    // Replaces just the tooltip, to add the shortcut; the accessible name stays "Refresh".
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(load(false)); });
    cl->addWidget(bar_);

    offerBanner_ = card(content_, QStringLiteral("offerBanner"), QStringLiteral("#FFF4D6"));
    {
        auto* ol = new QHBoxLayout(offerBanner_);
        ol->addWidget(MaterialIcons::label(u"mail", QColor(0xB2, 0x6A, 0x00), 28, offerBanner_));
        auto* texts = new QVBoxLayout();
        auto* title = plain(QStringLiteral("Appointment Letter & Engagement Offer Pending"), offerBanner_);
        AppTheme::applyTextStyle(title, AppTheme::current().text.titleMedium);
        texts->addWidget(title);
        texts->addWidget(plain(QStringLiteral("Your credentials are approved! Review and accept your appointment letter."), offerBanner_));
        ol->addLayout(texts, 1);
        // The doubled ampersand shows as a single one; alone it would mark the next character as
        // the button's mnemonic.
        auto* review = new QPushButton(QStringLiteral("Review && Accept Offer"), offerBanner_);
        review->setObjectName(QStringLiteral("reviewOffer"));
        connect(review, &QPushButton::clicked, this, [this] { openOffer(); });
        ol->addWidget(review);
    }
    auto* bannerHolder = new QWidget(content_);
    auto* bh = new QVBoxLayout(bannerHolder);
    bh->setContentsMargins(12, 8, 12, 0);
    bh->addWidget(offerBanner_);
    cl->addWidget(bannerHolder);
    // Hidden until redraw() has a profile to judge by through showsOfferBanner().
    offerBanner_->setVisible(false);

    tabs_ = new QTabWidget(content_);
    tabs_->setObjectName(QStringLiteral("dashboardTabs"));
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setUsesScrollButtons(true);
    todayArea_ = scrollTab(tabs_, QStringLiteral("todayTab"));
    availabilityArea_ = scrollTab(tabs_, QStringLiteral("availabilityTab"));
    profileArea_ = scrollTab(tabs_, QStringLiteral("profileTab"));
    settingsArea_ = scrollTab(tabs_, QStringLiteral("settingsTab"));

    // The history tab is itself a stack: page 0 is the empty notice and page 1 the list.
    // fillHistory() selects them by these numbers, so the order of the addWidget() calls has to
    // stay.
    historyPages_ = new QStackedWidget(tabs_);
    historyPages_->setObjectName(QStringLiteral("historyTab"));
    auto* emptyHistory = plain(QStringLiteral("No completed online consultation history yet."), historyPages_);
    emptyHistory->setObjectName(QStringLiteral("historyEmpty"));
    emptyHistory->setAlignment(Qt::AlignCenter);
    historyPages_->addWidget(emptyHistory);
    auto* historyPage = new QWidget(historyPages_);
    auto* hl = new QVBoxLayout(historyPage);
    historyModel_ = new QStandardItemModel(this);
    historyView_ = new QListView(historyPage);
    historyView_->setObjectName(QStringLiteral("historyList"));
    historyView_->setAccessibleName(QStringLiteral("Completed consultations"));
    historyView_->setModel(historyModel_);
    historyView_->setWordWrap(true);
    historyView_->setSpacing(4);
    historyView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    historyView_->setTextElideMode(Qt::ElideRight);
    hl->addWidget(historyView_, 1);
    historyPdf_ = new QPushButton(MaterialIcons::icon(u"file_download", c.primary), QStringLiteral("Open prescription PDF"), historyPage);
    historyPdf_->setObjectName(QStringLiteral("historyPdf"));
    historyPdf_->setEnabled(false);
    hl->addWidget(historyPdf_, 0, Qt::AlignRight);
    historyPages_->addWidget(historyPage);
    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one. The button follows the current row and is enabled only
    // where that row carries a PDF link.
    connect(historyView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        historyPdf_->setEnabled(index.isValid() && !index.data(kPdfRole).toString().isEmpty());
    });
    connect(historyView_, &QListView::activated, this, [this](const QModelIndex& index) { fireAndForget(openHistoryPdf(index.row())); });
    // Without a current row, row() is -1, which openHistoryPdf() turns away.
    connect(historyPdf_, &QPushButton::clicked, this, [this] { fireAndForget(openHistoryPdf(historyView_->currentIndex().row())); });

    tabs_->addTab(todayArea_, MaterialIcons::icon(u"calendar_today", c.primary), QStringLiteral("Today"));
    tabs_->addTab(availabilityArea_, MaterialIcons::icon(u"schedule", c.primary), QStringLiteral("Availability"));
    tabs_->addTab(historyPages_, MaterialIcons::icon(u"history", c.primary), QStringLiteral("History"));
    tabs_->addTab(profileArea_, MaterialIcons::icon(u"person", c.primary), QStringLiteral("Profile"));
    tabs_->addTab(settingsArea_, MaterialIcons::icon(u"settings", c.primary), QStringLiteral("Settings"));
    cl->addWidget(tabs_, 1);
    body_->addWidget(content_);

    FormKeys::reloadOn(this, [this] { fireAndForget(load(false)); });
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    nextTab->setContext(Qt::WidgetWithChildrenShortcut);
    // Wraps from the last tab to the first: with five tabs, (4 + 1) % 5 is 0. The shortcut context
    // limits it to times when the focus is inside the dashboard, so it does not act on other
    // pages.
    connect(nextTab, &QShortcut::activated, this, [this] { tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % tabs_->count()); });
    // Qt reports Tab with Shift held as Key_Backtab, so the sequence is written with that key.
    auto* prevTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    prevTab->setContext(Qt::WidgetWithChildrenShortcut);
    // The count is added before the modulo because C++ keeps the sign: from tab 0, (0 + 5 - 1) % 5
    // is 4, while -1 % 5 would be -1, which is no tab.
    connect(prevTab, &QShortcut::activated, this,
            [this] { tabs_->setCurrentIndex((tabs_->currentIndex() + tabs_->count() - 1) % tabs_->count()); });

    const TimerIntervals& intervals = services_.get<TimerIntervals>();
    timer_ = new QTimer(this);
    timer_->setInterval(intervals.scaledMs(kPollIntervalMs));
    // A tick is skipped while a visible load is under way. Such a load brings the same data, so a
    // poll beside it would only repeat the requests.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!loading_) fireAndForget(load(true));
    });
    // A change of tab reloads once, when the switch has settled.
    tabSettle_ = new QTimer(this);
    // start() on a running timer begins its interval anew. Stepping quickly through three tabs
    // therefore leads to one reload after the last step, not to three.
    tabSettle_->setSingleShot(true);
    tabSettle_->setInterval(intervals.scaledMs(300));
    connect(tabSettle_, &QTimer::timeout, this, [this] { fireAndForget(load(true)); });
    // Connected after the tabs were added, because adding the first tab already changes the
    // current index and would schedule a needless reload.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { tabSettle_->start(); });

    redraw();
    timer_->start();
    // The task runs at once up to its first wait, so load() has marked itself as loading and
    // redrawn before the constructor returns.
    fireAndForget(load(false));
}

OnlineMedicalDoctorDashboard::~OnlineMedicalDoctorDashboard() = default;

void OnlineMedicalDoctorDashboard::snack(const QString& text, bool error) {
    if (error) {
        MessageBar::showError(this, text);
    } else {
        MessageBar::show(this, text);
    }
}

// Fetches profile, today's list and history and shows them. A loud load (silent = false) may show
// the progress page, reports its failure and may prompt for the first-time setup. A silent one,
// used by the poll and the tab change, does none of this once data is there. Loads may overlap;
// the sequence numbers decide whose reply counts.
QCoro::Task<void> OnlineMedicalDoctorDashboard::load(bool silent) {
    // The dashboard can be destroyed while the coroutine is suspended. The pointer is taken before
    // the first wait and becomes null in that case, which is checked before members are used
    // again.
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    // Numbers the loads by their start. If load 1 and load 2 overlap and 2 answers first,
    // appliedSeq_ becomes 2; when 1 arrives, 1 > 2 is false and its data is dropped. A failed load
    // leaves appliedSeq_ alone, so an older success that arrives after it is still shown.
    const quint64 seq = ++startedSeq_;
    if (!silent) {
        loading_ = true;
        redraw();
    }
    struct Loaded {
        Json profile;
        std::vector<Json> today;
        std::vector<Json> history;
    };
    // The lambda captures nothing and takes the repository as a by-value parameter. Parameters are
    // copied into the coroutine frame, while captures would live in the temporary closure, which
    // is gone once the call expression ends. The requests thus do not depend on the dashboard
    // staying alive.
    auto outcome = co_await attempt([](OnlineDoctorsRepository repository) -> QCoro::Task<Loaded> {
        Loaded out;
        // The three requests run one after the other and fill a local struct. If one of them
        // fails, nothing is stored, so profile and lists on screen come from the same load.
        out.profile = co_await repository.doctorProfile();
        out.today = co_await repository.todayConsultations();
        out.history = co_await repository.consultationHistory();
        co_return out;
    }(repository_));
    if (!self) co_return;
    bool promptSetup = false;
    if (outcome.ok()) {
        // A load that started later has been shown already: this reply is older and would bring
        // back what that one removed.
        if (seq > appliedSeq_) {
            appliedSeq_ = seq;
            profile_ = std::move(outcome.value->profile);
            today_ = std::move(outcome.value->today);
            history_ = std::move(outcome.value->history);
            loaded_ = true;
            loadError_.clear();
            // Set only when this reply was actually applied and the load was loud; otherwise the
            // setup dialog would come up again at each poll while the flag is still set.
            promptSetup = !silent && json::isTrue(profile_, "first_time_setup_required");
        }
    } else if (!loaded_) {
        // Nothing of the doctor's own is known yet: the failure shows in place of defaults.
        loadError_ = errorText(outcome.error);
    } else if (!silent) {
        // With data already on screen, a failed poll stays silent and the last known data remains;
        // otherwise a lost connection would raise the same message at each interval.
        snack(QStringLiteral("Could not load doctor portal: ") + errorText(outcome.error), true);
    }
    // A silent load leaves the flag alone, since it may finish while a loud one is still running
    // and would end that one's loading state early.
    if (!silent) loading_ = false;
    redraw();
    if (promptSetup) {
        // Deferred to the event loop so that this load has finished before the dialog opens. With
        // this as the context object, the call is dropped if the dashboard is destroyed in
        // between.
        QTimer::singleShot(0, this, [this] {
            fireAndForget([](QPointer<OnlineMedicalDoctorDashboard> s) -> QCoro::Task<void> {
                if (!s) co_return;
                co_await setupCheck()(s, s->services_);
            }(this));
        });
    }
}

// Guards the edit dialogs. They start from profile_, so before a successful load they would offer
// values that are not the doctor's own, ready to be saved. Tells the doctor why nothing opened.
bool OnlineMedicalDoctorDashboard::requireLoaded() {
    if (loaded_) return true;
    snack(QString::fromLatin1(kNotLoadedText), true);
    return false;
}

// Chooses the page from loading_, loaded_ and loadError_, and rebuilds the tabs if needed. force
// rebuilds them even with unchanged data; the actions use it after a failure or a cancel to put
// fresh cards in place.
void OnlineMedicalDoctorDashboard::redraw(bool force) {
    // The progress page appears only before the first success. Later loud loads leave the content
    // visible and swap it when the reply is in.
    if (loading_ && !loaded_) {
        body_->setCurrentWidget(progressPage_);
        return;
    }
    // The error text outlives the failed load and is cleared by the next one that succeeds, so the
    // failure page stays up while silent polls keep trying behind it.
    if (!loaded_ && !loadError_.isEmpty()) {
        failureText_->setText(loadError_);
        body_->setCurrentWidget(failurePage_);
        return;
    }
    // Read before the page is switched, since afterwards it would always be false. It makes the
    // first drawing happen regardless of the comparison below.
    const bool contentWasHidden = body_->currentWidget() != content_;
    body_->setCurrentWidget(content_);
    // A quiet reload that brought nothing new leaves the tabs alone, so the focus and the
    // scrolling of a doctor working through the cards stay where they are.
    QByteArray drawn = json::dump(profile_);
    for (const auto* list : {&today_, &history_}) {
        for (const Json& e : *list) drawn += json::dump(e);
        // The separator marks where a list ends. With today holding A and history empty the text
        // ends in "A||"; once A has moved to history it ends in "|A|". Without the mark both would
        // read the same and the move would not be drawn.
        drawn += '|';
    }
    if (!force && !contentWasHidden && drawn == lastDrawn_) return;
    lastDrawn_ = drawn;
    offerBanner_->setVisible(dd::showsOfferBanner(profile_));
    buildToday();
    buildAvailability();
    fillHistory();
    buildProfile();
    buildSettings();
    // The keyboard focus is set only when the content has just appeared, giving it a defined
    // start. A background reload does not pull it to the tab bar.
    if (contentWasHidden) tabs_->tabBar()->setFocus();
}

// Rebuilds the first tab: greeting with key figures, the setup notice when the profile asks for
// it, then one card per consultation or the notice of a free day. The stream is read once here
// because the cards also need it to choose their actions.
void OnlineMedicalDoctorDashboard::buildToday() {
    const AppColors& c = AppTheme::current().colors;
    const QString stream = dd::stream(profile_);
    const int scroll = todayArea_->verticalScrollBar() ? 0 : 0;
    (void)scroll;
    QVBoxLayout* l = freshContent(todayArea_);
    QWidget* root = l->parentWidget();

    QFrame* hero = card(root, QStringLiteral("heroHeader"), AppTheme::cssColor(c.primaryContainer));
    auto* hl = new QVBoxLayout(hero);
    auto* greeting = plain(QStringLiteral("Good to see you, ") +
                               DoctorNames::greetingName(json::str(profile_, "name", QStringLiteral("Doctor"))),
                           hero);
    greeting->setObjectName(QStringLiteral("greeting"));
    AppTheme::applyTextStyle(greeting, AppTheme::current().text.titleLarge);
    hl->addWidget(greeting);
    // Evens out the capitals, so "HOMEOPATHY" and "homeopathy" both show as "Homeopathy". An empty
    // stream stays empty.
    const QString streamTitle = stream.left(1).toUpper() + stream.mid(1).toLower();
    hl->addWidget(plain(streamTitle + QStringLiteral(" • Secure online consultations"), hero));
    auto* pills = new QHBoxLayout();
    // Adds one rounded figure to the row. The name serves both as the style selector, so the white
    // ground stays off the labels inside, and, with "Text" added, as the name of the label.
    auto pill = [&](QStringView icon, const QString& text, const QString& name) {
        auto* p = new QFrame(hero);
        p->setObjectName(name);
        p->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(name));
        auto* pl = new QHBoxLayout(p);
        pl->setContentsMargins(8, 4, 10, 4);
        pl->addWidget(MaterialIcons::label(icon, c.primary, 16, p));
        auto* t = plain(text, p, false);
        t->setObjectName(name + QStringLiteral("Text"));
        pl->addWidget(t);
        pills->addWidget(p);
    };
    pill(u"check_circle", QString::number(dd::paidToday(today_)) + QStringLiteral(" paid today"), QStringLiteral("paidPill"));
    pill(u"medical_services", QStringLiteral("Fee ₹") + rupees(profile_, "consultation_fee"), QStringLiteral("feePill"));
    pill(u"verified", json::str(profile_, "verification_status", QStringLiteral("pending")).toUpper(), QStringLiteral("statusPill"));
    pills->addStretch();
    hl->addLayout(pills);
    l->addWidget(hero);

    if (json::isTrue(profile_, "first_time_setup_required")) {
        auto* notice = new QPushButton(MaterialIcons::icon(u"warning", QColor(0xE6, 0x51, 0x00)),
                                       QStringLiteral("Doctor Profile setup is incomplete. Tap here to set consultation fees and shift "
                                                      "availability."),
                                       root);
        notice->setObjectName(QStringLiteral("setupNotice"));
        notice->setStyleSheet(QStringLiteral("text-align: left; background: #FFE7D1; color: #8A3B00; padding: 10px; border-radius: 10px;"));
        // Reloads whatever the setup check returned: the notice hangs on the profile's flag, so it
        // is the fresh profile that takes it away or keeps it.
        connect(notice, &QPushButton::clicked, this, [this] {
            fireAndForget([](QPointer<OnlineMedicalDoctorDashboard> s) -> QCoro::Task<void> {
                co_await setupCheck()(s, s->services_);
                if (s) co_await s->load(false);
            }(this));
        });
        l->addWidget(notice);
    }

    auto* headRow = new QHBoxLayout();
    auto* heading = plain(QStringLiteral("Today's consultations"), root, false);
    AppTheme::applyTextStyle(heading, AppTheme::current().text.titleMedium);
    headRow->addWidget(heading, 1);
    auto* count = plain(QString::number(today_.size()) + QStringLiteral(" scheduled"), root, false);
    count->setObjectName(QStringLiteral("scheduledCount"));
    headRow->addWidget(count);
    l->addLayout(headRow);

    if (today_.empty()) {
        QFrame* clear = card(root, QStringLiteral("dayClear"));
        auto* cl = new QVBoxLayout(clear);
        cl->addWidget(MaterialIcons::label(u"calendar_today", c.primary, 32, clear), 0, Qt::AlignHCenter);
        auto* t = plain(QStringLiteral("Your day is clear"), clear);
        t->setAlignment(Qt::AlignCenter);
        AppTheme::applyTextStyle(t, AppTheme::current().text.titleMedium);
        cl->addWidget(t);
        auto* line = plain(QStringLiteral("Keep your availability updated so patients can book the slots that suit you."), clear);
        line->setAlignment(Qt::AlignCenter);
        cl->addWidget(line);
        auto* set = new QPushButton(QStringLiteral("Set availability"), clear);
        set->setObjectName(QStringLiteral("setAvailability"));
        connect(set, &QPushButton::clicked, this, [this] { fireAndForget(editAvailability()); });
        cl->addWidget(set, 0, Qt::AlignHCenter);
        l->addWidget(clear);
    } else {
        for (const Json& a : today_) l->addWidget(appointmentCard(a, stream, root));
    }
    l->addStretch();
}

// Builds the card of one consultation. Which actions it offers is decided by cardActions() from
// the appointment and the stream; this method only draws them and ties them to the matching
// coroutine.
QWidget* OnlineMedicalDoctorDashboard::appointmentCard(const Json& a, const QString& stream, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    const QString id = json::str(a, "id");
    QFrame* f = card(parent, QStringLiteral("appointment_") + id);
    auto* l = new QVBoxLayout(f);
    auto* head = new QHBoxLayout();
    head->addWidget(MaterialIcons::label(u"person", c.primary, 24, f));
    auto* who = new QVBoxLayout();
    auto* name = plain(json::str(a, "patient_name", QStringLiteral("Patient")), f);
    AppTheme::applyTextStyle(name, AppTheme::current().text.titleMedium);
    who->addWidget(name);
    who->addWidget(plain(json::str(a, "date") + QStringLiteral(" • ") + json::str(a, "time"), f));
    head->addLayout(who, 1);
    // Turns the stored status into a label: "in_progress" becomes "IN PROGRESS". A missing status
    // reads as WAITING.
    auto* chip = plain(json::str(a, "status", QStringLiteral("waiting")).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper(), f, false);
    chip->setObjectName(QStringLiteral("statusChip"));
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;").arg(AppTheme::cssColor(c.primaryContainer)));
    head->addWidget(chip, 0, Qt::AlignTop);
    l->addLayout(head);

    // Nothing but the exact value "paid" counts; a missing or other status shows as pending.
    const bool paid = json::str(a, "payment_status") == QLatin1String("paid");
    auto* money = new QHBoxLayout();
    money->addWidget(plain(QStringLiteral("Consultation fee: INR ") + rupees(a, "consultation_fee"), f, false));
    money->addStretch();
    auto* pay = new QLabel(f);
    // Rich text is acceptable here because the label shows one of two fixed strings and no data
    // from the server.
    pay->setTextFormat(Qt::RichText);
    pay->setText(paid ? QStringLiteral("Payment: <b style='color:#1B7F3B'>PAID</b>") : QStringLiteral("Payment: PENDING"));
    money->addWidget(pay);
    l->addLayout(money);

    const dd::CardActions act = dd::cardActions(a, stream);
    auto* actions = new QHBoxLayout();
    // Creates an action button that runs its coroutine on a click. The handler copies the
    // appointment and the action instead of referring to them: it runs long after this method has
    // returned, and today_, where the appointment comes from, is replaced by the next applied
    // load.
    auto button = [&](const QString& text, const QString& objectName, bool enabled, auto run) {
        auto* b = new QPushButton(text, f);
        b->setObjectName(objectName);
        b->setEnabled(enabled);
        connect(b, &QPushButton::clicked, this, [this, b, a, run] {
            // Disabled before the action starts, so a second click cannot start it twice while the
            // first is waiting for the server or a dialog.
            b->setEnabled(false);
            // The card may outlive the action (a reload that brings the same data keeps it), so
            // the button comes back whatever the reload brings.
            fireAndForget([](QPointer<QPushButton> pressed, QCoro::Task<void> action) -> QCoro::Task<void> {
                // attempt() takes up a failure of the action, so the line that gives the button
                // back is reached in that case as well.
                co_await attempt(std::move(action));
                // The pointer is null when a redraw during the action has replaced the card; the
                // new card then has its own button in the right state.
                if (pressed) pressed->setEnabled(true);
            }(b, run(this, a)));
        });
        actions->addWidget(b);
        return b;
    };
    if (act.join) {
        QPushButton* b = button(QStringLiteral("Join now"), QStringLiteral("join"), act.joinEnabled,
                                [](OnlineMedicalDoctorDashboard* s, Json e) { return s->join(std::move(e)); });
        b->setIcon(MaterialIcons::icon(u"videocam", c.onPrimary));
        b->setProperty("filled", true);
    }
    if (act.waitNote) {
        auto* note = plain(QStringLiteral("Join opens 5 minutes before the scheduled time."), f);
        note->setObjectName(QStringLiteral("joinNote"));
        actions->addWidget(note, 1);
    }
    if (act.caseTaking) {
        button(QStringLiteral("Start case taking"), QStringLiteral("caseTaking"), act.caseTakingEnabled,
               [](OnlineMedicalDoctorDashboard* s, Json e) { return s->startCase(std::move(e)); });
    }
    if (act.prescription) {
        button(QStringLiteral("Prescription"), QStringLiteral("prescription"), true,
               [](OnlineMedicalDoctorDashboard* s, Json e) { return s->openPrescription(std::move(e)); });
    }
    if (act.complete) {
        button(QStringLiteral("Mark as completed"), QStringLiteral("complete"), true,
               [](OnlineMedicalDoctorDashboard* s, Json e) { return s->markCompleted(std::move(e)); })
            ->setProperty("filled", true);
    }
    actions->addStretch();
    l->addLayout(actions);
    auto* closing = plain(QStringLiteral("Patient contact details are not shown in the doctor portal."), f);
    AppTheme::applyTextStyle(closing, AppTheme::current().text.bodySmall);
    l->addWidget(closing);
    return f;
}

// Rebuilds the availability tab from currentRanges(), the same function that fills the edit
// dialog, so the tab and the dialog start from the same windows. The header and the tip are drawn
// even when there is no window.
void OnlineMedicalDoctorDashboard::buildAvailability() {
    const AppColors& c = AppTheme::current().colors;
    QVBoxLayout* l = freshContent(availabilityArea_);
    QWidget* root = l->parentWidget();
    QFrame* header = card(root, QStringLiteral("availabilityHeader"));
    auto* hl = new QHBoxLayout(header);
    hl->addWidget(MaterialIcons::label(u"schedule", c.primary, 28, header), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    auto* title = plain(QStringLiteral("Your appointment windows"), header);
    AppTheme::applyTextStyle(title, AppTheme::current().text.titleMedium);
    texts->addWidget(title);
    texts->addWidget(plain(QStringLiteral("Set the hours patients can book. Velmora creates 30-minute slots and automatically removes booked "
                                          "times."),
                           header));
    hl->addLayout(texts, 1);
    auto* edit = new QPushButton(QStringLiteral("Edit"), header);
    edit->setObjectName(QStringLiteral("editAvailability"));
    connect(edit, &QPushButton::clicked, this, [this] { fireAndForget(editAvailability()); });
    hl->addWidget(edit, 0, Qt::AlignTop);
    l->addWidget(header);
    for (const dd::TimeRange& r : dd::currentRanges(profile_)) {
        QFrame* w = card(root, QStringLiteral("window"));
        auto* wl = new QVBoxLayout(w);
        auto* range = plain(r.start + QStringLiteral(" – ") + r.end, w);
        range->setObjectName(QStringLiteral("windowRange"));
        AppTheme::applyTextStyle(range, AppTheme::current().text.headlineSmall);
        wl->addWidget(range);
        wl->addWidget(plain(QStringLiteral("Patients can book 30-minute sessions inside this window."), w));
        l->addWidget(w);
    }
    QFrame* tip = card(root, QStringLiteral("availabilityTip"));
    auto* tl = new QVBoxLayout(tip);
    auto* tt = plain(QStringLiteral("Availability tip"), tip);
    AppTheme::applyTextStyle(tt, AppTheme::current().text.titleMedium);
    tl->addWidget(tt);
    tl->addWidget(plain(QStringLiteral("Keep at least one evening window when possible. The patient booking screen shows only slots that are "
                                       "still available."),
                        tip));
    l->addWidget(tip);
    l->addStretch();
}

// Refills the model in the order of history_, so a row number is also the index into history_;
// openHistoryPdf() relies on this. Sorting or filtering the view would need a mapping between the
// two.
void OnlineMedicalDoctorDashboard::fillHistory() {
    const QString selectedPdf = historyView_->currentIndex().data(kPdfRole).toString();
    // Taken before clear(), which resets the model and with it the current index. It is -1 when
    // nothing was selected.
    const int selectedRow = historyView_->currentIndex().row();
    historyModel_->clear();
    for (const Json& h : history_) {
        // Three parts on separate lines: the patient, date and time, and the start of the
        // prescription. section() with 0 to 3 keeps the first four lines, so a long prescription
        // does not stretch the row.
        const QString text = json::str(h, "patient_name", QStringLiteral("Patient")) + QLatin1Char('\n') + json::str(h, "date") +
                             QStringLiteral(" • ") + json::str(h, "time") + QLatin1Char('\n') +
                             json::str(h, "prescription", QStringLiteral("No prescription text stored."))
                                 .section(QLatin1Char('\n'), 0, 3);
        auto* item = new QStandardItem(MaterialIcons::icon(u"history", AppTheme::current().colors.primary), text);
        // Stored even when empty; an empty link is what marks an entry without a PDF for the
        // button and for openHistoryPdf().
        item->setData(json::str(h, "prescription_pdf"), kPdfRole);
        item->setToolTip(json::str(h, "prescription_pdf").isEmpty() ? QString() : QStringLiteral("Prescription PDF available"));
        historyModel_->appendRow(item);
    }
    historyPages_->setCurrentIndex(history_.empty() ? 0 : 1);
    // The selected row is restored if it still exists. With row 3 selected and three entries after
    // the reload, 3 < 3 fails and nothing is selected.
    if (selectedRow >= 0 && selectedRow < historyModel_->rowCount()) historyView_->setCurrentIndex(historyModel_->index(selectedRow, 0));
    // Set by hand because a model reset clears the current index without emitting currentChanged,
    // so the button could otherwise keep the state of the old list.
    historyPdf_->setEnabled(!historyView_->currentIndex().data(kPdfRole).toString().isEmpty());
    (void)selectedPdf;
}

// Rebuilds the profile tab: the identity card with photo and verification, then one row per
// detail. The photo arrives later and on its own, so the tab does not wait for it.
void OnlineMedicalDoctorDashboard::buildProfile() {
    const AppColors& c = AppTheme::current().colors;
    QVBoxLayout* l = freshContent(profileArea_);
    QWidget* root = l->parentWidget();
    const QString storedName = json::str(profile_, "name");
    QFrame* id = card(root, QStringLiteral("identityCard"));
    auto* il = new QHBoxLayout(id);
    auto* avatar = new QLabel(id);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(72, 72);
    avatar->setAlignment(Qt::AlignCenter);
    // The initial is what shows until the photo has arrived, and it stays if there is no photo or
    // it cannot be loaded.
    avatar->setText(DoctorNames::avatarInitial(storedName));
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 36px; font-size: 28px; font-weight: 600;")
                              .arg(AppTheme::cssColor(c.primaryContainer), AppTheme::cssColor(c.onPrimaryContainer)));
    const QString photo = json::str(profile_, "photo_url");
    // The prefix covers both http and https. An empty or relative value starts no download.
    if (photo.startsWith(QLatin1String("http"))) {
        avatar->setProperty("photoUrl", photo);
        // A redraw during the download deletes this label, so the coroutine holds it by QPointer
        // and drops the image if it is gone. Label and address are parameters, not captures, so
        // that they live in the coroutine frame.
        fireAndForget([](QPointer<QLabel> target, RemoteImageLoader& loader, QString url) -> QCoro::Task<void> {
            const std::optional<QImage> image = co_await loader.load(url, QSize(144, 144));
            if (!target || !image) co_return;
            // Scales until the shorter side fills the avatar: 144 by 96 becomes 108 by 72, and the
            // centred label of fixed size cuts 18 pixels off the left and right.
            QPixmap pm = QPixmap::fromImage(*image).scaled(72, 72, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            target->setText({});
            target->setPixmap(pm);
        }(avatar, services_.get<RemoteImageLoader>(), photo));
    }
    auto* avatarBox = new QVBoxLayout();
    avatarBox->addWidget(avatar);
    auto* camera = new QToolButton(id);
    camera->setObjectName(QStringLiteral("cameraBadge"));
    camera->setIcon(MaterialIcons::icon(u"photo_camera", c.primary, 16));
    camera->setToolTip(QStringLiteral("Change photo"));
    camera->setAccessibleName(QStringLiteral("Change photo"));
    connect(camera, &QToolButton::clicked, this, [this] { fireAndForget(uploadProfilePhoto()); });
    avatarBox->addWidget(camera, 0, Qt::AlignRight);
    il->addLayout(avatarBox);
    auto* who = new QVBoxLayout();
    auto* name = plain(DoctorNames::profileCardName(storedName), id);
    name->setObjectName(QStringLiteral("profileName"));
    AppTheme::applyTextStyle(name, AppTheme::current().text.titleLarge);
    who->addWidget(name);
    who->addWidget(plain(dd::stream(profile_).toUpper(), id));
    const bool isVerified = dd::verified(profile_);
    auto* ver = new QHBoxLayout();
    ver->addWidget(MaterialIcons::label(isVerified ? u"verified" : u"pending",
                                    isVerified ? QColor(0x1B, 0x7F, 0x3B) : c.onSurfaceVariant, 16, id));
    auto* verText = plain(isVerified ? QStringLiteral("Verified professional") : QStringLiteral("Verification pending"), id, false);
    verText->setObjectName(QStringLiteral("verifiedText"));
    ver->addWidget(verText);
    ver->addStretch();
    who->addLayout(ver);
    auto* change = new QPushButton(QStringLiteral("Change photo"), id);
    change->setObjectName(QStringLiteral("changePhoto"));
    connect(change, &QPushButton::clicked, this, [this] { fireAndForget(uploadProfilePhoto()); });
    who->addWidget(change, 0, Qt::AlignLeft);
    il->addLayout(who, 1);
    l->addWidget(id);

    // The number leads, or "Not provided"; council and state follow only when they are not blank.
    // The number 12345 with no council and the state Kerala gives "12345 • Kerala", without a
    // stray separator.
    QStringList registration{json::str(profile_, "medical_registration_number", QStringLiteral("Not provided"))};
    for (const char* key : {"registration_council", "registration_state"}) {
        const QString part = json::str(profile_, key).trimmed();
        if (!part.isEmpty()) registration << part;
    }
    const QList<std::tuple<QStringView, QString, QString>> rows{
        {u"school", json::str(profile_, "qualification", QStringLiteral("Not provided")), QStringLiteral("Qualification")},
        {u"badge", registration.join(QStringLiteral(" • ")), QStringLiteral("Medical registration")},
        {u"medical_services", QStringLiteral("INR ") + rupees(profile_, "consultation_fee"),
         QStringLiteral("Consultation fee / 30 minutes")},
        {u"medical_information", textOrUnset(profile_, "specializations"), QStringLiteral("Specialisations")},
        {u"checklist", textOrUnset(profile_, "conditions"), QStringLiteral("Diseases / conditions searchable by patients")},
        {u"public", textOrUnset(profile_, "languages"), QStringLiteral("Languages")},
    };
    int n = 0;
    for (const auto& [icon, value, label] : rows) {
        // The running number gives the rows distinct names, profileRow0 to profileRow5, in the
        // order of the list above. Inserting a row shifts the names of those after it.
        QFrame* row = card(root, QStringLiteral("profileRow%1").arg(n++));
        auto* rl = new QHBoxLayout(row);
        rl->addWidget(MaterialIcons::label(icon, c.primary, 22, row));
        auto* texts = new QVBoxLayout();
        auto* v = plain(value, row);
        v->setObjectName(QStringLiteral("profileRowValue"));
        QFont bold = v->font();
        bold.setBold(true);
        v->setFont(bold);
        texts->addWidget(v);
        texts->addWidget(plain(label, row));
        rl->addLayout(texts, 1);
        l->addWidget(row);
    }
    l->addStretch();
}

// Rebuilds the settings tab from a table of entries. The taps capture this, which holds because
// the cards are descendants of the dashboard and go with it.
void OnlineMedicalDoctorDashboard::buildSettings() {
    const AppColors& c = AppTheme::current().colors;
    QVBoxLayout* l = freshContent(settingsArea_);
    QWidget* root = l->parentWidget();
    // An empty summary means that no payout details are there to show. It then switches both the
    // text of the bank card and its colour to a prompt.
    const QString summary = dd::payoutSummary(profile_);
    struct Entry {
        QStringView icon;
        QString title;
        QString text;
        QString name;
        std::function<void()> tap;
    };
    const QList<Entry> entries{
        {u"account_balance", QStringLiteral("Bank & Payout Details"),
         summary.isEmpty() ? QStringLiteral("Add your bank account & UPI ID to receive consultation fee payouts.") : summary,
         QStringLiteral("bankCard"), [this] { fireAndForget(editBankDetails()); }},
        {u"person", QStringLiteral("Doctor Profile Photo"),
         QStringLiteral("Update or crop your professional doctor profile photo shown to patients."), QStringLiteral("photoCard"),
         [this] { fireAndForget(uploadProfilePhoto()); }},
        {u"medical_services", QStringLiteral("Profile & online booking settings"),
         QStringLiteral("Set consultation fee, searchable diseases, specialisations, languages and whether you accept online bookings."),
         QStringLiteral("settingsCard"), [this] { fireAndForget(editSettings()); }},
        {u"schedule", QStringLiteral("Availability"),
         QStringLiteral("Choose up to four daily appointment windows with 30-minute bookable slots."), QStringLiteral("availabilityCard"),
         [this] { fireAndForget(editAvailability()); }},
        {u"forum", QStringLiteral("WhatsApp Inquiries & Patient Replies"),
         QStringLiteral("View patient messages, follow-up replies, booking requests and send doctor replies."),
         QStringLiteral("whatsAppCard"), [this] { openWhatsAppInquiries(); }},
        {u"smart_toy", QStringLiteral("Need help?"),
         QStringLiteral("Contact the Velmora support team for account or consultation assistance."), QStringLiteral("helpCard"),
         [this] { openSupport(); }},
        {u"shield", QStringLiteral("Privacy & patient information"),
         QStringLiteral("Patient phone number and email are hidden from the doctor portal."), QStringLiteral("privacyCard"), nullptr},
    };
    for (const Entry& e : entries) {
        // The bank card is recognised by its object name, so a change of that name in the table
        // has to be made here too, or the card loses its colours.
        const bool bank = e.name == QLatin1String("bankCard");
        auto* b = new TapCard(e.tap, root);
        b->setObjectName(e.name);
        b->setAccessibleName(e.title);
        b->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; } QFrame#%1:focus { border: 2px solid %4; }")
                             .arg(e.name, bank ? QStringLiteral("#E8F5E9") : AppTheme::cssColor(c.surface),
                                  AppTheme::cssColor(c.outlineVariant), AppTheme::cssColor(c.primary)));
        auto* bl = new QHBoxLayout(b);
        bl->setContentsMargins(12, 12, 12, 12);
        bl->addWidget(MaterialIcons::label(e.icon, c.primary, 24, b));
        auto* texts = new QVBoxLayout();
        auto* t = plain(e.title, b);
        QFont bold = t->font();
        bold.setBold(true);
        t->setFont(bold);
        texts->addWidget(t);
        auto* line = plain(e.text, b);
        line->setObjectName(e.name + QStringLiteral("Text"));
        // Red while payout details are still needed, green once there is a summary.
        if (bank) line->setStyleSheet(summary.isEmpty() ? QStringLiteral("color: #C62828;") : QStringLiteral("color: #1B5E20;"));
        texts->addWidget(line);
        bl->addLayout(texts, 1);
        // The arrow marks cards that lead somewhere. The privacy card has a null tap, so it gets
        // no arrow, and TapCard gives it no focus or hand cursor.
        if (e.tap) bl->addWidget(MaterialIcons::label(u"arrow_forward", c.onSurfaceVariant, 18, b));
        l->addWidget(b);
    }
    l->addStretch();
}

// Opens the offer page for the profile's token and reloads when it is closed, so that the banner
// follows the doctor's answer. Without a token, a navigator or a page it returns without a
// message.
void OnlineMedicalDoctorDashboard::openOffer() {
    const QString token = json::str(profile_, "offer_token");
    Navigator* navigator = Navigator::of(this);
    if (token.isEmpty() || !navigator || !offerPageFactory()) return;
    QWidget* page = offerPageFactory()(services_, token);
    if (!page) return;
    // The pending page is moved into the coroutine as a parameter and so stays alive until it
    // closes. The dashboard may be gone by then, hence the check before reloading.
    fireAndForget([](QPointer<OnlineMedicalDoctorDashboard> self, QCoro::Task<QVariant> shown) -> QCoro::Task<void> {
        co_await std::move(shown);
        if (self) co_await self->load(false);
    }(this, navigator->push(page, QStringLiteral("doctor-offer"))));
}

void OnlineMedicalDoctorDashboard::openWhatsAppInquiries() {
    if (whatsAppInquiries()) whatsAppInquiries()(this, services_);
}

void OnlineMedicalDoctorDashboard::openSupport() {
    fireAndForget(VelmoraHelpBotModal::show(this, services_, BotRole::doctor, profile_));
}

void OnlineMedicalDoctorDashboard::openPatientRecords() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    // The wrapper waits for the page and drops its QVariant result, turning the task into a
    // Task<void>. No reload follows when the page closes.
    fireAndForget([](QCoro::Task<QVariant> t) -> QCoro::Task<void> { co_await std::move(t); }(navigator->push(
        new UnifiedPatientRecordsScreen(services_, json::str(profile_, "clinic_id")), QStringLiteral("patient-records"))));
}

// Gets a link for the appointment, opens the consultation room with it and reloads when the doctor
// comes back. The appointment is taken by value: it has to survive the waits, during which a
// reload may replace today_ and the card it came from.
QCoro::Task<void> OnlineMedicalDoctorDashboard::join(Json appointment) {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    auto outcome = co_await attempt(
        repository_.joinLink(json::str(appointment, "id"), QStringLiteral("Secure consultation link could not be created.")));
    if (!self) co_return;
    if (!outcome.ok()) {
        snack(errorText(outcome.error), true);
        // The data has not changed, so a plain redraw() would do nothing; forcing it replaces the
        // card with a fresh one.
        redraw(true);
        co_return;
    }
    // Takes both the appointment and the profile to find the clinic. With none found the room is
    // not opened, although the link has been created by then.
    const QString clinicId = dd::clinicOf(appointment, profile_);
    if (clinicId.isEmpty()) {
        snack(QStringLiteral("Exception: Doctor clinic could not be identified."), true);
        redraw(true);
        co_return;
    }
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new DoctorConsultationRoomScreen(services_, clinicId, appointment, *outcome.value),
                             QStringLiteral("consultation-room"));
    if (!self) co_return;
    co_await load(false);
}

QCoro::Task<void> OnlineMedicalDoctorDashboard::startCase(Json appointment) {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    auto outcome = co_await attempt(repository_.startCase(json::str(appointment, "id")));
    if (!self) co_return;
    if (!outcome.ok()) {
        snack(errorText(outcome.error), true);
        redraw(true);
        co_return;
    }
    // A successful reply without a case_id is reported as not started. The list is reloaded in
    // both cases, so the card shows what the server has stored.
    snack(json::has(*outcome.value, "case_id") ? QStringLiteral("Homeopathy case started.") : QStringLiteral("Case could not be started."));
    co_await load(false);
}

// Asks first, then completes the consultation on the server and reloads. today_ is not changed
// here, so after a failure the appointment is still shown as before.
QCoro::Task<void> OnlineMedicalDoctorDashboard::markCompleted(Json appointment) {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    const int answer = co_await showAlert(this, QStringLiteral("Mark consultation as completed?"),
                                          QStringLiteral("This closes the consultation and disables Join now for this appointment."),
                                          {{QStringLiteral("Keep open"), false}, {QStringLiteral("Complete consultation"), true}});
    if (!self) co_return;
    // The answer is the position in the button list: 0 keeps it open, 1 completes it. Comparing
    // with 1 makes any other result, too, leave the consultation open. Reordering the buttons
    // means changing this test.
    if (answer != 1) {
        redraw(true);
        co_return;
    }
    auto outcome = co_await attempt(repository_.completeConsultation(json::str(appointment, "id")));
    if (!self) co_return;
    if (!outcome.ok()) {
        snack(errorText(outcome.error), true);
        redraw(true);
        co_return;
    }
    snack(QStringLiteral("Consultation marked as completed."));
    co_await load(false);
}

// Opens the prescription dialog and reloads only if it reports a shared prescription; after a
// cancel nothing has changed on the server.
QCoro::Task<void> OnlineMedicalDoctorDashboard::openPrescription(Json appointment) {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    const QString id = json::str(appointment, "id");
    const bool sent = co_await HomeoPrescriptionDialog::run(
        new HomeoPrescriptionDialog(repository_, services_.get<TimerIntervals>(), dd::clinicOf(appointment, profile_),
                                    id.isEmpty() ? std::nullopt : std::optional<QString>(id), std::nullopt, this));
    if (!self) co_return;
    if (!sent) {
        redraw(true);
        co_return;
    }
    co_await load(false);
}

QCoro::Task<void> OnlineMedicalDoctorDashboard::openHistoryPdf(int row) {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    // Rejects the -1 of a missing selection and a row beyond the current list. The sign is tested
    // first, because -1 cast to size_t would become a huge number.
    if (row < 0 || size_t(row) >= history_.size()) co_return;
    // Copied out before the wait, since a reload in the meantime may replace history_.
    const QString link = json::str(history_[size_t(row)], "prescription_pdf");
    if (link.isEmpty()) co_return;
    // A local of the coroutine, so the opener lives in its frame until the file has been fetched
    // and opened.
    ProtectedFileOpener opener = OnlineDoctorsRepository::fileOpener(services_);
    auto outcome = co_await attempt(opener.view(this, link, QStringLiteral("prescription.pdf")));
    if (!self) co_return;
    if (!outcome.ok()) snack(errorText(outcome.error), true);
}

// Runs the dialog and reloads if it was accepted. The dialog is given the repository; nothing is
// saved here, and Accepted is what stands for a successful change.
QCoro::Task<void> OnlineMedicalDoctorDashboard::editAvailability() {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    if (!requireLoaded()) co_return;
    auto* dialog = new AvailabilityDialog(repository_, dd::currentRanges(profile_), this);
    // The dialog is a child of the dashboard, so it is destroyed along with it during the wait.
    // The guard is null then, and deleteLater() is not called on a dead object.
    QPointer<AvailabilityDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    // Done before the result is looked at, so the dialog is freed after a cancel too and does not
    // pile up under the dashboard.
    if (guard) guard->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    snack(QStringLiteral("Availability updated."));
    co_await load(false);
}

// Same course as editAvailability(): the dialog starts from the loaded profile, and the reload
// refreshes the summary on the bank card.
QCoro::Task<void> OnlineMedicalDoctorDashboard::editBankDetails() {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    if (!requireLoaded()) co_return;
    auto* dialog = new PayoutDialog(repository_, profile_, this);
    QPointer<PayoutDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    if (guard) guard->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    snack(QStringLiteral("Bank details saved successfully."));
    co_await load(false);
}

// Also follows editAvailability(). The fee, specialisations and languages shown on the other tabs
// change through the reload, not by being written to profile_ here.
QCoro::Task<void> OnlineMedicalDoctorDashboard::editSettings() {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    if (!requireLoaded()) co_return;
    auto* dialog = new ConsultationSettingsDialog(repository_, profile_, this);
    QPointer<ConsultationSettingsDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    if (guard) guard->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    snack(QStringLiteral("Doctor profile settings saved."));
    co_await load(false);
}

// Picks a file, lets the doctor crop it, uploads the result and reloads. Backing out of the picker
// or the cropper ends it without a message. It does not ask for a loaded profile, as it shows no
// stored values to edit.
QCoro::Task<void> OnlineMedicalDoctorDashboard::uploadProfilePhoto() {
    QPointer<OnlineMedicalDoctorDashboard> self(this);
    const QList<PickedFile> picked = co_await services_.get<FileDialogs>().pickFiles(
        this, QStringLiteral("Doctor profile photo"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")},
        false);
    if (!self || picked.isEmpty()) co_return;
    const PickedFile file = picked.first();
    const std::optional<QByteArray> cropped = co_await ImageCropperDialog::crop(this, file.bytes, QStringLiteral("Adjust Doctor Profile Photo"));
    if (!self || !cropped) co_return;
    snack(QStringLiteral("Uploading doctor profile photo..."));
    auto outcome = co_await attempt(repository_.uploadProfilePhoto(*cropped, file.name, dd::photoContentType(file.name)));
    if (!self) co_return;
    if (!outcome.ok()) {
        snack(QStringLiteral("Failed to update photo: ") + errorText(outcome.error), true);
        co_return;
    }
    // The new address is written into profile_ at once, which makes the next comparison in
    // redraw() differ and draws the photo without waiting for the reload. It also stays on screen
    // if that reload fails.
    if (json::has(*outcome.value, "photo_url")) {
        profile_["photo_url"] = json::toStd(json::str(*outcome.value, "photo_url"));
        redraw();
    }
    co_await load(false);
    if (!self) co_return;
    snack(QStringLiteral("Profile photo updated successfully!"));
}
