/*
 * Turns step reports from a motion tracker into a running count for one calendar day, with coins
 * and active minutes derived from it. Reports arrive in onSteps(), which checks for a new day,
 * adds them and schedules a delayed save; a repeating timer sends the whole count when it has
 * grown since the last confirmed send. The count is saved under the day it belongs to, not the
 * clock's. Until initialize() has loaded the stored count, nothing is saved or rolled over.
 */
#include "core/services/auto_step_tracker_service.h"

#include "core/api/api_client.h"
#include "core/app/async.h"
#include "core/json/json_util.h"
#include "core/platform/platform_services.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Clears a flag when the scope ends, however it ends.
struct FlagGuard {
    bool& flag;
    ~FlagGuard() { flag = false; }
};

}  // namespace

AutoStepTrackerService::AutoStepTrackerService(const Clock& clock, const TimerIntervals& intervals,
                                               TrackerFactory makeTracker, QString settingsFile, QObject* parent)
    : Observable(parent),
      clock_(clock),
      intervals_(intervals),
      makeTracker_(std::move(makeTracker)),
      settingsFile_(std::move(settingsFile)) {
    persistTimer_ = new QTimer(this);
    persistTimer_->setSingleShot(true);
    connect(persistTimer_, &QTimer::timeout, this, [this] { persistLocal(); });
    syncTimer_ = new QTimer(this);
    connect(syncTimer_, &QTimer::timeout, this, [this] { onSyncTick(); });
}

// The tracker is destroyed directly, not through deleteLater(), because its callbacks hold a bare
// pointer to this service. dispose() then finds no tracker but still writes a pending save.
AutoStepTrackerService::~AutoStepTrackerService() {
    if (tracker_) {
        tracker_->stop();
        tracker_.reset();
    }
    dispose();
}

QString AutoStepTrackerService::dayIso(const QDateTime& utc) {
    return Clock::istDate(utc).toString(QStringLiteral("yyyy-MM-dd"));
}

// Both divisions drop the remainder: 10,400 steps with a goal of 10,000 give 20 × 5 + 50 = 150
// coins.
int AutoStepTrackerService::coinsFor(int steps, int dailyGoal) {
    return (steps / 500) * 5 + (steps >= dailyGoal ? 50 : 0);
}

int AutoStepTrackerService::activeMinutesFor(int steps) {
    return std::max(steps / 110, 1);
}

int AutoStepTrackerService::activeCalories() const {
    return static_cast<int>(std::lround(stepsToday_ * 0.04));
}

void AutoStepTrackerService::setHasStepSource(bool has) {
    if (hasStepSource_ == has) return;
    hasStepSource_ = has;
    notifyListeners();
}

QString AutoStepTrackerService::todayIso() const {
    return dayIso(clock_.nowUtc());
}

std::unique_ptr<QSettings> AutoStepTrackerService::openSettings() const {
    if (settingsFile_.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(settingsFile_, QSettings::IniFormat);
}

// May be called again: the client and log date are replaced, but a loaded count is not read again.
// A goal of zero or less keeps the current one.
void AutoStepTrackerService::initialize(ApiClient& api, std::optional<QString> logDate, int dailyGoal) {
    if (disposed_) return;
    api_ = &api;
    logDate_ = std::move(logDate);
    if (logDate_ && logDate_->isEmpty()) logDate_.reset();
    if (dailyGoal > 0) dailyGoal_ = dailyGoal;
    if (!isInitialized_) {
        load();
    } else if (rollOverIfNewDay()) {
        notifyListeners();
    }
}

void AutoStepTrackerService::load() {
    auto settings = openSettings();
    const QString stored = settings->value(QLatin1String(kDateKey)).toString();
    const QVariant storedSteps = settings->value(QLatin1String(kStepsKey));
    const QVariant storedCoins = settings->value(QLatin1String(kCoinsKey));
    const bool storedSwitch = settings->value(QLatin1String(kEnabledKey), false).toBool();
    // An unreadable store leaves the service unloaded, so the next initialize tries again.
    if (settings->status() != QSettings::NoError) return;

    const QString today = todayIso();
    countDay_ = today;
    if (stored == today) {
        bool ok = false;
        const int steps = storedSteps.toInt(&ok);
        if (storedSteps.isValid() && ok) stepsToday_ = steps;
        const int coins = storedCoins.toInt(&ok);
        if (storedCoins.isValid() && ok) coinsEarned_ = coins;
    } else {
        stepsToday_ = 0;
        coinsEarned_ = 0;
        settings->setValue(QLatin1String(kDateKey), today);
        settings->setValue(QLatin1String(kStepsKey), 0);
        settings->setValue(QLatin1String(kCoinsKey), 0);
        settings->sync();
    }
    // A count restored from the store already stands for walking time; the server must not be
    // told one minute for thousands of steps.
    if (stepsToday_ > 0) activeMinutes_ = activeMinutesFor(stepsToday_);
    // The restored count is taken as already sent, so the timer waits for new steps; the next send
    // then carries the whole day's count.
    lastSyncedSteps_ = stepsToday_;
    isTrackingEnabled_ = storedSwitch;
    isInitialized_ = true;
    if (isTrackingEnabled_) startCounting();
    notifyListeners();
}

// A listener told of the change may call back in here; toggling_ turns that call away, and the
// guard clears the flag on the early return too.
void AutoStepTrackerService::setTrackingEnabled(bool enabled) {
    if (toggling_ || disposed_) return;
    toggling_ = true;
    FlagGuard guard{toggling_};
    isTrackingEnabled_ = enabled;
    auto settings = openSettings();
    settings->setValue(QLatin1String(kEnabledKey), enabled);
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        notifyListeners();
        return;
    }
    if (enabled) {
        startCounting();
    } else {
        stopCounting();
    }
    notifyListeners();
}

// Stopping first means a second start cannot leave two trackers counting the same steps. The sync
// timer runs even without a tracker, since its tick also handles the change of day and a finished
// day still to be sent.
void AutoStepTrackerService::startCounting() {
    stopCounting();
    tracker_ = makeTracker_ ? makeTracker_() : nullptr;
    if (tracker_) {
        tracker_->start([this](const QString&, bool moving, double cadence) { onStatus(moving, cadence); },
                        [this](int steps) { onSteps(steps); });
    }
    syncTimer_->start(intervals_.scaledMs(kSyncIntervalMs));
}

void AutoStepTrackerService::stopCounting() {
    if (tracker_) {
        tracker_->stop();
        // Stopping may be asked from inside one of the tracker's own callbacks.
        tracker_.release()->deleteLater();
    }
    syncTimer_->stop();
    isMoving_ = false;
    cadence_ = 0;
    persistLocal();
    notifyListeners();
}

void AutoStepTrackerService::onStatus(bool moving, double cadence) {
    if (!isTrackingEnabled_ || disposed_) return;
    isMoving_ = moving;
    cadence_ = cadence;
    notifyListeners();
}

void AutoStepTrackerService::onSteps(int steps) {
    if (!isTrackingEnabled_ || disposed_ || steps <= 0) return;
    // Must come before the addition: the first steps after midnight belong to the new day, not the
    // finished one.
    rollOverIfNewDay();
    stepsToday_ += steps;
    activeMinutes_ = activeMinutesFor(stepsToday_);
    // Coins already earned do not shrink when the goal is raised: 10,000 steps at a goal of 10,000
    // earn 150, and at a goal of 12,000 the formula gives 100, so 150 stays.
    coinsEarned_ = std::max(coinsEarned_, coinsFor(stepsToday_, dailyGoal_));
    schedulePersist();
    notifyListeners();
}

void AutoStepTrackerService::schedulePersist() {
    persistTimer_->start(intervals_.scaledMs(kPersistDelayMs));
}

void AutoStepTrackerService::persistLocal() {
    // Before the first load there is no count of ours to write, only a stored one to lose.
    if (!isInitialized_) return;
    auto settings = openSettings();
    settings->setValue(QLatin1String(kDateKey), countDay_);
    settings->setValue(QLatin1String(kStepsKey), stepsToday_);
    settings->setValue(QLatin1String(kCoinsKey), coinsEarned_);
    settings->sync();
}

// Returns true when the day changed and leaves notifying to the caller. The dates are compared for
// equality alone, so a clock set back counts as a change too.
bool AutoStepTrackerService::rollOverIfNewDay() {
    if (!isInitialized_) return false;
    const QString today = todayIso();
    if (today == countDay_) return false;

    // The finished day keeps its count under its own date, locally and on the server.
    const QString previous = countDay_;
    persistTimer_->stop();
    persistLocal();
    // The finished day is queued if it has unconfirmed steps: 8,200 counted with 8,000 confirmed
    // queues all 8,200, since a send carries a whole day's count.
    if (stepsToday_ > lastSyncedSteps_) {
        previousDay_ = PendingDay{previous, stepsToday_, std::max(activeMinutes_, 1)};
    }
    // A log date naming the finished day would file today's steps under yesterday; a different log
    // date stays in force.
    if (logDate_ && *logDate_ == previous) logDate_.reset();
    countDay_ = today;
    stepsToday_ = 0;
    coinsEarned_ = 0;
    activeMinutes_ = 0;
    lastSyncedSteps_ = 0;
    if (previousDay_) fireAndForget(syncPreviousDay(), [](std::exception_ptr) {});
    return true;
}

QCoro::Task<void> AutoStepTrackerService::syncPreviousDay() {
    if (!previousDay_ || previousDaySending_ || !api_) co_return;
    previousDaySending_ = true;
    const PendingDay day = *previousDay_;
    // The service may be destroyed while the request runs, so this pointer is checked before a
    // member is touched again.
    QPointer<AutoStepTrackerService> self(this);
    const bool ok = co_await send(day.steps, day.activeMinutes, day.day);
    if (!self) co_return;
    previousDaySending_ = false;
    // Another day may have been queued during the request, so the entry is cleared just when it is
    // still the one that was sent. After a failure it stays for the next tick.
    if (ok && previousDay_ && previousDay_->day == day.day && previousDay_->steps == day.steps) previousDay_.reset();
}

void AutoStepTrackerService::onSyncTick() {
    if (disposed_) return;
    if (rollOverIfNewDay()) notifyListeners();
    if (previousDay_) fireAndForget(syncPreviousDay(), [](std::exception_ptr) {});
    if (isTrackingEnabled_ && lastSyncedSteps_ < stepsToday_) {
        // The pointer is a parameter, not a capture: parameters live as long as the coroutine,
        // while captures would go with the temporary lambda.
        fireAndForget(
            [](QPointer<AutoStepTrackerService> self) -> QCoro::Task<void> {
                if (self) co_await self->syncToBackendSilently();
            }(this),
            [](std::exception_ptr) {});
    }
}

QCoro::Task<bool> AutoStepTrackerService::syncToBackendSilently() {
    if (rollOverIfNewDay()) notifyListeners();
    if (!api_ || stepsToday_ == 0) co_return false;
    QPointer<AutoStepTrackerService> self(this);
    // Steps may be added while the request runs. If 5,000 are sent and the count reaches 5,040
    // meanwhile, 5,000 is recorded as confirmed and the next tick sends again.
    const int steps = stepsToday_;
    const QString day = countDay_.isEmpty() ? todayIso() : countDay_;
    const bool ok = co_await send(steps, activeMinutes_, logDate_.value_or(day));
    if (!self) co_return ok;
    // A confirmation of yesterday's count says nothing about today's.
    if (ok && (countDay_.isEmpty() || countDay_ == day)) lastSyncedSteps_ = steps;
    co_return ok;
}

// A reply without an error is not enough: the body must be an object whose "verified" is true. A
// client that is gone or a failed request gives false.
QCoro::Task<bool> AutoStepTrackerService::send(int steps, int activeMinutes, QString logDate) {
    QPointer<ApiClient> api = api_;
    if (!api) co_return false;
    Json body = Json::object();
    body["steps"] = steps;
    body["distance_km"] = steps * 0.000762;
    body["calories_burned"] = static_cast<qint64>(std::lround(steps * 0.04));
    body["walking_duration_minutes"] = std::max(activeMinutes, 1);
    body["device_model"] = kDeviceModel;
    body["log_date"] = logDate.toStdString();
    const Outcome<Json> outcome = co_await attempt(api->post(QString::fromLatin1(kSyncPath), body));
    if (!outcome.ok()) co_return false;
    co_return outcome.value->is_object() && json::isTrue(*outcome.value, "verified");
}

void AutoStepTrackerService::dispose() {
    if (disposed_) return;
    // A burst of steps not yet written would be lost with the run.
    if (persistTimer_->isActive()) {
        persistTimer_->stop();
        persistLocal();
    }
    // Set before the tracker is stopped, so a callback made during the stop is ignored.
    disposed_ = true;
    if (tracker_) {
        tracker_->stop();
        tracker_.release()->deleteLater();
    }
    syncTimer_->stop();
    disconnect(this, &Observable::changed, nullptr, nullptr);
}
