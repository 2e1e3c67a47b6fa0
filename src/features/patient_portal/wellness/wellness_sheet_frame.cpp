/*
 * Builds the common pieces of the wellness sheets as ready-styled Qt widgets. A sheet calls body
 * once and adds its header, figures, sliders, boxes and buttons to the layout it returns. The
 * functions keep no state, and each widget belongs to the parent passed in until a layout or
 * another parent takes it over. Object names do double duty, since several style sheets select
 * their widget by that name.
 */
#include "features/patient_portal/wellness/wellness_sheet_frame.h"

#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace WellnessSheetFrame {

// The sheet must not have a layout yet, because this installs one. The returned layout is that of
// the inner scrolled widget; sheet->layout() is the outer one, which holds only the scroll area.
QVBoxLayout* body(QWidget* sheet) {
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("wellnessSheetScroll"));
    // Lets the inner widget follow the width of the view, so that long labels wrap. With the
    // horizontal bar off, wider content could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("wellnessSheetBody"));
    // Limited to this object name, so the white does not carry over to the child widgets.
    inner->setStyleSheet(QStringLiteral("QWidget#wellnessSheetBody { background: white; }"));
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(24, 4, 24, 20);
    layout->setSpacing(14);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return layout;
}

QLabel* label(const QString& text, int pointSize, bool bold, const QColor& color, QWidget* parent, const QString& objectName) {
    auto* l = new QLabel(text, parent);
    // Shows the text literally; otherwise Qt would guess, and text that looks like markup would be
    // rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // font() gives a copy, so the changes count only once it is set back on the label.
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::cssColor(color)));
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    return l;
}

// Overwrites value with a new, empty label. The column owns that label, so the caller's pointer is
// good only as long as the column lives.
QWidget* figureColumn(QLabel*& value, int valuePointSize, const QString& caption, const QColor& ink, const QColor& muted,
                      QWidget* parent, const QString& objectName) {
    auto* column = new QWidget(parent);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    value = label(QString(), valuePointSize, true, ink, column, objectName);
    value->setAlignment(Qt::AlignCenter);
    auto* c = label(caption, 9, false, muted, column);
    c->setAlignment(Qt::AlignCenter);
    v->addWidget(value);
    v->addWidget(c);
    return column;
}

// The prefix keeps object names apart between sheets: "bmi" would give bmiTitle, bmiSubtitle and
// bmiClose. The caller still has to add the returned row to a layout.
QWidget* header(QWidget* sheet, const QIcon& icon, const QColor& tile, const QString& title, const QString& subtitle,
                const QString& objectPrefix) {
    auto* row = new QWidget(sheet);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* badge = new QLabel(row);
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    // A 26 pixel symbol in the 48 pixel tile leaves 11 pixels on each side.
    badge->setPixmap(icon.pixmap(26, 26));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(AppTheme::cssColor(tile)));
    h->addWidget(badge);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(label(title, 15, true, QColor(0xFF0F172A), row, objectPrefix + QStringLiteral("Title")));
    titles->addWidget(label(subtitle, 10, false, QColor(0xFF64748B), row, objectPrefix + QStringLiteral("Subtitle")));
    // The stretch gives the titles all spare width, which pushes the close button to the right
    // edge.
    h->addLayout(titles, 1);
    auto* close = new QToolButton(row);
    close->setObjectName(objectPrefix + QStringLiteral("Close"));
    close->setIcon(MaterialIcons::icon(u"close", QColor(0xFF475569), 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::StrongFocus);
    // Using sheet as the context object ends the connection when the sheet is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(close, &QToolButton::clicked, sheet, [sheet] { BottomSheet::close(sheet); });
    h->addWidget(close, 0, Qt::AlignTop);
    return row;
}

// Arrow keys move by 1. A new slider stands at 0, and setRange moves that to the nearest allowed
// value, so a range of 100 to 220 starts at 100 until the caller sets another.
QSlider* slider(int minimum, int maximum, int pageStep, const QColor& color, const QString& accessibleName, QWidget* parent,
                const QString& objectName) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(objectName);
    s->setRange(minimum, maximum);
    s->setSingleStep(1);
    s->setPageStep(pageStep);
    s->setFocusPolicy(Qt::StrongFocus);
    s->setAccessibleName(accessibleName);
    const QString c = AppTheme::cssColor(color);
    // The negative margin lets the handle reach 7 pixels above and below the 6 pixel groove. That
    // makes 20 pixels, which fits the minimum height of 26. One arg call fills both places marked
    // %1.
    s->setStyleSheet(QStringLiteral("QSlider { background: transparent; border: none; min-height: 26px; }"
                                    "QSlider::groove:horizontal { height: 6px; background: #E2E8F0; border-radius: 3px; }"
                                    "QSlider::sub-page:horizontal { background: %1; border-radius: 3px; }"
                                    "QSlider::handle:horizontal { background: %1; width: 18px; margin: -7px 0; border-radius: 9px;"
                                    " border: 2px solid white; }"
                                    "QSlider::handle:horizontal:focus { border: 2px solid #0F172A; }")
                         .arg(c));
    return s;
}

// objectName must not be empty, as every rule selects the button by it. It also has to be usable
// as a style sheet identifier, so no spaces.
QPushButton* filledButton(const QString& text, const QColor& color, QWidget* parent, const QString& objectName) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; color: white; border: none; border-radius: 14px;"
                                    " font-weight: bold; padding: 12px 22px; min-height: 22px; }"
                                    "QPushButton#%1:hover { background: %3; }"
                                    "QPushButton#%1:disabled { background: #CBD5E1; color: #64748B; }")
                         .arg(objectName, AppTheme::cssColor(color), AppTheme::cssColor(color.darker(112))));
    return b;
}

QWidget* tintedBox(const QColor& color, QWidget* parent, const QString& objectName, bool bordered) {
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    // Makes a plain QWidget paint the background given in its style sheet.
    box->setAttribute(Qt::WA_StyledBackground, true);
    QColor fill = color;
    // Fill and edge are separate copies of the colour at 8% and 35% opacity, so the border stands
    // out from the faint fill.
    fill.setAlphaF(0.08);
    QColor edge = color;
    edge.setAlphaF(0.35);
    box->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-radius: 18px; %3 }")
                           .arg(objectName, AppTheme::cssColor(fill),
                                bordered ? QStringLiteral("border: 1px solid %1;").arg(AppTheme::cssColor(edge)) : QString()));
    return box;
}

}  // namespace WellnessSheetFrame
