#include "core/widgets/resend_countdown.h"

#include "core/platform/platform_services.h"

#include <QTimer>

ResendCountdown::ResendCountdown(const TimerIntervals& intervals, QObject* parent)
    : QObject(parent), intervals_(intervals), ticker_(new QTimer(this)) {
    ticker_->setTimerType(Qt::PreciseTimer);
    connect(ticker_, &QTimer::timeout, this, &ResendCountdown::tick);
}

void ResendCountdown::start(int seconds) {
    ticker_->stop();
    secondsLeft_ = qMax(0, seconds);
    if (secondsLeft_ > 0) ticker_->start(qMax(1, intervals_.scaledMs(1000)));
    Q_EMIT changed(secondsLeft_);
}

void ResendCountdown::cancel() {
    ticker_->stop();
    if (secondsLeft_ == 0) return;
    secondsLeft_ = 0;
    Q_EMIT changed(0);
}

void ResendCountdown::tick() {
    if (secondsLeft_ <= 1) {
        secondsLeft_ = 0;
        ticker_->stop();
    } else {
        --secondsLeft_;
        // The interval is read at every tick, so a test that speeds its timers up while a count
        // runs (to let it run out without waiting) is obeyed from the next second on.
        const int interval = qMax(1, intervals_.scaledMs(1000));
        if (ticker_->interval() != interval) ticker_->setInterval(interval);
    }
    Q_EMIT changed(secondsLeft_);
}

QString ResendCountdown::label(const QString& ready, const QString& waitingPrefix, const QString& waitingSuffix) const {
    if (secondsLeft_ < 1) return ready;
    return waitingPrefix + QString::number(secondsLeft_) + waitingSuffix;
}
