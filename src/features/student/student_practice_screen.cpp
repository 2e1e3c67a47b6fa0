/*
 * Shows a signed-in student's practice area as a stack of two pages: a progress ring while the
 * state is loading, and an app bar with seven tabs otherwise. One StudentPracticeState, owned by
 * the screen, feeds the tabs; its changed signal runs sync(), which rebuilds the tabs after a load
 * it has seen and otherwise refreshes them in place. Dialogs, back steps, sign-out and account
 * deletion run as coroutines, which check a QPointer after an await before they touch the screen
 * again. Ending a session clears the tray and closes the state before logging out.
 */
#include "features/student/student_practice_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/velmora_help_bot.h"
#include "core/widgets/velmora_help_bot_engine.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/student/data/practice_records.h"
#include "features/student/presentation/ai_patient_tab.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/referral_dialog.h"
#include "features/student/presentation/home_tab.h"
#include "features/student/presentation/prescription_dialog.h"
#include "features/student/presentation/profile_tab.h"
#include "features/student/presentation/repertory_lab_tab.h"
#include "features/student/presentation/student_practice_state.h"
#include "features/student/presentation/summary_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include "features/student/student_academic_hub.h"

#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace pr = PracticeRecords;
namespace ps = PracticeStyle;

namespace {

// A tab whose page lives only while the tab is shown: leaving the tab drops the page and what
// was under way in it (an attempt, a game), and coming back starts it afresh.
QWidget* liveTab(QTabWidget* tabs, std::function<QWidget*(QWidget*)> make) {
    auto* host = new QWidget(tabs);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // Compares what is shown with what exists and acts on the difference, so running it twice in a
    // row creates or drops nothing extra. Whether a page exists is read from the layout and not
    // from a separate flag.
    auto sync = [tabs, host, layout, make] {
        const bool shown = tabs->currentWidget() == host;
        QWidget* page = layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
        if (shown && !page) {
            layout->addWidget(make(host));
        } else if (!shown && page) {
            // Taking the page out of the layout at once makes the count zero, although the
            // deletion comes later. Without this, a quick return to the tab would find the dying
            // page and build no new one. Hiding it matters because it stays a child of the host
            // until it is deleted.
            layout->removeWidget(page);
            page->hide();
            page->deleteLater();
        }
    };
    // With host as the context object, the connection ends when a rebuild deletes the host, so the
    // captured pointers are not used after that.
    QObject::connect(tabs, &QTabWidget::currentChanged, host, sync);
    // The host is not yet a tab when this function returns, so the first check has to wait for the
    // event loop. It is also what fills a live tab that is current after buildPages(), because
    // that method blocks the currentChanged signal.
    QTimer::singleShot(0, host, sync);
    return host;
}

}  // namespace

StudentPracticeScreen::StudentPracticeScreen(ServiceRegistry& services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("StudentPracticeScreen"));
    // Parented to the screen, so the state is deleted by the QWidget base destructor, after the
    // body of this class's destructor has run.
    state_ = new StudentPracticeState(services, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    body_ = new QStackedWidget(this);
    layout->addWidget(body_);

    progress_ = new QWidget(body_);
    progress_->setObjectName(QStringLiteral("studentProgress"));
    auto* pl = new QVBoxLayout(progress_);
    auto* ring = new ProgressRing(40, progress_);
    ring->setColor(ps::teal());
    pl->addWidget(ring, 0, Qt::AlignCenter);
    body_->addWidget(progress_);

    content_ = new QWidget(body_);
    content_->setObjectName(QStringLiteral("studentContent"));
    auto* cl = new QVBoxLayout(content_);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    auto* bar = new QFrame(content_);
    bar->setObjectName(QStringLiteral("studentAppBar"));
    bar->setFixedHeight(46);
    bar->setStyleSheet(QStringLiteral("QFrame#studentAppBar { background: #00695C; }"
                                      "QFrame#studentAppBar QToolButton { border: none; border-radius: 16px; padding: 4px; }"
                                      "QFrame#studentAppBar QToolButton:hover { background: rgba(255,255,255,40); }"));
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(12, 0, 6, 0);
    bl->setSpacing(6);
    auto* cap = new QLabel(bar);
    MaterialIcons::setOn(cap, u"school", ps::amber(), 24);
    cap->setAccessibleName(QStringLiteral("Student"));
    bl->addWidget(cap);
    auto* title = ps::label(QStringLiteral("Student Practice"), bar, 17, QFont::Black);
    title->setWordWrap(false);
    title->setStyleSheet(QStringLiteral("color: white;"));
    bl->addWidget(title);
    bl->addStretch(1);
    auto* chip = new QFrame(bar);
    chip->setObjectName(QStringLiteral("streakChipFrame"));
    chip->setStyleSheet(QStringLiteral("QFrame#streakChipFrame { background: rgba(255,255,255,45); border-radius: 12px; }"));
    auto* chl = new QHBoxLayout(chip);
    chl->setContentsMargins(8, 2, 10, 2);
    chl->setSpacing(3);
    auto* flame = new QLabel(chip);
    MaterialIcons::setOn(flame, u"local_fire_department", ps::amber(), 18);
    flame->setAccessibleName(QStringLiteral("Streak"));
    chl->addWidget(flame);
    // Placeholder until sync() writes the real streak.
    streak_ = new QLabel(QStringLiteral("0 d"), chip);
    streak_->setObjectName(QStringLiteral("streakChip"));
    streak_->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
    chl->addWidget(streak_);
    bl->addWidget(chip);
    // Creates a button and appends it to the bar, so the order of the calls below is the order on
    // screen. Capturing by reference is fine because the lambda is used just within this
    // constructor.
    auto barButton = [&](const char16_t* icon, const QString& tip, const QString& name) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(MaterialIcons::icon(QStringView(icon), Qt::white, 22));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setCursor(Qt::PointingHandCursor);
        bl->addWidget(b);
        return b;
    };
    connect(barButton(u"card_giftcard", QStringLiteral("Refer & Earn (₹30 Voucher)"), QStringLiteral("studentReferrals")), &QToolButton::clicked, this,
            [this] { openReferrals(); });
    connect(barButton(u"support_agent", QStringLiteral("Need Help? (Chatbot)"), QStringLiteral("studentHelp")), &QToolButton::clicked, this,
            [this] { fireAndForget(VelmoraHelpBotModal::show(this, services_, BotRole::student)); });
    connect(barButton(u"logout", QStringLiteral("Sign Out"), QStringLiteral("studentSignOut")), &QToolButton::clicked, this,
            [this] { fireAndForget(signOut()); });
    cl->addWidget(bar);

    tabs_ = new QTabWidget(content_);
    tabs_->setObjectName(QStringLiteral("studentTabs"));
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setObjectName(QStringLiteral("studentTabBar"));
    tabs_->tabBar()->setAccessibleName(QStringLiteral("Student practice tabs"));
    tabs_->tabBar()->setUsesScrollButtons(true);
    tabs_->tabBar()->setExpanding(false);
    tabs_->setStyleSheet(QStringLiteral(
        "QTabWidget#studentTabs > QTabBar { background: #00695C; }"
        "QTabWidget#studentTabs > QTabBar::tab { background: #00695C; color: rgba(255,255,255,178); height: 34px; padding: 0 12px;"
        " border: none; border-bottom: 2.5px solid transparent; }"
        "QTabWidget#studentTabs > QTabBar::tab:selected { color: white; border-bottom: 3px solid #FFB300; }"
        "QTabWidget#studentTabs > QTabBar::tab:focus { color: white; }"));
    cl->addWidget(tabs_, 1);
    body_->addWidget(content_);

    connect(state_, &Observable::changed, this, &StudentPracticeScreen::sync);
    connect(state_, &StudentPracticeState::notice, this, &StudentPracticeScreen::showNotice);
    connect(state_, &StudentPracticeState::alert, this, [this](const QString& t, const QString& text) {
        // The coroutine lambda has no captures and takes all it needs as parameters. Parameters
        // are copied into the coroutine frame, while captures would vanish with the temporary
        // lambda as soon as the dialog suspends it.
        fireAndForget([](QPointer<StudentPracticeScreen> self, QString title, QString message) -> QCoro::Task<void> {
            if (!self) co_return;
            co_await showAlert(self, title, message, {{QStringLiteral("Close"), true}});
        }(this, t, text));
    });
    connect(state_, &StudentPracticeState::evaluated, this, [this](int score, const QString& feedback) {
        fireAndForget(PracticePrescription::showEvaluation(this, score, feedback));
    });
    connect(state_, &StudentPracticeState::scrollChatToEnd, this, [this] {
        // The signal can arrive before the first buildPages(), when there is no tab to scroll.
        if (aiTab_) aiTab_->scrollChatToEnd();
    });
    // Runs for a tab change by the user or by setCurrentIndex(), but not during buildPages(),
    // which blocks the signal.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // The author sheet is offered on entering the lab tab if it has not been marked as shown
        // and there are authors to list. With an empty list the mark is not set, so a later visit
        // can still offer it.
        if (index == StudentPracticeState::kLabTab && !state_->authorPromptShown() && !state_->repAuthors().empty()) {
            state_->markAuthorPromptShown();
            // Marked first and shown from the event loop, so the tab switch finishes before the
            // sheet opens and a second switch in between does not queue another one.
            QTimer::singleShot(0, this, [this] { fireAndForget(RepertoryLab::showAuthorSheet(this, *state_)); });
        }
        // A desktop tab switch has settled once it is shown.
        if (pagesBuilt_ && !state_->loading()) state_->tabSettled(index);
    });

    Navigator::onBack(this, [this] { fireAndForget(back()); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape counts while the focus is in this screen or its child widgets, so a separate dialog
    // window keeps its own Escape. The focus set in sync() after a rebuild therefore matters for
    // this shortcut too.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { fireAndForget(back()); });

    // Picks the right page for the state as it stands, then starts it. The signals are connected
    // above, so nothing that start() reports is missed.
    sync();
    state_->start();
}

// The state still exists here because children go later, in the base destructor. After
// endSession() this is a second close(), so close() has to bear being called twice.
StudentPracticeScreen::~StudentPracticeScreen() { state_->close(); }

// Discards the tabs and builds them anew, keeping the selected position. sync() calls it on the
// first showing and after a load.
void StudentPracticeScreen::buildPages() {
    // An empty tab widget reports index -1, which is the case on the first build and becomes 0
    // (Home).
    const int current = tabs_->currentIndex() < 0 ? 0 : tabs_->currentIndex();
    // Removing and adding tabs moves the current index. Unblocked, each move could open the author
    // sheet, report a settled tab or create a live page during the rebuild.
    const QSignalBlocker block(tabs_);
    while (tabs_->count() > 0) {
        // removeTab() does not delete the page, so that is done here. Deferring it keeps a page
        // alive if one of its own handlers led to this rebuild.
        QWidget* w = tabs_->widget(0);
        tabs_->removeTab(0);
        w->deleteLater();
    }
    // Cleared so that the null checks elsewhere cannot pass for a page that is about to be
    // deleted.
    aiTab_ = nullptr;
    labTab_ = nullptr;
    homeTab_ = nullptr;
    summaryTab_ = nullptr;
    profileTab_ = nullptr;
    const QColor iconColor = Qt::white;
    // The lab's label depends on the user's stream and is read at this point, so a changed stream
    // shows after the next rebuild.
    const QString labLabel = pr::labTabLabel(pr::streamOf(services_.get<AuthProvider>().user()));
    // The order of the addTab() calls fixes the indexes: Home 0, AI Patient 1, the lab 2, PG Mocks
    // 3, Games 4, Summary 5, Profile 6. Other code relies on them: back() and homeRequested use 0,
    // sync() uses 1, and StudentPracticeState::kLabTab has to equal the lab's place.
    homeTab_ = new StudentHomeTab(*state_, tabs_);
    connect(homeTab_, &StudentHomeTab::openTab, this, [this](int index) { tabs_->setCurrentIndex(index); });
    connect(homeTab_, &StudentHomeTab::openReferrals, this, [this] { openReferrals(); });
    tabs_->addTab(homeTab_, MaterialIcons::icon(u"home", iconColor, 18), QStringLiteral("Home"));
    aiTab_ = new AiPatientTab(*state_, tabs_);
    connect(aiTab_, &AiPatientTab::homeRequested, this, [this] { tabs_->setCurrentIndex(0); });
    tabs_->addTab(aiTab_, MaterialIcons::icon(u"smart_toy", iconColor, 18), QStringLiteral("AI Patient"));
    labTab_ = new RepertoryLabTab(*state_, tabs_);
    tabs_->addTab(labTab_, MaterialIcons::icon(u"menu_book", iconColor, 18), ps::caption(labLabel));
    // This page and the next work from the services and not from the shared state, so sync() does
    // not refresh them; they begin anew when their tab is opened.
    tabs_->addTab(liveTab(tabs_, [this](QWidget* host) { return new PgEntranceMockHubView(services_, host); }),
                  MaterialIcons::icon(u"school", iconColor, 18), QStringLiteral("PG Mocks"));
    tabs_->addTab(liveTab(tabs_, [this](QWidget* host) { return new StudentKnowledgeGamesHubView(services_, host); }),
                  MaterialIcons::icon(u"extension", iconColor, 18), ps::caption(QStringLiteral("Games & Quizzes")));
    summaryTab_ = new StudentSummaryTab(*state_, tabs_);
    tabs_->addTab(summaryTab_, MaterialIcons::icon(u"insights", iconColor, 18), QStringLiteral("Summary"));
    profileTab_ = new StudentProfileTab(*state_, tabs_);
    connect(profileTab_, &StudentProfileTab::openReferrals, this, [this] { openReferrals(); });
    connect(profileTab_, &StudentProfileTab::deleteRequested, this, [this] { fireAndForget(deleteAccount()); });
    connect(profileTab_, &StudentProfileTab::signOutRequested, this, [this] { fireAndForget(signOut()); });
    tabs_->addTab(profileTab_, MaterialIcons::icon(u"person", iconColor, 18), QStringLiteral("Profile"));
    // Signals are still blocked, so restoring the lab tab here does not bring up the author sheet.
    tabs_->setCurrentIndex(current);
    pagesBuilt_ = true;
}

// Brings the screen in line with the state, and runs on each changed signal.
void StudentPracticeScreen::sync() {
    const bool loading = state_->loading();
    // While loading, the tabs are neither refreshed nor rebuilt. The flag records that progress
    // was shown, so the first call after the load rebuilds the pages.
    if (loading) {
        body_->setCurrentWidget(progress_);
        wasLoading_ = true;
        return;
    }
    if (wasLoading_ || !pagesBuilt_) {
        // The tab pages start afresh after every load that showed its progress.
        buildPages();
        wasLoading_ = false;
        body_->setCurrentWidget(content_);
        // The old pages may have held the keyboard focus. It goes to the AI tab if that one is
        // current, else to the tab bar, so keys work without a click.
        if (tabs_->currentIndex() == 1 && aiTab_) aiTab_->setFocus();
        else tabs_->tabBar()->setFocus();
    }
    // Freshly built pages pass through here as well, so they get their first contents the same way
    // as later updates. A streak of 5 reads "5 d".
    streak_->setText(QStringLiteral("%1 d").arg(state_->streak()));
    if (aiTab_) aiTab_->sync();
    if (labTab_) labTab_->sync();
    if (homeTab_) homeTab_->sync();
    if (summaryTab_) summaryTab_->sync();
    if (profileTab_) profileTab_->sync();
}

void StudentPracticeScreen::openReferrals() { StudentReferralDialog::open(this, *state_); }

void StudentPracticeScreen::showNotice(const QString& text, bool error) {
    // A notice can arrive from work that ends after the page was closed; it is then dropped.
    if (Navigator::isInClosedPage(this)) return;
    // Ordinary notices go to a message bar, while errors open a dialog with a Close button.
    if (!error) {
        MessageOptions options;
        options.background = ps::teal();
        MessageBar::show(this, text, options);
        return;
    }
    fireAndForget([](QPointer<StudentPracticeScreen> self, QString message) -> QCoro::Task<void> {
        if (!self) co_return;
        co_await showAlert(self, QStringLiteral("Notice"), message, {{QStringLiteral("Close"), true}});
    }(this, text));
}

// Takes one step per call and returns, so repeated requests walk outwards. The order of the checks
// is the order of the steps.
QCoro::Task<void> StudentPracticeScreen::back() {
    QPointer<StudentPracticeScreen> self(this);
    if (state_->loading()) co_return;
    if (tabs_->currentIndex() == StudentPracticeState::kLabTab) {
        // A path of one entry is the top of the repertory. With three entries the last has index
        // 2, so going to its parent means index 3 - 2 = 1.
        const int path = static_cast<int>(state_->repBreadcrumbs().size());
        if (path > 1) {
            co_await state_->navigateRepBreadcrumb(path - 2);
            co_return;
        }
        if (state_->labSubTab() != 0) {
            state_->setLabSubTab(0);
            co_return;
        }
    }
    // This check does not look at the current tab, so an open consultation is left first even when
    // the request comes from another tab, and the next request goes Home.
    if (state_->inConsultation()) {
        state_->setInConsultation(false);
        co_return;
    }
    if (tabs_->currentIndex() != 0) {
        tabs_->setCurrentIndex(0);
        co_return;
    }
    const size_t trayCount = state_->rubricsTray().size();
    if (trayCount > 0) {
        // The result is the index of the pressed button: 0 stays, 1 exits, and anything but 1
        // keeps the screen. The screen may be destroyed while the dialog is open, hence the check
        // of self before it is used again.
        const int answer = co_await showAlert(
            this, QStringLiteral("Leave Practice Screen?"),
            QStringLiteral("You have %1 rubrics in your Totality Tray. They are safely saved and will remain in your tray when you return.")
                .arg(trayCount),
            {{QStringLiteral("Stay in Practice")}, {QStringLiteral("Exit"), true}});
        if (answer != 1 || !self) co_return;
    }
    // The student screen is the application's root: there is nothing beneath it to go back to.
    if (Navigator* nav = Navigator::of(this); nav && nav->pageOf(this) != nav->root()) nav->pop();
}

QCoro::Task<void> StudentPracticeScreen::signOut() {
    QPointer<StudentPracticeScreen> self(this);
    const int answer = co_await showAlert(this, QStringLiteral("Sign Out"), QStringLiteral("Are you sure you want to sign out of your Student account?"),
                                          {{QStringLiteral("Cancel")}, {QStringLiteral("Sign Out"), true}});
    // Button 1 is the confirming one; other results leave the session as it is.
    if (answer != 1 || !self) co_return;
    co_await endSession();
}

QCoro::Task<void> StudentPracticeScreen::deleteAccount() {
    QPointer<StudentPracticeScreen> self(this);
    const int answer = co_await showAlert(
        this, QStringLiteral("Delete Student Account?"),
        QStringLiteral("Are you sure you want to delete your student account? All clinical history and streaks will be removed.\n\nYou will be able to "
                       "register a new Doctor or Patient account at any time."),
        {{QStringLiteral("Cancel")}, {QStringLiteral("Delete Permanently"), true}});
    if (answer != 1 || !self) co_return;
    const bool deleted = co_await state_->deleteStudentAccount();
    // If the deletion did not succeed, the student stays signed in and the screen stays open.
    if (!deleted || !self) co_return;
    co_await endSession();
}

QCoro::Task<void> StudentPracticeScreen::endSession() {
    QPointer<StudentPracticeScreen> self(this);
    ServiceRegistry& services = services_;
    // The next student at this computer starts with an empty tray.
    state_->clearPersistedRubricsTray();
    // Closed before the logout is awaited, since the screen, and the state with it, may be gone
    // when that await returns. After it, members must not be used without checking self.
    state_->close();
    co_await attempt(services.get<AuthProvider>().logout());
    // The router shows the sign-in once the session has ended; nothing pushed stays above it.
    if (self) {
        if (Navigator* nav = Navigator::of(self)) nav->popToRoot();
    }
}
