#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <functional>

class QLabel;
class QPainter;
class QWidget;

// Turns the built-in vector drawings into pixmaps and icons, sharp at any device pixel ratio.
namespace SvgRender {

// Shapes drawn on a 24 × 24 grid as one SVG document in one colour: stroked 2 px wide with
// round ends, except shapes marked class="F", which are filled. The colour's alpha becomes the
// document's opacity.
QByteArray outlineSvg(const char* shapes, const QColor& color);

// A transparent size × size pixmap (logical pixels) for the device pixel ratio; `paint` draws on
// its px × px device pixels with antialiasing on.
QPixmap painted(int size, qreal devicePixelRatio, const std::function<void(QPainter& painter, int px)>& paint);

// The SVG document rendered at size × size logical pixels for the device pixel ratio.
QPixmap pixmap(const QByteArray& svg, int size, qreal devicePixelRatio);

// An icon with renderings for ordinary (1x) and high-density (2x) screens, each rendered when first
// asked for.
QIcon icon(const QByteArray& svg, int size);

// A size × size label showing the document, rendered for the label's device pixel ratio.
QLabel* label(const QByteArray& svg, int size, QWidget* parent);

}  // namespace SvgRender
