/*
 * Runs a timed breathing session in a bottom sheet: a small state machine counts seconds, phases
 * and cycles, a painted circle grows and shrinks, and the sheet ties the two together. A
 * one-second timer drives the state machine, whose answer tells the sheet whether to repaint the
 * count, begin the next phase or finish. The circle's size comes from a separate animation that is
 * restarted or held when a phase begins. Starting, pausing and resetting therefore have to change
 * the timer, the animation and the routine together, and then redraw.
 */
#include "features/patient_portal/wellness/breathwork_sheet.h"

#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/wellness/wellness_sheet_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

namespace frame = WellnessSheetFrame;

// The first byte of these values is alpha, which QColor ignores when built from a QRgb, so the
// colours are opaque.
const QColor kTeal(0xFF0D9488);
const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);

}  // namespace

// The list is built on the first call and lives until the program ends, so references returned by
// phase() stay valid. The order matters: runPhase() treats index 0 as growing, index 1 as holding
// and anything later as shrinking. A cycle lasts 4 + 7 + 8 = 19 seconds, and the first duration
// has to match the initial secondsLeft_ of 4 in the class.
const std::vector<BreathPhase>& BreathingRoutine::phases() {
    static const std::vector<BreathPhase> kPhases{
        {QStringLiteral("Inhale"), 4, QColor(0xFF14B8A6), QStringLiteral("Inhale quietly through your nose"),
         QStringLiteral("Fill your abdomen, expand your lungs")},
        {QStringLiteral("Hold"), 7, QColor(0xFF6366F1), QStringLiteral("Hold your breath gently"),
         QStringLiteral("Relax your shoulders and jaw")},
        {QStringLiteral("Exhale"), 8, QColor(0xFFF59E0B), QStringLiteral("Exhale completely through your mouth"),
         QStringLiteral("Make a soft whoosh sound, release all tension")},
    };
    return kPhases;
}

// Refills the countdown but keeps phase and cycle, so a resumed session repeats its current phase
// from the top: paused in Hold with 3 seconds left, it goes on at 7.
void BreathingRoutine::start() {
    running_ = true;
    secondsLeft_ = phase().duration;
}

void BreathingRoutine::pause() {
    running_ = false;
}

// tick() also calls this after the last cycle, so a finished session is already stopped and back
// at cycle 1 when it reports complete.
void BreathingRoutine::reset() {
    running_ = false;
    phaseIndex_ = 0;
    secondsLeft_ = phases().front().duration;
    currentCycle_ = 1;
}

// A phase never shows 0: from 4 seconds, three ticks count 3, 2 and 1, and the fourth moves on to
// Hold with 7. An uninterrupted session takes 4 x 19 = 76 ticks, and the last of them returns
// complete.
BreathingRoutine::Tick BreathingRoutine::tick() {
    if (!running_) return Tick::none;
    if (secondsLeft_ > 1) {
        --secondsLeft_;
        return Tick::counted;
    }
    if (phaseIndex_ < static_cast<int>(phases().size()) - 1) {
        ++phaseIndex_;
    } else if (currentCycle_ >= kTotalCycles) {
        reset();
        return Tick::complete;
    } else {
        ++currentCycle_;
        phaseIndex_ = 0;
    }
    // Has to follow the change of phaseIndex_, because phase() looks up the new phase's duration.
    secondsLeft_ = phase().duration;
    return Tick::nextPhase;
}

BreathingCircle::BreathingCircle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("breathingCircle"));
    setAccessibleName(QStringLiteral("Breathing circle"));
    // Room for the grown circle and its glow, so the sheet does not jump while it breathes.
    setFixedSize(sizeHint());
}

// The control points are symmetrical, which gives an equally slow start and end. The segment ends
// at (1, 1), as an easing curve must.
QEasingCurve BreathingCircle::easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Clamping keeps the result between 1.0 and kMaxScale. An input of 0.5 gives about 1.15, half of
// the growth, because the curve is symmetrical. The curve is built once, since this runs at every
// animation step.
double BreathingCircle::scaleAt(double controllerValue) {
    static const QEasingCurve curve = easeInOut();
    const double t = std::clamp(controllerValue, 0.0, 1.0);
    return 1.0 + (kMaxScale - 1.0) * curve.valueForProgress(t);
}

// 190 x 1.3 is 247, and 48 more makes 295 pixels a side. The largest circle with its outermost
// glow ring has a radius of 123.5 + 20 = 143.5, which fits into half a side, 147.5.
QSize BreathingCircle::sizeHint() const {
    const int side = static_cast<int>(kDiameter * kMaxScale) + 48;
    return {side, side};
}

// The texts are painted rather than held by labels, so they are repeated as the accessible
// description for screen readers.
void BreathingCircle::setLook(const QColor& color, const QString& big, const QString& small) {
    color_ = color;
    big_ = big;
    small_ = small;
    setAccessibleDescription(big + QLatin1Char(' ') + small);
    update();
}

void BreathingCircle::setScale(double scale) {
    // Saves a repaint when the size is unchanged. qFuzzyCompare does not work near zero, but the
    // scales passed here lie between 1.0 and 1.3.
    if (qFuzzyCompare(scale_, scale)) return;
    scale_ = scale;
    update();
}

void BreathingCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = kDiameter / 2.0 * scale_;

    // The glow: a few widening, fading rings of the phase colour.
    for (int i = 4; i >= 1; --i) {
        QColor glow = color_;
        // The discs are filled and overlap, so their alpha builds up inwards: one layer of 0.07 at
        // the outer rim, four layers or about 0.25 next to the circle.
        glow.setAlphaF(0.07);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius + i * 5.0, radius + i * 5.0);
    }
    QRadialGradient fill(centre, radius);
    QColor inner = color_, middle = color_;
    inner.setAlphaF(0.30);
    middle.setAlphaF(0.85);
    fill.setColorAt(0.0, inner);
    fill.setColorAt(0.5, middle);
    fill.setColorAt(1.0, color_);
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);

    p.setPen(Qt::white);
    QFont big = font();
    big.setPointSizeF(34 * scale_);
    big.setBold(true);
    QFont small = font();
    small.setPointSizeF(11 * scale_);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    // Both boxes are fractions of the radius and meet at a quarter of it below the centre, so they
    // do not overlap at any scale. At a radius of 95 the big text gets -52.25 to 23.75 and the
    // small one 23.75 to 57.
    const QRectF bigBox(centre.x() - radius, centre.y() - radius * 0.55, radius * 2, radius * 0.8);
    const QRectF smallBox(centre.x() - radius, centre.y() + radius * 0.25, radius * 2, radius * 0.35);
    p.setFont(big);
    p.drawText(bigBox, Qt::AlignCenter, big_);
    p.setFont(small);
    p.drawText(smallBox, Qt::AlignCenter, small_);
}

// The intervals are kept by reference and read again at every phase change, so they must outlive
// the sheet.
GuidedBreathworkStudioSheet::GuidedBreathworkStudioSheet(const TimerIntervals& intervals, QWidget* parent)
    : QWidget(parent), intervals_(intervals) {
    setObjectName(QStringLiteral("breathworkSheet"));

    animCtrl_ = new QVariantAnimation(this);
    animCtrl_->setStartValue(0.0);
    animCtrl_->setEndValue(1.0);
    animCtrl_->setDuration(intervals_.scaledMs(4000));
    // The handler uses circle_ unchecked, and circle_ is created further down, so the animation
    // must not be started or moved before that.
    connect(animCtrl_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { circle_->setScale(BreathingCircle::scaleAt(v.toDouble())); });

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("breathworkTick"));
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });

    QVBoxLayout* layout = frame::body(this);
    layout->addWidget(frame::header(this, MaterialIcons::icon(u"air", kTeal, 26), QColor(0xFFCCFBF1),
                                    QStringLiteral("Mindful Wellness Studio"),
                                    QStringLiteral("4-7-8 Parasympathetic Vagus Breathwork"), QStringLiteral("breathwork")));

    cycleChip_ = frame::label(QString(), 10, true, kInk, this, QStringLiteral("breathworkCycle"));
    cycleChip_->setWordWrap(false);
    cycleChip_->setAlignment(Qt::AlignCenter);
    layout->addWidget(cycleChip_, 0, Qt::AlignHCenter);

    circle_ = new BreathingCircle(this);
    layout->addWidget(circle_, 0, Qt::AlignHCenter);

    instruction_ = frame::label(QString(), 13, true, kInk, this, QStringLiteral("breathworkInstruction"));
    instruction_->setAlignment(Qt::AlignCenter);
    layout->addWidget(instruction_);
    sub_ = frame::label(QString(), 10, false, kMuted, this, QStringLiteral("breathworkSub"));
    sub_->setAlignment(Qt::AlignCenter);
    layout->addWidget(sub_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    reset_->setObjectName(QStringLiteral("breathworkReset"));
    reset_->setIcon(MaterialIcons::icon(u"replay", kInk, 18));
    reset_->setStyleSheet(QStringLiteral("QPushButton#breathworkReset { border: 1px solid #94A3B8; border-radius: 14px;"
                                         " padding: 12px 22px; min-height: 22px; background: white; color: #0F172A;"
                                         " font-weight: bold; }"
                                         "QPushButton#breathworkReset:hover { background: #F1F5F9; }"));
    pause_ = frame::filledButton(QStringLiteral("Pause"), QColor(0xFFDC2626), this, QStringLiteral("breathworkPause"));
    pause_->setIcon(MaterialIcons::icon(u"pause", Qt::white, 18));
    start_ = frame::filledButton(QStringLiteral("Start Breathing Routine"), kTeal, this, QStringLiteral("breathworkStart"));
    start_->setIcon(MaterialIcons::icon(u"play_arrow", Qt::white, 18));
    connect(reset_, &QPushButton::clicked, this, [this] { resetSession(); });
    connect(pause_, &QPushButton::clicked, this, [this] { pauseSession(); });
    connect(start_, &QPushButton::clicked, this, [this] { startSession(); });
    buttons->addWidget(reset_);
    buttons->addWidget(pause_);
    buttons->addWidget(start_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    QWidget* science = frame::tintedBox(kTeal, this, QStringLiteral("breathworkScience"));
    auto* sv = new QVBoxLayout(science);
    sv->setContentsMargins(16, 14, 16, 14);
    sv->setSpacing(4);
    sv->addWidget(frame::label(QStringLiteral("The 4-7-8 Clinical Science:"), 11, true, QColor(0xFF115E59), science));
    sv->addWidget(frame::label(
        QStringLiteral("Prolonged exhalation (8s) stimulates the vagus nerve, immediately shifting autonomic nervous "
                       "system dominance from sympathetic (fight-or-flight) to parasympathetic (rest-and-digest), "
                       "slowing heart rate and lowering blood pressure."),
        10, false, QColor(0xFF134E4A), science));
    layout->addWidget(science);
    layout->addStretch(1);

    // Space starts and pauses the routine wherever the focus is inside the sheet.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    // The shortcut takes the key before a focused button sees it, so Space does not click that
    // button as well.
    space->setContext(Qt::WidgetWithChildrenShortcut);
    connect(space, &QShortcut::activated, this, [this] {
        if (routine_.isRunning()) {
            pauseSession();
        } else {
            startSession();
        }
    });

    circle_->setScale(1.0);
    redraw();
}

// The child objects are deleted later, by the base class, so both sources of callbacks are
// silenced while the sheet is still whole.
GuidedBreathworkStudioSheet::~GuidedBreathworkStudioSheet() {
    timer_->stop();
    animCtrl_->stop();
}

QCoro::Task<void> GuidedBreathworkStudioSheet::show(QWidget* anyWidget, const TimerIntervals& intervals) {
    co_await BottomSheet::open(anyWidget, new GuidedBreathworkStudioSheet(intervals), 0.85);
}

// A spontaneous hide comes from the window system, for instance when the window is minimised, and
// does not stop the session.
bool GuidedBreathworkStudioSheet::event(QEvent* event) {
    // A sheet taken off the screen (closed, or its window gone) ticks no more.
    if (event->type() == QEvent::Hide && !event->spontaneous()) {
        timer_->stop();
        animCtrl_->stop();
    }
    return QWidget::event(event);
}

// The animation time runs up from 0 on an inhale and down to 0 on an exhale, so 2000 of 8000 ms is
// 0.25 in either direction. A zero duration is answered first to avoid dividing by it.
double GuidedBreathworkStudioSheet::controllerValue() const {
    const int duration = animCtrl_->duration();
    if (duration <= 0) return animCtrl_->currentTime() > 0 ? 1.0 : 0.0;
    return std::clamp(static_cast<double>(animCtrl_->currentTime()) / duration, 0.0, 1.0);
}

QString GuidedBreathworkStudioSheet::cycleText() const {
    return QStringLiteral("Cycle %1 of %2").arg(routine_.currentCycle()).arg(BreathingRoutine::kTotalCycles);
}

void GuidedBreathworkStudioSheet::holdController() {
    // Stops the controller where it is; a run that already ended keeps its end value.
    if (animCtrl_->state() == QAbstractAnimation::Running) animCtrl_->pause();
}

void GuidedBreathworkStudioSheet::startSession() {
    // Without this check a second start would refill the countdown in the middle of a phase.
    if (routine_.isRunning()) return;
    routine_.start();
    redraw();
    runPhase();
}

// Brings the animation and the timer in line with the current phase. Call it after routine_ has
// moved, since it reads the phase from there.
void GuidedBreathworkStudioSheet::runPhase() {
    const BreathPhase& phase = routine_.phase();
    switch (routine_.phaseIndex()) {
    case 0:
        // start() rewinds only a stopped animation; one that was paused would carry on from where
        // it was held.
        animCtrl_->stop();
        animCtrl_->setDuration(intervals_.scaledMs(phase.duration * 1000));
        animCtrl_->setDirection(QAbstractAnimation::Forward);
        animCtrl_->start();
        break;
    case 1:
        // The end of the inhale and its last tick fall due at about the same time, so the
        // animation may be finished or a moment short. Either way the circle keeps the size it
        // has.
        holdController();
        break;
    default:
        animCtrl_->stop();
        animCtrl_->setDuration(intervals_.scaledMs(phase.duration * 1000));
        // A backward run begins at the end time, so the circle shrinks from 1.3 to 1.0 over the
        // exhale.
        animCtrl_->setDirection(QAbstractAnimation::Backward);
        animCtrl_->start();
        break;
    }
    circle_->setScale(BreathingCircle::scaleAt(controllerValue()));
    timer_->stop();
    // Restarting the timer gives the new phase a full first second, also after a pause in the
    // middle of one.
    timer_->start(intervals_.scaledMs(1000));
}

void GuidedBreathworkStudioSheet::tick() {
    if (!isVisible()) return;
    switch (routine_.tick()) {
    case BreathingRoutine::Tick::none:
        return;
    case BreathingRoutine::Tick::counted:
        redraw();
        return;
    case BreathingRoutine::Tick::nextPhase:
        timer_->stop();
        redraw();
        runPhase();
        return;
    case BreathingRoutine::Tick::complete: {
        timer_->stop();
        animCtrl_->stop();
        // The last exhale may be stopped just short of 0, so time and scale are put back
        // explicitly. The routine has already reset itself inside tick(), which is why redraw()
        // shows the ready state.
        animCtrl_->setCurrentTime(0);
        circle_->setScale(1.0);
        redraw();
        MessageOptions options;
        options.background = kTeal;
        options.durationMs = 4000;
        MessageBar::show(this, QString::fromUtf8(kCompleteMessage), options);
        return;
    }
    }
}

// Phase and cycle survive a pause: the chip still gives the cycle, and the circle shows READY in
// the colour of the interrupted phase.
void GuidedBreathworkStudioSheet::pauseSession() {
    timer_->stop();
    holdController();
    routine_.pause();
    redraw();
}

// Unlike a pause, this also rewinds the animation and the routine. The routine has to be reset
// before redraw(), which reads it.
void GuidedBreathworkStudioSheet::resetSession() {
    timer_->stop();
    animCtrl_->stop();
    animCtrl_->setDirection(QAbstractAnimation::Forward);
    animCtrl_->setCurrentTime(0);
    circle_->setScale(1.0);
    routine_.reset();
    redraw();
}

// Derives the texts, colours and visible buttons from routine_ alone, so it has to run after each
// change there. The circle's size is set elsewhere.
void GuidedBreathworkStudioSheet::redraw() {
    const BreathPhase& phase = routine_.phase();
    const bool running = routine_.isRunning();
    cycleChip_->setText(cycleText());
    QColor tint = phase.color;
    tint.setAlphaF(0.14);
    cycleChip_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 5px 14px;")
                                  .arg(AppTheme::cssColor(tint), AppTheme::cssColor(phase.color.darker(140))));
    if (running) {
        circle_->setLook(phase.color, QString::number(routine_.secondsLeft()), phase.name.toUpper());
        instruction_->setText(phase.instruction);
        sub_->setText(phase.sub);
    } else {
        circle_->setLook(phase.color, QStringLiteral("4-7-8"), QStringLiteral("READY"));
        instruction_->setText(QStringLiteral("Tap Start to begin clinically guided 4-7-8 breathing"));
        sub_->setText(QStringLiteral("This paced breathing slows the heart rate and lowers anxiety within a few cycles."));
    }
    // Read before the buttons are switched, because Qt moves the focus away from a button that
    // gets hidden.
    const bool hadFocus = start_->hasFocus() || pause_->hasFocus() || reset_->hasFocus();
    reset_->setVisible(running);
    pause_->setVisible(running);
    start_->setVisible(!running);
    if (hadFocus) (running ? pause_ : start_)->setFocus();
}
