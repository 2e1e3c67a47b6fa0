/*
 * Supplies the text of each appointment row and draws it as a card with clickable buttons. A
 * single function, layout(), computes every rectangle from the item's rect and the record; size
 * hint, painting, button lookup and click handling all call it afresh, so what is drawn and what
 * reacts to a click cannot drift apart. No geometry is cached, which means a changed record, font
 * or set of actions takes effect at the next call. Which actions a card offers, and what day
 * counts as today, come from callbacks given to the delegate.
 */
#include "features/appointments/presentation/appointment_list_model.h"

#include "core/theme/paint_helpers.h"

#include "core/theme/app_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using appointments::Action;

QVariant AppointmentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Fetched only after the guard above, so an invalid index or a row past the end yields an
    // empty value instead of a lookup.
    const Json& row = record(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return json::str(row, "patient_name", QStringLiteral("Patient")) + QStringLiteral(" · ") +
                   appointments::statusLabel(appointments::statusOf(row));
        // The whole record travels as JSON text, so a reader of this role has to parse it again;
        // the delegate avoids that by using JsonRowModel::recordAt.
        case RecordRole: return QString::fromStdString(row.dump());
        default: return {};
    }
}

namespace {

constexpr int kOuterH = 16;
constexpr int kOuterV = 6;
constexpr int kPad = 14;
constexpr int kBar = 5;
constexpr int kBadge = 38;
constexpr int kChipH = 24;
constexpr int kTagH = 22;
constexpr int kButtonH = 32;
constexpr int kGap = 8;

using PaintHelpers::sized;
using PaintHelpers::tint;

QColor actionColor(Action a) {
    const AppColors& c = AppTheme::current().colors;
    // There is no default case on purpose of the enum: a compiler with switch warnings can then
    // point out a newly added action. The return after the switch covers values outside the enum.
    switch (a) {
        case Action::Start:
        case Action::Resume:
        case Action::MarkArrived: return QColor(0x00796B);
        case Action::Complete: return QColor(0x2E7D32);
        case Action::CallNext:
        case Action::OpenCase: return c.primary;
        case Action::NoShow:
        case Action::Cancel: return c.error;
        case Action::Reschedule: return QColor(0xD97706);
        case Action::PrevHistory: return QColor(0x1565C0);
        case Action::Reopen: return QColor(0x6A1B9A);
    }
    return c.primary;
}

// Filled buttons get a solid background and white text in paint(); the others get a tinted outline
// and coloured text.
bool filled(Action a) { return a == Action::Start || a == Action::Resume; }

}  // namespace

// Either callback may be empty: layout() then shows no buttons and tagsOf() leaves out the "Today"
// tag.
AppointmentCardDelegate::AppointmentCardDelegate(ActionsFor actionsFor, std::function<QString()> today, QObject* parent)
    : QStyledItemDelegate(parent), actionsFor_(std::move(actionsFor)), today_(std::move(today)) {}

QList<AppointmentCardDelegate::Tag> AppointmentCardDelegate::tagsOf(const Json& row) const {
    const AppColors& c = AppTheme::current().colors;
    const QString status = appointments::statusOf(row);
    QList<Tag> tags{{QStringLiteral("In person"), c.primary}};
    const QString complaint = json::str(row, "chief_complaint");
    if (!complaint.isEmpty()) tags.append({complaint, c.secondary});
    // A plain text comparison, so today_ must return the date in the same form as the record. It
    // is asked on each call, so the tag follows the change of day at the next repaint.
    if (today_ && json::str(row, "appointment_date") == today_()) tags.append({QStringLiteral("Today"), appointments::statusColor(status)});
    if (status == QLatin1String("arrived")) tags.append({QStringLiteral("🟢 PATIENT ARRIVED (IN CLINIC)"), QColor(0x00796B)});
    return tags;
}

// Only the left, top and width of itemRect matter; the height is a result. `y` runs down the card
// as the next free pixel row, so the order of the blocks below is their order on screen.
AppointmentCardDelegate::Layout AppointmentCardDelegate::layout(const QRect& itemRect, const Json& row) const {
    Layout l;
    const QFont base = QApplication::font();
    const QFontMetrics nameFm(sized(base, 15, true));
    const QFontMetrics smallFm(sized(base, 13));
    const QFontMetrics chipFm(sized(base, 12, true));
    const QFontMetrics tagFm(sized(base, 12));
    const QFontMetrics buttonFm(sized(base, 13, true));

    l.card = itemRect.adjusted(kOuterH, kOuterV, -kOuterH, 0);
    const int left = l.card.left() + kBar + kPad;
    // QRect::right() is the last pixel inside the rect, not one past it. For an item 400 wide at
    // 0, the card spans 16 to 383 and its content 35 to 369.
    const int right = l.card.right() - kPad;
    int y = l.card.top() + kPad;

    l.badge = QRect(left, y, kBadge, kBadge);
    const QString status = appointments::statusOf(row);
    const int chipW = chipFm.horizontalAdvance(appointments::statusLabel(status)) + 26;
    // The +1 makes the chip end exactly on `right`: 80 wide with right = 369, it starts at 290 and
    // covers 290 to 369.
    l.chip = QRect(right - chipW + 1, y, chipW, kChipH);
    const int textLeft = left + kBadge + 12;
    // The name takes what the chip leaves over; the floor of 10 keeps the width positive when a
    // long status label meets a narrow card.
    l.name = QRect(textLeft, y, qMax(10, l.chip.left() - 8 - textLeft), nameFm.height());
    y += nameFm.height() + 2;
    l.dateLine = QRect(textLeft, y, right - textLeft, smallFm.height());
    y += smallFm.height() + 6;

    // Tags wrap under the name.
    int x = textLeft;
    for (const Tag& tag : tagsOf(row)) {
        const int w = qMin(tagFm.horizontalAdvance(tag.text) + 28, right - textLeft);
        // The first tag of a line never wraps, since its width is already capped to the line. With
        // textLeft 85, right 369 and widths 100, 120 and 90, the tags start at 85 and 191; the
        // third would reach 317 + 90 = 407, so it moves to the next line at 85.
        if (x > textLeft && x + w > right) {
            x = textLeft;
            y += kTagH + 6;
        }
        l.tags.append({tag, QRect(x, y, w, kTagH)});
        x += w + 6;
    }
    // Closes the last tag line. There is at least one, because tagsOf() starts its list with "In
    // person".
    y += kTagH;
    // The text column may end above the badge; the content below must clear both.
    y = qMax(y, l.badge.bottom() + 1);
    if (!json::str(row, "patient_phone").isEmpty()) {
        y += 6;
        l.phone = QRect(textLeft, y, right - textLeft, smallFm.height());
        y += smallFm.height();
    }
    y += 10;
    l.dividerY = y;
    y += 10;

    // Buttons: rows filled left to right, each row pushed against the right edge.
    const QList<Action> actions = actionsFor_ ? actionsFor_(row) : QList<Action>{};
    if (actions.isEmpty()) {
        l.noActions = QRect(left, y, right - left, smallFm.height());
        y += smallFm.height();
    } else {
        // Starts with one empty line so that last() is valid for the first button.
        QList<QList<QPair<Action, int>>> lines{{}};
        int lineWidth = 0;
        const int avail = right - left;
        for (Action a : actions) {
            const int w = qMin(buttonFm.horizontalAdvance(appointments::actionLabel(a)) + 32, avail);
            // The gap counts only between buttons. With 334 available and widths 150, 120 and 100,
            // the first two take 150 + 8 + 120 = 278; a third would need 386, so it opens a new
            // line.
            if (!lines.last().isEmpty() && lineWidth + kGap + w > avail) {
                lines.append(QList<QPair<Action, int>>{});
                lineWidth = 0;
            }
            lineWidth += (lines.last().isEmpty() ? 0 : kGap) + w;
            lines.last().append({a, w});
        }
        for (int i = 0; i < lines.size(); ++i) {
            int total = 0;
            for (const auto& [a, w] : lines[i]) total += w + (total ? kGap : 0);
            // Right-aligns the line, again with +1 for the inclusive edge: a total of 278 and
            // right = 369 give 92, so the buttons cover 92 to 241 and 250 to 369.
            int bx = right - total + 1;
            for (const auto& [a, w] : lines[i]) {
                l.buttons.append({a, QRect(bx, y, w, kButtonH)});
                bx += w + kGap;
            }
            y += kButtonH + (i + 1 < lines.size() ? kGap : 0);
        }
    }
    y += kPad;
    l.card.setBottom(y - 1);
    // The card already starts kOuterV below the item's top; adding it once more leaves the same
    // margin beneath the card.
    l.height = y - itemRect.top() + kOuterV;
    return l;
}

QSize AppointmentCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = PaintHelpers::cardRowWidth(option);
    const Json& row = JsonRowModel::recordAt(index);
    // The height of 0 is harmless because layout() does not read it. The width must match the one
    // the view paints with, or tags and buttons would wrap differently from the height reserved
    // here.
    return {width, layout(QRect(0, 0, width, 0), row).height};
}

QRect AppointmentCardDelegate::actionRect(const QRect& itemRect, const Json& row, Action action) const {
    // The loop reads a member of the temporary Layout directly, which keeps that temporary alive
    // for the whole loop; going through a function call on it would not guarantee that.
    for (const auto& [a, rect] : layout(itemRect, row).buttons) {
        if (a == action) return rect;
    }
    return {};
}

void AppointmentCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Json& row = JsonRowModel::recordAt(index);
    const Layout l = layout(option.rect, row);
    const AppColors& c = AppTheme::current().colors;
    const QString status = appointments::statusOf(row);
    const QColor sc = appointments::statusColor(status);
    const QFont base = QApplication::font();

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = PaintHelpers::cardPath(l.card, 14);
    p->fillPath(card, c.surface);
    // The clip lets the square status bar follow the card's rounded corners. It is lifted before
    // the border is drawn, as it would cut off the outer half of the stroke.
    p->setClipPath(card);
    p->fillRect(QRect(l.card.left(), l.card.top(), kBar, l.card.height()), sc);
    p->setClipping(false);
    p->setPen(PaintHelpers::cardBorder(option, c.primary, c.outlineVariant));
    p->drawPath(card);

    // Badge with the queue number.
    p->setPen(Qt::NoPen);
    p->setBrush(tint(sc, 0.10));
    p->drawEllipse(l.badge);
    p->setPen(sc);
    p->setFont(sized(base, 14, true));
    p->drawText(l.badge, Qt::AlignCenter, json::str(row, "queue_number"));

    p->setPen(c.onSurface);
    p->setFont(sized(base, 15, true));
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(json::str(row, "patient_name", QStringLiteral("Patient")), Qt::ElideRight, l.name.width()));
    QString dateLine = json::str(row, "appointment_date");
    const QString time = json::str(row, "appointment_time");
    if (!time.isEmpty()) dateLine += QStringLiteral(" • ") + time;
    p->setPen(c.onSurfaceVariant);
    p->setFont(sized(base, 13));
    p->drawText(l.dateLine, Qt::AlignLeft | Qt::AlignVCenter, dateLine);

    // Status chip.
    p->setPen(Qt::NoPen);
    p->setBrush(tint(sc, 0.10));
    p->drawRoundedRect(l.chip, kChipH / 2.0, kChipH / 2.0);
    p->setPen(sc);
    p->setFont(sized(base, 12, true));
    p->drawText(l.chip, Qt::AlignCenter, appointments::statusLabel(status));

    p->setFont(sized(base, 12));
    for (const auto& [tag, rect] : l.tags) {
        p->setPen(Qt::NoPen);
        p->setBrush(tint(tag.color, 0.07));
        p->drawRoundedRect(rect, 6, 6);
        p->setPen(tag.color);
        // layout() gave the tag its text width plus 28, so the text is shortened only when the tag
        // was capped to the line width.
        p->drawText(rect, Qt::AlignCenter, QFontMetrics(p->font()).elidedText(tag.text, Qt::ElideRight, rect.width() - 10));
    }
    // layout() leaves this rect default-constructed, hence invalid, when the record has no phone;
    // noActions below works the same way.
    if (l.phone.isValid()) {
        p->setPen(c.onSurfaceVariant);
        p->setFont(sized(base, 13));
        p->drawText(l.phone, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("☎ ") + json::str(row, "patient_phone"));
    }
    p->setPen(QPen(c.outlineVariant, 1));
    p->drawLine(l.card.left() + kBar + kPad, l.dividerY, l.card.right() - kPad, l.dividerY);

    if (l.noActions.isValid()) {
        p->setPen(c.onSurfaceVariant);
        p->setFont(sized(base, 13));
        p->drawText(l.noActions, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("No actions required in this state."));
    }
    p->setFont(sized(base, 13, true));
    for (const auto& [action, rect] : l.buttons) {
        const QColor ac = actionColor(action);
        // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays sharp
        // under antialiasing.
        const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (filled(action)) {
            p->setPen(Qt::NoPen);
            p->setBrush(ac);
            p->drawRoundedRect(r, 10, 10);
            p->setPen(Qt::white);
        } else {
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(tint(ac, 0.35), 1));
            p->drawRoundedRect(r, 10, 10);
            p->setPen(ac);
        }
        p->drawText(rect, Qt::AlignCenter, QFontMetrics(p->font()).elidedText(appointments::actionLabel(action), Qt::ElideRight, rect.width() - 12));
    }
    p->restore();
}

bool AppointmentCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
    if (const std::optional<QPoint> at = PaintHelpers::leftClickAt(event)) {
        // Laid out from the same rect and record as in paint(), so the tested areas are the drawn
        // buttons.
        for (const auto& [action, rect] : layout(option.rect, JsonRowModel::recordAt(index)).buttons) {
            if (rect.contains(*at)) {
                Q_EMIT actionTriggered(index.row(), action);
                // Returns right after the signal: a connected slot may change the model, so
                // neither the index nor the record is touched again. A click outside the buttons
                // falls through to the base class.
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
