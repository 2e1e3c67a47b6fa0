/*
 * Turns an icon value into a small piece of SVG and hands it, with the wanted colour, to
 * SvgRender, which makes the pixmap or QIcon. Both public icon functions go through svg, so a
 * shape is defined in one place whatever its size or colour. The application mark takes another
 * path: it is painted directly with QPainter and has fixed colours.
 */
#include "features/home/presentation/dashboard_icons.h"

#include "core/widgets/svg_render.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Shapes on a 24 × 24 grid (SvgRender::outlineSvg strokes them; "F" marks filled shapes).
const char* body(DashboardIcon icon) {
    // Shapes are raw string literals so that the attribute quotes need no escapes; a shape may not
    // contain a closing parenthesis followed by a quote, which would end the literal. A new icon
    // needs its own case here.
    switch (icon) {
    case DashboardIcon::Video:
        return R"(<rect x="2.5" y="6" width="13" height="12" rx="2.5"/><path d="M15.5 10.5l6-3.5v10l-6-3.5z"/>)";
    case DashboardIcon::Hospital:
        return R"(<rect x="4" y="3.5" width="16" height="17" rx="2"/><path d="M12 7.5v6M9 10.5h6"/><path d="M10 20.5v-3.5h4v3.5"/>)";
    case DashboardIcon::People:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"/><circle cx="17" cy="9" r="2.5"/><path d="M16.8 14.1c2.8.3 4.7 2.4 4.7 5.4"/>)";
    case DashboardIcon::Records:
        return R"(<rect x="5" y="4" width="14" height="17" rx="2"/><rect x="9" y="2.5" width="6" height="3.5" rx="1"/><path d="M8.5 11h7M8.5 14.5h7M8.5 18h4"/>)";
    case DashboardIcon::Book:
        return R"(<path d="M4.5 5A2 2 0 0 1 6.5 3h13v14h-13a2 2 0 0 0-2 2z"/><path d="M4.5 19a2 2 0 0 0 2 2h13v-4"/><path d="M9 7.5h6.5M9 11h4"/>)";
    case DashboardIcon::Pill:
        return R"(<path d="M10.4 20.1a4.9 4.9 0 0 1-6.9-6.9l6.2-6.2a4.9 4.9 0 0 1 6.9 6.9z"/><path d="M6.6 10.1l6.9 6.9"/><path d="M17.5 3.5l3 3"/>)";
    case DashboardIcon::Calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2.5"/><path d="M3.5 10h17"/><path d="M8 3v4M16 3v4"/><path d="M8 14h2M12 14h2M8 17h2"/>)";
    case DashboardIcon::History:
        return R"(<path d="M3.5 12a8.5 8.5 0 1 0 2.5-6"/><path d="M3.5 4v4.5H8"/><path d="M12 7.5V12l3 2"/>)";
    case DashboardIcon::Inventory:
        return R"(<path d="M3.5 7.5L12 3.5l8.5 4v9L12 20.5l-8.5-4z"/><path d="M3.5 7.5L12 11.5l8.5-4"/><path d="M12 11.5v9"/><path d="M7.8 5.5l8.4 4"/>)";
    case DashboardIcon::Chat:
        return R"(<path d="M20.5 11.5a8.5 8 0 0 1-12.3 7.2L3.5 20l1.4-4A8.5 8 0 1 1 20.5 11.5z"/><path d="M8.5 10h7M8.5 13.5h4.5"/>)";
    case DashboardIcon::DoctorBadge:
        return R"(<rect x="3" y="5" width="18" height="14" rx="2.5"/><circle cx="9" cy="10.5" r="2.2"/><path d="M5.8 16c.5-1.6 1.7-2.4 3.2-2.4s2.7.8 3.2 2.4"/><path d="M14.5 9.5h3.5M14.5 13h3.5"/>)";
    case DashboardIcon::Staff:
        return R"(<circle cx="10" cy="8" r="4"/><path d="M3 20.5c0-3.9 3.1-6.5 7-6.5 1.3 0 2.4.3 3.4.8"/><path d="M18 14.5v6M15 17.5h6"/>)";
    case DashboardIcon::Chart:
        return R"(<path d="M4 20.5h16"/><path d="M7 16.5v-5M12 16.5V6.5M17 16.5V9.5"/>)";
    case DashboardIcon::Settings:
        return R"(<path d="M4 6h9M17 6h3M4 12h3M11 12h9M4 18h11M19 18h1"/><circle cx="15" cy="6" r="2"/><circle cx="9" cy="12" r="2"/><circle cx="17" cy="18" r="2"/>)";
    case DashboardIcon::Toggle:
        // The filled knob sits at the right end of the track: its edge is at 16.5 + 3 = 19.5, two
        // units short of the track's edge at 2.5 + 19 = 21.5.
        return R"(<rect x="2.5" y="7" width="19" height="10" rx="5"/><circle class="F" cx="16.5" cy="12" r="3"/>)";
    case DashboardIcon::Logout:
        return R"(<path d="M9.5 20.5h-4a2 2 0 0 1-2-2v-13a2 2 0 0 1 2-2h4"/><path d="M16 16.5l4.5-4.5L16 7.5"/><path d="M20.5 12H9.5"/>)";
    case DashboardIcon::ChevronRight:
        return R"(<path d="M9.5 6l6 6-6 6"/>)";
    case DashboardIcon::Warning:
        return R"(<path d="M12 3.5L2.5 20h19z"/><path d="M12 10v4.5"/><circle class="F" cx="12" cy="17.3" r="1.2"/>)";
    }
    return "";
}

QByteArray svg(DashboardIcon icon, const QColor& color) { return SvgRender::outlineSvg(body(icon), color); }

}  // namespace

namespace DashboardIcons {

QPixmap pixmap(DashboardIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
    return SvgRender::pixmap(svg(icon, color), size, devicePixelRatio);
}

QIcon icon(DashboardIcon which, const QColor& color, int size) { return SvgRender::icon(svg(which, color), size); }

QPixmap appLogo(int size, qreal devicePixelRatio) {
    return SvgRender::painted(size, devicePixelRatio, [](QPainter& p, int px) {
        // From here on everything is drawn in the units of a 24 × 24 grid; a 48 px mark is scaled
        // by 2, so the square below runs from 1 to 47 px.
        p.scale(px / 24.0, px / 24.0);
        // A rounded mark in the brand's blue-to-teal with a white leaf.
        QLinearGradient gradient(0, 0, 24, 24);
        gradient.setColorAt(0, QColor(0xFF245DC1));
        gradient.setColorAt(1, QColor(0xFF146C68));
        // Square and leaf are fills without an outline; a pen is set again for the vein.
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 6, 6);
        QPainterPath leaf;
        // Two curves, from the lower left tip to the upper right one and back to the starting
        // point, so the outline closes by itself.
        leaf.moveTo(6.5, 17.5);
        leaf.cubicTo(6.0, 10.5, 10.5, 6.0, 18.0, 6.0);
        leaf.cubicTo(18.0, 13.5, 13.5, 18.0, 6.5, 17.5);
        p.setBrush(Qt::white);
        p.drawPath(leaf);
        // The pen's width is in grid units too, so the vein grows with the mark: 1.1 becomes 2.2
        // px at 48 px. It is drawn after the leaf because it lies on top of it.
        QPen vein(QColor(0xFF1E6FA0), 1.1);
        vein.setCapStyle(Qt::RoundCap);
        p.setPen(vein);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(7.5, 16.5), QPointF(14.5, 9.5));
    });
}

}  // namespace DashboardIcons
