#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

// A soft drop shadow in the manner of a CSS box shadow: `blurRadius` is the blur distance,
// the shadow's standard deviation being about 0.577 of it.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;

    bool operator==(const BoxShadow&) const = default;

    static BoxShadow lerp(const BoxShadow& from, const BoxShadow& to, qreal t);
    // Pairs the lists by position; a shadow without a partner fades to or from nothing.
    static QList<BoxShadow> lerpList(const QList<BoxShadow>& from, const QList<BoxShadow>& to,
                                     qreal t);
    static qreal sigmaFor(qreal blurRadius);
    // How far beyond the box the visible part of these shadows reaches on each side.
    static QMarginsF extent(const QList<BoxShadow>& shadows);
};

struct Care3DShadows {
    // The resting shadow of raised cards.
    static const QList<BoxShadow> cardMd;
};

// Paints the shadows of a rounded rectangle, the first shadow lowest. Blurred masks are
// cached, so repeated paints of the same box are cheap.
void paintBoxShadows(QPainter& painter, const QRectF& box, qreal radius,
                     const QList<BoxShadow>& shadows);
// The same in two steps: the pictures are taken from the caches (or blurred) now, and the paint
// returned only draws them, so it may run inside paintInPoolTask.
std::function<void(QPainter&)> preparedBoxShadows(const QRectF& box, qreal radius,
                                                  const QList<BoxShadow>& shadows);

// Drops the blurred shadows kept in memory; the disk cache (RenderDiskCache), when on, keeps its own.
void forgetPaintedShadows();

// Runs `draw`, which paints nothing outside `area`, once for each strip of `rows` device rows,
// clipped to it. Qt's raster engine hands any single blend of 96 spans or more to its thread
// pool and waits for it; for the small decorative shapes here that hand-off costs far more than
// the blend, and strips keep each blend below it. A strip is drawn as a partial repaint of it
// would be: the pixels are the same as from one call. Shapes with long antialiased edges give
// several spans a row and need fewer rows a strip. Under a transform that turns or scales, Qt
// antialiases edges differently inside a clip, so such paints run whole, unless `clearEdges`
// says that what is drawn shows nothing along its edges (a picture with a transparent frame).
void paintInStrips(QPainter& painter, const QRectF& area, int rows, const std::function<void()>& draw,
                   bool clearEdges = false);

// Runs `draw` with a painter on the pixels of `painter`, with its transform, clip and hints,
// inside one task of Qt's thread pool, and waits for it. Qt's raster engine cuts each blend of 96
// spans or more (an antialiased shape of some size, a gradient) into tasks of that pool and waits
// for them; where idle processors wake slowly (a virtual machine, power saving) those wake-ups
// cost many times the drawing, dozens of them for one scene. Inside a task of the pool Qt draws
// every blend at once, so this costs one wake-up. The pixels are the same as from `draw(painter)`,
// which is what runs where that could not be promised (not a raster image, a clip of the painter's
// own, a transform that turns or slants). `draw` runs on another thread while this one waits: it
// may use only the painter it is given and values nothing else changes meanwhile; no QPixmap, no
// shared cache. It waits for a free thread of the pool: no task of the pool may be waiting for the
// calling thread meanwhile.
void paintInPoolTask(QPainter& painter, const std::function<void(QPainter&)>& draw);

// A Gaussian blur of an image (any premultiplied format is converted), padded by nothing:
// callers leave transparent room around what they blur.
QImage blurredImage(const QImage& image, qreal sigma);

// The same blur for a picture of one colour whose shape is `alpha` (Format_Alpha8; other
// formats give their alpha channel): only the alpha is blurred, a byte a pixel, all rows or
// columns of a pass at once, and the result is filled with `color` (premultiplied ARGB32).
QImage blurredMask(const QImage& alpha, const QColor& color, qreal sigma);

// Paints a widget's box shadows into its parent, under the widget and its siblings. Unlike a
// graphics effect, it never renders the widget and its children into an offscreen pixmap first,
// so a card with a form inside costs nothing more to paint than the form. Backgrounds that Qt
// draws for the parent (auto-fill, style sheets) lie below the shadows; a parent that paints in
// its own paintEvent would cover them. Owned by the widget.
//
// A widget that fills its whole rounded box with opaque paint (`Fill::Opaque`) hides the shadow
// under it, so that part is not drawn: on a large card it is most of the shadow's pixels.
class BoxShadowCaster : public QObject {
public:
    enum class Fill { Translucent, Opaque };

    BoxShadowCaster(QWidget* widget, const QList<BoxShadow>& shadows, qreal radius,
                    Fill fill = Fill::Translucent);

    QList<BoxShadow> shadows() const { return m_shadows; }
    qreal radius() const { return m_radius; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _watchParent();
    void _updateAround(const QRect& geometry);

    QWidget* m_widget;
    QPointer<QWidget> m_parent;
    QList<BoxShadow> m_shadows;
    qreal m_radius;
    Fill m_fill;
    QMargins m_reach;
};

// Hands the whole painting of a childless widget to a function that may draw up to
// `overflow` beyond the widget's rectangle (used for artwork whose shadows spill out).
class OverflowPaintEffect : public QGraphicsEffect {
public:
    using PaintFunction = std::function<void(QPainter& painter, const QRectF& rect)>;

    OverflowPaintEffect(const QMarginsF& overflow, PaintFunction paint, QObject* parent = nullptr);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    QMarginsF m_overflow;
    PaintFunction m_paint;
};

// A card that leans toward the mouse pointer while it hovers, with a stronger shadow and a
// glare. The child is always clipped to the corner radius.
class ThreeDTiltCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAnimationMs = 180;
    static constexpr qreal kPerspective = 0.0012;

    // What the card looks like for a given state: the card-space transform (rotation about
    // the centre with perspective), the shadows and the glare gradient's end points in card
    // coordinates.
    struct Visual {
        QTransform transform;
        QList<BoxShadow> shadows;
        bool glare = false;
        QPointF glareStart;
        QPointF glareEnd;
    };

    ThreeDTiltCard(QWidget* child, qreal tilt, qreal radius, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    qreal tilt() const { return m_tilt; }
    qreal radius() const { return m_radius; }

    // The pointer offset, each coordinate in -1..1, and whether the pointer hovers.
    QPointF offset() const { return m_offset; }
    bool isHovered() const { return m_hovered; }

    // What the card settles to for its current state, and what it shows at this moment of
    // the animation.
    Visual targetVisual() const;
    Visual shownVisual() const;

    // The platform's "reduce motion" switch: while off, cards ignore the pointer.
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

    // The offset for a pointer position within a card of the given size; none when the card
    // has no area.
    static std::optional<QPointF> offsetForPointer(const QPointF& position, const QSizeF& size);
    static Visual visualFor(const QPointF& offset, bool hovered, qreal tilt, const QSizeF& size);
    static QTransform tiltTransform(const QPointF& offset, qreal tilt, const QSizeF& size);
    static QList<BoxShadow> hoverShadows(const QPointF& offset);

protected:
    bool event(QEvent* event) override;

private:
    void _pointerMoved(const QPointF& position);
    void _pointerLeft();
    void _animateToState();
    void _paintCard(QPainter& painter, const QPixmap& content, const QPoint& contentOffset);

    class Effect;

    QPointer<QWidget> m_child;
    qreal m_tilt;
    qreal m_radius;
    QPointF m_offset;
    bool m_hovered = false;
    bool m_paintsChildBackground = false;

    QPointF m_shownOffset;
    QList<BoxShadow> m_shownShadows;
    QPointF m_fromOffset;
    QList<BoxShadow> m_fromShadows;
    QVariantAnimation* m_animation = nullptr;
    Effect* m_effect = nullptr;
};
