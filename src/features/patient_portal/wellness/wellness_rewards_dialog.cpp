/*
 * Builds a modal dialog with an achievements tab and a step tracker tab, and keeps the first in
 * line with the server's answers. The first showEvent starts load, which fetches or claims through
 * PortalRepository, stores the badges and has rebuildCards make one card for each. A card's claim
 * callback leads back into load, so claiming and refreshing share one path. loading_ and error_
 * decide what is visible and enabled, and redraw has to run after either changes. The step tracker
 * is made only when its tab is first opened.
 */
#include "features/patient_portal/wellness/wellness_rewards_dialog.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/services/auto_step_tracker_service.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/data/portal_repository.h"
#include "features/patient_portal/wellness/step_tracker_view.h"
#include "features/patient_portal/wellness/wellness_sheet_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace frame = WellnessSheetFrame;

const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);

// Wraps a page so that it scrolls vertically only. The scroll area takes ownership of inner, which
// is why the pages can be created without a parent. The style names the page's object, so the
// background does not spread to the widgets inside it.
QScrollArea* scrollingPage(QWidget* inner, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->setObjectName(QStringLiteral("rewardsPage"));
    inner->setStyleSheet(QStringLiteral("QWidget#rewardsPage { background: #F1F5F2; }"));
    scroll->setWidget(inner);
    return scroll;
}

}  // namespace

// Only builds widgets; no request starts until the dialog is shown. loading_ is true from the
// start, so the bar shows and refreshing is disabled before the first load begins.
StoryAndSmartwatchRewardsDialog::StoryAndSmartwatchRewardsDialog(ServiceRegistry& services, QWidget* parent)
    : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("wellnessRewardsDialog"));
    setWindowTitle(QStringLiteral("Your wellness progress"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#wellnessRewardsDialog { background: #F1F5F2; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* titleRow = new QHBoxLayout();
    auto* title = frame::label(QStringLiteral("Your wellness progress"), 16, true, kInk, this, QStringLiteral("rewardsTitle"));
    titleRow->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("rewardsClose"));
    close->setIcon(MaterialIcons::icon(u"close", QColor(0xFF475569), 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("rewardsTabs"));
    tabs_->setDocumentMode(true);

    auto* achievements = new QWidget();
    auto* av = new QVBoxLayout(achievements);
    av->setContentsMargins(4, 12, 4, 12);
    av->setSpacing(12);
    av->addWidget(new WellnessHero(QStringLiteral("Every habit starts somewhere."),
                                   QStringLiteral("Milestones reflect your saved activity. Complete a 30-day challenge to "
                                                  "earn its one-time reward."),
                                   false, achievements));
    progress_ = new QProgressBar(achievements);
    progress_->setObjectName(QStringLiteral("rewardsProgress"));
    // An empty range turns the bar into a busy indicator, as the request reports no share done.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progress_->setAccessibleName(QStringLiteral("Loading progress"));
    av->addWidget(progress_);
    errorLabel_ = frame::label(QString(), 10, false, QColor(0xFFB91C1C), achievements, QStringLiteral("rewardsError"));
    av->addWidget(errorLabel_);
    refresh_ = new QPushButton(QStringLiteral("Refresh progress"), achievements);
    refresh_->setObjectName(QStringLiteral("rewardsRefresh"));
    refresh_->setIcon(MaterialIcons::icon(u"refresh", QColor(0xFF0F766E), 18));
    refresh_->setStyleSheet(QStringLiteral("QPushButton#rewardsRefresh { background: transparent; color: #0F766E; border: none;"
                                           " padding: 8px 12px; min-width: 0px; }"
                                           "QPushButton#rewardsRefresh:hover { background: #E2EFEA; }"
                                           "QPushButton#rewardsRefresh:disabled { color: #94A3B8; }"));
    // load does not turn away a second plain load by itself; redraw prevents one from here by
    // disabling this button while loading_ is set.
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(load(false)); });
    av->addWidget(refresh_, 0, Qt::AlignRight);
    cardBox_ = new QWidget(achievements);
    cardLayout_ = new QVBoxLayout(cardBox_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(12);
    av->addWidget(cardBox_);
    av->addWidget(frame::label(QStringLiteral("Sharing a badge does not earn coins. Smartwatch pairing is not available "
                                              "here; phone steps use your device sensors."),
                               9, false, kMuted, achievements, QStringLiteral("rewardsNote")));
    av->addStretch(1);
    tabs_->addTab(scrollingPage(achievements, tabs_), MaterialIcons::icon(u"emoji_events", QColor(0xFF0F766E), 18), QStringLiteral("Achievements"));

    // Stays an empty page with a layout until showPhoneSteps fills it.
    stepsPage_ = new QWidget();
    auto* sv = new QVBoxLayout(stepsPage_);
    sv->setContentsMargins(4, 12, 4, 12);
    tabs_->addTab(scrollingPage(stepsPage_, tabs_), MaterialIcons::icon(u"directions_walk", QColor(0xFF0F766E), 18), QStringLiteral("Phone steps"));
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 1 is the steps page because it is added second. If the tabs are reordered, this
        // number has to follow.
        if (index == 1) showPhoneSteps();
    });
    layout->addWidget(tabs_, 1);

    // Must come last, since redraw uses the bar, the error label, the button and cardBox_ without
    // null checks.
    redraw();
}

// The dialog deletes itself on closing, so the pointer must not be used after the co_await.
QCoro::Task<void> StoryAndSmartwatchRewardsDialog::show(QWidget* parent, ServiceRegistry& services) {
    auto* dialog = new StoryAndSmartwatchRewardsDialog(services, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    co_await openDialog(dialog);
}

// Runs at each showing: the size is fitted again, but started_ lets only the first one load. The
// fitting is skipped when the dialog is embedded in another widget rather than being its own
// window.
void StoryAndSmartwatchRewardsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (isWindow()) fitToWindow();
    if (started_) return;
    started_ = true;
    fireAndForget(load(false));
}

// Centres the dialog over the parent's window, or over the screen if it has no parent. A parent of
// 1280 x 720 at the origin gives 700 x 688, since the height is limited to 720 - 32, placed at
// 289, 15.
void StoryAndSmartwatchRewardsDialog::fitToWindow() {
    QRect area;
    if (parentWidget()) {
        area = parentWidget()->window()->geometry();
    } else if (const QScreen* screen = this->screen()) {
        area = screen->availableGeometry();
    }
    if (area.isEmpty()) return;
    const int w = std::min(kMaxWidth, area.width() - 32);
    const int h = std::min(kMaxHeight, area.height() - 32);
    resize(w, h);
    move(area.center() - QPoint(w / 2, h / 2));
}

// Called on each switch to the tab, but an existing tracker is kept along with its state. The day
// is therefore the one on which the tab was first opened.
void StoryAndSmartwatchRewardsDialog::showPhoneSteps() {
    if (stepTracker_) return;
    const Clock& clock = services_.get<Clock>();
    // The journal day in India, as the step counter keeps its days.
    stepTrackerDay_ = AutoStepTrackerService::dayIso(clock.nowUtc());
    // The tracker demands a callback for its figures; this dialog has no use for them, so it does
    // nothing.
    stepTracker_ = new GamifiedStepTrackerView(services_, kPhoneStepsGoal, stepTrackerDay_,
                                               [](int, double, double, const QString&) {}, stepsPage_);
    // The cast relies on the constructor having given stepsPage_ a QVBoxLayout.
    static_cast<QVBoxLayout*>(stepsPage_->layout())->addWidget(stepTracker_);
    static_cast<QVBoxLayout*>(stepsPage_->layout())->addStretch(1);
}

GamifiedStepTrackerView* StoryAndSmartwatchRewardsDialog::stepTracker() const {
    return stepTracker_;
}

// The children of cardBox_ are themselves the list, so there is no second one to keep in step.
// Cards must be its direct children to be found.
QList<AchievementCard*> StoryAndSmartwatchRewardsDialog::cards() const {
    return cardBox_->findChildren<AchievementCard*>(QString(), Qt::FindDirectChildrenOnly);
}

// A good answer replaces badges_ and the cards. A failed one leaves both as they were and sets
// error_.
QCoro::Task<void> StoryAndSmartwatchRewardsDialog::load(bool claim) {
    // A claim never overlaps a running load or claim.
    if (claim && loading_) co_return;
    // Set before the first suspension, so that a claim clicked while the request runs is turned
    // away by the test above.
    loading_ = true;
    error_.reset();
    redraw();

    // The dialog may be deleted while the request is out. After the co_await no member may be
    // touched until self has been checked.
    QPointer<StoryAndSmartwatchRewardsDialog> self(this);
    PortalRepository repository(services_);
    const auto outcome = co_await attempt(claim ? repository.claimChallenges() : repository.challenges());
    if (!self) co_return;
    // Points into outcome, so it is valid only within this call. It stays null for a failed
    // request, an answer that is no object, or badges that are missing or no array, and all of
    // these end in the same error.
    const Json* list = nullptr;
    if (outcome.ok() && outcome.value->is_object()) {
        const auto it = outcome.value->find("badges");
        if (it != outcome.value->end() && it->is_array()) list = &*it;
    }
    if (list) {
        badges_ = Json::array();
        for (const Json& badge : *list) {
            // Entries that are not objects are dropped. An empty array is a success that shows no
            // cards.
            if (badge.is_object()) badges_.push_back(badge);
        }
        // loading_ is still true here, so the new claim buttons start disabled and are enabled by
        // the redraw at the end.
        rebuildCards();
        if (claim) {
            const Json& coins = json::at(*outcome.value, "coins_awarded");
            // Anything but a number counts as 0, and a fraction is cut off.
            const long long n = coins.is_number() ? static_cast<long long>(coins.get<double>()) : 0;
            MessageBar::show(this, QStringLiteral("%1 CareCoins credited.").arg(n));
        }
    } else {
        error_ = QString::fromLatin1(kFailure);
    }
    loading_ = false;
    redraw();
}

void StoryAndSmartwatchRewardsDialog::rebuildCards() {
    // The old cards go later: the claim that asked for this reply may still be inside its click.
    for (AchievementCard* card : cards()) {
        // Detaching takes the card out of cards() at once, while deletion waits for the event
        // loop. Without it the redraw below would still find the old cards beside the new ones.
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    for (const Json& badge : badges_) {
        auto* card = new AchievementCard(
            badge,
            [self = QPointer<StoryAndSmartwatchRewardsDialog>(this)] {
                // The same condition as claimable in redraw: after a failure, a refresh has to
                // succeed before anything can be claimed.
                if (self && !self->loading_ && !self->error_) fireAndForget(self->load(true));
            },
            cardBox_);
        cardLayout_->addWidget(card);
    }
    redraw();
}

// Works out everything from loading_ and error_, so it can be called at any time and repeated
// without harm.
void StoryAndSmartwatchRewardsDialog::redraw() {
    progress_->setVisible(loading_);
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(error_.value_or(QString()));
    refresh_->setEnabled(!loading_);
    const bool claimable = !loading_ && !error_;
    for (AchievementCard* card : cards()) {
        // A card may have no claim button, hence the null test.
        if (QPushButton* claim = card->claimButton()) claim->setEnabled(claimable);
    }
}
