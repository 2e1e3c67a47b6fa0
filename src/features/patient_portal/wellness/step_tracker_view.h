#pragma once

#include "core/services/step_sync_connection.h"
#include "features/patient_portal/wellness/wellness_figures.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class AutoStepTrackerService;
class QCheckBox;
class QLabel;
class QProgressBar;
class QVariantAnimation;
class ServiceRegistry;
class TimerIntervals;

// The three concentric progress rings of the step card (steps, energy, distance, from outside in).
// A change of the fractions glides to the new values, eased in and out.
class ConcentricRings : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlideMs = 600;

    ConcentricRings(const TimerIntervals& intervals, QWidget* parent = nullptr);

    // False when nothing changed (a fraction that is not a number always counts as changed).
    bool setFractions(const std::array<double, 3>& fractions);
    const std::array<double, 3>& fractions() const { return target_; }
    const std::array<double, 3>& shownFractions() const { return shown_; }
    static bool differs(const std::array<double, 3>& before, const std::array<double, 3>& after);

    // Draws the rings for the given fractions into a square of side `width` at the origin.
    static void paintRings(QPainter& painter, double width, const std::array<double, 3>& fractions);
    static const std::array<QColor, 3>& ringColors();
    static const std::array<QColor, 3>& trackColors();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {230, 230}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TimerIntervals& intervals_;
    std::array<double, 3> target_{0, 0, 0};
    std::array<double, 3> shown_{0, 0, 0};
    std::array<double, 3> from_{0, 0, 0};
    QVariantAnimation* glide_ = nullptr;
};

// The walking chip over the rings: a pulsing "WALKING" pill while walking, a grey "STATIONARY"
// one otherwise.
class WalkingChip : public QWidget {
    Q_OBJECT
public:
    explicit WalkingChip(QWidget* parent = nullptr);

    static double opacityFor(double pulse) { return 0.7 + 0.3 * pulse; }

    void setWalking(bool walking);
    void setPulse(double pulse);
    bool isWalking() const { return walking_; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool walking_ = false;
    double pulse_ = 0;
};

// Today's steps as the one step-counting service holds them: the rings, four figures, the
// automatic counting switch and notes on achievements. It counts nothing itself and redraws on
// every change the service reports.
class GamifiedStepTrackerView : public QWidget {
    Q_OBJECT
public:
    using StepsUpdated = std::function<void(int steps, double distanceKm, double calories, const QString& source)>;
    static constexpr char kSourceName[] = "Mobile Phone Pedometer Telemetry (Hardware Sensor)";

    GamifiedStepTrackerView(AutoStepTrackerService& service, StepSyncConnection sync, const TimerIntervals& intervals,
                            int dailyGoal, QString logDate, StepsUpdated onStepsUpdated, QWidget* parent = nullptr);
    // The same over the registry's step counter, connection and intervals.
    GamifiedStepTrackerView(ServiceRegistry& services, int dailyGoal, QString logDate, StepsUpdated onStepsUpdated,
                            QWidget* parent = nullptr);
    ~GamifiedStepTrackerView() override;

    const wellness::StepCardFigures& figures() const { return figures_; }
    ConcentricRings* rings() const { return rings_; }
    WalkingChip* chip() const { return chip_; }
    QCheckBox* trackingSwitch() const { return switch_; }
    QVariantAnimation* pulse() const { return pulse_; }
    // Whether the source note shows the verified symbol (tracking on) or the information one.
    bool showsVerifiedSource() const { return verifiedSource_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onServiceUpdate();
    void redraw();

    QPointer<AutoStepTrackerService> service_;
    StepSyncConnection sync_;
    int dailyGoal_;
    QString logDate_;
    StepsUpdated onStepsUpdated_;
    bool started_ = false;
    bool verifiedSource_ = false;
    wellness::StepCardFigures figures_;

    QVariantAnimation* pulse_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* headerBadge_ = nullptr;
    QLabel* tag_ = nullptr;
    QLabel* status_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QWidget* ringBox_ = nullptr;
    ConcentricRings* rings_ = nullptr;
    WalkingChip* chip_ = nullptr;
    QLabel* steps_ = nullptr;
    QLabel* goal_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* distance_ = nullptr;
    QLabel* burn_ = nullptr;
    QLabel* cadence_ = nullptr;
    QLabel* activeTime_ = nullptr;
    QLabel* sourceIcon_ = nullptr;
    QLabel* sourceNote_ = nullptr;
    QProgressBar* walkBar_ = nullptr;
    QLabel* walkText_ = nullptr;
};
