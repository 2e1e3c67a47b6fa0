/*
 * Draws a ring with a turning arc, either live as a widget or as a single pixmap. Both paths end
 * in paintRing: the widget passes the turn its endless animation last stored, while frame() passes
 * the turn its caller asks for. The animation is started and stopped by the show and hide events,
 * so a hidden ring asks for no repaints.
 */
#include "core/widgets/progress_ring.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

void paintRing(QPainter& painter, const QRectF& box, const QColor& color, qreal turn) {
    // The stroke is a tenth of the width but at least 2, so a 40 pixel ring gets 4 and a 12 pixel
    // one gets 2. The box then shrinks by half a stroke on each side, because the pen is centred
    // on its path and would be cut off at the edge.
    const qreal stroke = qMax(2.0, box.width() / 10.0);
    const QRectF arcBox = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen track(AppTheme::withOpacity(color, 0.18), stroke);
    painter.setPen(track);
    painter.drawEllipse(arcBox);
    QPen arc(color, stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles in 1/16 degree, anticlockwise from three o'clock; the arc turns clockwise.
    const int start = static_cast<int>((90.0 - turn * 360.0) * 16.0);
    painter.drawArc(arcBox, start, -100 * 16);
}

}  // namespace

ProgressRing::ProgressRing(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(AppTheme::current().colors.primary) {
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(1100);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        turn_ = value.toReal();
        update();
    });
}

void ProgressRing::setColor(const QColor& color) {
    color_ = color;
    update();
}

QWidget* ProgressRing::centredPage(QWidget* parent, const QColor& color, int diameter) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* ring = new ProgressRing(diameter, page);
    ring->setColor(color);
    layout->addStretch();
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

QPixmap ProgressRing::frame(int diameter, const QColor& color, qreal turn, qreal devicePixelRatio) {
    // The pixmap holds diameter times the ratio in device pixels; setting the ratio lets the
    // painting below keep using logical units.
    QPixmap pixmap(QSize(diameter, diameter) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintRing(painter, QRectF(0, 0, diameter, diameter), color, turn);
    return pixmap;
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRing(painter, QRectF(rect()), color_, turn_);
}

void ProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animation_->start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
    animation_->stop();
    QWidget::hideEvent(event);
}
