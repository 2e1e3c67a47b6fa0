#include "core/widgets/svg_render.h"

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
    QSvgRenderer renderer(svg);
    return painted(size, devicePixelRatio, [&renderer](QPainter& painter, int px) { renderer.render(&painter, QRectF(0, 0, px, px)); });
}

QIcon icon(const QByteArray& svg, int size) {
    QIcon out;
    out.addPixmap(pixmap(svg, size, 1.0));
    out.addPixmap(pixmap(svg, size, 2.0));
    return out;
}

}  // namespace SvgRender
