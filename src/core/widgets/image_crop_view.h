#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>

// The image cropping control: shows a picture under a fixed square frame; the user drags the
// picture to move it, zooms with the wheel (or zoom()), and nudges it with the arrow keys. The
// area outside the frame is drawn in the mask colour and each corner of the frame by the corner
// builder. crop() reports the framed square as PNG bytes through cropped(), or cropFailed().
class ImageCropView : public QWidget {
    Q_OBJECT
public:
    using CornerBuilder = std::function<void(QPainter& painter, const QPointF& corner)>;

    static constexpr double kMaxZoom = 5.0;
    static constexpr int kNudgePx = 8;

    explicit ImageCropView(QWidget* parent = nullptr);

    // Decodes the bytes within Qt's allocation limit; false (and nothing to crop) when the picture
    // cannot be read or is too large to decode.
    bool setImageBytes(const QByteArray& bytes);
    bool hasImage() const { return !image_.isNull(); }
    QSize imageSize() const { return image_.size(); }

    void setMaskColor(const QColor& color);
    void setCornerBuilder(CornerBuilder builder);

    // 1 shows the whole shorter side of the picture in the frame; up to kMaxZoom.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // Moves the picture by a distance in screen pixels (as a drag does).
    void moveImageBy(QPointF delta);

    // The framed square in picture pixels.
    QRectF cropRect() const;
    // The frame on screen.
    QRectF frameRect() const;

    // Reports the result on a later turn of the event loop.
    void crop();

Q_SIGNALS:
    void zoomChanged(double zoom);
    void cropped(const QByteArray& png);
    void cropFailed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Picture pixels per screen pixel inverted: screen pixels per picture pixel.
    double scale() const;
    void clampCenter();

    QImage image_;
    QColor maskColor_ = QColor(0, 0, 0, 153);
    CornerBuilder cornerBuilder_;
    double zoom_ = 1.0;
    QPointF center_;  // the picture point under the frame's centre
    QPointF dragFrom_;
    bool dragging_ = false;
};
