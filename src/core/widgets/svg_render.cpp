#include "core/widgets/svg_render.h"

#include "core/theme/render_disk_cache.h"
#include "core/theme/svg_image.h"

#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>

namespace SvgRender {

namespace {

// Device pixels of a size × size rendering at the ratio.
int devicePixels(int size, qreal devicePixelRatio) {
    return qMax(1, qRound(size * devicePixelRatio));
}

}  // namespace

QByteArray outlineSvg(const char* shapes, const QColor& color) {
    const QByteArray c = color.name(QColor::HexRgb).toLatin1();
    const QByteArray opacity = QByteArray::number(color.alphaF(), 'f', 3);
    QByteArray body(shapes);
    // Filled shapes carry the colour as fill and no outline.
    body.replace(R"(class="F")", R"(fill=")" + c + R"(" stroke="none")");
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24" fill="none" stroke=")" + c +
           R"(" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" opacity=")" + opacity + R"(">)" + body +
           "</svg>";
}

QPixmap painted(int size, qreal devicePixelRatio, const std::function<void(QPainter& painter, int px)>& paint) {
    const int px = devicePixels(size, devicePixelRatio);
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, px);
    painter.end();
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

QPixmap pixmap(const QByteArray& svg, int size, qreal devicePixelRatio) {
    // Screens draw the same few icons again and again; parsing an SVG each time dominated the
    // construction of the larger forms. Cost is in kilobytes.
    static QCache<QByteArray, QPixmap> cache(4096);
    // Pixmaps must go before the application object does.
    static const bool clearedAtExit = [] {
        qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    Q_UNUSED(clearedAtExit);
    const QByteArray key = QByteArray::number(size) + '@' + QByteArray::number(devicePixelRatio) + ':' + svg;
    if (const QPixmap* hit = cache.object(key)) return *hit;
    // A start after the first reads the icons of its first frame back from the disk.
    const QString diskKey = QStringLiteral("svg/%1@%2/").arg(size).arg(devicePixelRatio) +
                            QString::fromLatin1(QCryptographicHash::hash(svg, QCryptographicHash::Sha1).toHex());
    QPixmap out = QPixmap::fromImage(RenderDiskCache::loadOrMake(diskKey, [&] {
        const int px = devicePixels(size, devicePixelRatio);
        QImage image = SvgImage::render(svg, QSize(px, px));
        if (image.isNull()) {
            // Not a drawing: a transparent square, as an empty rendering would be.
            image = QImage(px, px, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        return image;
    }));
    out.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QPixmap(out), std::max<qsizetype>(1, out.width() * out.height() * 4 / 1024));
    return out;
}

namespace {

// Answers every request exactly as an icon holding the 1x and the 2x rendering would, but renders
// the 2x one only when a request would pick it: most screens are 1x, and the icons of a first
// frame paid for a high-density rendering nobody drew. Qt's pixmap engine picks the 1x pixmap for
// every request at a ratio of 1 or less and the 2x one above, and sizes icons by the 1x one. The
// pixmaps themselves come from real pixmap icons, so that scaling and the disabled look stay Qt's.
class LazySvgIconEngine final : public QIconEngine {
public:
    LazySvgIconEngine(const QByteArray& svg, int size) : m_svg(svg), m_size(size) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        const QPixmap shown = ratio > 1 ? both().pixmap(rect.size(), ratio, mode, state)
                                        : single().pixmap(rect.size() * ratio, 1.0, mode, state);
        painter->drawPixmap(rect, shown);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return single().pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        if (!(scale > 1)) return pixmap(size, mode, state);
        // QIcon asks for the device pixels of a whole logical size; going back through QIcon needs
        // that logical size. Were there none, a ratio just above 1 picks the same 2x pixmap.
        const auto logical = [scale](int device) {
            for (const int candidate : {qRound(device / scale), qRound(device / scale) - 1, qRound(device / scale) + 1}) {
                if (qRound(candidate * scale) == device) return candidate;
            }
            return -1;
        };
        const QSize asked(logical(size.width()), logical(size.height()));
        if (asked.width() < 0 || asked.height() < 0) return both().pixmap(size, 1.0001, mode, state);
        return both().pixmap(asked, scale, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int px = devicePixels(m_size, 1.0);
        QSize out(px, px);
        if (out.width() > size.width() || out.height() > size.height()) out.scale(size, Qt::KeepAspectRatio);
        return out;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (mode != QIcon::Normal || state != QIcon::Off) return {};
        const int single = devicePixels(m_size, 1.0);
        const int twice = devicePixels(m_size, 2.0);
        return {QSize(single, single), QSize(twice, twice)};
    }

    bool isNull() override { return false; }

    QString key() const override { return QStringLiteral("LazySvgIconEngine"); }

    QIconEngine* clone() const override { return new LazySvgIconEngine(*this); }

private:
    LazySvgIconEngine(const LazySvgIconEngine& other) = default;

    const QIcon& single() {
        if (m_single.isNull()) m_single.addPixmap(SvgRender::pixmap(m_svg, m_size, 1.0));
        return m_single;
    }

    const QIcon& both() {
        if (m_both.isNull()) {
            m_both.addPixmap(SvgRender::pixmap(m_svg, m_size, 1.0));
            m_both.addPixmap(SvgRender::pixmap(m_svg, m_size, 2.0));
        }
        return m_both;
    }

    QByteArray m_svg;
    int m_size;
    QIcon m_single;
    QIcon m_both;
};

}  // namespace

QIcon icon(const QByteArray& svg, int size) {
    return QIcon(new LazySvgIconEngine(svg, size));
}

QLabel* label(const QByteArray& svg, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(pixmap(svg, size, l->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

}  // namespace SvgRender
