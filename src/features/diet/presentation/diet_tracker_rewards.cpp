// The diet page's milestones, rewards and analytics: the parts of its state that the Steps &
// rewards and Insights tabs show. The server decides streaks, rewards and every figure.

#include "features/diet/presentation/diet_tracker_state.h"

#include "core/app/async.h"
#include "features/diet/data/journal_day.h"

#include <QPointer>

namespace {

const QString kBadgesFailed = QStringLiteral("Achievements could not be refreshed. Your saved journal is safe.");
const QString kClaimFailed = QStringLiteral("Could not confirm the reward. Refresh and try again; rewards are credited only once.");

}  // namespace

QCoro::Task<void> DietTrackerState::loadBadges() {
    QPointer<DietTrackerState> self(this);
    const quint64 sequence = ++badgesSequence_;
    badgesLoading_ = true;
    badgesError_.reset();
    notifyListeners();
    auto outcome = co_await attempt(repository_.milestones());
    if (!self || sequence != badgesSequence_) co_return;
    const bool readable = outcome.ok() && outcome.value->is_object() && json::at(*outcome.value, "badges").is_array();
    if (readable) {
        milestones_ = *outcome.value;
        badges_ = json::listOfMapsAt(milestones_, "badges");
        currentStreakDays_ = int(json::integer(milestones_, "current_streak_days", 0));
    } else {
        badgesError_ = kBadgesFailed;
    }
    badgesLoading_ = false;
    notifyListeners();
}

QCoro::Task<void> DietTrackerState::claimAchievements() {
    if (claiming_ || selectedMemberId_) co_return;
    QPointer<DietTrackerState> self(this);
    claiming_ = true;
    notifyListeners();
    auto outcome = co_await attempt(repository_.claimMilestones());
    if (!self) co_return;
    const bool readable = outcome.ok() && outcome.value->is_object() && json::at(*outcome.value, "badges").is_array();
    if (readable) {
        badges_ = json::listOfMapsAt(*outcome.value, "badges");
        const qint64 coins = json::integer(*outcome.value, "coins_awarded", 0);
        Q_EMIT notice(coins < 1 ? QStringLiteral("Your completed rewards are already up to date.")
                                : QStringLiteral("%1 CareCoins added to your wallet.").arg(coins));
    } else {
        Q_EMIT notice(kClaimFailed);
    }
    claiming_ = false;
    notifyListeners();
}

QCoro::Task<void> DietTrackerState::checkActiveStoryShares() {
    QPointer<DietTrackerState> self(this);
    auto outcome = co_await attempt(repository_.activeStoryShares());
    if (!self || !outcome.ok()) co_return;
    storyShares_ = *outcome.value;
    const Json& shares = json::at(storyShares_, "active_shares");
    if (!shares.is_array()) co_return;
    for (const Json& share : shares) {
        if (json::str(share, "status") != QLatin1String("tracking")) continue;
        storyShareBadge_ = json::str(share, "badge_id");
        storyShareRemainingSeconds_ = int(json::integer(share, "remaining_seconds", 0));
        notifyListeners();
        break;
    }
}

void DietTrackerState::updateStepsFromTracker(qint64 steps) {
    if (!showsStepTracker() || steps == day_.stepsCount) return;
    day_.stepsCount = steps;
    notifyListeners();
}

QCoro::Task<void> DietTrackerState::loadAnalyticsReport() {
    co_await loadAnalyticsReport(analyticsPeriod_);
}

QCoro::Task<void> DietTrackerState::loadAnalyticsReport(QString period) {
    QPointer<DietTrackerState> self(this);
    analyticsPeriod_ = period;
    const quint64 sequence = ++analyticsSequence_;
    const Member member = selectedMemberId_;
    analyticsLoading_ = true;
    notifyListeners();
    auto outcome = co_await attempt(repository_.analyticsReport(period, member));
    if (!self || sequence != analyticsSequence_) co_return;
    // A failed load keeps the report on show; one for an earlier member or period is dropped above.
    if (member == selectedMemberId_ && outcome.ok() && outcome.value->is_object()) analyticsReport_ = *outcome.value;
    analyticsLoading_ = false;
    notifyListeners();
}

void DietTrackerState::chooseAnalyticsPeriod(const QString& period) {
    fireAndForget(loadAnalyticsReport(period));
}

bool DietTrackerState::openHistoryDay(const QString& logDate) {
    const QDate day = QDate::fromString(logDate.trimmed(), Qt::ISODate);
    if (!day.isValid()) return false;
    if (day == selectedDay_) return true;
    return selectDay(day);
}
