#pragma once

#include <QObject>

class QTimer;
class TimerIntervals;

// The wait before a one-time code may be requested again: counts whole seconds down to zero on a
// 1-second ticker. The ticker's interval goes through TimerIntervals so tests can shorten it.
// Owned by its screen, so closing the screen cancels the ticker.
class ResendCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 60;

    ResendCountdown(const TimerIntervals& intervals, QObject* parent);

    // Restarts the count at `seconds`, whatever it showed.
    void start(int seconds = kDefaultSeconds);
    // Stops the ticker and sets the count to zero.
    void cancel();

    int secondsLeft() const { return secondsLeft_; }
    bool isRunning() const { return secondsLeft_ > 0; }

    // The label of a resend button: `ready` when the wait is over, else "<waitingPrefix><n>s".
    QString label(const QString& ready, const QString& waitingPrefix, const QString& waitingSuffix = QStringLiteral("s")) const;

Q_SIGNALS:
    void changed(int secondsLeft);

private:
    void tick();

    const TimerIntervals& intervals_;
    QTimer* ticker_ = nullptr;
    int secondsLeft_ = 0;
};
