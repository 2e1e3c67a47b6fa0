/*
 * Turns the logged days of a report into finished card texts and paints them as a list. setDays
 * formats each day once, and the delegate fetches the strings back by role while painting, so no
 * JSON is read during a repaint. The positions in a card start from cardRect, which leaves the gap
 * between rows unpainted. buttonRect is separate so that the list can use the area that paint
 * fills as its click target.
 */
#include "features/diet/presentation/insights_history.h"

#include "core/widgets/material_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kRadius = 14;
constexpr int kPadX = 14;
constexpr int kDisc = 36;
constexpr int kIcon = 20;
constexpr int kSpacing = 12;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 32;
const QColor kTeal(0x00695C);
const QColor kTealTint(0xE0F2F1);
const QColor kInk(0x1F2937);
const QColor kMuted(0x64748B);
const QColor kBorder(0xE5E7EB);
const QColor kEnergyInk(0x92400E);
const QColor kEnergyTint(0xFEF3C7);

// The value's own text is used, not a parsed number, so a figure keeps the form it was sent in.
QString numberOrZero(const Json& day, const char* key) {
    return json::has(day, key) ? json::text(json::at(day, key)) : QStringLiteral("0");
}

}  // namespace

QString HistoryDayModel::figures(const Json& day) {
    // The first arg() fills %1 to %3 in one pass; the second takes %4, the lowest placeholder
    // left. lround rounds halves away from zero, so 62.4 g shows as 62 and 62.5 g as 63.
    return QStringLiteral("🔥 %1 kcal   💧 %2 ml   👟 %3 steps   🥩 %4g Prot")
        .arg(numberOrZero(day, "total_calories"), numberOrZero(day, "water_ml"), numberOrZero(day, "steps_count"))
        .arg(std::lround(json::number(day, "total_protein_g", 0)));
}

void HistoryDayModel::setDays(const std::vector<Json>& days) {
    // Rows may change only between the two reset calls, which make attached views drop the indexes
    // they hold.
    beginResetModel();
    rows_.clear();
    rows_.reserve(days.size());
    for (const Json& day : days) {
        rows_.push_back({json::str(day, "log_date"), QStringLiteral("⚡ ") + json::str(day, "energy_level", QStringLiteral("High")),
                         figures(day)});
    }
    endResetModel();
}

int HistoryDayModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant HistoryDayModel::data(const QModelIndex& index, int role) const {
    // A valid index has no negative row, so only the upper bound needs a check before the cast.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case LogDateRole:
        return r.logDate;
    // The card is painted and has no child widgets, so this one string must tell a screen reader
    // everything, the button included.
    case Qt::AccessibleTextRole:
        return r.logDate + QStringLiteral(", ") + r.energy + QStringLiteral(", ") + r.figures + QStringLiteral(". Open Day");
    case EnergyRole:
        return r.energy;
    case FiguresRole:
        return r.figures;
    default:
        return {};
    }
}

Qt::ItemFlags HistoryDayModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QString HistoryDayModel::logDateAt(int row) const {
    // A row out of range gives an empty string instead of reading past the vector.
    return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].logDate : QString();
}

QRect HistoryDayDelegate::cardRect(const QRect& rowRect) { return {rowRect.left(), rowRect.top(), rowRect.width(), kCardHeight}; }

QRect HistoryDayDelegate::buttonRect(const QRect& rowRect) {
    const QRect card = cardRect(rowRect);
    // QRect::right() is left + width - 1, hence the + 1. In a row 400 wide starting at 0, the
    // button begins at 399 + 1 - 14 - 96 = 290 and ends 14 pixels short of the edge.
    return {card.right() + 1 - kPadX - kButtonWidth, card.top() + (kCardHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight};
}

QSize HistoryDayDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Each row but the last includes the gap: 80 pixels against 70, so nothing trails the final
    // card.
    const bool last = index.row() == index.model()->rowCount() - 1;
    return {320, kCardHeight + (last ? 0 : kGap)};
}

void HistoryDayDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect card = cardRect(option.rect);
    const bool focused = option.state & QStyle::State_HasFocus;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const qreal dpr = p->device()->devicePixelRatioF();
    // The view paints its rows with one painter; without the matching restore, fonts, pens and
    // brushes would leak into the next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    QPainterPath outline;
    outline.addRoundedRect(QRectF(card), kRadius, kRadius);
    p->fillPath(outline, hovered ? QColor(0xF8FAFC) : QColor(Qt::white));
    const qreal pen = focused ? 2 : 1;
    p->setPen(QPen(focused ? kTeal : kBorder, pen));
    p->setBrush(Qt::NoBrush);
    // The outline is inset by half the pen so that the stroke stays inside the card: 1 pixel and a
    // radius of 13 when focused.
    p->drawRoundedRect(QRectF(card).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), kRadius - pen / 2, kRadius - pen / 2);

    const QRect disc(card.left() + kPadX, card.top() + (kCardHeight - kDisc) / 2, kDisc, kDisc);
    QPainterPath circle;
    circle.addEllipse(QRectF(disc));
    p->fillPath(circle, kTealTint);
    p->drawPixmap(disc.left() + (kDisc - kIcon) / 2, disc.top() + (kDisc - kIcon) / 2,
                  MaterialIcons::pixmap(u"calendar_today", kTeal, kIcon, dpr));

    const QRect button = buttonRect(option.rect);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(button), kButtonHeight / 2.0, kButtonHeight / 2.0);
    p->fillPath(pill, kTeal);
    QFont buttonFont = option.font;
    buttonFont.setWeight(QFont::DemiBold);
    p->setFont(buttonFont);
    p->setPen(Qt::white);
    p->drawText(button, Qt::AlignCenter, QStringLiteral("Open Day"));

    const int left = disc.right() + 1 + kSpacing;
    // With the same 400-pixel row, the text starts at 62 and gets 290 - 12 - 62 = 216 pixels. A
    // very narrow row gives 0, not a negative width.
    const int width = std::max(0, button.left() - kSpacing - left);
    const int top = card.top() + 12;
    QFont dateFont = option.font;
    dateFont.setWeight(QFont::Bold);
    const QFontMetrics dateMetrics(dateFont);
    const QString date = dateMetrics.elidedText(index.data(HistoryDayModel::LogDateRole).toString(), Qt::ElideRight, width);
    p->setFont(dateFont);
    p->setPen(kInk);
    const int lineHeight = dateMetrics.height() + 4;
    p->drawText(QRect(left, top, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, date);

    QFont pillFont = option.font;
    // pointSizeF() is -1 for a font sized in pixels; the lower limit also covers that case.
    pillFont.setPointSizeF(std::max(7.5, pillFont.pointSizeF() - 1));
    pillFont.setWeight(QFont::DemiBold);
    const QFontMetrics pillMetrics(pillFont);
    // Measured from the elided date, so the pill follows the text as drawn.
    const int energyLeft = left + dateMetrics.horizontalAdvance(date) + 8;
    const int energyRoom = left + width - energyLeft;
    // The pill spends 16 pixels on padding, so with 24 or fewer left it is dropped rather than
    // squeezed.
    if (energyRoom > 24) {
        const QString energy = pillMetrics.elidedText(index.data(HistoryDayModel::EnergyRole).toString(), Qt::ElideRight, energyRoom - 16);
        const QRect energyRect(energyLeft, top + (lineHeight - pillMetrics.height() - 4) / 2, pillMetrics.horizontalAdvance(energy) + 16,
                               pillMetrics.height() + 4);
        QPainterPath energyPill;
        energyPill.addRoundedRect(QRectF(energyRect), 8, 8);
        p->fillPath(energyPill, kEnergyTint);
        p->setFont(pillFont);
        p->setPen(kEnergyInk);
        p->drawText(energyRect, Qt::AlignCenter, energy);
    }

    QFont figuresFont = option.font;
    figuresFont.setPointSizeF(std::max(9.0, figuresFont.pointSizeF()));
    const QFontMetrics figuresMetrics(figuresFont);
    p->setFont(figuresFont);
    p->setPen(kMuted);
    p->drawText(QRect(left, top + lineHeight + 4, width, figuresMetrics.height() + 4), Qt::AlignLeft | Qt::AlignVCenter,
                figuresMetrics.elidedText(index.data(HistoryDayModel::FiguresRole).toString(), Qt::ElideRight, width));
    p->restore();
}
