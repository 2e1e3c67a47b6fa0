/*
 * Turns a PrescriptionIcon value into something Qt can show. The private lookup picks a fragment
 * of SVG shapes for the value, SvgRender::outlineSvg combines that fragment with the requested
 * colour, and SvgRender then makes an icon, a pixmap or a label of the requested size. The public
 * functions share no state and differ only in that last step, so a new icon needs an enumerator
 * and a case here and nothing else.
 */
#include "features/prescription/presentation/prescription_icons.h"

#include "core/widgets/svg_render.h"

namespace {

// The returned pointer refers to a string literal, so it stays valid for the whole run and must
// not be freed. Raw strings let the SVG attributes keep their double quotes unescaped.
const char* body(PrescriptionIcon icon) {
    switch (icon) {
    case PrescriptionIcon::Cart:
        return R"(<path d="M3 4h2.5l2.2 11h10.6l2-8H6.6"/><circle cx="9" cy="19.5" r="1.5"/><circle cx="17" cy="19.5" r="1.5"/>)";
    case PrescriptionIcon::History:
        return R"(<path d="M4 12a8 8 0 1 0 2.3-5.6L4 8.7"/><path d="M4 4v4.7h4.7"/><path d="M12 8v4.5l3 2"/>)";
    case PrescriptionIcon::CodeScan:
        return R"(<path d="M4 8V5a1 1 0 0 1 1-1h3M16 4h3a1 1 0 0 1 1 1v3M20 16v3a1 1 0 0 1-1 1h-3M8 20H5a1 1 0 0 1-1-1v-3"/><path d="M8 8v8M11 8v8M14 8v8M17 8v8"/>)";
    case PrescriptionIcon::Code:
        return R"(<path d="M8 7l-5 5 5 5M16 7l5 5-5 5M14 4l-4 16"/>)";
    case PrescriptionIcon::Send:
        return R"(<path d="M3.5 11.5L20.5 4l-7.5 17-2.5-7z"/><path d="M10.5 14L20.5 4"/>)";
    case PrescriptionIcon::Delete:
        return R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13"/><path d="M10 11v5M14 11v5"/>)";
    case PrescriptionIcon::Add:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 8v8M8 12h8"/>)";
    case PrescriptionIcon::Check:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.5l3 3 5-6"/>)";
    case PrescriptionIcon::Info:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.5"/>)";
    case PrescriptionIcon::Copy:
        return R"(<rect x="8" y="8" width="12" height="12" rx="2"/><path d="M16 8V5a1 1 0 0 0-1-1H5a1 1 0 0 0-1 1v10a1 1 0 0 0 1 1h3"/>)";
    case PrescriptionIcon::Receipt:
        return R"(<path d="M6 3h12v18l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5L6 21z"/><path d="M9 8h6M9 12h6M9 16h3"/>)";
    case PrescriptionIcon::Search:
        return R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5l5 5"/>)";
    }
    // Reached only by a value that matches no enumerator, since each of the twelve cases returns.
    return "";
}

}  // namespace

namespace PrescriptionIcons {

QIcon icon(PrescriptionIcon icon, const QColor& color, int size) { return SvgRender::icon(SvgRender::outlineSvg(body(icon), color), size); }

QPixmap pixmap(PrescriptionIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
    return SvgRender::pixmap(SvgRender::outlineSvg(body(icon), color), size, devicePixelRatio);
}

QLabel* label(PrescriptionIcon icon, const QColor& color, int size, QWidget* parent) {
    return SvgRender::label(SvgRender::outlineSvg(body(icon), color), size, parent);
}

}  // namespace PrescriptionIcons
