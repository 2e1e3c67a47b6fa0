/*
 * Shows a picture under a fixed square frame and cuts out the part inside it as PNG. Painting and
 * cropping both derive from the same picture, zoom factor and center_, so what is framed is what
 * is cut. Drags, wheel turns and keys end in moveImageBy() or setZoom(), which clamp the centre
 * again so the frame stays on the picture. The outcome of crop() arrives by signal, after the call
 * has returned.
 */
#include "core/widgets/image_crop_view.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

ImageCropView::ImageCropView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(200, 200);
}

// A failed read also replaces the old picture, leaving none. The zoom returns to 1 without
// zoomChanged(), so a control that mirrors it must be reset by the caller.
bool ImageCropView::setImageBytes(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The reader's allocation limit stays as Qt sets it: a picture whose pixels would need more
    // memory than that is refused before it is decoded.
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so width and height below are those the user
    // sees.
    reader.setAutoTransform(true);
    image_ = reader.read();
    if (!image_.isNull()) image_ = image_.convertToFormat(QImage::Format_ARGB32);
    zoom_ = 1.0;
    center_ = QPointF(image_.width() / 2.0, image_.height() / 2.0);
    update();
    return !image_.isNull();
}

void ImageCropView::setMaskColor(const QColor& color) {
    maskColor_ = color;
    update();
}

void ImageCropView::setCornerBuilder(CornerBuilder builder) {
    cornerBuilder_ = std::move(builder);
    update();
}

// Leaves at least 24 pixels on each side: a 500 x 400 view gives a side of 352 at (74, 24). The
// floor of 1 keeps scale() above zero, as moveImageBy() divides by it.
QRectF ImageCropView::frameRect() const {
    const double side = std::max(1.0, std::min(width(), height()) - 48.0);
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

// At zoom 1 the picture's shorter side fills the frame: a 1408 x 704 picture in a frame of 352
// gives 0.5, and 1.0 at zoom 2.
double ImageCropView::scale() const {
    if (image_.isNull()) return 1.0;
    const double shorter = std::min(image_.width(), image_.height());
    return frameRect().width() / shorter * zoom_;
}

// Keeps half a framed square between the centre and each edge. For 1000 x 800 at zoom 2 the half
// is 200, so x stays in 200..800 and y in 200..600. A zoom below 1 would turn the bounds of
// std::clamp around, which it does not allow.
void ImageCropView::clampCenter() {
    if (image_.isNull()) return;
    const double half = std::min(image_.width(), image_.height()) / zoom_ / 2.0;
    center_.setX(std::clamp(center_.x(), half, image_.width() - half));
    center_.setY(std::clamp(center_.y(), half, image_.height() - half));
}

void ImageCropView::setZoom(double zoom) {
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    if (std::abs(zoom - zoom_) < 1e-9) return;
    zoom_ = zoom;
    // Zooming out widens the framed square, so a centre near an edge may have to move inwards.
    clampCenter();
    update();
    Q_EMIT zoomChanged(zoom_);
}

void ImageCropView::moveImageBy(QPointF delta) {
    if (image_.isNull()) return;
    // Moving the picture right brings its left part under the frame.
    center_ -= delta / scale();
    clampCenter();
    update();
}

QRectF ImageCropView::cropRect() const {
    if (image_.isNull()) return {};
    const double side = std::min(image_.width(), image_.height()) / zoom_;
    return QRectF(center_.x() - side / 2.0, center_.y() - side / 2.0, side, side);
}

void ImageCropView::crop() {
    QByteArray png;
    if (!image_.isNull()) {
        const QRectF r = cropRect();
        const int side = std::max(1, static_cast<int>(std::lround(r.width())));
        // Side and position are rounded separately and can overshoot together: a side of 500.5 at
        // x 499.5 in a picture 1000 wide becomes 501 at 500, so x is pulled back to 499.
        const int x = std::clamp(static_cast<int>(std::lround(r.x())), 0, image_.width() - side);
        const int y = std::clamp(static_cast<int>(std::lround(r.y())), 0, image_.height() - side);
        const QImage square = image_.copy(x, y, side, side);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Empty bytes stand for failure below, so a partly written PNG is dropped.
        if (square.isNull() || !square.save(&buffer, "PNG")) png.clear();
    }
    QTimer::singleShot(0, this, [this, png] {
        if (png.isEmpty()) {
            Q_EMIT cropFailed();
        } else {
            Q_EMIT cropped(png);
        }
    });
}

void ImageCropView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    const QRectF frame = frameRect();
    if (!image_.isNull()) {
        const double s = scale();
        // Places the picture so that center_ falls on the frame's centre.
        const QPointF topLeft = frame.center() - center_ * s;
        p.drawImage(QRectF(topLeft, QSizeF(image_.width() * s, image_.height() * s)), image_);
    } else {
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, tr("This picture could not be opened."));
    }
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath inside;
    inside.addRect(frame);
    p.fillPath(outside.subtracted(inside), maskColor_);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    if (cornerBuilder_) {
        for (const QPointF& c : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
            // Keeps the pen and brush a builder sets from reaching the next corner.
            p.save();
            cornerBuilder_(p, c);
            p.restore();
        }
    }
}

void ImageCropView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void ImageCropView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    moveImageBy(event->position() - dragFrom_);
    // Each move counts from the last one, so travel beyond an edge is not saved up and dragging
    // back moves the picture at once.
    dragFrom_ = event->position();
}

void ImageCropView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ImageCropView::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units and zooms by 1.1; finer wheels send fractions, and two events
    // of 60 multiply to the same factor.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return QWidget::wheelEvent(event);
    setZoom(zoom_ * std::pow(1.1, steps));
    event->accept();
}

void ImageCropView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        moveImageBy(QPointF(-kNudgePx, 0));
        break;
    case Qt::Key_Right:
        moveImageBy(QPointF(kNudgePx, 0));
        break;
    case Qt::Key_Up:
        moveImageBy(QPointF(0, -kNudgePx));
        break;
    case Qt::Key_Down:
        moveImageBy(QPointF(0, kNudgePx));
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoom(zoom_ * 1.1);
        break;
    case Qt::Key_Minus:
        setZoom(zoom_ / 1.1);
        break;
    default:
        // The base class ignores the key, so Return and Escape go on to the dialog around the
        // view.
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}
