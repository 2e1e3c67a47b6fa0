// The diet page's milestones, rewards and analytics: the parts of its state that the Steps &
// rewards and Insights tabs show. The server decides streaks, rewards and every figure.

#include "features/diet/presentation/diet_tracker_state.h"

#include "core/app/async.h"
#include "core/api/api_errors.h"
#include "features/diet/data/journal_day.h"
#include "features/diet/data/meal_photo.h"

#include <QLocale>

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

QCoro::Task<void> DietTrackerState::loadSmartJournalStatus() {
    QPointer<DietTrackerState> self(this);
    notifyListeners();
    auto outcome = co_await attempt(
        repository_.smartJournalStatus(journal::dayIso(selectedDay_), QDateTime::currentDateTime().time().hour()));
    if (!self) co_return;
    if (outcome.ok() && outcome.value->is_object()) {
        smartJournalStatus_ = *outcome.value;
        mealPhotosBySlot_.clear();
        const Json& bySlot = json::at(smartJournalStatus_, "meals_by_slot");
        if (bySlot.is_object()) {
            for (auto it = bySlot.begin(); it != bySlot.end(); ++it) {
                if (!it.value().is_object() || !json::has(it.value(), "image_url")) continue;
                mealPhotosBySlot_.insert(json::toQString(it.key()), json::str(it.value(), "image_url"));
            }
        }
    }
    notifyListeners();
}

QCoro::Task<bool> DietTrackerState::logMealPhoto(QString slotKey, QString fileName, QByteArray bytes, QString typedDescription) {
    QPointer<DietTrackerState> self(this);
    const QString url = meal_photo::dataUrl(fileName, bytes);
    const QString description = meal_photo::description(typedDescription, slotKey);
    const QString label = meal_photo::label(slotKey);
    const QString day = journal::dayIso(selectedDay_);
    const Member member = selectedMemberId_;
    auto logged = co_await attempt(repository_.logMealPhoto(meal_photo::logMealBody(slotKey, url, description, day)));
    if (!self) co_return false;
    if (!logged.ok()) {
        Q_EMIT notice(QStringLiteral("Error uploading meal photo: ") + errorText(logged.error), true);
        co_return false;
    }
    // The journal on show must still be the one the photo was taken for.
    if (member != selectedMemberId_ || day != journal::dayIso(selectedDay_) || !canChangeJournal()) {
        Q_EMIT notice(QStringLiteral("Error uploading meal photo: the journal changed while the photo was sent."), true);
        co_return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString timeOfDay = QLocale().toString(now.time(), QStringLiteral("h:mm AP"));
    mealPhotosBySlot_.insert(slotKey, url);
    addItem(meal_photo::journalEntry(*logged.value, slotKey, description, url, now, timeOfDay));
    co_await loadSmartJournalStatus();
    if (!self) co_return true;
    co_await loadBadges();
    if (!self) co_return true;
    auto food = co_await attempt(repository_.foodLog(meal_photo::foodLogBody(slotKey, description, url, day)));
    if (!self) co_return true;
    if (food.ok() && food.value->is_object() && json::isTrue(*food.value, "reward_granted")) Q_EMIT rewardGranted();
    Q_EMIT notice(QStringLiteral("Photo for %1 saved to your journal. 📸 (Streak Day %2/30)").arg(label).arg(currentStreakDays_));
    co_return true;
}
