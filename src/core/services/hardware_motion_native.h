#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class Clock;
class QTimer;
class TimerIntervals;

// The host shell's channels of the motion sources, named as the shell names them.
namespace MotionChannelNames {
inline constexpr char kAccelerometer[] = "com.velmora/accelerometer";
inline constexpr char kNativeSteps[] = "com.velmora/native_steps";
inline constexpr char kMotionControl[] = "com.velmora/motion_control";
inline constexpr char kRequestPermissions[] = "requestPermissions";
}  // namespace MotionChannelNames

// A channel that cannot be listened to or a method the host does not implement.
class ChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Delivery of a stream lasts as long as its subscription.
class ChannelSubscription {
public:
    virtual ~ChannelSubscription() = default;
};

// Event streams and method calls of the host shell.
class MotionHostChannels {
public:
    using EventHandler = std::function<void(const QVariant&)>;
    using ErrorHandler = std::function<void(const QString&)>;

    virtual ~MotionHostChannels() = default;
    // Throws ChannelError when the stream cannot be listened to.
    virtual std::unique_ptr<ChannelSubscription> listen(const QString& channel, EventHandler onEvent,
                                                        ErrorHandler onError) = 0;
    // The method's reply; throws ChannelError when the call fails.
    virtual QCoro::Task<QVariant> invokeMethod(QString channel, QString method) = 0;
};

// The platform pedometer: the device's step totals and its walking status ("stopped" or
// "stationary" when still).
class Pedometer {
public:
    using ErrorHandler = MotionHostChannels::ErrorHandler;

    virtual ~Pedometer() = default;
    virtual std::unique_ptr<ChannelSubscription> stepCount(std::function<void(qint64)> onTotal, ErrorHandler onError) = 0;
    virtual std::unique_ptr<ChannelSubscription> pedestrianStatus(std::function<void(const QString&)> onStatus,
                                                                  ErrorHandler onError) = 0;
};

// A desktop has no motion sensors: the streams stay silent and the permission request is not
// implemented, so the step counter simply counts nothing.
class DesktopMotionHostChannels final : public MotionHostChannels {
public:
    std::unique_ptr<ChannelSubscription> listen(const QString& channel, EventHandler onEvent,
                                                ErrorHandler onError) override;
    QCoro::Task<QVariant> invokeMethod(QString channel, QString method) override;
};

class DesktopPedometer final : public Pedometer {
public:
    std::unique_ptr<ChannelSubscription> stepCount(std::function<void(qint64)> onTotal, ErrorHandler onError) override;
    std::unique_ptr<ChannelSubscription> pedestrianStatus(std::function<void(const QString&)> onStatus,
                                                          ErrorHandler onError) override;
};

// Low-pass filter of the vertical acceleration: two identical second-order sections (Q = 1/√2)
// in cascade, cut-off 3.5 Hz for 50 samples a second.
class Butterworth4thOrderLowPass {
public:
    Butterworth4thOrderLowPass() { _calculateCoefficients(); }
    double process(double x);
    void reset();

    double b0() const { return _b0; }
    double b1() const { return _b1; }
    double b2() const { return _b2; }
    double a1() const { return _a1; }
    double a2() const { return _a2; }

    static constexpr double kCutoffHz = 3.5;
    static constexpr double kSampleRateHz = 50.0;

private:
    void _calculateCoefficients();

    double _b0 = 0, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0;
    double s1_ = 0, s2_ = 0, s3_ = 0, s4_ = 0;
};

struct MotionStatus {
    QString status;  // "Walking", "Running" or "Stationary"
    bool moving = false;
    double cadence = 0;  // steps per minute
};

// The stride logic: every source yields candidate strides; four regular ones lock the logic into
// walking, after which each further stride counts as one step. Pure: times are given in
// milliseconds since 1970 by the caller, and results go to the two sinks.
class StrideLogic {
public:
    std::function<void(const MotionStatus&)> onStatus;
    std::function<void(int)> onSteps;

    // A message of the accelerometer stream: a list of at least three numbers; anything else is ignored.
    void accelerometerMessage(const QVariant& message, qint64 t);
    void accelerometerSample(double x, double y, double z, qint64 t);
    // A message of the host step stream: {"type": "detector"} or {"type": "counter", "steps": total}.
    void nativeStepsMessage(const QVariant& message, qint64 t);
    void stepTotal(qint64 total, qint64 t);
    void pulse(qint64 t);
    void candidateStride(qint64 t);
    void pedometerStatus(const QString& status);
    void watchdog(qint64 t);
    void reset();

    bool isLocked() const { return locked_; }
    bool isPedometerStill() const { return pedometerStill_; }
    const std::vector<qint64>& candidates() const { return candidates_; }
    double filtered() const { return filtered_; }

    static constexpr int kMinInterval = 295;
    static constexpr int kMaxInterval = 1250;
    static constexpr int kMaxSpread = 420;
    static constexpr int kLockCount = 4;
    static constexpr int kJoltQuietMs = 800;
    static constexpr double kJoltMagnitude = 7.5;
    static constexpr double kPeakArm = 1.35;
    static constexpr double kPeakRelease = 0.15;
    static constexpr int kMaxCounterJump = 500;

private:
    void report(const QString& status, bool moving, double cadence);
    void reportStationary() { report(QStringLiteral("Stationary"), false, 0); }
    void reportMoving(double cadence);

    double gx_ = 0, gy_ = 0, gz_ = 9.80665;
    bool gravityReady_ = false;
    double filtered_ = 0;
    bool peakArmed_ = false;
    std::vector<qint64> candidates_;
    bool locked_ = false;
    qint64 lastStep_ = 0;
    qint64 lastCandidate_ = 0;
    qint64 lastJolt_ = 0;
    qint64 lastPulse_ = 0;
    bool pedometerStill_ = false;
    std::optional<qint64> counterBase_;
    qint64 counterUsed_ = 0;
    Butterworth4thOrderLowPass filter_;
};

// Turns the device's motion sources into step events and a walking status.
class PlatformMotionTracker : public QObject {
    Q_OBJECT
public:
    using StatusListener = std::function<void(const QString& status, bool moving, double cadence)>;
    using StepListener = std::function<void(int steps)>;

    using QObject::QObject;
    ~PlatformMotionTracker() override = default;

    virtual void start(StatusListener onStatus, StepListener onSteps) = 0;
    virtual void stop() = 0;
};

// The tracker over the host shell's channels and the platform pedometer.
class HostMotionTracker final : public PlatformMotionTracker {
    Q_OBJECT
public:
    HostMotionTracker(MotionHostChannels& channels, Pedometer& pedometer, const Clock& clock,
                      const TimerIntervals& intervals);
    ~HostMotionTracker() override;

    void start(StatusListener onStatus, StepListener onSteps) override;
    void stop() override;

    const StrideLogic& logic() const { return logic_; }

    static constexpr int kWatchdogMs = 400;

private:
    qint64 now() const;

    MotionHostChannels& channels_;
    Pedometer& pedometer_;
    const Clock& clock_;
    const TimerIntervals& intervals_;
    StrideLogic logic_;
    QTimer* watchdog_ = nullptr;
    std::unique_ptr<ChannelSubscription> accelerometer_;
    std::unique_ptr<ChannelSubscription> hostSteps_;
    std::unique_ptr<ChannelSubscription> pedometerSteps_;
    std::unique_ptr<ChannelSubscription> pedometerStatus_;
};

// A new tracker in its start state.
std::unique_ptr<PlatformMotionTracker> createMotionTracker(MotionHostChannels& channels, Pedometer& pedometer,
                                                           const Clock& clock, const TimerIntervals& intervals);
