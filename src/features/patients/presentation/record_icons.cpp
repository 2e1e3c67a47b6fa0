/*
 * Turns a RecordIcon value into a picture in the caller's colour. The lookup gives the bare SVG
 * shapes, SvgRender::outlineSvg combines them with the colour, and SvgRender draws the result as a
 * pixmap or an icon; the label is built on the pixmap. Nothing is stored here, so the colour is
 * fixed when the picture is made and a theme change needs a new call.
 */
#include "features/patients/presentation/record_icons.h"

#include "core/widgets/svg_render.h"

#include <QLabel>

namespace {

// The fragments have no svg root and no colour of their own, so they are of use only after
// outlineSvg. They are string literals, so the returned pointer stays valid for the whole run and
// nobody frees it. The switch has no default, which lets a compiler warn when a new enumerator has
// no drawing. Raw strings keep the attribute quotes unescaped.
const char* body(RecordIcon icon) {
    switch (icon) {
    case RecordIcon::Add:
        // Capital letters are absolute positions and small ones are steps: from (12,5) 14 down to
        // (12,19), then from (5,12) 14 across to (19,12), a cross centred on (12,12).
        return R"(<path d="M12 5v14M5 12h14"/>)";
    case RecordIcon::AddCircle:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 8v8M8 12h8"/>)";
    case RecordIcon::ArrowDropDown:
        return R"(<path class="F" d="M7 10l5 5 5-5z"/>)";
    case RecordIcon::Bolt:
        return R"(<path d="M13 2.5L5 13.5h6l-1 8 8-11h-6z"/>)";
    case RecordIcon::Check:
        return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case RecordIcon::ChevronRight:
        return R"(<path d="M9.5 6l6 6-6 6"/>)";
    case RecordIcon::Clock:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)";
    case RecordIcon::ContactPhone:
        // The two waves on the right run from y 9.5 to 14.5 and from y 8 to 16, so both are
        // centred on the middle line at 12.
        return R"(<rect x="2.5" y="5" width="19" height="14" rx="2.5"/><circle cx="8.5" cy="10.5" r="2"/><path d="M5.5 15.8c.6-1.5 1.7-2.2 3-2.2s2.4.7 3 2.2"/><path d="M15 9.5c1 1.5 1 3.5 0 5M17.5 8c2 2.3 2 5.7 0 8"/>)";
    case RecordIcon::Copy:
        return R"(<rect x="8.5" y="8.5" width="11.5" height="12" rx="2"/><path d="M15.5 5.5V5a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8.5a2 2 0 0 0 2 2h.5"/>)";
    case RecordIcon::Delete:
        return R"(<path d="M4.5 6.5h15"/><path d="M9.5 6.5V4h5v2.5"/><path d="M6.5 6.5l1 14h9l1-14"/><path d="M10.3 10.5v6.5M13.7 10.5v6.5"/>)";
    case RecordIcon::EditNote:
        return R"(<path d="M4 6h11M4 10.5h11M4 15h6"/><path d="M13 20h2.5l6-6-2.5-2.5-6 6z"/>)";
    case RecordIcon::Family:
        return R"(<circle cx="8" cy="7.5" r="2.6"/><circle cx="16.5" cy="8.5" r="2.2"/><path d="M3.5 19.5c0-3.3 2-5.5 4.5-5.5s4.5 2.2 4.5 5.5"/><path d="M13.5 14.8c.9-.9 1.9-1.3 3-1.3 2.2 0 4 1.9 4 5"/>)";
    case RecordIcon::Gauge:
        // The arc's ends are 17 apart, twice its radius of 8.5, so it is exactly a half circle
        // around (12,17). The needle starts at that point and the hub is drawn on it, so the three
        // have to move together.
        return R"(<path d="M3.5 17a8.5 8.5 0 1 1 17 0"/><path d="M12 17l4-5"/><circle class="F" cx="12" cy="17" r="1.5"/>)";
    case RecordIcon::History:
        // The arc runs anticlockwise from (4,12) round to (6.3,6.3), about 315 degrees, and leaves
        // a gap at the upper left where the arrow's corner sits.
        return R"(<path d="M4 12a8 8 0 1 0 2.3-5.7"/><path d="M4 3.5V8h4.5"/><path d="M12 8v4.5l3 1.8"/>)";
    case RecordIcon::Info:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5"/><circle class="F" cx="12" cy="7.8" r="1.2"/>)";
    case RecordIcon::Link:
        return R"(<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>)";
    case RecordIcon::Notes:
        return R"(<rect x="4.5" y="3" width="15" height="18" rx="2"/><path d="M8 8h8M8 12h8M8 16h5"/>)";
    case RecordIcon::Pharmacy:
        return R"(<rect x="4" y="4" width="16" height="16" rx="3"/><path d="M12 8v8M8 12h8"/>)";
    case RecordIcon::Play:
        return R"(<circle cx="12" cy="12" r="9"/><path class="F" d="M10 8.5v7l5.5-3.5z"/>)";
    case RecordIcon::PointingHand:
        return R"(<path d="M9 11V4.5a1.5 1.5 0 0 1 3 0V11"/><path d="M12 10.5a1.5 1.5 0 0 1 3 0V12"/><path d="M15 11.5a1.5 1.5 0 0 1 3 0v3.5a6 6 0 0 1-6 6h-1a5 5 0 0 1-4.2-2.3L4.5 15a1.4 1.4 0 0 1 2.3-1.6L9 15.5"/>)";
    case RecordIcon::ProblemReport:
        return R"(<path d="M4.5 20.5V4h12l-1.8 4 1.8 4h-12"/><path d="M10.5 6.5v2.5"/><circle class="F" cx="10.5" cy="10.6" r=".9"/>)";
    case RecordIcon::Receipt:
        return R"(<path d="M6 3h12v18l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5L6 21z"/><path d="M9 8h6M9 12h6M9 16h3"/>)";
    case RecordIcon::Repeat:
        return R"(<path d="M4 11V9a3 3 0 0 1 3-3h12"/><path d="M16 3l3 3-3 3"/><path d="M20 13v2a3 3 0 0 1-3 3H5"/><path d="M8 21l-3-3 3-3"/>)";
    case RecordIcon::Ruler:
        return R"(<rect x="2.5" y="8" width="19" height="8" rx="1.5"/><path d="M6.5 8v3M10 8v4M13.5 8v3M17 8v4"/>)";
    case RecordIcon::Save:
        return R"(<path d="M5 3.5h11l3.5 3.5v12a1.5 1.5 0 0 1-1.5 1.5H5A1.5 1.5 0 0 1 3.5 19V5A1.5 1.5 0 0 1 5 3.5z"/><path d="M7.5 3.5v5h8v-5"/><rect x="7.5" y="13" width="9" height="7.5"/>)";
    case RecordIcon::Search:
        return R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5l5 5"/>)";
    case RecordIcon::PersonSearch:
        return R"(<circle cx="9" cy="7.5" r="3.5"/><path d="M2.5 20c0-3.8 2.9-6.5 6.5-6.5 1 0 1.9.2 2.7.6"/><circle cx="16.5" cy="16" r="3"/><path d="M18.7 18.2L21 20.5"/>)";
    case RecordIcon::SendToPhone:
        return R"(<rect x="6" y="2.5" width="11" height="19" rx="2"/><path d="M10 18.5h3"/><path d="M14 9.5h7M18.5 7l2.5 2.5-2.5 2.5"/>)";
    case RecordIcon::Speed:
        // Here the ends are 15.6 apart with the same radius of 8.5, and the large-arc flag picks
        // the longer way round. That puts the centre near (12,14.1), close to the hub at y 14, and
        // makes the dial more than a half circle.
        return R"(<path d="M4.2 17.5A8.5 8.5 0 1 1 19.8 17.5"/><path d="M12 14l4.5-4.5"/><circle class="F" cx="12" cy="14" r="1.6"/><path d="M6.5 12.5h1.5M12 6.5V8M16.5 12.5H18"/>)";
    case RecordIcon::Store:
        return R"(<path d="M4 9.5V20h16V9.5"/><path d="M3 9.5l1.5-5.5h15L21 9.5c0 1.5-1.2 2.5-2.5 2.5S16 11 16 9.5c0 1.5-1.5 2.5-2 2.5s-2-1-2-2.5c0 1.5-1.5 2.5-2 2.5s-2-1-2-2.5c0 1.5-1.2 2.5-2.5 2.5S3 11 3 9.5z"/><path d="M10 20v-5h4v5"/>)";
    case RecordIcon::TimeLapse:
        // The wedge starts at the top, (12,6.5), and ends at (15.9,15.9), 45 degrees below the
        // horizontal. That is 135 degrees, or three eighths of the dial.
        return R"(<circle cx="12" cy="12" r="9"/><path class="F" d="M12 6.5a5.5 5.5 0 0 1 3.9 9.4L12 12z"/>)";
    case RecordIcon::TrendDown:
        return R"(<path d="M3 7l6.5 6.5 4-4L21 17"/><path d="M21 11.5V17h-5.5"/>)";
    case RecordIcon::TrendUp:
        // The mirror image of TrendDown about y 12: each height is 24 minus the other's, such as
        // 17 for 7 and 10.5 for 13.5. A change to one needs the same change in the other.
        return R"(<path d="M3 17l6.5-6.5 4 4L21 7"/><path d="M21 12.5V7h-5.5"/>)";
    case RecordIcon::Unlock:
        return R"(<rect x="5" y="10" width="14" height="11" rx="2.5"/><path d="M8 10V7a4 4 0 0 1 7.7-1.5"/><path d="M12 14.5v2.5"/>)";
    case RecordIcon::Video:
        return R"(<rect x="2.5" y="6" width="13" height="12" rx="2"/><path d="M15.5 10.5l6-3.5v10l-6-3.5"/>)";
    case RecordIcon::Weight:
        return R"(<rect x="3.5" y="3.5" width="17" height="17" rx="4"/><path d="M8 9.5a5.5 5.5 0 0 1 8 0l-2.5 2.5a2 2 0 0 0-3 0z"/>)";
    }
    // Reached only by a value outside the enumerators, such as one cast from a number. The result
    // is then an empty drawing, not a null pointer.
    return "";
}

}  // namespace

namespace RecordIcons {

QPixmap pixmap(RecordIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
    return SvgRender::pixmap(SvgRender::outlineSvg(body(icon), color), size, devicePixelRatio);
}

QIcon icon(RecordIcon which, const QColor& color, int size) {
    return SvgRender::icon(SvgRender::outlineSvg(body(which), color), size);
}

// Uses the default pixel ratio of pixmap. The fixed size stops a layout from stretching the label,
// and its own style keeps the backgrounds and borders of surrounding style rules off the icon.
// Without a parent the caller owns it.
QLabel* label(RecordIcon icon, const QColor& color, int size, QWidget* parent) {
    auto* out = new QLabel(parent);
    out->setPixmap(pixmap(icon, color, size));
    out->setFixedSize(size, size);
    out->setAttribute(Qt::WA_TranslucentBackground);
    out->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return out;
}

}  // namespace RecordIcons
