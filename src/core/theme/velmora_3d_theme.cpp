#include "core/theme/velmora_3d_theme.h"

#include "core/theme/render_disk_cache.h"

#include <QCache>
#include <QEasingCurve>
#include <QEvent>
#include <QHoverEvent>
#include <QImage>
#include <QLinearGradient>
#include <QMoveEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QMatrix4x4>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr qreal _radiansToDegrees = 180.0 / std::numbers::pi;

// Shadow tails further out than this many standard deviations are below one alpha step for
// the faint colours used here.
constexpr qreal _visibleSigmas = 2.0;
constexpr qreal _paintedSigmas = 3.0;

QColor _lerpColor(const QColor& a, const QColor& b, qreal t)
{
    const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

// The three box widths whose successive box blurs approximate a Gaussian of `sigma`.
std::array<int, 3> _boxWidths(qreal sigma)
{
    constexpr int n = 3;
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const qreal mIdeal = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) /
                         (-4.0 * lower - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i) {
        widths[static_cast<size_t>(i)] = i < m ? lower : upper;
    }
    return widths;
}

// One box blur pass from a contiguous line into `count` pixels spaced `stride` apart; pixels
// beyond the ends count as transparent.
void _boxBlurLine(const std::uint32_t* src, std::uint32_t* dst, int count, int stride, int radius)
{
    const int width = 2 * radius + 1;
    std::array<std::uint32_t, 4> sum{};
    const auto add = [&sum](std::uint32_t px) {
        for (size_t c = 0; c < 4; ++c) {
            sum[c] += (px >> (8 * c)) & 0xFF;
        }
    };
    const auto remove = [&sum](std::uint32_t px) {
        for (size_t c = 0; c < 4; ++c) {
            sum[c] -= (px >> (8 * c)) & 0xFF;
        }
    };
    for (int i = 0; i < std::min(radius, count); ++i) {
        add(src[i]);
    }
    for (int i = 0; i < count; ++i) {
        const int incoming = i + radius;
        if (incoming < count) {
            add(src[incoming]);
        }
        std::uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t v = (sum[static_cast<size_t>(c)] + width / 2) / width;
            out |= std::min<std::uint32_t>(v, 255) << (8 * c);
        }
        dst[i * stride] = out;
        const int outgoing = i - radius;
        if (outgoing >= 0) {
            remove(src[outgoing]);
        }
    }
}

// One box blur pass down the columns of a w x h plane of bytes, every column at once: each
// output row adds one row to the running sums and drops another, so the inner loops run along
// contiguous rows and vectorise. Pixels beyond the ends count as transparent; rounds as
// _boxBlurLine does. Processors with AVX2 run a copy built for it, twice as wide: the same integer
// and single-precision steps, so the same bytes.
__attribute__((target_clones("avx2", "default")))
void _boxBlurColumns(std::uint8_t* plane, int w, int h, int radius, std::vector<std::uint8_t>& source,
                     std::vector<std::uint32_t>& sums)
{
    const auto count = static_cast<size_t>(w);
    source.assign(plane, plane + count * static_cast<size_t>(h));
    sums.assign(count, 0);
    const std::uint8_t* src = source.data();
    std::uint32_t* sum = sums.data();
    const auto row = [src, count](int y) { return src + count * static_cast<size_t>(y); };
    const int width = 2 * radius + 1;
    const std::uint32_t half = static_cast<std::uint32_t>(width / 2);
    // Exact integer division by `width`: the sums stay below 2^16 and distinct quotients lie at
    // least 1/width apart, far more than the float error plus the nudge.
    const float inverse = 1.0f / static_cast<float>(width);
    for (int y = 0; y < std::min(radius, h); ++y) {
        const std::uint8_t* in = row(y);
        for (size_t x = 0; x < count; ++x) sum[x] += in[x];
    }
    for (int y = 0; y < h; ++y) {
        if (y + radius < h) {
            const std::uint8_t* in = row(y + radius);
            for (size_t x = 0; x < count; ++x) sum[x] += in[x];
        }
        std::uint8_t* out = plane + count * static_cast<size_t>(y);
        for (size_t x = 0; x < count; ++x) {
            const float v = static_cast<float>(static_cast<std::int32_t>(sum[x] + half)) * inverse + 1e-3f;
            out[x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
        }
        if (y - radius >= 0) {
            const std::uint8_t* in = row(y - radius);
            for (size_t x = 0; x < count; ++x) sum[x] -= in[x];
        }
    }
}

// The three box passes down the columns of a w x h plane. A column without coverage stays without
// it, so the passes run over the span of columns that have some: the padding around a shape
// costs nothing.
void _blurColumns(std::vector<std::uint8_t>& plane, int w, int h, const std::array<int, 3>& widths,
                  std::vector<std::uint8_t>& source, std::vector<std::uint32_t>& sums)
{
    int first = w;
    int last = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* line = plane.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        int x = 0;
        while (x < first && line[x] == 0) ++x;
        first = std::min(first, x);
        x = w - 1;
        while (x > last && line[x] == 0) --x;
        last = std::max(last, x);
    }
    if (last < first) return;
    const int span = last + 1 - first;
    std::vector<std::uint8_t> part;
    std::uint8_t* data = plane.data();
    if (span < w) {
        part.resize(static_cast<size_t>(span) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            std::copy_n(plane.data() + static_cast<size_t>(y) * static_cast<size_t>(w) + first, span,
                        part.data() + static_cast<size_t>(y) * static_cast<size_t>(span));
        }
        data = part.data();
    }
    for (const int boxWidth : widths) {
        if (boxWidth > 1) _boxBlurColumns(data, span, h, (boxWidth - 1) / 2, source, sums);
    }
    if (span < w) {
        for (int y = 0; y < h; ++y) {
            std::copy_n(part.data() + static_cast<size_t>(y) * static_cast<size_t>(span), span,
                        plane.data() + static_cast<size_t>(y) * static_cast<size_t>(w) + first);
        }
    }
}

void _transpose(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            dst[static_cast<size_t>(x) * static_cast<size_t>(h) + static_cast<size_t>(y)] =
                src[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        }
    }
}

QMarginsF _maxMargins(const QMarginsF& a, const QMarginsF& b)
{
    return QMarginsF(std::max(a.left(), b.left()), std::max(a.top(), b.top()),
                     std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom()));
}

// Whether this is a thread of Qt's pool, where its raster engine draws each blend at once
// instead of handing parts of it to the pool (see paintInPoolTask).
bool _onPoolThread() { return QThreadPool::globalInstance()->contains(QThread::currentThread()); }

// Runs `work` inside one task of Qt's thread pool and waits for it; runs it here when this
// already is a thread of the pool.
void _runInPoolTask(const std::function<void()>& work)
{
    if (QThreadPool::globalInstance()->maxThreadCount() <= 0 || _onPoolThread()) {
        work();
        return;
    }
    QSemaphore done;
    QThreadPool::globalInstance()->start([&] {
        work();
        done.release();
    });
    done.acquire();
}

// Fills a rounded rectangle into a coverage mask. A QPainter on a QImage may work on any thread.
void _fillRoundedMask(QImage& mask, const QRectF& box, qreal radius)
{
    const auto paint = [&] {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(box, radius, radius);
    };
    // Fewer rows give fewer spans than Qt hands off.
    constexpr int handedOffRows = 96;
    if (mask.height() < handedOffRows) {
        paint();
        return;
    }
    _runInPoolTask(paint);
}

// The coverage of a rounded rectangle, with `pad` of empty room around it.
QImage _roundedMask(const QSizeF& size, qreal radius, qreal pad)
{
    const QSize imageSize(static_cast<int>(std::ceil(size.width() + 2 * pad)),
                          static_cast<int>(std::ceil(size.height() + 2 * pad)));
    QImage image(imageSize, QImage::Format_Alpha8);
    image.fill(0);
    _fillRoundedMask(image, QRectF(QPointF(pad, pad), size), radius);
    return image;
}

// Whether every pixel of the image inside `area` has the same value.
bool _isOneColour(const QImage& image, const QRect& area)
{
    const QRect inside = area & image.rect();
    if (inside.isEmpty() || image.format() != QImage::Format_ARGB32_Premultiplied) return false;
    const auto first = reinterpret_cast<const std::uint32_t*>(image.constScanLine(inside.top()))[inside.left()];
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (line[x] != first) return false;
        }
    }
    return true;
}

// Draws image into target stretching only its middle row and column; the bands of the given
// width at each edge keep their size.
void _drawNineSlice(QPainter& painter, const QRectF& target, const QImage& image, qreal band)
{
    // A piece on whole device pixels blends one span a row; otherwise its soft edges add two.
    const QRectF device = painter.deviceTransform().mapRect(target);
    const bool whole = device == QRectF(device.toRect());
    const int rows = whole ? 90 : 30;
    const qreal iw = image.width();
    const qreal ih = image.height();
    const qreal xs[] = {0, band, iw - band, iw};
    const qreal ys[] = {0, band, ih - band, ih};
    const qreal txs[] = {target.left(), target.left() + band, target.right() - band, target.right()};
    const qreal tys[] = {target.top(), target.top() + band, target.bottom() - band, target.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF source(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            const QRectF dest(QPointF(txs[col], tys[row]), QPointF(txs[col + 1], tys[row + 1]));
            if (source.isEmpty() || dest.isEmpty()) continue;
            if (row == 1 && col == 1 && _isOneColour(image, source.toAlignedRect())) {
                // Stretching one colour is filling with it, without sampling the image per pixel.
                const QColor colour = QColor::fromRgba(image.pixel(source.toAlignedRect().topLeft()));
                paintInStrips(painter, dest, rows, [&] { painter.fillRect(dest, colour); });
                continue;
            }
            paintInStrips(painter, dest, rows, [&] { painter.drawImage(dest, image, source); });
        }
    }
}

QCache<QString, QImage>& _shadowCache()
{
    // Cost is in kilobytes: some sixteen megabytes of blurred masks.
    static QCache<QString, QImage> cache(16 * 1024);
    return cache;
}

} // namespace

void paintInStrips(QPainter& painter, const QRectF& area, int rows, const std::function<void()>& draw,
                   bool clearEdges)
{
    const QRect reach = painter.deviceTransform().mapRect(area).toAlignedRect();
    // Inside a clip Qt antialiases turned or scaled edges a little differently. On a thread of
    // the pool Qt draws every blend at once (see paintInPoolTask): strips would only add calls.
    if (rows <= 0 || reach.height() <= rows || _onPoolThread() ||
        (!clearEdges && painter.deviceTransform().type() > QTransform::TxTranslate)) {
        draw();
        return;
    }
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    const QTransform base = painter.deviceTransform();
    painter.setWorldTransform(world);
    if (base.type() > QTransform::TxTranslate) {
        draw();
        return;
    }
    for (int y = reach.top(); y <= reach.bottom(); y += rows) {
        const QRect strip(reach.left(), y, reach.width(), std::min(rows, reach.bottom() + 1 - y));
        painter.save();
        painter.setWorldTransform(QTransform());
        painter.setClipRect(QRectF(strip).translated(-base.dx(), -base.dy()), Qt::IntersectClip);
        painter.setWorldTransform(world);
        draw();
        painter.restore();
    }
}

void paintInPoolTask(QPainter& painter, const std::function<void(QPainter&)>& draw)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform transform = painter.deviceTransform();
    if (!painter.isActive() || !device || device->devType() != QInternal::Image || painter.hasClipping() ||
        transform.type() > QTransform::TxScale) {
        draw(painter);
        return;
    }
    const auto* target = static_cast<const QImage*>(device);
    const QRegion systemClip = engine->systemClip();
    const QPainter::RenderHints hints = painter.renderHints();
    const QPainter::CompositionMode mode = painter.compositionMode();
    const qreal opacity = painter.opacity();
    const QPointF brushOrigin = painter.brushOrigin();
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    _runInPoolTask([&] {
        // A second image over the same pixels: an image takes one painter at a time, and the
        // caller's stays open. Its own device pixel ratio is 1, as the caller's device transform
        // already holds the scale.
        QImage pixels(const_cast<uchar*>(target->constBits()), target->width(), target->height(),
                      target->bytesPerLine(), target->format());
        if (!systemClip.isEmpty()) pixels.paintEngine()->setSystemClip(systemClip);
        QPainter p(&pixels);
        p.setRenderHints(hints);
        p.setCompositionMode(mode);
        p.setOpacity(opacity);
        p.setTransform(transform);
        p.setBrushOrigin(brushOrigin);
        p.setPen(pen);
        p.setBrush(brush);
        draw(p);
    });
}

// ---------------------------------------------------------------------------------------------
// Shadows

BoxShadow BoxShadow::lerp(const BoxShadow& from, const BoxShadow& to, qreal t)
{
    BoxShadow s;
    s.color = _lerpColor(from.color, to.color, t);
    s.offset = from.offset + (to.offset - from.offset) * t;
    s.blurRadius = from.blurRadius + (to.blurRadius - from.blurRadius) * t;
    return s;
}

QList<BoxShadow> BoxShadow::lerpList(const QList<BoxShadow>& from, const QList<BoxShadow>& to,
                                     qreal t)
{
    const auto faded = [](BoxShadow s) {
        s.color.setAlpha(0);
        return s;
    };
    QList<BoxShadow> out;
    const qsizetype count = std::max(from.size(), to.size());
    for (qsizetype i = 0; i < count; ++i) {
        const BoxShadow a = i < from.size() ? from[i] : faded(to[i]);
        const BoxShadow b = i < to.size() ? to[i] : faded(from[i]);
        out.append(lerp(a, b, t));
    }
    return out;
}

qreal BoxShadow::sigmaFor(qreal blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

QMarginsF BoxShadow::extent(const QList<BoxShadow>& shadows)
{
    QMarginsF m;
    for (const BoxShadow& s : shadows) {
        const qreal reach = std::ceil(_visibleSigmas * sigmaFor(s.blurRadius));
        m.setLeft(std::max(m.left(), reach - s.offset.x()));
        m.setRight(std::max(m.right(), reach + s.offset.x()));
        m.setTop(std::max(m.top(), reach - s.offset.y()));
        m.setBottom(std::max(m.bottom(), reach + s.offset.y()));
    }
    return m;
}

const QList<BoxShadow> Care3DShadows::cardMd = {
    {QColor(0x10, 0x2A, 0x43, 15), QPointF(0, 6), 16},  // 0xFF102A43 at 6%
    {QColor(0x24, 0x5D, 0xC1, 10), QPointF(0, 1), 4},   // 0xFF245DC1 at 4%
};

QImage blurredImage(const QImage& image, qreal sigma)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma < 0.3 || out.isNull()) {
        return out;
    }
    const int w = out.width();
    const int h = out.height();
    std::vector<std::uint32_t> buffer(static_cast<size_t>(std::max(w, h)));
    for (const int boxWidth : _boxWidths(sigma)) {
        const int radius = (boxWidth - 1) / 2;
        if (radius <= 0) {
            continue;
        }
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
            std::copy(row, row + w, buffer.begin());
            _boxBlurLine(buffer.data(), row, w, 1, radius);
        }
        const int stride = static_cast<int>(out.bytesPerLine() / 4);
        auto* bits = reinterpret_cast<std::uint32_t*>(out.bits());
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                buffer[static_cast<size_t>(y)] = bits[y * stride + x];
            }
            _boxBlurLine(buffer.data(), bits + x, h, stride, radius);
        }
    }
    return out;
}

namespace {

// The blurred coverage of a shape given as its alpha (Format_Alpha8).
QImage _blurredCoverage(const QImage& alpha, qreal sigma)
{
    QImage plane = alpha.format() == QImage::Format_Alpha8 ? alpha.copy() : alpha.convertToFormat(QImage::Format_Alpha8);
    if (plane.isNull() || sigma < 0.3) {
        return plane;
    }
    const int w = plane.width();
    const int h = plane.height();
    const auto pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<std::uint8_t> rows(pixels);
    for (int y = 0; y < h; ++y) {
        std::copy_n(plane.constScanLine(y), w, rows.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    // Box blurs along the two axes commute, so the three vertical passes run first, then the
    // three horizontal ones as vertical passes over the transposed plane.
    std::vector<std::uint8_t> source;
    std::vector<std::uint32_t> sums;
    std::vector<std::uint8_t> turned(pixels);
    const std::array<int, 3> widths = _boxWidths(sigma);
    _blurColumns(rows, w, h, widths, source, sums);
    _transpose(rows.data(), turned.data(), w, h);
    _blurColumns(turned, h, w, widths, source, sums);
    _transpose(turned.data(), rows.data(), h, w);
    for (int y = 0; y < h; ++y) {
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y) * w, w, plane.scanLine(y));
    }
    return plane;
}

// The blurred coverage of a rounded square of `side` with `pad` around it, which is symmetric
// about both middle lines: only the top-left quadrant is blurred, with room for how far the
// three box passes reach past it, and mirrored into the others. A quarter of the work for the
// large masks of the first paint. Qt antialiases the four corners of a rounded rectangle a little
// differently, so the mirrored corners may differ by a level from a blur of the whole mask; the
// masks drawn whole (boxes too small to slice) keep their own corners for that reason.
QImage _blurredRoundedSquare(qreal side, qreal radius, qreal pad, qreal sigma)
{
    const int full = static_cast<int>(std::ceil(side + 2 * pad));
    const int half = (full + 1) / 2;
    int reach = 0;
    for (const int boxWidth : _boxWidths(sigma)) {
        if (boxWidth > 1) reach += (boxWidth - 1) / 2;
    }
    const int crop = std::min(full, half + reach + 1);
    QImage mask(crop, crop, QImage::Format_Alpha8);
    mask.fill(0);
    _fillRoundedMask(mask, QRectF(QPointF(pad, pad), QSizeF(side, side)), radius);
    const QImage corner = _blurredCoverage(mask, sigma);
    QImage out(full, full, QImage::Format_Alpha8);
    for (int y = 0; y < full; ++y) {
        const std::uint8_t* from = corner.constScanLine(y < half ? y : full - 1 - y);
        std::uint8_t* to = out.scanLine(y);
        std::copy_n(from, half, to);
        for (int x = half; x < full; ++x) to[x] = from[full - 1 - x];
    }
    return out;
}

// Every pixel is the colour at the coverage.
QImage _coloured(const QImage& coverage, const QColor& color)
{
    const QRgb premultiplied = qPremultiply(color.rgba());
    std::array<std::uint32_t, 256> shades{};
    for (std::uint32_t a = 0; a < 256; ++a) {
        std::uint32_t shade = 0;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t channel = (premultiplied >> (8 * c)) & 0xFF;
            shade |= ((channel * a + 127) / 255) << (8 * c);
        }
        shades[a] = shade;
    }
    QImage out(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    const int w = coverage.width();
    const int h = coverage.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        const std::uint8_t* in = coverage.constScanLine(y);
        for (int x = 0; x < w; ++x) line[x] = shades[in[x]];
    }
    return out;
}

} // namespace

QImage blurredMask(const QImage& alpha, const QColor& color, qreal sigma)
{
    const QImage coverage = _blurredCoverage(alpha, sigma);
    return coverage.isNull() ? QImage() : _coloured(coverage, color);
}

void paintBoxShadows(QPainter& painter, const QRectF& box, qreal radius,
                     const QList<BoxShadow>& shadows)
{
    preparedBoxShadows(box, radius, shadows)(painter);
}

std::function<void(QPainter&)> preparedBoxShadows(const QRectF& box, qreal radius,
                                                  const QList<BoxShadow>& shadows)
{
    if (box.width() <= 0 || box.height() <= 0) {
        return [](QPainter&) {};
    }
    std::vector<std::function<void(QPainter&)>> steps;
    const qreal r = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2);
    for (const BoxShadow& shadow : shadows) {
        if (shadow.color.alpha() == 0) {
            continue;
        }
        const QRectF shifted = box.translated(shadow.offset);
        const qreal sigma = BoxShadow::sigmaFor(shadow.blurRadius);
        if (sigma <= 0) {
            steps.push_back([shifted, r, color = shadow.color](QPainter& painter) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                painter.drawRoundedRect(shifted, r, r);
                painter.restore();
            });
            continue;
        }
        const qreal pad = std::ceil(_paintedSigmas * sigma) + 1;
        // Only a band of about r + 2 pad at each edge differs from the solid middle, so a large box
        // takes its shadow from a small blurred box whose middle is stretched. Boxes of every size
        // share that small shadow, and a first paint of a large card stays cheap.
        const qreal band = std::ceil(r + 2 * pad);
        const QSizeF full = box.size() + QSizeF(2 * pad, 2 * pad);
        const bool slice = full.width() > 2 * band + 2 && full.height() > 2 * band + 2;
        const QSizeF maskBox = slice ? QSizeF(2 * band + 2 - 2 * pad, 2 * band + 2 - 2 * pad) : box.size();
        const QString key = QStringLiteral("%1x%2/%3/%4")
                                .arg(maskBox.width(), 0, 'f', 2)
                                .arg(maskBox.height(), 0, 'f', 2)
                                .arg(r, 0, 'f', 2)
                                .arg(sigma, 0, 'f', 2) +
                                (slice ? QStringLiteral("/sliced") : QString());
        // The cache keeps the blurred coverage, a byte a pixel, and each paint colours it: a
        // quarter of the memory of coloured images, for a pass over a few thousand pixels.
        const auto makeBlurred = [&] {
            return slice ? _blurredRoundedSquare(maskBox.width(), r, pad, sigma)
                         : _blurredCoverage(_roundedMask(maskBox, r, pad), sigma);
        };
        QImage coverage;
        if (const QImage* cached = _shadowCache().object(key)) {
            coverage = *cached;
        } else {
            // A start after the first takes the blurred coverage from the disk.
            coverage = RenderDiskCache::loadOrMake(QStringLiteral("shadow/") + key, makeBlurred);
            // The cache shares the pixels; one larger than the whole cache is only not kept.
            const qsizetype cost = std::max<qsizetype>(1, coverage.sizeInBytes() / 1024);
            _shadowCache().insert(key, new QImage(coverage), cost);
        }
        const QPointF origin = shifted.topLeft() - QPointF(pad, pad);
        // Coloured only when drawn: a paint prepared with several shadows keeps only their
        // coverage, which the cache shares, until then.
        steps.push_back([coverage, color = shadow.color, origin, full, band, slice](QPainter& painter) {
            const QImage image = _coloured(coverage, color);
            if (slice) {
                _drawNineSlice(painter, QRectF(origin, full), image, band);
            } else {
                paintInStrips(painter, QRectF(origin, image.size()), 30, [&] { painter.drawImage(origin, image); });
            }
        });
    }
    return [steps = std::move(steps)](QPainter& painter) {
        for (const auto& step : steps) step(painter);
    };
}

void forgetPaintedShadows()
{
    _shadowCache().clear();
}

// ---------------------------------------------------------------------------------------------
// Effects

BoxShadowCaster::BoxShadowCaster(QWidget* widget, const QList<BoxShadow>& shadows, qreal radius, Fill fill)
    : QObject(widget), m_widget(widget), m_shadows(shadows), m_radius(radius), m_fill(fill)
{
    // What paintBoxShadows may touch around the box, for the updates when the widget moves.
    for (const BoxShadow& s : shadows) {
        const int reach = static_cast<int>(std::ceil(_paintedSigmas * BoxShadow::sigmaFor(s.blurRadius))) + 2;
        const int dx = static_cast<int>(std::ceil(std::abs(s.offset.x())));
        const int dy = static_cast<int>(std::ceil(std::abs(s.offset.y())));
        m_reach.setLeft(std::max(m_reach.left(), reach + dx));
        m_reach.setRight(std::max(m_reach.right(), reach + dx));
        m_reach.setTop(std::max(m_reach.top(), reach + dy));
        m_reach.setBottom(std::max(m_reach.bottom(), reach + dy));
    }
    widget->installEventFilter(this);
    _watchParent();
}

void BoxShadowCaster::_watchParent()
{
    if (m_parent) {
        m_parent->removeEventFilter(this);
    }
    m_parent = m_widget->parentWidget();
    if (m_parent) {
        m_parent->installEventFilter(this);
    }
}

void BoxShadowCaster::_updateAround(const QRect& geometry)
{
    if (m_parent) {
        m_parent->update(geometry.marginsAdded(m_reach));
    }
}

bool BoxShadowCaster::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::ParentAboutToChange:
        case QEvent::Show:
        case QEvent::Hide:
            _updateAround(m_widget->geometry());
            break;
        case QEvent::ParentChange:
            _watchParent();
            _updateAround(m_widget->geometry());
            break;
        case QEvent::Move:
            _updateAround(QRect(static_cast<QMoveEvent*>(event)->oldPos(), m_widget->size()));
            _updateAround(m_widget->geometry());
            break;
        case QEvent::Resize:
            _updateAround(QRect(m_widget->pos(), static_cast<QResizeEvent*>(event)->oldSize()));
            _updateAround(m_widget->geometry());
            break;
        default:
            break;
        }
    } else if (watched == m_parent && event->type() == QEvent::Paint && m_widget->isVisibleTo(m_parent)) {
        // Qt has drawn the parent's background by now; its children come after this.
        QPainter painter(m_parent);
        const QRect box = m_widget->geometry();
        QRegion visible = static_cast<QPaintEvent*>(event)->region();
        if (m_fill == Fill::Opaque) {
            // Whole pixels that the widget's opaque fill covers: its box less the rounded corners,
            // and a pixel at each side, where the box's edge and a border may be antialiased.
            const int corner = static_cast<int>(std::ceil(m_radius));
            visible -= QRegion(box.adjusted(corner, 1, -corner, -1)) + QRegion(box.adjusted(1, corner, -1, -corner));
        }
        painter.setClipRegion(visible);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paintBoxShadows(painter, QRectF(box), m_radius, m_shadows);
    }
    return QObject::eventFilter(watched, event);
}

OverflowPaintEffect::OverflowPaintEffect(const QMarginsF& overflow, PaintFunction paint,
                                         QObject* parent)
    : QGraphicsEffect(parent), m_overflow(overflow), m_paint(std::move(paint))
{
}

QRectF OverflowPaintEffect::boundingRectFor(const QRectF& rect) const
{
    return rect.marginsAdded(m_overflow);
}

void OverflowPaintEffect::draw(QPainter* painter)
{
    if (!painter->isActive()) {
        return;
    }
    if (!m_paint) {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        painter->drawPixmap(offset, pixmap);
        return;
    }
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_paint(*painter, sourceBoundingRect(Qt::LogicalCoordinates));
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// Tilt card

namespace {
bool _animationsEnabled = true;
}

// Draws the card's own rendering (its child) through the tilt transform, which widgets
// cannot do by themselves; the card's shadows may spill beyond its rectangle.
class ThreeDTiltCard::Effect : public QGraphicsEffect {
public:
    explicit Effect(ThreeDTiltCard* card) : QGraphicsEffect(card), m_card(card) {}

protected:
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        // Room for the hover shadows at any offset, plus what the perspective can enlarge.
        const QMarginsF shadows = _maxMargins(
            _maxMargins(BoxShadow::extent(ThreeDTiltCard::hoverShadows(QPointF(1, 1))),
                        BoxShadow::extent(ThreeDTiltCard::hoverShadows(QPointF(-1, -1)))),
            BoxShadow::extent(Care3DShadows::cardMd));
        const qreal grow = 0.06 * std::max(rect.width(), rect.height()) + 2;
        return rect.marginsAdded(shadows + QMarginsF(grow, grow, grow, grow));
    }

    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap content = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        m_card->_paintCard(*painter, content, offset);
    }

private:
    ThreeDTiltCard* m_card;
};

ThreeDTiltCard::ThreeDTiltCard(QWidget* child, qreal tilt, qreal radius, QWidget* parent)
    : QWidget(parent), m_child(child), m_tilt(tilt), m_radius(radius)
{
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
        // Qt does not paint what lies under an opaque widget, but the rounded corners and the
        // tilted edges uncover it; so the card paints an auto-filled child's background itself.
        if (child->autoFillBackground()) {
            child->setAutoFillBackground(false);
            m_paintsChildBackground = true;
        }
        child->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    m_shownShadows = Care3DShadows::cardMd;
    m_effect = new Effect(this);
    setGraphicsEffect(m_effect);

    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        const Visual target = targetVisual();
        m_shownOffset = m_fromOffset + (m_offset - m_fromOffset) * t;
        m_shownShadows = BoxShadow::lerpList(m_fromShadows, target.shadows, t);
        m_effect->update();
    });
}

void ThreeDTiltCard::setAnimationsEnabled(bool enabled) { _animationsEnabled = enabled; }

bool ThreeDTiltCard::animationsEnabled() { return _animationsEnabled; }

std::optional<QPointF> ThreeDTiltCard::offsetForPointer(const QPointF& position,
                                                       const QSizeF& size)
{
    if (size.width() <= 0 || size.height() <= 0) {
        return std::nullopt;
    }
    const qreal x = 2 * position.x() / size.width() - 1;
    const qreal y = 2 * position.y() / size.height() - 1;
    return QPointF(std::clamp(x, -1.0, 1.0), std::clamp(y, -1.0, 1.0));
}

QTransform ThreeDTiltCard::tiltTransform(const QPointF& offset, qreal tilt, const QSizeF& size)
{
    const QPointF centre(size.width() / 2, size.height() / 2);
    QMatrix4x4 perspective;
    perspective(3, 2) = static_cast<float>(kPerspective);

    QMatrix4x4 m;
    m.translate(static_cast<float>(centre.x()), static_cast<float>(centre.y()));
    m *= perspective;
    m.rotate(static_cast<float>(-offset.y() * tilt * _radiansToDegrees), 1, 0, 0);
    m.rotate(static_cast<float>(offset.x() * tilt * _radiansToDegrees), 0, 1, 0);
    m.translate(static_cast<float>(-centre.x()), static_cast<float>(-centre.y()));
    return m.toTransform();
}

QList<BoxShadow> ThreeDTiltCard::hoverShadows(const QPointF& offset)
{
    return {
        {QColor(0x24, 0x5D, 0xC1, 41), QPointF(8 * offset.x(), 8 * offset.y() + 12), 28},
        {QColor(0, 0, 0, 20), QPointF(0, 6), 16},
    };
}

ThreeDTiltCard::Visual ThreeDTiltCard::visualFor(const QPointF& offset, bool hovered, qreal tilt,
                                                 const QSizeF& size)
{
    Visual v;
    v.transform = tiltTransform(offset, tilt, size);
    v.shadows = hovered ? hoverShadows(offset) : Care3DShadows::cardMd;
    v.glare = hovered;
    // Gradient alignments run from -1 to 1 across the card.
    const auto at = [&size](qreal ax, qreal ay) {
        return QPointF((ax + 1) / 2 * size.width(), (ay + 1) / 2 * size.height());
    };
    v.glareStart = at(-1.5 * offset.x() - 0.5, -1.5 * offset.y() - 0.5);
    v.glareEnd = at(-1.5 * offset.x() + 0.5, -1.5 * offset.y() + 0.5);
    return v;
}

ThreeDTiltCard::Visual ThreeDTiltCard::targetVisual() const
{
    return visualFor(m_offset, m_hovered, m_tilt, size());
}

ThreeDTiltCard::Visual ThreeDTiltCard::shownVisual() const
{
    Visual v = visualFor(m_offset, m_hovered, m_tilt, size());
    v.transform = tiltTransform(m_shownOffset, m_tilt, size());
    v.shadows = m_shownShadows;
    return v;
}

bool ThreeDTiltCard::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        _pointerMoved(static_cast<QHoverEvent*>(event)->position());
        break;
    case QEvent::HoverLeave:
        _pointerLeft();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ThreeDTiltCard::_pointerMoved(const QPointF& position)
{
    if (!_animationsEnabled) {
        return;
    }
    const std::optional<QPointF> offset = offsetForPointer(position, size());
    if (!offset) {
        return;
    }
    m_offset = *offset;
    m_hovered = true;
    _animateToState();
}

void ThreeDTiltCard::_pointerLeft()
{
    if (m_offset == QPointF() && !m_hovered) {
        return;
    }
    m_offset = QPointF();
    m_hovered = false;
    _animateToState();
}

void ThreeDTiltCard::_animateToState()
{
    m_animation->stop();
    if (!_animationsEnabled) {
        m_shownOffset = m_offset;
        m_shownShadows = targetVisual().shadows;
        m_effect->update();
        return;
    }
    m_fromOffset = m_shownOffset;
    m_fromShadows = m_shownShadows;
    m_animation->start();
}

void ThreeDTiltCard::_paintCard(QPainter& painter, const QPixmap& content,
                                const QPoint& contentOffset)
{
    const QRectF box(QPointF(0, 0), QSizeF(size()));
    if (box.isEmpty()) {
        return;
    }
    const Visual shown = shownVisual();
    const qreal r = std::clamp(m_radius, 0.0, std::min(box.width(), box.height()) / 2);

    // The child, clipped to the radius with the glare over it, is composed flat first and
    // then drawn through the transform as one picture.
    const qreal dpr = content.isNull() ? devicePixelRatioF() : content.devicePixelRatioF();
    QImage card((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(dpr);
    card.fill(Qt::transparent);
    {
        QPainter p(&card);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(box, r, r);
        p.setClipPath(clip);
        if (m_paintsChildBackground && m_child) {
            p.fillRect(m_child->geometry(), m_child->palette().brush(m_child->backgroundRole()));
        }
        if (!content.isNull()) {
            p.drawPixmap(contentOffset, content);
        }
        if (shown.glare) {
            QLinearGradient glare(shown.glareStart, shown.glareEnd);
            glare.setColorAt(0.0, QColor(255, 255, 255, 41));
            glare.setColorAt(0.5, QColor(255, 255, 255, 0));
            glare.setColorAt(1.0, QColor(255, 255, 255, 13));
            p.fillRect(box, glare);
        }
    }

    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(shown.transform, true);
    paintBoxShadows(painter, box, r, shown.shadows);
    painter.drawImage(box.topLeft(), card);
    painter.restore();
}
