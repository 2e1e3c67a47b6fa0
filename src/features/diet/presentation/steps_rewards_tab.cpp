/*
 * Builds a scrolling column with the step tracker on top and the milestone section below, both
 * filled from DietTrackerState. A change of state queues one sync on the event loop, which keeps
 * or replaces the tracker first and then rebuilds the milestones, whose place in the column
 * depends on whether a tracker exists. Steps travel the other way: the tracker's callback checks
 * the day and the sensor before it writes them into the state. The badge celebration is a separate
 * dialog that shares only the label helper with the tab and can lead on to the rewards dialog.
 */
#include "features/diet/presentation/steps_rewards_tab.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/services/auto_step_tracker_service.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/material_icons.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/diet_widgets.h"
#include "features/patient_portal/wellness/step_tracker_view.h"
#include "features/patient_portal/wellness/wellness_rewards_dialog.h"

#include "velmora_build_config.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kTeal(0x00695C);
const QColor kMuted(0x64748B);

QLabel* plain(const QString& text, const QString& name = {}, qreal size = 0, int weight = 400, const QColor& color = QColor(0x1F2937)) {
    return diet_ui::fontLabel(text, name, size, weight, color);
}

}  // namespace

StepsRewardsTab::StepsRewardsTab(DietTrackerState& state, ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), state_(state), services_(services) {
    setObjectName(QStringLiteral("stepsRewardsTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 16, 20, 24);
    column_->setSpacing(14);
    // The stretch stays the last item. Sections are inserted by index in front of it, so they keep
    // to the top when they are shorter than the viewport.
    column_->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // Folds a burst of changes into one rebuild: the first sets queued_ and starts a zero timer,
    // and the others return until it fires. Three changes in one handler thus cost one sync, which
    // runs after that handler has returned. With this as the timer's context, nothing fires once
    // the tab is destroyed.
    connect(&state_, &Observable::changed, this, [this] {
        if (queued_) return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the sync, so a change emitted during the sync queues another pass
            // instead of being lost.
            queued_ = false;
            sync();
        });
    });
    sync();
}

// The order matters: rebuildMilestones reads tracker_ to choose its index, so the tracker must be
// settled first.
void StepsRewardsTab::sync() {
    syncTracker();
    rebuildMilestones();
}

// Brings the tracker in line with the state: it is removed when not wanted, replaced when the
// selected day differs from trackerDay_, and otherwise left alone. A change of day does both
// halves in one call, dropping the old view and then building the new one.
void StepsRewardsTab::syncTracker() {
    // The step counter stays while the same day shows: it keeps its own timers and rings.
    const bool wanted = state_.showsStepTracker();
    const QString day = state_.selectedDay().toString(Qt::ISODate);
    if (tracker_ && (!wanted || day != trackerDay_)) {
        // deleteLater acts only once control is back in the event loop, so the view is hidden now.
        // tracker_ is cleared by hand because the QPointer would stay set until the deletion, and
        // the check below would then return without building the new day's view.
        tracker_->hide();
        tracker_->deleteLater();
        tracker_ = nullptr;
    }
    if (!wanted || tracker_) return;
    QPointer<StepsRewardsTab> self(this);
    tracker_ = new GamifiedStepTrackerView(
        services_, state_.stepsGoal(), day,
        [self, day](int steps, double, double, const QString&) {
            // The day is captured when the tracker is made. Between a change of day and the queued
            // sync the old tracker is still alive, and this check keeps its count from being
            // written to the newly selected day.
            if (!self || self->state_.selectedDay().toString(Qt::ISODate) != day) return;
            // Without a step sensor (a desktop) the count is nobody's steps: it never enters the day.
            if (!self->services_.get<AutoStepTrackerService>().hasStepSource()) return;
            self->state_.updateStepsFromTracker(steps);
        });
    tracker_->setObjectName(QStringLiteral("dietStepTracker"));
    trackerDay_ = day;
    column_->insertWidget(0, tracker_);
}

// Builds the whole section anew from the state on each sync. Its widgets keep nothing between
// syncs, so whatever must survive belongs in DietTrackerState.
void StepsRewardsTab::rebuildMilestones() {
    if (milestones_) {
        milestones_->hide();
        // Unparenting takes the old section out of the column at once, although its deletion waits
        // for the event loop, so the old and new sections are never laid out together.
        milestones_->setParent(nullptr);
        milestones_->deleteLater();
    }
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("milestoneSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new WellnessHero(QStringLiteral("Celebrate consistency."),
                                       QStringLiteral("Build a habit in 1, 7 and 30 days. Walking and meal journals have separate "
                                                      "progress. Each 30-day milestone earns 50 CareCoins once."),
                                       false));
    auto* header = new QHBoxLayout;
    header->addWidget(plain(QStringLiteral("Your milestones"), {}, 13, 700), 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshAchievements"));
    refresh->setToolTip(QStringLiteral("Refresh achievements"));
    refresh->setAccessibleName(QStringLiteral("Refresh achievements"));
    refresh->setIcon(MaterialIcons::icon(u"refresh", kTeal, 20));
    refresh->setEnabled(!state_.isLoadingBadges());
    // Nothing waits for the load here. Its outcome reaches the screen when the state emits changed
    // and the section is rebuilt, which also sets the button's enabled state again.
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(state_.loadBadges()); });
    header->addWidget(refresh);
    column->addLayout(header);
    if (state_.selectedMemberId()) {
        column->addWidget(plain(QStringLiteral("Achievements belong to your own journal. Select your profile to claim rewards."),
                                QStringLiteral("ownJournalNote"), 0, 600, kTeal));
    }
    column->addWidget(plain(QStringLiteral("Meal photos are optional. Only activity recorded on that day counts; historical edits and "
                                           "manual steps do not earn rewards. Device reports are not independent proof of walking."),
                            {}, 0, 400, kMuted));
    if (state_.isLoadingBadges() || state_.isClaimingRewards()) {
        auto* busy = new QProgressBar;
        busy->setObjectName(QStringLiteral("milestonesBusy"));
        // An equal minimum and maximum of 0 makes the bar a moving busy indicator without a
        // percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedHeight(4);
        busy->setAccessibleName(QStringLiteral("Loading achievements"));
        column->addWidget(busy);
    }
    // An error does not replace the cards: badges the state still holds are listed below it.
    if (state_.badgesError()) {
        column->addWidget(plain(*state_.badgesError(), QStringLiteral("milestonesError"), 0, 600, QColor(0xB91C1C)));
    }
    if (!state_.isLoadingBadges() && state_.badges().empty()) {
        column->addWidget(plain(QStringLiteral("Refresh to load your saved achievement progress."), QStringLiteral("milestonesEmpty"),
                                0, 400, kMuted));
    }
    const bool claimable = state_.canClaim();
    for (const Json& badge : state_.badges()) {
        // The claim is not tied to one badge: claimAchievements takes no argument, so each card
        // starts the same claim. When claiming is not possible the card receives an empty
        // function, which must not be called without a test.
        auto* card = new AchievementCard(badge, claimable ? std::function<void()>([this] { fireAndForget(state_.claimAchievements()); })
                                                          : std::function<void()>());
        card->setObjectName(QStringLiteral("milestoneCard"));
        column->addWidget(card);
    }
    milestones_ = section;
    // Index 1 puts the section under the tracker, and index 0 puts it at the top when there is
    // none. A tracker dropped in this same sync may still be an item of the column, but it is
    // hidden and takes no room.
    column_->insertWidget(tracker_ ? 1 : 0, section);
}

// Returns while the dialog is still open. The services are captured by reference for the share
// button, so they must outlive the dialog.
void DietRewards::showBadgeCelebration(QWidget* parent, ServiceRegistry& services) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("badgeCelebration"));
    // No caller holds the dialog, so it deletes itself when it is closed or accepted.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("🏆 30-Day Streak Milestone Reached!"));
    // The selector names this one dialog, so the background and the rounding do not spread to its
    // child widgets.
    dialog->setStyleSheet(QStringLiteral("QDialog#badgeCelebration { background: white; border-radius: 18px; }"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    auto* premium = new QLabel;
    MaterialIcons::setOn(premium, u"workspace_premium", QColor(0xF59E0B), 28);
    titleRow->addWidget(premium);
    titleRow->addWidget(plain(QStringLiteral("🏆 30-Day Streak Milestone Reached!"), QStringLiteral("celebrationTitle"), 13, 800), 1);
    column->addLayout(titleRow);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("celebrationPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#celebrationPanel { background: #FFFBEB; border: 1px solid #FDE68A; border-radius: 12px; }"));
    auto* panelRow = new QHBoxLayout(panel);
    auto* logo = new QLabel;
    const QPixmap mark = AppLogo::pixmap(38);
    // Falls back to a star icon when there is no logo pixmap. Both are 38 pixels, the same as the
    // label's fixed size, so the text beside them does not move.
    if (mark.isNull()) {
        MaterialIcons::setOn(logo, u"star", QColor(0xF59E0B), 38);
    } else {
        logo->setPixmap(mark);
    }
    logo->setFixedSize(38, 38);
    panelRow->addWidget(logo);
    auto* panelText = new QVBoxLayout;
    panelText->addWidget(plain(QStringLiteral("Official Velmora Milestone Badge 🏆"), {}, 0, 700));
    panelText->addWidget(plain(QStringLiteral("Share your progress with friends. Sharing does not earn coins."), {}, 0, 400, kMuted));
    panelRow->addLayout(panelText, 1);
    column->addWidget(panel);
    column->addWidget(plain(QStringLiteral("You completed a 30-Day unbroken food journal streak! 50 CareCoins added to your wallet.")));
    auto* noteRow = new QHBoxLayout;
    auto* timer = new QLabel;
    MaterialIcons::setOn(timer, u"timer", kMuted, 18);
    noteRow->addWidget(timer, 0, Qt::AlignTop);
    noteRow->addWidget(plain(QStringLiteral("24-Hour Hold Rule: Story must stay live on Instagram for 24 hours tagging %1. If deleted "
                                            "early, reward is voided.")
                                 .arg(QStringLiteral(VELMORA_INSTAGRAM_HANDLE)),
                             QStringLiteral("celebrationRule"), 8.5, 400, kMuted),
                       1);
    column->addLayout(noteRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("celebrationClose"));
    close->setDefault(true);
    auto* share = new QPushButton(QStringLiteral("Share to Instagram (+50 Coins)"));
    share->setObjectName(QStringLiteral("celebrationShare"));
    share->setIcon(MaterialIcons::icon(u"share", Qt::white, 18));
    // Push buttons in a dialog are auto-default unless told otherwise. Switching that off leaves
    // Close as the button that answers Enter.
    share->setAutoDefault(false);
    share->setStyleSheet(QStringLiteral("QPushButton { background: #C2185B; color: white; border: none; border-radius: 8px;"
                                        " padding: 8px 14px; font-weight: 600; }"));
    buttons->addWidget(close);
    buttons->addWidget(share);
    column->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    QPointer<QWidget> owner = parent;
    QObject::connect(share, &QPushButton::clicked, dialog, [dialog, owner, &services] {
        // The celebration closes before the rewards dialog opens, so the two do not stack. The
        // guarded owner is tested afterwards: with no parent, or one already destroyed, sharing
        // only closes this dialog.
        dialog->accept();
        if (owner) fireAndForget(StoryAndSmartwatchRewardsDialog::show(owner, services));
    });
    DialogFit::apply(dialog);
    dialog->open();
}
