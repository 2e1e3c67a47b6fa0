/*
 * Shows case histories as a list of painted cards that open and close, with no widget per card.
 * The model turns JSON entries into ready-made texts and keeps one open flag per row. The delegate
 * uses walkCard() both to measure a card and to draw it, so row heights and contents follow the
 * same steps. The list view turns clicks on a card's header and key presses into toggles on the
 * model, whose change signal makes the view update the row. Margins and header geometry are shared
 * by painting, measuring and hit testing, so a change to one must hold for all three.
 */
#include "features/patients/presentation/case_history_model.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "features/patients/presentation/patient_case_history_sheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The card's place in its row: the list's own top and bottom space goes to the first and last
// rows, so that it scrolls with the cards.
constexpr int kListTop = 4;
// Takes the place of kCardGap below the last card; the other cards are followed by the gap.
constexpr int kListBottom = 8;
constexpr int kListRight = 4;
constexpr int kCardMargin = 4;
constexpr int kCardGap = 16;
constexpr int kBorder = 1;
constexpr int kRadius = 16;
constexpr int kHeaderPadX = 14;
constexpr int kHeaderPadY = 12;
constexpr int kIcon = 36;
constexpr int kArrow = 24;
constexpr int kDetailsPad = 16;
constexpr int kDetailsGap = 8;
// Used both for measuring and for drawing wrapped text. If the two differed, lines could break in
// other places than the height allows for.
constexpr int kTextWrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
const QColor kSlipTint(0xFFEFF6FF);

// The fonts the labels of the card had, some with letter spacing of their own.
QFont fontOf(const TextStyle& style, qreal letterSpacing = 0) {
    QFont f = AppTheme::sheetFont(style);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Read from the current theme each time one is created, so a theme change takes effect at the next
// measuring or painting without any cache to clear.
struct Fonts {
    QFont title = fontOf(AppTheme::current().text.titleSmall);
    QFont subtitle = fontOf(AppTheme::current().text.bodySmall);
    QFont heading = fontOf(AppTheme::current().text.labelMedium, 0.6);
    QFont body = fontOf(AppTheme::current().text.bodyMedium);
    QFont chip = fontOf(AppTheme::current().text.labelMedium);
    QFont note = fontOf(AppTheme::current().text.bodySmall);
    QFont slip = fontOf(AppTheme::current().text.labelLarge);
};

// The tallest of icon, arrow and the two text lines decides. With a title 18 high and a subtitle
// 15 high the texts need 18 + 2 + 15 = 35, the icon's 36 wins, and the header is 12 + 36 + 12 =
// 60.
int headerHeight() {
    const Fonts f;
    const int texts = QFontMetrics(f.title).height() + 2 + QFontMetrics(f.subtitle).height();
    return kHeaderPadY + std::max({kIcon, kArrow, texts}) + kHeaderPadY;
}

// How far a label in a styled box (a chip, the notes box) sets its text in from the box's padding.
int boxIndent(const QFont& font) { return QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2; }

// The rectangle is over a million pixels tall so that only the width limits the text. A width of
// zero or less is raised to 1 for very narrow views.
int wrappedHeight(const QFont& font, int width, const QString& text) {
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), kTextWrap, text).height();
}

// The card's box (inside the row's margins) for a row rectangle.
QRect cardBox(const QRect& rowRect, int row) {
    const int top = rowRect.top() + (row == 0 ? kListTop : 0) + kCardMargin;
    return {rowRect.left() + kCardMargin, top, rowRect.width() - 2 * kCardMargin - kListRight, 0};
}

// Walks the card from top to bottom inside `box` (its height is not used): with a painter it
// draws the contents, without one it only measures. Returns the card's height, border included.
int walkCard(QPainter* p, const QRect& box, const CaseHistoryRow& row, bool expanded, bool focused, qreal dpr) {
    const AppColors& c = AppTheme::current().colors;
    const Fonts f;
    const QRect inner = box.adjusted(kBorder, kBorder, -kBorder, 0);
    const QRect header(inner.left(), inner.top(), inner.width(), headerHeight());

    if (p) {
        // The ring is inset by one pixel so that its 2 pixel pen stays within the header.
        if (focused) {
            QPainterPath ring;
            ring.addRoundedRect(QRectF(header).adjusted(1, 1, -1, -1), 14, 14);
            p->setPen(QPen(c.primary, 2));
            p->drawPath(ring);
        }
        const QRect content = header.adjusted(kHeaderPadX, kHeaderPadY, -kHeaderPadX, -kHeaderPadY);
        const QRect circle(content.left(), content.top() + (content.height() - kIcon) / 2, kIcon, kIcon);
        QPainterPath disc;
        disc.addEllipse(QRectF(circle));
        p->fillPath(disc, c.primaryContainer);
        p->drawPixmap(circle.left() + (kIcon - 20) / 2, circle.top() + (kIcon - 20) / 2,
                      MaterialIcons::pixmap(u"medical_information", c.primary, 20, dpr));
        // QRect::right() is left + width - 1, hence the + 1 to place the arrow flush with the
        // padding. The same holds for circle.right() below and header.bottom() further down.
        const QRect arrow(content.right() - kArrow + 1, content.top() + (content.height() - kArrow) / 2, kArrow, kArrow);
        p->drawPixmap(arrow.topLeft(), MaterialIcons::pixmap(u"arrow_drop_down", c.onSurfaceVariant, kArrow, dpr));
        const int textLeft = circle.right() + 1 + 12;
        // What is left between icon and arrow, with 12 pixels of space on either side. On a very
        // narrow card it stops at 0 instead of going negative.
        const int textWidth = std::max(0, arrow.left() - 12 - textLeft);
        const QFontMetrics titleFm(f.title);
        const QFontMetrics subFm(f.subtitle);
        const int block = titleFm.height() + 2 + subFm.height();
        const int top = content.top() + (content.height() - block) / 2;
        p->setFont(f.title);
        p->setPen(c.onSurface);
        p->drawText(QRect(textLeft, top, textWidth, titleFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    titleFm.elidedText(row.title, Qt::ElideRight, textWidth));
        p->setFont(f.subtitle);
        p->setPen(c.onSurfaceVariant);
        p->drawText(QRect(textLeft, top + titleFm.height() + 2, textWidth, subFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    subFm.elidedText(row.subtitle, Qt::ElideRight, textWidth));
    }
    // A closed card is its header and two borders: a header of 60 gives 62.
    if (!expanded) return kBorder + header.height() + kBorder;

    const int left = inner.left() + kDetailsPad;
    const int width = std::max(1, inner.width() - 2 * kDetailsPad);
    int y = header.bottom() + 1;
    // Draws at the current y and returns the height without moving y; the caller adds it, along
    // with any gap. heading() below does both.
    auto text = [&](const QFont& font, const QColor& color, const QString& value, int x, int w, bool wrap) {
        const int h = wrap ? wrappedHeight(font, w, value) : QFontMetrics(font).height();
        if (p) {
            p->setFont(font);
            p->setPen(color);
            p->drawText(QRect(x, y, w, h), wrap ? kTextWrap : int(Qt::AlignLeft | Qt::AlignVCenter), value);
        }
        return h;
    };
    auto heading = [&](const QString& value) { y += text(f.heading, c.onSurfaceVariant, value, left, width, false) + kDetailsGap; };

    if (p) p->fillRect(QRect(left, y, width, 1), c.outlineVariant);
    y += 1 + kDetailsGap;

    heading(QStringLiteral("CHIEF COMPLAINT & NARRATIVE NOTES"));
    // Boxed text sits half an "x" in from the padding, as a label in a styled box does.
    const int notesIndent = boxIndent(f.body);
    // The indent is taken off on the left only: with a width of 300 and an indent of 4 the text
    // starts 14 in and is 276 wide, which leaves 10 on the right. Measuring and drawing must use
    // this same width.
    const QRect notesText(left + 10 + notesIndent, y + 10, width - 20 - notesIndent, 0);
    const int notesHeight = wrappedHeight(f.body, notesText.width(), row.notes) + 20;
    if (p) {
        QPainterPath box;
        box.addRoundedRect(QRectF(left, y, width, notesHeight), 10, 10);
        p->fillPath(box, AppTheme::withOpacity(c.onSurface, 0.04));
        p->setFont(f.body);
        p->setPen(c.onSurface);
        p->drawText(QRect(notesText.left(), notesText.top(), notesText.width(), notesHeight - 20), kTextWrap, row.notes);
    }
    y += notesHeight + kDetailsGap;

    heading(QStringLiteral("SELECTED RUBRICS"));
    if (row.rubrics.empty()) {
        y += text(f.note, c.onSurfaceVariant, QStringLiteral("No repertory rubrics attached to this case."), left, width, false);
    } else {
        // Chips flow left to right and wrap to further lines, as many as they need.
        const QFontMetrics chipFm(f.chip);
        const int chipHeight = chipFm.height() + 6;
        const int indent = boxIndent(f.chip);
        int x = left;
        bool lineStarted = false;
        const QFontMetricsF exact(f.chip);
        for (const CaseHistoryRow::Chip& chip : row.rubrics) {
            // The text's exact advance, rounded up with a pixel to spare: a device that draws the
            // font a fraction wider must not cut a chip that has room ("Keynot…").
            const int textWidth = int(std::ceil(exact.horizontalAdvance(chip.text))) + 2;
            // Two paddings of 8 and an indent on each side. A text advance of 50.3 rounds up to
            // 51, plus 2 is 53; with an indent of 3 the chip is 53 + 16 + 6 = 75 wide. The cap at
            // the full width gives an overlong chip a line of its own, with its text cut short by
            // an ellipsis.
            const int w = std::min(textWidth + 16 + 2 * indent, width);
            if (lineStarted && x + w > left + width) {
                // Back to the left edge and down by one chip height plus a gap of 6. The first
                // chip of a line never causes a break.
                x = left;
                y += chipHeight + 6;
            }
            if (p) {
                QPainterPath pill;
                pill.addRoundedRect(QRectF(x, y, w, chipHeight), 8, 8);
                p->fillPath(pill, chip.color);
                p->setFont(f.chip);
                p->setPen(c.onSurface);
                const QRect label(x + 8 + indent, y, std::max(0, w - 16 - 2 * indent), chipHeight);
                const bool fits = label.width() >= textWidth;
                p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                            fits ? chip.text : p->fontMetrics().elidedText(chip.text, Qt::ElideRight, label.width()));
            }
            x += w + 6;
            lineStarted = true;
        }
        // y still stands at the top of the last chip line, so that line's height is added once,
        // after the loop.
        y += chipHeight;
    }

    // With no prescriptions the section is left out, heading included, unlike the rubrics, which
    // show a line saying there are none.
    if (!row.prescriptions.empty()) {
        y += kDetailsGap;
        heading(QStringLiteral("PRESCRIBED REMEDIES"));
        bool first = true;
        for (const CaseHistoryRow::Slip& slip : row.prescriptions) {
            if (!first) y += kDetailsGap;
            first = false;
            const int textWidth = width - 24;
            // The height is worked out before anything is drawn because the tinted box has to lie
            // under the texts. A code line of 20 and two medicines of 18 each make 10 + 20 + 10 +
            // 2 * (4 + 18) = 84.
            int h = 10 + QFontMetrics(f.slip).height() + 10;
            for (const QString& line : slip.medicines) h += 4 + wrappedHeight(f.body, textWidth, line);
            if (p) {
                QPainterPath box;
                box.addRoundedRect(QRectF(left, y, width, h), 10, 10);
                p->fillPath(box, kSlipTint);
            }
            const int boxTop = y;
            y += 10;
            y += text(f.slip, c.onSurface, slip.code, left + 12, textWidth, false);
            for (const QString& line : slip.medicines) {
                y += 4;
                y += text(f.body, c.onSurface, line, left + 12, textWidth, true);
            }
            // Sets y to the box's end instead of adding up again. In the example above the texts
            // end at 74, and this brings in the last 10 pixels of padding.
            y = boxTop + h;
        }
    }
    y += kDetailsPad;
    // y began below the top border, so the difference already holds that border and only the
    // bottom one is added.
    return y - box.top() + kBorder;
}

// The full row: card, its margins and the space around it. A closed card of 62 takes 4 + 62 + 4 +
// 16 = 86 in the middle of the list, and 4 + 4 + 62 + 4 + 8 = 82 when it is the only row.
int rowHeight(const QRect& box, const QModelIndex& index, const CaseHistoryRow& row, bool expanded) {
    const bool last = index.row() == index.model()->rowCount() - 1;
    return (index.row() == 0 ? kListTop : 0) + kCardMargin + walkCard(nullptr, box, row, expanded, false, 1) + kCardMargin +
           (last ? kListBottom : kCardGap);
}

// Null when the index comes from another kind of model, a proxy for example; sizeHint() and
// paint() then do nothing for the row.
const CaseHistoryModel* modelOf(const QModelIndex& index) { return qobject_cast<const CaseHistoryModel*>(index.model()); }

}  // namespace

// All texts and chip colours are made here once, so painting and measuring never go back to the
// JSON. The fallback words stand in for fields that the entry does not supply.
CaseHistoryRow CaseHistoryRow::from(const Json& entry) {
    CaseHistoryRow row;
    row.title = json::str(entry, "chief_complaint", QStringLiteral("General Consultation"));
    // The status is upper-cased after its fallback is applied, so the fallback shows as "DRAFT".
    row.subtitle = json::str(entry, "created_at") + QStringLiteral(" · Status: ") + json::str(entry, "status", QStringLiteral("draft")).toUpper();
    row.notes = PatientCaseHistorySheet::notesText(entry);
    for (const Json& rubric : json::listOfMapsAt(entry, "rubrics")) {
        const PatientCaseHistorySheet::WeightLook look = PatientCaseHistorySheet::weightLook(json::at(rubric, "weight"));
        // The chip text joins the label and its weight look, as in "Rubric (" + look + ")", and
        // the colour comes from the same look.
        row.rubrics.push_back(
            {json::str(rubric, "label", QStringLiteral("Rubric")) + QStringLiteral(" (") + look.label + QStringLiteral(")"), look.color});
    }
    for (const Json& rx : json::listOfMapsAt(entry, "prescriptions")) {
        Slip slip{QStringLiteral("Slip Code: ") + json::str(rx, "prescription_code", QStringLiteral("RX")), {}};
        for (const Json& m : json::listOfMapsAt(rx, "medicines")) slip.medicines << PatientCaseHistorySheet::medicineLine(m);
        row.prescriptions.push_back(std::move(slip));
    }
    return row;
}

// Replaces all rows inside a model reset, so views drop their old indexes and heights. Rows that
// were open before are not remembered: after each call only the first card is open, and an empty
// list has none.
void CaseHistoryModel::setEntries(const std::vector<Json>& entries) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(entries.size());
    for (const Json& entry : entries) rows_.push_back(CaseHistoryRow::from(entry));
    // expanded_ must stay as long as rows_, since both are read with the same row number.
    expanded_.assign(rows_.size(), false);
    if (!expanded_.empty()) expanded_[0] = true;
    endResetModel();
}

// A flat list: rows have no children, so a valid parent gives 0.
int CaseHistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant CaseHistoryModel::data(const QModelIndex& index, int role) const {
    // Turns away the root index and any row past the end before row() is called with it.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CaseHistoryRow& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.title;
    // Joins title and subtitle for screen readers, because the card is painted and has no labels
    // of its own for them to read.
    case Qt::AccessibleTextRole:
        return r.title + QStringLiteral(", ") + r.subtitle;
    case SubtitleRole:
        return r.subtitle;
    case NotesRole:
        return r.notes;
    case RubricsRole: {
        QStringList out;
        for (const CaseHistoryRow::Chip& chip : r.rubrics) out << chip.text;
        return out;
    }
    case SlipCodesRole: {
        QStringList out;
        for (const CaseHistoryRow::Slip& slip : r.prescriptions) out << slip.code;
        return out;
    }
    // Runs the medicines of all slips together in one list, so it does not tell which slip a line
    // belongs to.
    case MedicinesRole: {
        QStringList out;
        for (const CaseHistoryRow::Slip& slip : r.prescriptions) out << slip.medicines;
        return out;
    }
    case ExpandedRole:
        return isExpanded(index.row());
    default:
        return {};
    }
}

// Lets a caller set the open state outright, while toggle() flips it. Asking for the state the row
// already has returns true and emits nothing; roles other than ExpandedRole are refused.
bool CaseHistoryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() || role != ExpandedRole) return false;
    if (isExpanded(index.row()) != value.toBool()) toggle(index.row());
    return true;
}

Qt::ItemFlags CaseHistoryModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// A row outside the list is ignored. The signal matters for more than the repaint, because the
// row's height depends on this flag.
void CaseHistoryModel::toggle(int index) {
    if (index < 0 || index >= rowCount()) return;
    expanded_[static_cast<size_t>(index)] = !expanded_[static_cast<size_t>(index)];
    const QModelIndex at = this->index(index);
    Q_EMIT dataChanged(at, at, {ExpandedRole});
}

// The clickable strip, in the same coordinates as the row rectangle. It repeats the header
// placement of walkCard(), so both must change together. The row number is needed because the
// first card sits lower.
QRect CaseHistoryDelegate::headerRect(const QRect& rowRect, int row) {
    const QRect box = cardBox(rowRect, row);
    return {box.left() + kBorder, box.top() + kBorder, box.width() - 2 * kBorder, headerHeight()};
}

QSize CaseHistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CaseHistoryModel* model = modelOf(index);
    if (!model) return {};
    // The view's option carries no row width; the rows are as wide as the viewport.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    const QRect box = cardBox(QRect(0, 0, width, 0), index.row());
    return {width, rowHeight(box, index, model->row(index.row()), model->isExpanded(index.row()))};
}

// Two passes: the first finds the height for the background and border, the second draws the
// contents over them. The focus state and the device's pixel ratio matter only to the second.
void CaseHistoryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CaseHistoryModel* model = modelOf(index);
    if (!model) return;
    const CaseHistoryRow& row = model->row(index.row());
    const bool expanded = model->isExpanded(index.row());
    const AppColors& c = AppTheme::current().colors;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setClipRect(option.rect);
    QRect box = cardBox(option.rect, index.row());
    box.setHeight(walkCard(nullptr, box, row, expanded, false, 1));
    QPainterPath card;
    // Moved in by half a pixel so that the 1 pixel border falls on whole pixels and stays sharp
    // with antialiasing.
    card.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p->fillPath(card, c.surface);
    p->setPen(QPen(c.outlineVariant, kBorder));
    p->drawPath(card);
    walkCard(p, box, row, expanded, option.state & QStyle::State_HasFocus, p->device()->devicePixelRatioF());
    p->restore();
}

CaseHistoryList::CaseHistoryList(QWidget* parent) : QListView(parent) {
    setItemDelegate(new CaseHistoryDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // An open card can be taller than the viewport; scrolling by whole items would jump past parts
    // of it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row heights follow the width (wrapped notes, flowing chips).
    setResizeMode(QListView::Adjust);
    // Without tracking, move events arrive only while a button is held, and the hand cursor over a
    // header would not appear.
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; padding: 0; }"));
}

void CaseHistoryList::toggle(const QModelIndex& index) {
    if (auto* model = qobject_cast<CaseHistoryModel*>(this->model()); model && index.isValid()) model->toggle(index.row());
}

// Return, Enter and Space toggle the current card. The keypad modifier is masked out because the
// keypad's Enter carries it; with Ctrl, Shift or Alt, or with no current row, the key goes on to
// the base class.
void CaseHistoryList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (currentIndex().isValid()) {
            toggle(currentIndex());
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

// Gives a valid index only over a card's header. The margins, the gaps between cards and the open
// details count as nothing, so a click on the notes does not close the card.
QModelIndex CaseHistoryList::headerAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !CaseHistoryDelegate::headerRect(visualRect(index), index.row()).contains(pos)) return {};
    return index;
}

// Only remembers the header under the press; the toggle waits for the release. Another button
// clears the memory.
void CaseHistoryList::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton ? headerAt(event->position().toPoint()) : QModelIndex();
}

void CaseHistoryList::mouseReleaseEvent(QMouseEvent* event) {
    // Copied and cleared first, so an old press cannot be used by a later release.
    const QModelIndex pressed = pressed_;
    pressed_ = QModelIndex();
    QListView::mouseReleaseEvent(event);
    // Toggles only when the release is on the header that was pressed, so dragging off it calls
    // the click off.
    if (event->button() == Qt::LeftButton && pressed.isValid() && headerAt(event->position().toPoint()) == pressed) toggle(pressed);
}

void CaseHistoryList::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    // The cursor is set on the viewport because that is the widget under the mouse in an item
    // view.
    viewport()->setCursor(headerAt(event->position().toPoint()).isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
