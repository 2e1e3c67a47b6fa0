/*
 * Rasterizes SVG bytes or files through QImageReader with the format fixed to "svg". Both render
 * paths end in read(), which turns failures into a null image.
 */
#include "core/theme/svg_image.h"

#include <QBuffer>
#include <QImageReader>

namespace SvgImage {

namespace {

QImage read(QImageReader& reader, const QSize& size) {
    if (size.isEmpty()) return {};
    // Set before read(), so the drawing is rasterized at this size instead of being resampled
    // afterwards.
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage render(const QByteArray& svg, const QSize& size) {
    QBuffer buffer;
    buffer.setData(svg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    return read(reader, size);
}

QSize naturalSize(const QString& path) {
    QImageReader reader(path, "svg");
    return reader.size();
}

QImage renderFile(const QString& path, const QSize& bounds) {
    QImageReader reader(path, "svg");
    QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) return {};
    // A 200 x 100 drawing in 50 x 50 bounds becomes 50 x 25.
    natural.scale(bounds, Qt::KeepAspectRatio);
    return read(reader, natural);
}

}  // namespace SvgImage
