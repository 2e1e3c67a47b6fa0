/*
 * Draws a step card from the values a step-counting service holds. A change in the service reaches
 * onServiceUpdate, which, while the card is visible, redraws it and passes a report to the owner's
 * callback. redraw copies the service's values into one input, turns it into display figures and
 * hands these to the labels, rings and chip. Two animations run beside this: the rings glide
 * towards new fractions, and a looping pulse between show and hide drives the chip. The first show
 * that finds the service and an open connection also starts the step sync.
 */
#include "features/patient_portal/wellness/step_tracker_view.h"

#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/services/auto_step_tracker_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/wellness/breathwork_sheet.h"
#include "features/patient_portal/wellness/wellness_sheet_frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

namespace frame = WellnessSheetFrame;

// The style sheets below spell the same teal and green out as text (#00695C and #16A34A), so a
// change of colour here has to be repeated there.
const QColor kDarkTeal(0xFF00695C);
const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);
const QColor kGreen(0xFF16A34A);

}  // namespace

// Keeps a reference to intervals, so that object must outlive the widget. The glide animation runs
// only from 0 to 1; the three fractions are interpolated from it, so one timer moves all the rings
// together.
ConcentricRings::ConcentricRings(const TimerIntervals& intervals, QWidget* parent) : QWidget(parent), intervals_(intervals) {
    setObjectName(QStringLiteral("stepRings"));
    setAccessibleName(QStringLiteral("Step, energy and distance rings"));
    glide_ = new QVariantAnimation(this);
    glide_->setStartValue(0.0);
    glide_->setEndValue(1.0);
    glide_->setEasingCurve(BreathingCircle::easeInOut());
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        // Blends linearly from the start to the target, as the easing is already in t. With from
        // 0.2, target 0.6 and t 0.5 the ring shows 0.4; at t 1 it lands on the target.
        for (int i = 0; i < 3; ++i) shown_[i] = from_[i] + (target_[i] - from_[i]) * t;
        update();
    });
}

// Index 0 is the steps ring, 1 energy and 2 distance, the order in which redraw passes the
// fractions. The energy and distance colours equal those of the burn and distance tiles, which
// ties each tile to its ring. The array is built at the first call and the returned reference
// stays valid afterwards.
const std::array<QColor, 3>& ConcentricRings::ringColors() {
    static const std::array<QColor, 3> kColors{QColor(0xFF00695C), QColor(0xFFEA580C), QColor(0xFF0284C7)};
    return kColors;
}

const std::array<QColor, 3>& ConcentricRings::trackColors() {
    static const std::array<QColor, 3> kColors{QColor(0xFFFFEDD5), QColor(0xFFFEF3C7), QColor(0xFFE0F2FE)};
    return kColors;
}

bool ConcentricRings::differs(const std::array<double, 3>& before, const std::array<double, 3>& after) {
    for (int i = 0; i < 3; ++i) {
        // The comparison is exact, with no tolerance, so even a step from 0.5 to 0.5001 counts as
        // a change.
        if (std::isnan(before[i]) || std::isnan(after[i]) || before[i] != after[i]) return true;
    }
    return false;
}

// Compares with the target, not with what is on screen, so a repeated call with the same fractions
// during a glide returns false and lets that glide run on instead of restarting it.
bool ConcentricRings::setFractions(const std::array<double, 3>& fractions) {
    if (!differs(target_, fractions)) return false;
    // Starting from the shown values avoids a jump when a new target arrives in mid-glide: a ring
    // at 0.3 on its way to 0.5 sets off for 0.8 from 0.3. This has to be done before start(), as
    // the value handler reads from_.
    from_ = shown_;
    target_ = fractions;
    glide_->stop();
    // The lower bound of 1 ms keeps the duration positive when the scaled interval comes out as 0.
    glide_->setDuration(std::max(intervals_.scaledMs(kGlideMs), 1));
    glide_->start();
    update();
    return true;
}

// Uses only its arguments and the static colours, so it can draw into any painter without a
// widget. It leaves the painter with its own pen, brush and antialiasing setting; a caller that
// draws on afterwards must set these again.
void ConcentricRings::paintRings(QPainter& painter, double width, const std::array<double, 3>& fractions) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width / 2, width / 2);
    for (int i = 0; i < 3; ++i) {
        const double r = wellness::RingArc::radius(width, i);
        // In a very small square an inner ring can run out of room; it is then left out, and the
        // others are still drawn.
        if (r <= 0) continue;
        QPen track(trackColors()[i], wellness::RingArc::kStroke, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(track);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, r, r);
        // Without a sweep only the track stays visible. A sweep of 90 degrees becomes -1440
        // sixteenths below, a quarter turn clockwise from the top.
        const auto sweep = wellness::RingArc::sweepDegrees(fractions[i]);
        if (!sweep) continue;
        QPen arc(ringColors()[i], wellness::RingArc::kStroke, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree: start at the
        // top and turn clockwise.
        painter.drawArc(box, 90 * 16, -static_cast<int>(std::lround(*sweep * 16)));
    }
}

void ConcentricRings::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The rings need a square, so the shorter side sets the size and the rest is split evenly: a
    // widget of 230 by 200 gets a side of 200 and is shifted 15 to the right.
    const double side = std::min(width(), height());
    p.translate((width() - side) / 2.0, (height() - side) / 2.0);
    paintRings(p, side, shown_);
}

WalkingChip::WalkingChip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("walkingChip"));
    setFixedSize(sizeHint());
}

QString WalkingChip::text() const {
    return walking_ ? QStringLiteral("WALKING") : QStringLiteral("STATIONARY");
}

QSize WalkingChip::sizeHint() const {
    return {112, 24};
}

// Returns early on an unchanged state, because redraw calls this at every service change and most
// of the work would be a needless repaint.
void WalkingChip::setWalking(bool walking) {
    if (walking_ == walking) return;
    walking_ = walking;
    setAccessibleName(text());
    update();
}

// The pulse is stored even while stationary, so that the chip picks up the current phase when
// walking starts. It only repaints while walking, as the grey chip does not depend on the pulse.
void WalkingChip::setPulse(double pulse) {
    pulse_ = pulse;
    if (walking_) update();
}

void WalkingChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 on every side leaves room for the outer half of the 1.2 wide outline, which
    // would otherwise be cut off at the widget's edge. At 112 by 24 the box is 110 by 22.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (walking_) {
        QColor fill(0xFFDCFCE7);
        // The pulse moves only the opacity of the fill, between 0.7 and 1.0; a pulse of 0.5 gives
        // 0.85. The outline, dot and text stay at full strength, so the word remains readable
        // throughout.
        fill.setAlphaF(opacityFor(pulse_));
        p.setPen(QPen(kGreen, 1.2));
        p.setBrush(fill);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFFE2E8F0));
    }
    // A corner radius of half the height, 11 here, rounds both ends into a pill.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(walking_ ? kGreen : QColor(0xFF94A3B8));
    p.drawEllipse(QPointF(box.left() + 12, box.center().y()), 3.5, 3.5);
    QFont f = font();
    f.setPointSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(walking_ ? QColor(0xFF166534) : QColor(0xFF475569));
    // The text area begins 20 from the left of the box, clear of the dot, which ends at 15.5.
    p.drawText(box.adjusted(20, 0, -6, 0), Qt::AlignVCenter | Qt::AlignHCenter, text());
}

namespace {

// Hands the figure's label back through value, so the view's member points at a label owned by the
// tile. The label starts empty and gets its text in redraw. objectName goes to that label; the
// tile itself has a fixed name, which the style sheet selects so that the border does not spread
// to the labels inside.
QWidget* metricTile(QStringView icon, const QColor& color, QLabel*& value, const QString& caption, QWidget* parent,
                    const QString& objectName) {
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("stepMetricTile"));
    tile->setAttribute(Qt::WA_StyledBackground, true);
    tile->setStyleSheet(QStringLiteral("QWidget#stepMetricTile { background: #F8FAFC; border: 1px solid #E2E8F0;"
                                       " border-radius: 14px; }"));
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(8, 10, 8, 10);
    v->setSpacing(3);
    auto* symbol = new QLabel(tile);
    symbol->setPixmap(MaterialIcons::pixmap(icon, color, 18));
    symbol->setAlignment(Qt::AlignCenter);
    value = frame::label(QString(), 11, true, kInk, tile, objectName);
    value->setAlignment(Qt::AlignCenter);
    value->setWordWrap(false);
    auto* c = frame::label(caption, 8, false, kMuted, tile);
    c->setAlignment(Qt::AlignCenter);
    v->addWidget(symbol);
    v->addWidget(value);
    v->addWidget(c);
    return tile;
}

}  // namespace

// Looks the service, connection and intervals up in the registry and leaves all the building to
// the other constructor.
GamifiedStepTrackerView::GamifiedStepTrackerView(ServiceRegistry& services, int dailyGoal, QString logDate,
                                                 StepsUpdated onStepsUpdated, QWidget* parent)
    : GamifiedStepTrackerView(services.get<AutoStepTrackerService>(), StepSyncConnection(services), services.get<TimerIntervals>(),
                              dailyGoal, std::move(logDate), std::move(onStepsUpdated), parent) {}

// Builds the whole card with empty labels, then subscribes to the service and calls redraw once to
// fill them. The service is held through a QPointer, which turns null when the service is
// destroyed; that is why the later methods test it before use.
GamifiedStepTrackerView::GamifiedStepTrackerView(AutoStepTrackerService& service, StepSyncConnection sync,
                                                 const TimerIntervals& intervals, int dailyGoal, QString logDate,
                                                 StepsUpdated onStepsUpdated, QWidget* parent)
    : QWidget(parent),
      service_(&service),
      sync_(std::move(sync)),
      dailyGoal_(dailyGoal),
      logDate_(std::move(logDate)),
      onStepsUpdated_(std::move(onStepsUpdated)) {
    setObjectName(QStringLiteral("stepTrackerView"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#stepTrackerView { background: white; border: 1px solid #E2E8F0; border-radius: 22px; }"));

    // 0 → 1 in a second and back in the next, for as long as the card is shown.
    pulse_ = new QVariantAnimation(this);
    // At least 2 ms, so that the rising and the falling half each keep 1 ms however short the
    // scaled interval is.
    pulse_->setDuration(std::max(intervals.scaledMs(2000), 2));
    pulse_->setKeyValueAt(0.0, 0.0);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setKeyValueAt(1.0, 0.0);
    pulse_->setEasingCurve(QEasingCurve::Linear);
    pulse_->setLoopCount(-1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(14);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("stepTrackerHeader"));
    header_->setAttribute(Qt::WA_StyledBackground, true);
    auto* hh = new QHBoxLayout(header_);
    hh->setContentsMargins(16, 14, 16, 14);
    hh->setSpacing(12);
    headerBadge_ = new QLabel(header_);
    headerBadge_->setFixedSize(42, 42);
    headerBadge_->setAlignment(Qt::AlignCenter);
    hh->addWidget(headerBadge_);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto* title = frame::label(QStringLiteral("Live Mobile Step Tracker"), 12, true, kInk, header_);
    title->setWordWrap(false);
    titleRow->addWidget(title);
    tag_ = frame::label(QString(), 8, true, Qt::white, header_, QStringLiteral("stepTrackerTag"));
    tag_->setWordWrap(false);
    titleRow->addWidget(tag_);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    status_ = frame::label(QString(), 9, false, kMuted, header_, QStringLiteral("stepTrackerStatus"));
    titles->addWidget(status_);
    hh->addLayout(titles, 1);
    switch_ = new QCheckBox(header_);
    switch_->setObjectName(QStringLiteral("stepTrackingSwitch"));
    switch_->setAccessibleName(QStringLiteral("Automatic step tracking"));
    switch_->setToolTip(QStringLiteral("Automatic step tracking"));
    // Listens to clicked rather than toggled, so setChecked calls from the code do not come back
    // here as requests. By the time this runs the box has already flipped itself; on keeps the
    // state the user asked for while the box is put back.
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) {
        // The switch shows what the service holds; it moves when the service reports the change.
        {
            // The blocker covers just this inner scope, so it is released before the service is
            // asked for the change. If the service is gone, the switch falls back to off.
            const QSignalBlocker quiet(switch_);
            switch_->setChecked(service_ && service_->isTrackingEnabled());
        }
        if (service_) service_->setTrackingEnabled(on);
    });
    hh->addWidget(switch_);
    // The header and its divider sit flush; the sections below keep their spacing.
    auto* top = new QVBoxLayout();
    top->setSpacing(0);
    top->addWidget(header_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    top->addWidget(divider);
    layout->addLayout(top);

    ringBox_ = new QWidget(this);
    auto* grid = new QGridLayout(ringBox_);
    grid->setContentsMargins(0, 0, 0, 0);
    rings_ = new ConcentricRings(intervals, ringBox_);
    grid->addWidget(rings_, 0, 0);
    // Shares grid cell 0,0 with the rings and is created after them, so it lies on top. It lets
    // mouse events through because it is there only for display.
    auto* centre = new QWidget(ringBox_);
    centre->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* cv = new QVBoxLayout(centre);
    cv->setSpacing(2);
    cv->setAlignment(Qt::AlignCenter);
    chip_ = new WalkingChip(centre);
    cv->addWidget(chip_, 0, Qt::AlignHCenter);
    steps_ = frame::label(QString(), 24, true, kInk, centre, QStringLiteral("stepTrackerSteps"));
    steps_->setAlignment(Qt::AlignCenter);
    steps_->setWordWrap(false);
    goal_ = frame::label(QString(), 9, false, kMuted, centre, QStringLiteral("stepTrackerGoal"));
    goal_->setAlignment(Qt::AlignCenter);
    goal_->setWordWrap(false);
    percent_ = frame::label(QString(), 9, true, kDarkTeal, centre, QStringLiteral("stepTrackerPercent"));
    percent_->setAlignment(Qt::AlignCenter);
    percent_->setWordWrap(false);
    cv->addWidget(steps_);
    cv->addWidget(goal_);
    cv->addWidget(percent_);
    grid->addWidget(centre, 0, 0, Qt::AlignCenter);
    layout->addWidget(ringBox_, 0, Qt::AlignHCenter);
    // The chip is the context object, so the connection ends with it and no pulse can reach a chip
    // that has been destroyed.
    connect(pulse_, &QVariantAnimation::valueChanged, chip_, [this](const QVariant& v) { chip_->setPulse(v.toDouble()); });

    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 0, 16, 0);
    body->setSpacing(12);

    QWidget* banner = frame::tintedBox(QColor(0xFFD97706), this, QStringLiteral("stepRewardBanner"));
    auto* bh = new QHBoxLayout(banner);
    bh->setContentsMargins(12, 10, 12, 10);
    auto* trophy = new QLabel(banner);
    trophy->setPixmap(MaterialIcons::pixmap(u"emoji_events", QColor(0xFFD97706), 20));
    bh->addWidget(trophy, 0, Qt::AlignTop);
    bh->addWidget(frame::label(QStringLiteral("Build your walking habit. See Achievements for saved progress and claimable "
                                              "rewards. Step totals alone are not a wallet balance."),
                               9, false, QColor(0xFF78350F), banner),
                  1);
    body->addWidget(banner);

    auto* metrics = new QHBoxLayout();
    metrics->setSpacing(8);
    // In these four calls the third argument is the member that receives the tile's figure label.
    // The equal stretch factors share the width evenly among the tiles.
    metrics->addWidget(metricTile(u"location_on", QColor(0xFF0284C7), distance_, QStringLiteral("Distance"), this,
                                  QStringLiteral("stepMetricDistance")),
                       1);
    metrics->addWidget(metricTile(u"local_fire_department", QColor(0xFFEA580C), burn_, QStringLiteral("Active Burn"), this,
                                  QStringLiteral("stepMetricBurn")),
                       1);
    metrics->addWidget(metricTile(u"speed", QColor(0xFF7C3AED), cadence_, QStringLiteral("Cadence"), this,
                                  QStringLiteral("stepMetricCadence")),
                       1);
    metrics->addWidget(metricTile(u"timer", kDarkTeal, activeTime_, QStringLiteral("Active Time"), this,
                                  QStringLiteral("stepMetricActiveTime")),
                       1);
    body->addLayout(metrics);

    auto* source = new QHBoxLayout();
    source->setSpacing(8);
    sourceIcon_ = new QLabel(this);
    sourceIcon_->setObjectName(QStringLiteral("stepSourceIcon"));
    source->addWidget(sourceIcon_, 0, Qt::AlignTop);
    sourceNote_ = frame::label(QString(), 9, false, kMuted, this, QStringLiteral("stepSourceNote"));
    source->addWidget(sourceNote_, 1);
    body->addLayout(source);

    auto* walk = new QWidget(this);
    walk->setObjectName(QStringLiteral("stepWalkCard"));
    walk->setAttribute(Qt::WA_StyledBackground, true);
    walk->setStyleSheet(QStringLiteral("QWidget#stepWalkCard { background: #064E3B; border-radius: 18px; }"));
    auto* wv = new QVBoxLayout(walk);
    wv->setContentsMargins(16, 14, 16, 14);
    wv->setSpacing(8);
    wv->addWidget(frame::label(QStringLiteral("Today’s walking progress"), 11, true, Qt::white, walk));
    walkBar_ = new QProgressBar(walk);
    walkBar_->setObjectName(QStringLiteral("stepWalkBar"));
    // The bar takes whole numbers only, so a range of 1000 gives it steps of a tenth of a percent.
    walkBar_->setRange(0, 1000);
    walkBar_->setTextVisible(false);
    walkBar_->setFixedHeight(8);
    walkBar_->setAccessibleName(QStringLiteral("Today’s walking progress"));
    walkBar_->setStyleSheet(QStringLiteral("QProgressBar { background: #065F46; border: none; border-radius: 4px; }"
                                           "QProgressBar::chunk { background: #34D399; border-radius: 4px; }"));
    wv->addWidget(walkBar_);
    walkText_ = frame::label(QString(), 10, true, QColor(0xFFD1FAE5), walk, QStringLiteral("stepWalkText"));
    wv->addWidget(walkText_);
    wv->addWidget(frame::label(QStringLiteral("Your saved consecutive days appear in Achievements. Keep tracking enabled for "
                                              "background counting; battery use varies by phone."),
                               9, false, QColor(0xFFA7F3D0), walk));
    body->addWidget(walk);
    layout->addLayout(body);

    // With this as the context, Qt drops the connection when either the service or the view is
    // destroyed.
    connect(service_.data(), &Observable::changed, this, [this] { onServiceUpdate(); });
    // Has to come last: redraw uses the labels, rings and chip without null checks, so they must
    // all exist by now.
    redraw();
}

// Stops the pulse before the members and child widgets are torn down, so no further value is sent
// while the view is going away.
GamifiedStepTrackerView::~GamifiedStepTrackerView() {
    pulse_->stop();
}

void GamifiedStepTrackerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    pulse_->start();
    // started_ is never reset, so hiding and showing the card again does not start the sync twice.
    // If the connection is not open yet, the flag stays false and the next show tries again.
    if (!started_ && service_ && sync_.isOpen()) {
        started_ = true;
        sync_.start(*service_, logDate_, dailyGoal_);
    }
    // Service changes are ignored while the card is hidden, so it catches up here. This redraw
    // does not call the owner's callback.
    redraw();
}

// Without this the endless pulse would keep its timer running for a card nobody sees.
void GamifiedStepTrackerView::hideEvent(QHideEvent* event) {
    pulse_->stop();
    QWidget::hideEvent(event);
}

// Keeps the ring box square at three quarters of the card's width, up to 230: a width of 280 gives
// 210, while 320 would give 240 and is capped. Only the width counts, so the height change this
// causes in the card does not feed back into the size.
void GamifiedStepTrackerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = std::min(230, static_cast<int>(event->size().width() * 0.75));
    ringBox_->setFixedSize(side, side);
}

// Does nothing while the card is hidden, so the callback gets no reports in that time. The new
// figures are on the card before the callback runs.
void GamifiedStepTrackerView::onServiceUpdate() {
    if (!isVisible() || !service_) return;
    redraw();
    if (onStepsUpdated_) {
        // The reported distance and calories are worked out from the step count alone, whereas the
        // card's input takes its active calories from the service, so the two calorie figures need
        // not agree.
        const auto report = wellness::StepReport::forSteps(service_->stepsToday());
        onStepsUpdated_(report.steps, report.distanceKm, report.calories, QString::fromLatin1(kSourceName));
    }
}

// Can be called at any time after construction. With the service gone it returns early and the
// card keeps its last figures.
void GamifiedStepTrackerView::redraw() {
    if (!service_) return;
    wellness::StepCardInput in;
    in.stepsToday = service_->stepsToday();
    // The goal shown is the one the service holds; the dailyGoal_ given to the constructor is only
    // passed on when the sync starts.
    in.dailyGoal = service_->dailyGoal();
    in.trackingEnabled = service_->isTrackingEnabled();
    in.isWalking = service_->isMoving();
    in.cadenceSpm = service_->cadence();
    in.walkingMinutes = service_->activeMinutes();
    in.activeCalories = service_->activeCalories();
    in.hasStepSource = service_->hasStepSource();
    // The figures are kept in a member so that figures() returns the same values the card is
    // showing.
    figures_ = wellness::StepCardFigures::from(in);
    const auto& f = figures_;

    // The top corners repeat the card's radius of 22, because the header sits flush with the
    // card's edge and its fill would otherwise cover the rounded corners.
    header_->setStyleSheet(QStringLiteral("QWidget#stepTrackerHeader { background: %1; border-top-left-radius: 22px;"
                                          " border-top-right-radius: 22px; }")
                               .arg(in.trackingEnabled ? QStringLiteral("#ECFDF5") : QStringLiteral("#F1F5F9")));
    // A radius of 21 is half the badge's fixed size of 42, which makes it a circle.
    headerBadge_->setStyleSheet(QStringLiteral("background: %1; border-radius: 21px;")
                                    .arg(in.trackingEnabled ? QStringLiteral("#00695C") : QStringLiteral("#94A3B8")));
    headerBadge_->setPixmap(MaterialIcons::pixmap(in.trackingEnabled ? u"directions_walk" : u"pause_circle", Qt::white, 22));
    tag_->setText(f.tagText);
    tag_->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 6px; padding: 1px 6px;")
                            .arg(in.trackingEnabled ? QStringLiteral("#16A34A") : QStringLiteral("#94A3B8")));
    status_->setText(f.statusLine);
    {
        // Silences the switch's signals while it is moved to the service's state, so listeners do
        // not take a redraw for a change made by the user.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(in.trackingEnabled);
    }
    // The order must match the ring indices, outermost first. Unchanged fractions start no new
    // glide, so this can run at every redraw.
    rings_->setFractions({f.stepsProgress, f.energyProgress, f.distanceProgress});
    chip_->setWalking(f.walkingNow);
    steps_->setText(QString::number(in.stepsToday));
    goal_->setText(f.goalLine);
    percent_->setText(f.percentText);
    distance_->setText(f.distanceText);
    burn_->setText(f.burnText);
    cadence_->setText(f.cadenceText);
    activeTime_->setText(f.activeTimeText);
    // Without a step source there is nothing to vouch for, so the note keeps its information symbol.
    verifiedSource_ = in.trackingEnabled && in.hasStepSource;
    sourceIcon_->setPixmap(verifiedSource_ ? MaterialIcons::pixmap(u"verified", kGreen, 18)
                                           : MaterialIcons::pixmap(u"info", QColor(0xFF94A3B8), 18));
    sourceNote_->setText(f.sourceNote);
    // A fraction of 0.4567 becomes 457. QProgressBar ignores a value outside its range, so the bar
    // moves only for fractions from 0 to 1.
    walkBar_->setValue(static_cast<int>(std::lround(f.walkBarFraction * 1000)));
    walkText_->setText(f.walkText);
}
