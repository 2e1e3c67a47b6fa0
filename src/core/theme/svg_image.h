#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Renders SVG drawings through Qt's SVG image plugin rather than the SVG library itself. Qt loads
// the plugin, and with it the library, the first time a drawing is rendered, so a start that reads
// its pictures back from the disk cache never maps either.
namespace SvgImage {

// The document stretched over size (device pixels), premultiplied ARGB on transparency; a null
// image when the bytes are not a drawing.
QImage render(const QByteArray& svg, const QSize& size);

// The natural size of a drawing file; an invalid size for a file that is missing or not a drawing.
QSize naturalSize(const QString& path);

// The drawing of a file at its natural proportions, as large as fits within `bounds`; a null image
// for a file that is missing or not a drawing.
QImage renderFile(const QString& path, const QSize& bounds);

}  // namespace SvgImage
