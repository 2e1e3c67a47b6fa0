/*
 * Turns an icon value and a colour into something a screen can show. body() picks the markup for
 * the icon, svg() has it wrapped and coloured, and pixmap() and icon() render that document, while
 * label() puts a finished pixmap into a widget. Nothing is cached here, so each call builds and
 * renders its SVG again. The colour is fixed at that moment: a change of theme needs a new
 * picture.
 */
#include "core/widgets/line_icons.h"

#include "core/widgets/svg_render.h"

#include <QLabel>

namespace {

// Outlines on a 24 × 24 grid (SvgRender::outlineSvg strokes them; "F" marks filled shapes).
const char* body(LineIcon icon) {
    // There is no default case, so a compiler that checks enum switches can point out an icon
    // without an outline. Each outline is a raw string, which lets the SVG quotes stand unescaped;
    // the markup must not contain a closing parenthesis directly followed by a quote, as that ends
    // the literal.
    switch (icon) {
    case LineIcon::Apple:
        return R"(<path class="F" d="M16.4 12.7c0-2.4 2-3.5 2-3.6-1.1-1.6-2.8-1.8-3.4-1.8-1.4-.1-2.8.9-3.5.9s-1.8-.9-3-.8c-1.5 0-3 .9-3.8 2.3-1.6 2.8-.4 7 1.2 9.3.8 1.1 1.7 2.4 2.9 2.3 1.2 0 1.6-.7 3-.7s1.8.7 3 .7c1.3 0 2.1-1.1 2.8-2.3.9-1.3 1.3-2.6 1.3-2.6s-2.5-1-2.5-3.7zM14.2 5.7c.6-.8 1.1-1.9 1-3-.9 0-2.1.6-2.7 1.4-.6.7-1.1 1.8-1 2.9 1 .1 2.1-.5 2.7-1.3z"/>)";
    case LineIcon::ArrowBack:
        // Lower-case path letters are relative to the current point, capitals are absolute. The
        // head runs from (10,6) to (4,12) to (10,18), so its tip lies on the shaft's left end at x
        // 4.
        return R"(<path d="M20 12H4"/><path d="M10 6l-6 6 6 6"/>)";
    case LineIcon::ArrowForward:
        return R"(<path d="M4 12h16"/><path d="M14 6l6 6-6 6"/>)";
    case LineIcon::Battery:
        // Stroked and filled shapes can be mixed in one icon: the case and its cap are lines, and
        // only the bolt carries the fill class.
        return R"(<rect x="7" y="4" width="10" height="17.5" rx="2"/><path d="M10 2.5h4"/><path class="F" d="M12.8 8l-3.3 5h2.6l-.9 4 3.3-5h-2.6z"/>)";
    case LineIcon::Bell:
        return R"(<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z"/><path d="M10 21a2 2 0 0 0 4 0"/>)";
    case LineIcon::Book:
        return R"(<path d="M4.5 5A2 2 0 0 1 6.5 3h13v14h-13a2 2 0 0 0-2 2z"/><path d="M4.5 19a2 2 0 0 0 2 2h13v-4"/><path d="M9 7.5h6.5"/>)";
    case LineIcon::Bulb:
        return R"(<path d="M9.5 18h5M10.5 21h3"/><path d="M12 3a6 6 0 0 0-3.6 10.8c.7.6 1.1 1.3 1.1 2.1v.1h5v-.1c0-.8.4-1.5 1.1-2.1A6 6 0 0 0 12 3z"/>)";
    case LineIcon::Cake:
        return R"(<path d="M3.5 21h17"/><rect x="5" y="12" width="14" height="9" rx="2"/><path d="M5 16c2 1.5 3.5 1.5 5 0s3.5-1.5 5 0 3 1.5 4 0"/><path d="M12 12V9"/><path class="F" d="M12 3c1.1 1.3 1.7 2.2 1.7 3a1.7 1.7 0 0 1-3.4 0c0-.8.6-1.7 1.7-3z"/>)";
    case LineIcon::Calendar:
        // The frame spans x 3.5 to 20.5, and the rule at y 10 has the same width of 17, so it ends
        // on both sides. The rings run from y 3 to 7 across the top edge at y 5.
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2.5"/><path d="M3.5 10h17"/><path d="M8 3v4M16 3v4"/>)";
    case LineIcon::Chat:
        return R"(<path d="M20.5 11.5a8.5 8 0 0 1-12.3 7.2L3.5 20l1.4-4A8.5 8 0 1 1 20.5 11.5z"/><path d="M9 10.5c.5 1.8 2 3.3 4 4"/>)";
    case LineIcon::CheckCircle:
        // Radius 9 around (12,12) reaches from 3 to 21, which leaves 3 units on each side for the
        // stroke.
        return R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.5l2.8 2.8 5.7-5.8"/>)";
    case LineIcon::Checklist:
        return R"(<path d="M3.5 6.5l1.7 1.7 3.3-3.3"/><path d="M3.5 13.5l1.7 1.7 3.3-3.3"/><path d="M12 7h8.5M12 14h8.5M12 20h8.5"/><circle class="F" cx="5.5" cy="20" r="1.3"/>)";
    case LineIcon::City:
        return R"(<path d="M2.5 21h19"/><path d="M4 21V10h7v11"/><path d="M11 21V4h9v17"/><path d="M14 8h3M14 12h3M14 16h3M6.5 14h2M6.5 17.5h2"/>)";
    case LineIcon::ClockLock:
        // The clock's arc takes the long way from (20.5,11.5) over the top and left to (11.5,20).
        // The lower right stays open for the lock, whose body starts at (15,16.5).
        return R"(<path d="M20.5 11.5a8.5 8.5 0 1 0-9 8.5"/><path d="M12 7v5l2.5 1.5"/><rect x="15" y="16.5" width="7" height="5" rx="1.2"/><path d="M16.8 16.5v-1.2a1.7 1.7 0 0 1 3.4 0v1.2"/>)";
    case LineIcon::Close:
        return R"(<path d="M6 6l12 12M18 6L6 18"/>)";
    case LineIcon::Desktop:
        return R"(<rect x="2.5" y="4" width="19" height="13" rx="2"/><path d="M2.5 8h19"/><path d="M8.5 21h7M12 17v4"/>)";
    case LineIcon::Download:
        return R"(<path d="M12 3.5v11.5"/><path d="M7 10.5l5 5 5-5"/><path d="M5 20.5h14"/>)";
    case LineIcon::Edit:
        return R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 7l4 4"/>)";
    case LineIcon::Error:
        // The stem ends at y 13 and the dot begins at 16.5 - 1.2 = 15.3, so a gap remains between
        // the two at small sizes.
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5"/><circle class="F" cx="12" cy="16.5" r="1.2"/>)";
    case LineIcon::Eye:
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)";
    case LineIcon::EyeOff:
        // The same outline as Eye plus a diagonal from (3.5,3.5) to (20.5,20.5). The shapes are
        // repeated, so a change to Eye has to be made here as well or the two jump when a button
        // toggles between them.
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/><path d="M3.5 3.5l17 17"/>)";
    case LineIcon::FileDownload:
        return R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/><path d="M12 11v6M9.5 14.5L12 17l2.5-2.5"/>)";
    case LineIcon::Fingerprint:
        return R"(<path d="M6.3 6.5a8 8 0 0 1 12.4 2.6"/><path d="M4.8 12.5c0-1.1.2-2.1.5-3"/><path d="M7.8 19.5A12 12 0 0 1 6.8 14a5.2 5.2 0 0 1 10.4 0"/><path d="M12 14c0 2.8.7 5 2 7"/><path d="M9.5 14a2.5 2.5 0 0 1 5 0c0 1.6.3 3 .9 4.3"/><path d="M17.3 17c.2 1 .5 1.9.9 2.7"/>)";
    case LineIcon::Gift:
        return R"(<rect x="3.5" y="8" width="17" height="4" rx="1"/><path d="M5 12v8.5h14V12"/><path d="M12 8v12.5"/><path d="M12 8C11 5 7 3.5 6.5 6S10 8 12 8zM12 8c1-3 5-4.5 5.5-2S14 8 12 8z"/>)";
    case LineIcon::Globe:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18"/><path d="M12 3c2.5 2.6 3.8 5.6 3.8 9s-1.3 6.4-3.8 9c-2.5-2.6-3.8-5.6-3.8-9S9.5 5.6 12 3z"/>)";
    case LineIcon::IdCard:
        return R"(<rect x="2.5" y="5" width="19" height="14" rx="2.5"/><circle cx="8.5" cy="10.5" r="2"/><path d="M5.5 15.8c.6-1.5 1.7-2.2 3-2.2s2.4.7 3 2.2"/><path d="M14 10h4.5M14 13.5h3"/>)";
    case LineIcon::Launch:
        // The diagonal ends at (15,9), which is also the corner of the arrow head drawn from
        // (10,9) to (15,14).
        return R"(<circle cx="12" cy="12" r="9"/><path d="M9 15l6-6M10 9h5v5"/>)";
    case LineIcon::Leaf:
        return R"(<path d="M4.5 19.5C4 11 9 5 20 4c-.5 11-6.5 16-15.5 15.5z"/><path d="M4.5 19.5L13 11"/>)";
    case LineIcon::Lock:
        // The shackle rises from (8,10) to y 7, crosses in a half circle of radius 4 to x 16 and
        // comes back down to y 10, the top edge of the body.
        return R"(<rect x="5" y="10" width="14" height="11" rx="2.5"/><path d="M8 10V7a4 4 0 0 1 8 0v3"/><path d="M12 14.5v2.5"/>)";
    case LineIcon::LockReset:
        return R"(<path d="M4 12a8 8 0 1 0 2.3-5.7"/><path d="M4 3.5V8h4.5"/><rect x="9.3" y="11" width="5.4" height="4.6" rx="1"/><path d="M10.5 11v-1a1.5 1.5 0 0 1 3 0v1"/>)";
    case LineIcon::Login:
        return R"(<path d="M14 4h4a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2h-4"/><path d="M10 16l4-4-4-4"/><path d="M14 12H3.5"/>)";
    case LineIcon::Mail:
        return R"(<rect x="3" y="5" width="18" height="14" rx="2.5"/><path d="M4 7l8 6 8-6"/>)";
    case LineIcon::Map:
        return R"(<path d="M9 4L3 6.5v13.5l6-2.5 6 2.5 6-2.5V4l-6 2.5z"/><path d="M9 4v13.5M15 6.5V20"/>)";
    case LineIcon::MedicalInfo:
        return R"(<rect x="5" y="4" width="14" height="17" rx="2"/><path d="M9 4V2.8h6V4"/><path d="M12 9v6M9 12h6"/>)";
    case LineIcon::MedicalServices:
        return R"(<rect x="3" y="7" width="18" height="13" rx="2.5"/><path d="M9 7V5a1.5 1.5 0 0 1 1.5-1.5h3A1.5 1.5 0 0 1 15 5v2"/><path d="M12 10.5v6M9 13.5h6"/>)";
    case LineIcon::OfflineBolt:
        return R"(<circle cx="12" cy="12" r="9"/><path class="F" d="M13 6.5L8.5 13H12l-1 4.5 4.5-6.5H12z"/>)";
    case LineIcon::OpenInNew:
        return R"(<path d="M19 13.5V19a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2h5.5"/><path d="M14 3h7v7"/><path d="M10 14L21 3"/>)";
    case LineIcon::Person:
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4 20.5c0-4 3.6-6 8-6s8 2 8 6"/>)";
    case LineIcon::PersonAdd:
        // The figure of Person moved left, with its head at x 10 instead of 12 and narrower
        // shoulders, to make room for the plus centred on (19,11).
        return R"(<circle cx="10" cy="8" r="4"/><path d="M3 20.5c0-4 3.2-6 7-6s7 2 7 6"/><path d="M19 8v6M16 11h6"/>)";
    case LineIcon::PersonOff:
        // Repeats Person and adds the slash, so both have to be edited together.
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4 20.5c0-4 3.6-6 8-6s8 2 8 6"/><path d="M3 3l18 18"/>)";
    case LineIcon::Phone:
        return R"(<rect x="6.5" y="2.5" width="11" height="19" rx="2.5"/><path d="M11 18.5h2"/>)";
    case LineIcon::Pin:
        // The round top and the inner circle share the centre (12,10), with radii 6.5 and 2.5.
        return R"(<path d="M12 21s-6.5-6-6.5-11a6.5 6.5 0 0 1 13 0C18.5 15 12 21 12 21z"/><circle cx="12" cy="10" r="2.5"/>)";
    case LineIcon::SwapVertical:
        return R"(<path d="M8 19V5M4.5 8.5L8 5l3.5 3.5"/><path d="M16 5v14M12.5 15.5L16 19l3.5-3.5"/>)";
    case LineIcon::Refresh:
        // The large-arc flag sends the circle the long way round from (20,12) to (17.7,6.3),
        // leaving the gap at the upper right where the arrow corner at (20,9) sits.
        return R"(<path d="M20 12a8 8 0 1 1-2.3-5.7"/><path d="M20 4v5h-5"/>)";
    case LineIcon::Robot:
        return R"(<rect x="4.5" y="8" width="15" height="11" rx="3"/><path d="M12 8V5"/><circle class="F" cx="12" cy="3.8" r="1.3"/><circle class="F" cx="9" cy="13" r="1.3"/><circle class="F" cx="15" cy="13" r="1.3"/><path d="M10 16.2h4"/><path d="M2.5 12.5v2.5M21.5 12.5v2.5"/>)";
    case LineIcon::School:
        return R"(<path d="M2 9l10-5 10 5-10 5z"/><path d="M6 11v5c0 1.5 2.7 3 6 3s6-1.5 6-3v-5"/><path d="M22 9v6"/>)";
    case LineIcon::Shield:
        return R"(<path d="M12 3l7.5 3v5.5c0 4.5-3.2 8.3-7.5 9.5-4.3-1.2-7.5-5-7.5-9.5V6z"/><path d="M8.8 12l2.2 2.2 4.2-4.4"/>)";
    case LineIcon::Sms:
        // The bubble spans x 4 to 21, so its middle is 12.5; the dots stand there and 4 units to
        // either side.
        return R"(<path d="M4.5 4.5h15A1.5 1.5 0 0 1 21 6v10a1.5 1.5 0 0 1-1.5 1.5H9l-5 3.5V6a1.5 1.5 0 0 1 1.5-1.5z"/><circle class="F" cx="8.5" cy="11" r="1.2"/><circle class="F" cx="12.5" cy="11" r="1.2"/><circle class="F" cx="16.5" cy="11" r="1.2"/>)";
    case LineIcon::Verified:
        // The tick is the one Shield uses, from (8.8,12) through (11,14.2) to (15.2,9.8).
        return R"(<path d="M12 2.5l2.4 1.8 3-.2.9 2.9 2.4 1.8-1 2.8 1 2.8-2.4 1.8-.9 2.9-3-.2-2.4 1.8-2.4-1.8-3 .2-.9-2.9-2.4-1.8 1-2.8-1-2.8 2.4-1.8.9-2.9 3 .2z"/><path d="M8.8 12l2.2 2.2 4.2-4.4"/>)";
    case LineIcon::Warning:
        return R"(<path d="M12 3.5L2.5 20h19z"/><path d="M12 10v4.5"/><circle class="F" cx="12" cy="17.3" r="1.2"/>)";
    }
    // Reached only by a value that is none of the cases; the caller then gets a document without
    // shapes of its own instead of a null pointer.
    return "";
}

}  // namespace

namespace LineIcons {

// The colour goes in while the document is made, so the outlines above carry none.
QByteArray svg(LineIcon icon, const QColor& color) { return SvgRender::outlineSvg(body(icon), color); }

QPixmap pixmap(LineIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
    return SvgRender::pixmap(svg(icon, color), size, devicePixelRatio);
}

QIcon icon(LineIcon which, const QColor& color, int size) { return SvgRender::icon(svg(which, color), size); }

// The caller owns the label when parent is null; otherwise the parent deletes it.
QLabel* label(LineIcon icon, const QColor& color, int size, QWidget* parent) {
    auto* out = new QLabel(parent);
    // No ratio is passed, so the default of 2.0 applies: a label of size 20 gets a picture of 40
    // device pixels a side.
    out->setPixmap(pixmap(icon, color, size));
    // Keeps a layout from stretching or squeezing the label around its picture.
    out->setFixedSize(size, size);
    // No style sheet of its own: a label draws no background or frame unless a sheet gives it one,
    // and one sheet per icon would be parsed and matched for every icon of a screen.
    out->setAttribute(Qt::WA_TranslucentBackground);
    return out;
}

}  // namespace LineIcons
