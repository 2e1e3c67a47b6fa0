#pragma once

#include <QColor>
#include <QCoroTask>
#include <QEasingCurve>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;
class TimerIntervals;

// One phase of the 4-7-8 breathing cycle.
struct BreathPhase {
    QString name;
    int duration = 0;  // whole seconds
    QColor color;
    QString instruction;
    QString sub;
};

// The paced routine without any drawing: phases, the countdown and the cycles. Each tick is one
// second of the running phase.
class BreathingRoutine {
public:
    enum class Tick { none, counted, nextPhase, complete };

    static const std::vector<BreathPhase>& phases();
    static constexpr int kTotalCycles = 4;

    void start();
    void pause();
    void reset();
    Tick tick();

    const BreathPhase& phase() const { return phases()[phaseIndex_]; }
    int phaseIndex() const { return phaseIndex_; }
    int secondsLeft() const { return secondsLeft_; }
    int currentCycle() const { return currentCycle_; }
    bool isRunning() const { return running_; }

private:
    int phaseIndex_ = 0;
    int secondsLeft_ = 4;
    int currentCycle_ = 1;
    bool running_ = false;
};

// The breathing circle: a radial gradient of the phase colour with a soft glow, scaled about its
// centre, with the countdown (or "4-7-8" and "READY") inside.
class BreathingCircle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 190;
    static constexpr double kMaxScale = 1.3;

    explicit BreathingCircle(QWidget* parent = nullptr);

    // 1.0 at the controller's start, 1.3 at its end, eased in and out.
    static double scaleAt(double controllerValue);
    static QEasingCurve easeInOut();

    void setLook(const QColor& color, const QString& big, const QString& small);
    void setScale(double scale);
    double scale() const { return scale_; }
    QString bigText() const { return big_; }
    QString smallText() const { return small_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    QString big_;
    QString small_;
    double scale_ = 1.0;
};

// The guided 4-7-8 breathing sheet. Its one-second tick and the circle's animation run on the
// application's TimerIntervals; nothing is sent or stored.
class GuidedBreathworkStudioSheet : public QWidget {
    Q_OBJECT
public:
    explicit GuidedBreathworkStudioSheet(const TimerIntervals& intervals, QWidget* parent = nullptr);
    ~GuidedBreathworkStudioSheet() override;

    static QCoro::Task<void> show(QWidget* anyWidget, const TimerIntervals& intervals);

    static constexpr char kCompleteMessage[] =
        "✨ Session complete! Your parasympathetic vagus nerve is activated and relaxed.";

    void startSession();
    void pauseSession();
    void resetSession();
    // One second of the running phase, as the tick timer delivers it.
    void tick();

    const BreathingRoutine& routine() const { return routine_; }
    BreathingCircle* circle() const { return circle_; }
    QVariantAnimation* controller() const { return animCtrl_; }
    QTimer* tickTimer() const { return timer_; }
    // The controller's present value, 0..1.
    double controllerValue() const;
    QString cycleText() const;

protected:
    bool event(QEvent* event) override;

private:
    void runPhase();
    void holdController();
    void redraw();

    const TimerIntervals& intervals_;
    BreathingRoutine routine_;
    QVariantAnimation* animCtrl_ = nullptr;
    QTimer* timer_ = nullptr;
    QLabel* cycleChip_ = nullptr;
    BreathingCircle* circle_ = nullptr;
    QLabel* instruction_ = nullptr;
    QLabel* sub_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* reset_ = nullptr;
};
