#pragma once

#include "core/app/observable.h"
#include "core/services/hardware_motion_native.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class Clock;
class QSettings;
class QTimer;
class TimerIntervals;

// Counts the patient's steps of the day from the motion tracker, keeps the count in the
// preferences and sends the whole day's count to the server every 45 s while counting is on.
// One instance lives for the whole run (the tree of shared objects makes it on first use).
class AutoStepTrackerService : public Observable {
    Q_OBJECT
public:
    using TrackerFactory = std::function<std::unique_ptr<PlatformMotionTracker>()>;

    static constexpr char kDateKey[] = "auto_steps_tracker_date";
    static constexpr char kStepsKey[] = "auto_steps_tracker_steps_today";
    static constexpr char kCoinsKey[] = "auto_steps_tracker_coins";
    static constexpr char kEnabledKey[] = "auto_steps_tracker_enabled";
    static constexpr char kSyncPath[] = "/diet/smart-journal/log-mobile-pedometer";
    static constexpr char kDeviceModel[] = "Mobile Pedometer Hardware Motion Sensor";
    static constexpr int kSyncIntervalMs = 45000;
    static constexpr int kPersistDelayMs = 1200;

    // settingsFile: an INI file to keep the preferences in; empty means the application's own
    // settings.
    AutoStepTrackerService(const Clock& clock, const TimerIntervals& intervals, TrackerFactory makeTracker,
                           QString settingsFile = {}, QObject* parent = nullptr);
    ~AutoStepTrackerService() override;

    void initialize(ApiClient& api, std::optional<QString> logDate, int dailyGoal);
    void setTrackingEnabled(bool enabled);
    // Sends the count; true when the server confirmed it.
    QCoro::Task<bool> syncToBackendSilently();
    int activeCalories() const;
    // Stops counting and ends notifications; a save still pending is written first.
    void dispose();

    bool isInitialized() const { return isInitialized_; }
    bool isTrackingEnabled() const { return isTrackingEnabled_; }
    bool isMoving() const { return isMoving_; }
    int stepsToday() const { return stepsToday_; }
    int lastSyncedSteps() const { return lastSyncedSteps_; }
    int dailyGoal() const { return dailyGoal_; }
    int activeMinutes() const { return activeMinutes_; }
    double cadence() const { return cadence_; }
    int coinsEarned() const { return coinsEarned_; }
    bool hasTracker() const { return tracker_ != nullptr; }
    // Whether the device has a step source at all. A desktop has none: the service then counts
    // nothing, and views say so instead of claiming a sensor is listening.
    bool hasStepSource() const { return hasStepSource_; }
    void setHasStepSource(bool has);
    // The day the running count belongs to (empty before the first load).
    QString countDay() const { return countDay_; }

    // The calendar day at UTC+05:30 as YYYY-MM-DD.
    static QString dayIso(const QDateTime& utc);
    // (steps ÷ 500) × 5, plus 50 once the goal is reached.
    static int coinsFor(int steps, int dailyGoal);
    // steps ÷ 110, at least 1.
    static int activeMinutesFor(int steps);

private:
    struct PendingDay {
        QString day;
        int steps = 0;
        int activeMinutes = 0;
    };

    std::unique_ptr<QSettings> openSettings() const;
    QString todayIso() const;
    void load();
    void startCounting();
    void stopCounting();
    void onStatus(bool moving, double cadence);
    void onSteps(int steps);
    void schedulePersist();
    void persistLocal();
    void onSyncTick();
    bool rollOverIfNewDay();
    QCoro::Task<bool> send(int steps, int activeMinutes, QString logDate);
    QCoro::Task<void> syncPreviousDay();

    const Clock& clock_;
    const TimerIntervals& intervals_;
    TrackerFactory makeTracker_;
    QString settingsFile_;

    bool isInitialized_ = false;
    bool isTrackingEnabled_ = false;
    bool isMoving_ = false;
    bool hasStepSource_ = true;
    int stepsToday_ = 0;
    int lastSyncedSteps_ = 0;
    int dailyGoal_ = 10000;
    int activeMinutes_ = 0;
    double cadence_ = 0;
    int coinsEarned_ = 0;
    std::unique_ptr<PlatformMotionTracker> tracker_;
    bool toggling_ = false;
    bool disposed_ = false;
    QString countDay_;
    QTimer* syncTimer_ = nullptr;
    QTimer* persistTimer_ = nullptr;
    QPointer<ApiClient> api_;
    std::optional<QString> logDate_;
    std::optional<PendingDay> previousDay_;
    bool previousDaySending_ = false;
};
