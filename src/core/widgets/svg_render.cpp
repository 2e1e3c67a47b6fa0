#include "core/widgets/svg_render.h"

#include <QCache>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace SvgRender {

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
    const int px = qMax(1, qRound(size * devicePixelRatio));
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
    QSvgRenderer renderer(svg);
    const QPixmap out =
        painted(size, devicePixelRatio, [&renderer](QPainter& painter, int px) { renderer.render(&painter, QRectF(0, 0, px, px)); });
    cache.insert(key, new QPixmap(out), std::max<qsizetype>(1, out.width() * out.height() * 4 / 1024));
    return out;
}

QIcon icon(const QByteArray& svg, int size) {
    QIcon out;
    out.addPixmap(pixmap(svg, size, 1.0));
    out.addPixmap(pixmap(svg, size, 2.0));
    return out;
}

QLabel* label(const QByteArray& svg, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(pixmap(svg, size, l->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

}  // namespace SvgRender
