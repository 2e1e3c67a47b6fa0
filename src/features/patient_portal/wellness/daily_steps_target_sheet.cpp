/*
 * Lets the patient choose a daily step goal with a slider, shows figures worked out from it and
 * stores it in the preferences. The goal lives in targetSteps_; the slider holds only a position
 * on a grid of 500-step intervals. Moving the slider goes through setTargetSteps(), which snaps
 * the goal and redraws, while a stored goal is loaded without snapping. Nothing is written until
 * the save button is pressed.
 */
#include "features/patient_portal/wellness/daily_steps_target_sheet.h"

#include "core/storage/preference_store.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/wellness/wellness_sheet_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

namespace frame = WellnessSheetFrame;

const QColor kTeal(0xFF0D9488);
const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);

// The value label comes back through the reference to the caller's pointer, so that redraw() can
// write to it later.
QWidget* figureColumn(QLabel*& value, const QString& caption, QWidget* parent, const QString& objectName) {
    return frame::figureColumn(value, 13, caption, kInk, kMuted, parent, objectName);
}

}  // namespace

// The labels and the slider must exist before the two calls at the end, which use them unchecked.
// The preferences are kept by reference and must outlive the sheet.
DailyStepsTargetSheet::DailyStepsTargetSheet(PreferenceStore& preferences, QWidget* parent)
    : QWidget(parent), preferences_(preferences) {
    setObjectName(QStringLiteral("dailyStepsTargetSheet"));
    QVBoxLayout* layout = frame::body(this);
    layout->addWidget(frame::header(this, MaterialIcons::icon(u"directions_walk", QColor(0xFF0F766E), 26), QColor(0xFFCCFBF1),
                                    QStringLiteral("Daily Steps Target & 30-Day Quest"),
                                    QStringLiteral("Cardiovascular Vitality & Habit Calculator"), QStringLiteral("stepTarget")));

    QWidget* card = frame::tintedBox(kTeal, this, QStringLiteral("stepTargetSummary"));
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(20, 18, 20, 18);
    cv->setSpacing(4);
    goal_ = frame::label(QString(), 28, true, kTeal, card, QStringLiteral("stepTargetGoal"));
    goal_->setAlignment(Qt::AlignCenter);
    auto* caption = frame::label(QStringLiteral("Steps / Day Target"), 10, false, kMuted, card);
    caption->setAlignment(Qt::AlignCenter);
    cv->addWidget(goal_);
    cv->addWidget(caption);
    auto* figures = new QHBoxLayout();
    figures->addWidget(figureColumn(distance_, QStringLiteral("Distance"), card, QStringLiteral("stepTargetDistance")));
    figures->addWidget(figureColumn(energy_, QStringLiteral("Burned"), card, QStringLiteral("stepTargetEnergy")));
    figures->addWidget(figureColumn(activeTime_, QStringLiteral("Active Time"), card, QStringLiteral("stepTargetActiveTime")));
    cv->addSpacing(8);
    cv->addLayout(figures);
    layout->addWidget(card);

    adjust_ = frame::label(QString(), 11, true, kInk, this, QStringLiteral("stepTargetAdjust"));
    layout->addWidget(adjust_);
    // The slider counts steps of 500 from the minimum, so every position is an allowed goal.
    slider_ = frame::slider(0, (kMaximum - kMinimum) / kStep, 4, kTeal, QStringLiteral("Daily step goal"), this,
                            QStringLiteral("stepTargetSlider"));
    // The range is (20000 - 3000) / 500 = 34, so positions run from 0 to 34, and position 9 stands
    // for 3000 + 9 x 500 = 7500. The slider is already at the index that setTargetSteps() works
    // out, so the call does not loop.
    connect(slider_, &QSlider::valueChanged, this, [this](int index) { setTargetSteps(kMinimum + index * kStep); });
    layout->addWidget(slider_);

    QWidget* quest = frame::tintedBox(QColor(0xFFD97706), this, QStringLiteral("stepTargetQuest"));
    auto* qh = new QHBoxLayout(quest);
    qh->setContentsMargins(14, 12, 14, 12);
    qh->setSpacing(10);
    auto* medal = new QLabel(quest);
    medal->setPixmap(MaterialIcons::pixmap(u"military_tech", QColor(0xFFD97706), 22));
    qh->addWidget(medal, 0, Qt::AlignTop);
    auto* questText = new QVBoxLayout();
    questText->setSpacing(2);
    questText->addWidget(frame::label(QStringLiteral("30-Day Consecutive Step Quest"), 11, true, QColor(0xFF92400E), quest));
    questText->addWidget(frame::label(
        QStringLiteral("Hit minimum 3,000 steps daily for 30 consecutive days to unlock 50 CareCoins!"), 10, false,
        QColor(0xFF78350F), quest));
    qh->addLayout(questText, 1);
    layout->addWidget(quest);

    auto* save = frame::filledButton(QStringLiteral("Save Target Goal"), kTeal, this, QStringLiteral("stepTargetSave"));
    save->setIcon(MaterialIcons::icon(u"check", Qt::white, 18));
    connect(save, &QPushButton::clicked, this, [this] { saveTarget(); });
    layout->addWidget(save);
    layout->addStretch(1);

    // The default goes in first and stays if no goal has been stored.
    setTargetSteps(kStartTarget);
    loadSavedTarget();
}

QCoro::Task<void> DailyStepsTargetSheet::show(QWidget* anyWidget, PreferenceStore& preferences) {
    co_await BottomSheet::open(anyWidget, new DailyStepsTargetSheet(preferences), 0.85);
}

void DailyStepsTargetSheet::loadSavedTarget() {
    // A stored goal outside the slider's range is still shown as stored; the slider sits at its end.
    if (const auto saved = preferences_.integer(QLatin1String(kTargetKey))) {
        targetSteps_ = *saved;
        // Without the blocker, valueChanged would reach setTargetSteps() and replace the stored
        // goal by the slider's grid value.
        const QSignalBlocker quiet(slider_);
        // Adding half a step rounds to the nearest position: 7700 gives 4950 / 500 = 9, the place
        // of 7500, while the goal shown stays 7700. A stored 25000 gives 44 and is clamped to 34.
        slider_->setValue(std::clamp((*saved - kMinimum + kStep / 2) / kStep, 0, slider_->maximum()));
        redraw();
    }
}

// Rounds to the nearest step and then clamps: 7740 gives 9.48, so index 9 and 7500, while 7750
// gives 9.5, which lround takes up to 10 and 8000. Anything far above the range ends at 20000,
// anything below it at 3000.
void DailyStepsTargetSheet::setTargetSteps(double steps) {
    const int index = std::clamp(static_cast<int>(std::lround((steps - kMinimum) / kStep)), 0, slider_->maximum());
    targetSteps_ = kMinimum + index * kStep;
    if (slider_->value() != index) {
        // The goal is already set, so the slider follows silently instead of calling this method a
        // second time.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(index);
    }
    redraw();
}

void DailyStepsTargetSheet::saveTarget() {
    const int goal = static_cast<int>(targetSteps_);
    // On failure the sheet stays open with the goal unchanged, so the patient can try again.
    if (!preferences_.setInteger(QLatin1String(kTargetKey), goal)) {
        MessageBar::showError(this, QStringLiteral("The step goal could not be saved on this device."));
        return;
    }
    // The window is looked up before closing, because the message has to appear on something that
    // remains after the sheet has gone. Past the close, only local values are used.
    QWidget* window = this->window();
    BottomSheet::close(this);
    MessageOptions options;
    options.background = kTeal;
    MessageBar::show(window, QStringLiteral("Target set to %1 daily steps!").arg(wellness::groupCommas(goal)), options);
}

// One set of figures feeds all five labels, so they cannot disagree about the goal. Call it after
// targetSteps_ changes.
void DailyStepsTargetSheet::redraw() {
    const auto f = wellness::StepTargetFigures::forGoal(static_cast<int>(targetSteps_));
    goal_->setText(f.goalText);
    distance_->setText(f.distanceText);
    energy_->setText(f.energyText);
    activeTime_->setText(f.activeTimeText);
    adjust_->setText(f.adjustText);
}
