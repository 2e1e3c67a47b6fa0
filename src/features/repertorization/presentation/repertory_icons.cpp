/*
 * Maps each RepertoryIcon to SVG shapes and hands them, with a colour and a size, to SvgRender.
 * The three public functions share that path and differ in what they return: an icon, a pixmap or
 * a label. The shapes name no colour or line width, so these have to come from outlineSvg.
 */
#include "features/repertorization/presentation/repertory_icons.h"

#include "core/widgets/svg_render.h"

namespace {

// Returns inner elements only, without an svg root. The coordinates stay within a square of 24
// units; a shape drawn to another scale would look too big or too small beside the others.
const char* body(RepertoryIcon icon) {
    switch (icon) {
    case RepertoryIcon::Tree:
        return R"(<rect x="9" y="3" width="6" height="5" rx="1"/><rect x="3" y="16" width="6" height="5" rx="1"/><rect x="15" y="16" width="6" height="5" rx="1"/><path d="M12 8v4M6 16v-4h12v4"/>)";
    case RepertoryIcon::Search:
        return R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5l5 5"/>)";
    // The lens of Search plus a cross from 8 to 13 both ways, centred on the lens at 10.5.
    case RepertoryIcon::SearchOff:
        return R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5l5 5"/><path d="M8 8l5 5M13 8l-5 5"/>)";
    case RepertoryIcon::Flask:
        return R"(<path d="M9 3h6M10 3v6l-5.5 9.5A1.7 1.7 0 0 0 6 21h12a1.7 1.7 0 0 0 1.5-2.5L14 9V3"/><path d="M7.5 15h9"/>)";
    case RepertoryIcon::Sparkle:
        return R"(<path d="M12 3l1.8 5.2L19 10l-5.2 1.8L12 17l-1.8-5.2L5 10l5.2-1.8z"/><path d="M18.5 15.5l.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8z"/>)";
    case RepertoryIcon::Swap:
        return R"(<path d="M4 8h14M14 4l4 4-4 4"/><path d="M20 16H6M10 12l-4 4 4 4"/>)";
    case RepertoryIcon::Filter:
        return R"(<path d="M3.5 5h17l-6.5 8v6l-4 2v-8z"/>)";
    case RepertoryIcon::Receipt:
        return R"(<path d="M6 3h12v18l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5L6 21z"/><path d="M9 8h6M9 12h6M9 16h3"/>)";
    case RepertoryIcon::ChevronRight:
        return R"(<path d="M9 6l6 6-6 6"/>)";
    case RepertoryIcon::Note:
        return R"(<path d="M5 3h10l4 4v14H5z"/><path d="M15 3v4h4"/><path d="M8.5 12h7M8.5 16h5"/>)";
    case RepertoryIcon::Minus:
        return R"(<path d="M6 12h12"/>)";
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new icon has no shape.
    return "";
}

}  // namespace

namespace RepertoryIcons {

QIcon icon(RepertoryIcon icon, const QColor& color, int size) { return SvgRender::icon(SvgRender::outlineSvg(body(icon), color), size); }

QPixmap pixmap(RepertoryIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
    return SvgRender::pixmap(SvgRender::outlineSvg(body(icon), color), size, devicePixelRatio);
}

QLabel* label(RepertoryIcon icon, const QColor& color, int size, QWidget* parent) {
    return SvgRender::label(SvgRender::outlineSvg(body(icon), color), size, parent);
}

}  // namespace RepertoryIcons
