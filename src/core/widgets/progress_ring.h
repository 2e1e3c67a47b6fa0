#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

// An indeterminate circular progress indicator: an arc that turns while the ring is visible.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int diameter = 40, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }

    QSize sizeHint() const override { return {diameter_, diameter_}; }

    // A page with nothing but a turning ring in its middle, for a body that waits for its first load.
    static QWidget* centredPage(QWidget* parent, const QColor& color, int diameter = 40);

    // One frame of the ring, for places that show it inside another control (a button's icon).
    static QPixmap frame(int diameter, const QColor& color, qreal turn, qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    QColor color_;
    qreal turn_ = 0;  // 0..1
    QVariantAnimation* animation_ = nullptr;
};
