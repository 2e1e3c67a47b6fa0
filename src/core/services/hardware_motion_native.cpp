/*
 * Recognises walking in accelerometer samples and step counter messages and reports steps, cadence
 * and movement. Samples are reduced to their vertical part, smoothed and searched for peaks; peaks
 * and counter pulses then meet in candidateStride(), which counts nothing until several strides
 * come at an even pace. A timer calls watchdog() to end the movement when strides stop coming.
 * HostMotionTracker connects the sources to this logic, while the desktop sources accept listeners
 * and deliver nothing.
 */
#include "core/services/hardware_motion_native.h"

#include "core/app/async.h"
#include "core/platform/platform_services.h"

#include <QDebug>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

class SilentSubscription final : public ChannelSubscription {};

// Checks the stored type, because QVariant would also convert text such as "9.8" or a bool to a
// number.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant& v) {
    if (!isNumber(v)) return false;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        return std::isfinite(d) && std::floor(d) == d;
    }
    return true;
}

}  // namespace

// ---- desktop layer ----

std::unique_ptr<ChannelSubscription> DesktopMotionHostChannels::listen(const QString&, EventHandler, ErrorHandler) {
    return std::make_unique<SilentSubscription>();
}

QCoro::Task<QVariant> DesktopMotionHostChannels::invokeMethod(QString channel, QString method) {
    // The co_return below is not reached, but it makes this function a coroutine, so the error
    // surfaces when the task is awaited and not at the call.
    throw ChannelError(QStringLiteral("%1 on %2: not implemented").arg(method, channel).toStdString());
    co_return QVariant();
}

std::unique_ptr<ChannelSubscription> DesktopPedometer::stepCount(std::function<void(qint64)>, ErrorHandler) {
    return std::make_unique<SilentSubscription>();
}

std::unique_ptr<ChannelSubscription> DesktopPedometer::pedestrianStatus(std::function<void(const QString&)>,
                                                                        ErrorHandler) {
    return std::make_unique<SilentSubscription>();
}

// ---- filter ----

void Butterworth4thOrderLowPass::_calculateCoefficients() {
    // Coefficients of one second-order low-pass section. Dividing them by a0 here spares process()
    // the division, and they give a steady input a gain of 1, so the filter does not shift its
    // level.
    const double omega = 2.0 * std::numbers::pi * kCutoffHz / kSampleRateHz;
    const double alpha = std::sin(omega) / std::sqrt(2.0);
    const double a0 = 1.0 + alpha;
    const double cosW = std::cos(omega);
    _b0 = (1.0 - cosW) / 2.0 / a0;
    _b2 = _b0;
    _b1 = (1.0 - cosW) / a0;
    _a1 = -2.0 * cosW / a0;
    _a2 = (1.0 - alpha) / a0;
}

// Runs the same section twice in series, which makes the fourth order; s1_ and s2_ belong to the
// first pass, s3_ and s4_ to the second. s1_ has to be updated before s2_, because it needs the
// old s2_.
double Butterworth4thOrderLowPass::process(double x) {
    const double y1 = _b0 * x + s1_;
    s1_ = _b1 * x - _a1 * y1 + s2_;
    s2_ = _b2 * x - _a2 * y1;
    const double y2 = _b0 * y1 + s3_;
    s3_ = _b1 * y1 - _a1 * y2 + s4_;
    s4_ = _b2 * y1 - _a2 * y2;
    return y2;
}

void Butterworth4thOrderLowPass::reset() {
    s1_ = s2_ = s3_ = s4_ = 0;
}

// ---- stride logic ----

void StrideLogic::report(const QString& status, bool moving, double cadence) {
    if (onStatus) onStatus(MotionStatus{status, moving, cadence});
}

void StrideLogic::reportMoving(double cadence) {
    report(cadence >= 140 ? QStringLiteral("Running") : QStringLiteral("Walking"), true, cadence);
}

void StrideLogic::accelerometerMessage(const QVariant& message, qint64 t) {
    if (message.typeId() != QMetaType::QVariantList) return;
    const QVariantList values = message.toList();
    if (values.size() < 3) return;
    for (int i = 0; i < 3; ++i) {
        if (!isNumber(values[i])) return;
    }
    accelerometerSample(values[0].toDouble(), values[1].toDouble(), values[2].toDouble(), t);
}

void StrideLogic::accelerometerSample(double x, double y, double z, qint64 t) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // A NaN or infinity let through here would stay in the gravity average and the filter and
    // spoil the samples after it.
    if (!std::isfinite(length) || length < 0.2) return;
    if (!gravityReady_) {
        gx_ = x;
        gy_ = y;
        gz_ = z;
        gravityReady_ = true;
    } else {
        gx_ = 0.96 * gx_ + 0.04 * x;
        gy_ = 0.96 * gy_ + 0.04 * y;
        gz_ = 0.96 * gz_ + 0.04 * z;
    }
    const double g = std::sqrt(gx_ * gx_ + gy_ * gy_ + gz_ * gz_);
    if (g < 1.0) return;
    // Projects the sample onto the gravity direction and removes gravity, so the way the device is
    // held does not matter. With gravity at (0, 0, 9.8), a sample of (3, 0, 11.8) gives 2.0: the
    // sideways 3 drops out.
    const double vertical = (x * gx_ + y * gy_ + z * gz_) / g - g;
    filtered_ = filter_.process(vertical);

    // A jolt is too strong to be a stride. It discards a rhythm still being collected but leaves a
    // locked one alone, and peaks are ignored until kJoltQuietMs has passed.
    if (std::abs(filtered_) > kJoltMagnitude) {
        lastJolt_ = t;
        peakArmed_ = false;
        if (!locked_) candidates_.clear();
        return;
    }
    if (t - lastJolt_ < kJoltQuietMs) return;
    if (pedometerStill_ && !locked_) {
        candidates_.clear();
        return;
    }
    // A stride is a rise to kPeakArm followed by a fall to kPeakRelease, so ripples near the top
    // of one peak do not count again.
    if (filtered_ >= kPeakArm) peakArmed_ = true;
    if (peakArmed_ && filtered_ <= kPeakRelease) {
        peakArmed_ = false;
        if (t - lastCandidate_ >= kMinInterval) {
            lastCandidate_ = t;
            candidateStride(t);
        }
    }
}

void StrideLogic::nativeStepsMessage(const QVariant& message, qint64 t) {
    if (message.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap map = message.toMap();
    const QString type = map.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("detector")) {
        pulse(t);
    } else if (type == QLatin1String("counter")) {
        const QVariant steps = map.value(QStringLiteral("steps"));
        if (!steps.isValid() || steps.isNull()) {
            stepTotal(0, t);
        } else if (isInteger(steps)) {
            stepTotal(steps.toLongLong(), t);
        }
    }
}

// The first total becomes the base, since it includes steps taken before listening began. With a
// base of 1,000, a total of 1,001 has one fresh step; a repeat of 1,001 has none and is ignored. A
// small rise sends one pulse, whatever its size.
void StrideLogic::stepTotal(qint64 total, qint64 t) {
    if (!counterBase_) {
        counterBase_ = total;
        counterUsed_ = 0;
        return;
    }
    const qint64 fresh = total - *counterBase_ - counterUsed_;
    if (fresh == 0) return;
    if (fresh >= 1 && fresh <= kMaxCounterJump) {
        counterUsed_ = total - *counterBase_;
        pulse(t);
        return;
    }
    // A device reboot (the total falls) or a gap in delivery (a huge jump) would otherwise leave
    // every later total measured against a stale base and silence the source for the whole run.
    counterBase_ = total;
    counterUsed_ = 0;
}

// The detector and the counter may report the same stride; the second report within kMinInterval
// is dropped.
void StrideLogic::pulse(qint64 t) {
    if (t - lastPulse_ < kMinInterval) return;
    lastPulse_ = t;
    candidateStride(t);
}

// Unlocked, strides are collected until kLockCount of them are evenly spaced; locked, one stride
// counts as one step. The accelerometer and the pulses both end here, so the minimum interval also
// keeps them from counting one stride twice.
void StrideLogic::candidateStride(qint64 t) {
    if (locked_) {
        const qint64 interval = t - lastStep_;
        if (interval < kMinInterval) return;
        // After too long a gap this stride is not counted yet; it becomes the first candidate of a
        // new rhythm.
        if (interval > kMaxInterval) {
            locked_ = false;
            candidates_ = {t};
            reportStationary();
            return;
        }
        lastStep_ = t;
        reportMoving(std::clamp(60000.0 / static_cast<double>(interval), 52.0, 195.0));
        if (onSteps) onSteps(1);
        return;
    }

    if (!candidates_.empty()) {
        const qint64 interval = t - candidates_.back();
        if (interval < kMinInterval) return;
        if (interval > kMaxInterval) candidates_.clear();
    }
    candidates_.push_back(t);
    if (candidates_.size() < static_cast<size_t>(kLockCount)) return;

    qint64 lo = std::numeric_limits<qint64>::max();
    qint64 hi = std::numeric_limits<qint64>::min();
    qint64 sum = 0;
    for (size_t i = 1; i < candidates_.size(); ++i) {
        const qint64 d = candidates_[i] - candidates_[i - 1];
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        sum += d;
    }
    // An uneven run loses its oldest stride and keeps the rest, so the window slides on and one
    // odd stride at the start does not discard the good ones.
    if (hi - lo > kMaxSpread || lo < kMinInterval || hi > kMaxInterval) {
        candidates_.erase(candidates_.begin());
        return;
    }
    locked_ = true;
    lastStep_ = t;
    // The mean is taken over the gaps, one fewer than the strides, so kLockCount must be at least
    // 2. A mean of 500 ms gives a cadence of 120.
    const double mean = static_cast<double>(sum) / static_cast<double>(candidates_.size() - 1);
    reportMoving(std::clamp(60000.0 / mean, 55.0, 185.0));
    // The strides that led to the lock are counted together now, so the size must be read before
    // the list is cleared.
    const int steps = static_cast<int>(candidates_.size());
    candidates_.clear();
    if (onSteps) onSteps(steps);
}

// A still report blocks a new lock from the accelerometer but does not end a locked rhythm; that
// is left to a long gap or the watchdog.
void StrideLogic::pedometerStatus(const QString& status) {
    const QString s = status.toLower();
    pedometerStill_ = s == QLatin1String("stopped") || s == QLatin1String("stationary");
    if (pedometerStill_ && !locked_) {
        candidates_.clear();
        reportStationary();
    }
}

// candidateStride() notices a gap just when another stride arrives, so a walker who stops needs
// this timed check. With the last step at 10,000 ms, the first call after 11,800 ms ends the
// movement.
void StrideLogic::watchdog(qint64 t) {
    if (!locked_) {
        if (!candidates_.empty() && t - candidates_.back() > 1400) {
            candidates_.clear();
            peakArmed_ = false;
        }
        return;
    }
    if (t - lastStep_ > 1800) {
        locked_ = false;
        candidates_.clear();
        peakArmed_ = false;
        reportStationary();
    }
}

void StrideLogic::reset() {
    candidates_.clear();
    locked_ = false;
    peakArmed_ = false;
    filter_.reset();
}

// ---- tracker over the host ----

HostMotionTracker::HostMotionTracker(MotionHostChannels& channels, Pedometer& pedometer, const Clock& clock,
                                     const TimerIntervals& intervals)
    : channels_(channels), pedometer_(pedometer), clock_(clock), intervals_(intervals) {}

// Ends the subscriptions first, because their handlers use this object and its logic.
HostMotionTracker::~HostMotionTracker() {
    stop();
}

qint64 HostMotionTracker::now() const {
    return clock_.nowUtc().toMSecsSinceEpoch();
}

void HostMotionTracker::start(StatusListener onStatus, StepListener onSteps) {
    logic_.onStatus = [onStatus](const MotionStatus& s) {
        if (onStatus) onStatus(s.status, s.moving, s.cadence);
    };
    logic_.onSteps = [onSteps](int n) {
        if (onSteps) onSteps(n);
    };

    // The permission answer changes nothing: the tracker counts from whatever sources deliver.
    fireAndForget(
        [](MotionHostChannels& channels) -> QCoro::Task<void> {
            co_await channels.invokeMethod(QString::fromLatin1(MotionChannelNames::kMotionControl),
                                           QString::fromLatin1(MotionChannelNames::kRequestPermissions));
        }(channels_),
        [](std::exception_ptr) {});

    if (!watchdog_) {
        watchdog_ = new QTimer(this);
        connect(watchdog_, &QTimer::timeout, this, [this] { logic_.watchdog(now()); });
    }
    watchdog_->start(intervals_.scaledMs(kWatchdogMs));

    // The sources are opened in separate try blocks, so one that fails does not keep the others
    // from counting.
    try {
        accelerometer_ = channels_.listen(
            QString::fromLatin1(MotionChannelNames::kAccelerometer),
            [this](const QVariant& message) { logic_.accelerometerMessage(message, now()); },
            [](const QString& error) { qDebug().noquote() << "Accelerometer stream note: " + error; });
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Accelerometer channel error: ") + QString::fromUtf8(e.what());
    }
    try {
        hostSteps_ = channels_.listen(
            QString::fromLatin1(MotionChannelNames::kNativeSteps),
            [this](const QVariant& message) { logic_.nativeStepsMessage(message, now()); }, [](const QString&) {});
    } catch (const std::exception&) {
    }
    try {
        pedometerStatus_ = pedometer_.pedestrianStatus([this](const QString& status) { logic_.pedometerStatus(status); },
                                                       [](const QString&) {});
    } catch (const std::exception&) {
    }
    try {
        pedometerSteps_ =
            pedometer_.stepCount([this](qint64 total) { logic_.stepTotal(total, now()); }, [](const QString&) {});
    } catch (const std::exception&) {
    }
}

// The subscriptions go before the logic is reset, so that a late message does not leave new
// candidates behind. Calling it twice does no harm.
void HostMotionTracker::stop() {
    if (watchdog_) watchdog_->stop();
    accelerometer_.reset();
    hostSteps_.reset();
    pedometerSteps_.reset();
    pedometerStatus_.reset();
    logic_.reset();
}

std::unique_ptr<PlatformMotionTracker> createMotionTracker(MotionHostChannels& channels, Pedometer& pedometer,
                                                           const Clock& clock, const TimerIntervals& intervals) {
    return std::make_unique<HostMotionTracker>(channels, pedometer, clock, intervals);
}
