/*
 * Turns a PortalIcon and a colour into a pixmap or a QIcon. body() picks the shapes of the symbol
 * as a piece of SVG, svg() has SvgRender::outlineSvg() make a whole document of them in the
 * colour, and the two public functions pass that document on to be drawn. Nothing is kept between
 * calls, so each call builds its SVG text anew.
 */
#include "features/patient_portal/presentation/portal_icons.h"

#include "core/widgets/svg_render.h"

namespace {

// Returns the inner elements without an svg root. The drawings share a grid of about 24 units
// centred on 12; the roof of the house, for instance, runs from x 3.5 to 20.5. A new symbol has to
// keep to that grid to match the others in size. Raw strings spare the escaping of the quotes, but
// a fragment must not contain a closing bracket followed directly by a quote.
const char* body(PortalIcon icon) {
    switch (icon) {
    case PortalIcon::House:
        return R"(<path d="M3.5 11L12 4l8.5 7"/><path d="M5.5 9.5v10h13v-10"/><path d="M10 19.5v-5h4v5"/>)";
    case PortalIcon::MedicalServices:
        return R"(<rect x="3" y="7" width="18" height="13" rx="2"/><path d="M9 7V4.5h6V7"/><path d="M12 10.5v6M9 13.5h6"/>)";
    case PortalIcon::Pharmacy:
        return R"(<rect x="4.5" y="3.5" width="15" height="4" rx="1"/><path d="M5.5 7.5v12a1 1 0 0 0 1 1h11a1 1 0 0 0 1-1v-12"/><path d="M12 11v6M9 14h6"/>)";
    case PortalIcon::Heart:
        return R"(<path d="M12 20s-7.5-4.6-8.5-9.6C2.8 6.9 5 4.5 7.7 4.5c1.8 0 3.2 1 4.3 2.6 1.1-1.6 2.5-2.6 4.3-2.6 2.7 0 4.9 2.4 4.2 5.9C19.5 15.4 12 20 12 20z"/>)";
    case PortalIcon::Cart:
        return R"(<path d="M2.5 4h2.5l2.2 10.5h10.6l2-7.5H6"/><circle cx="9" cy="19" r="1.5"/><circle cx="17" cy="19" r="1.5"/>)";
    case PortalIcon::Video:
        return R"(<rect x="2.5" y="6" width="13" height="12" rx="2.5"/><path d="M15.5 10.5l6-3.5v10l-6-3.5z"/>)";
    case PortalIcon::Document:
        return R"(<path d="M6 3h8l4.5 4.5V21H6z"/><path d="M14 3v4.5h4.5"/><path d="M9 12h6M9 15.5h6M9 19h3.5"/>)";
    case PortalIcon::Restaurant:
        return R"(<path d="M6.5 3v7a2 2 0 0 0 4 0V3"/><path d="M8.5 10v11"/><path d="M17 21V3c-2 1.2-3 4-3 7v3h3"/>)";
    case PortalIcon::GiftCard:
        return R"(<rect x="3" y="8" width="18" height="4" rx="1"/><path d="M5 12v8.5h14V12"/><path d="M12 8v12.5"/><path d="M12 8c-1.5-3.5-5.5-4-5.5-1.5S12 8 12 8zM12 8c1.5-3.5 5.5-4 5.5-1.5S12 8 12 8z"/>)";
    case PortalIcon::Family:
        return R"(<circle cx="7.5" cy="6.5" r="2.5"/><circle cx="16.5" cy="6.5" r="2.5"/><circle cx="12" cy="13" r="2"/><path d="M3.5 20v-5.5c0-2 1.6-3.5 4-3.5 1 0 1.8.2 2.5.7"/><path d="M20.5 20v-5.5c0-2-1.6-3.5-4-3.5-1 0-1.8.2-2.5.7"/><path d="M8.5 20.5c0-2.2 1.5-3.7 3.5-3.7s3.5 1.5 3.5 3.7"/>)";
    case PortalIcon::Box:
        return R"(<path d="M3.5 7.5L12 3.5l8.5 4v9L12 20.5l-8.5-4z"/><path d="M3.5 7.5L12 11.5l8.5-4"/><path d="M12 11.5v9"/>)";
    // The torn lower edge is six relative steps whose widths add up to 13, from x 5.5 to 18.5, and
    // whose heights cancel out. A changed step has to be balanced by another, or the right side no
    // longer stands upright.
    case PortalIcon::Receipt:
        return R"(<path d="M5.5 2.5v19l2.2-1.5 2.1 1.5 2.2-1.5 2.2 1.5 2.1-1.5 2.2 1.5v-19z"/><path d="M9 7.5h6M9 11h6M9 14.5h4"/>)";
    case PortalIcon::SupportAgent:
        return R"(<path d="M4.5 13v-1.5a7.5 7.5 0 0 1 15 0V13"/><rect x="3" y="12" width="4" height="6" rx="1.5"/><rect x="17" y="12" width="4" height="6" rx="1.5"/><path d="M19 18c0 2-2 3-5 3h-1.5"/>)";
    case PortalIcon::LocationPin:
        return R"(<path d="M12 21s-6.5-6-6.5-11a6.5 6.5 0 0 1 13 0c0 5-6.5 11-6.5 11z"/><circle cx="12" cy="10" r="2.5"/>)";
    case PortalIcon::Person:
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5c0-4 3.4-6.5 7.5-6.5s7.5 2.5 7.5 6.5"/>)";
    case PortalIcon::PersonCircle:
        return R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="10" r="3"/><path d="M6.5 18.3c1.2-2 3.2-3.1 5.5-3.1s4.3 1.1 5.5 3.1"/>)";
    case PortalIcon::Download:
        return R"(<path d="M12 3.5v11"/><path d="M7.5 10.5L12 15l4.5-4.5"/><path d="M4.5 19.5h15"/>)";
    case PortalIcon::More:
        return R"(<circle class="F" cx="5.5" cy="12" r="1.7"/><circle class="F" cx="12" cy="12" r="1.7"/><circle class="F" cx="18.5" cy="12" r="1.7"/>)";
    case PortalIcon::Logout:
        return R"(<path d="M9.5 20.5h-4a2 2 0 0 1-2-2v-13a2 2 0 0 1 2-2h4"/><path d="M16 16.5l4.5-4.5L16 7.5"/><path d="M20.5 12H9.5"/>)";
    case PortalIcon::Hospital:
        return R"(<rect x="4" y="3.5" width="16" height="17" rx="2"/><path d="M12 7.5v6M9 10.5h6"/><path d="M10 20.5v-3.5h4v3.5"/>)";
    // The points mirror each other about x 12, such as 17.4 and 6.6 at the feet, so an edit on one
    // side needs its counterpart on the other.
    case PortalIcon::Star:
        return R"(<path class="F" d="M12 3.2l2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 17l-5.4 2.9 1.1-6.1-4.5-4.2 6.1-.8z"/>)";
    // The two lines start and end on the rims of the circles, not at their centres, since an
    // outline drawing would show them inside the circles.
    case PortalIcon::Share:
        return R"(<circle cx="18" cy="5.5" r="2.5"/><circle cx="6" cy="12" r="2.5"/><circle cx="18" cy="18.5" r="2.5"/><path d="M8.2 10.8l7.6-4.1M8.2 13.2l7.6 4.1"/>)";
    // The sheet behind is an open path that stops at the front sheet's edges, at (15.5, 8.5) and
    // (8.5, 15.5), so no line of it shows through the front one.
    case PortalIcon::Copy:
        return R"(<rect x="8.5" y="8.5" width="12" height="12" rx="2"/><path d="M15.5 8.5V5.5a2 2 0 0 0-2-2h-8a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h3"/>)";
    case PortalIcon::Group:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"/><circle cx="17" cy="9" r="2.5"/><path d="M16.8 14.1c2.8.3 4.7 2.4 4.7 5.4"/>)";
    // Lower-case l takes relative steps: from (9.5, 6) to (15.5, 12) and back to (9.5, 18).
    case PortalIcon::ChevronRight:
        return R"(<path d="M9.5 6l6 6-6 6"/>)";
    case PortalIcon::Save:
        return R"(<path d="M4.5 3.5h12l3 3v14h-15z"/><path d="M8 3.5v5h7v-5"/><rect x="8" y="13" width="8" height="7.5"/>)";
    case PortalIcon::Language:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18"/><path d="M12 3c2.5 2.5 3.5 5.5 3.5 9s-1 6.5-3.5 9c-2.5-2.5-3.5-5.5-3.5-9s1-6.5 3.5-9z"/>)";
    case PortalIcon::ContactPhone:
        return R"(<rect x="2.5" y="5" width="19" height="14" rx="2"/><circle cx="8.5" cy="10.5" r="2"/><path d="M5.5 16c.4-1.5 1.6-2.4 3-2.4s2.6.9 3 2.4"/><path d="M14.5 9.5h4M14.5 13h4"/>)";
    case PortalIcon::Gender:
        return R"(<circle cx="10" cy="14" r="5"/><path d="M13.5 10.5l6-6M15 4.5h4.5V9"/>)";
    case PortalIcon::Mail:
        return R"(<rect x="3" y="5.5" width="18" height="13" rx="2"/><path d="M3.5 7l8.5 6 8.5-6"/>)";
    case PortalIcon::Phone:
        return R"(<rect x="6.5" y="2.5" width="11" height="19" rx="2.5"/><path d="M10.5 18.5h3"/>)";
    case PortalIcon::Lock:
        return R"(<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3"/>)";
    case PortalIcon::Shield:
        return R"(<path d="M12 3l7.5 3v5.5c0 4.5-3.2 8.2-7.5 9.5-4.3-1.3-7.5-5-7.5-9.5V6z"/><path d="M8.8 12l2.2 2.2 4.2-4.4"/>)";
    case PortalIcon::Verified:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.2l2.7 2.7L16.2 9.4"/>)";
    }
    // Reached by a value that has no case above. The result is then an empty set of shapes rather
    // than a null pointer.
    return "";
}

// The colour goes into the SVG text itself, so a symbol in another colour, for a changed theme
// say, has to be made again.
QByteArray svg(PortalIcon icon, const QColor& color) { return SvgRender::outlineSvg(body(icon), color); }

}  // namespace

namespace PortalIcons {

// The caller passes the pixel ratio of the screen it draws for, as a pixmap is made for one ratio.
QPixmap pixmap(PortalIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
    return SvgRender::pixmap(svg(icon, color), size, devicePixelRatio);
}

// Takes no pixel ratio, unlike pixmap(); just the size goes on to SvgRender::icon().
QIcon icon(PortalIcon which, const QColor& color, int size) { return SvgRender::icon(svg(which, color), size); }

}  // namespace PortalIcons
