/*
 * Turns case records into rows of ready text and paints each row as a card of fixed height.
 * setCases works out title, subtitle and status flag while the model is being reset, so later
 * reads mostly hand back stored values. The delegate gets them through the model's roles, not from
 * the row struct. sizeHint adds the gap under a card and cardRect leaves it out again, so the two
 * must go on using the same height.
 */
#include "features/patients/presentation/case_timeline_model.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The vertical sizes have to fit the 72-pixel card: border and padding take 11 at each end and
// leave 50, so the disc of 40 sits 5 from either edge of that, and a text line gets (50 - 2) / 2 =
// 24.
constexpr int kBorder = 1;
constexpr int kRadius = 14;
constexpr int kPadX = 14;
constexpr int kPadY = 10;
constexpr int kDisc = 40;
constexpr int kIcon = 20;
constexpr int kChevron = 20;
constexpr int kSpacing = 12;
constexpr int kLineGap = 2;
const QColor kFinalTint(0xFFDCFCE7);
const QColor kFinalInk(0xFF15803D);
const QColor kDraftTint(0xFFFFEDD5);
const QColor kDraftInk(0xFFC2410C);

}  // namespace

// Anything but an array under "symptoms" counts as 0. Three symptoms and the status "draft" give
// "3 symptom(s) • Status: DRAFT".
QString CaseTimelineModel::subtitle(const Json& caseMap) {
    const Json& symptoms = json::at(caseMap, "symptoms");
    const size_t count = symptoms.is_array() ? symptoms.size() : 0;
    return QString::number(count) + QStringLiteral(" symptom(s) • Status: ") + json::str(caseMap, "status").toUpper();
}

void CaseTimelineModel::setCases(const std::vector<Json>& cases) {
    // The reset makes attached views drop their current index, so a caller that wants to keep its
    // place must note the case id first and look it up again.
    beginResetModel();
    rows_.clear();
    rows_.reserve(cases.size());
    for (const Json& entry : cases) {
        // The status must equal "final" exactly, in lower case; any other text is painted as a
        // draft.
        rows_.push_back({entry, json::str(entry, "chief_complaint", QStringLiteral("Case Taking")), subtitle(entry),
                         json::str(entry, "status") == QStringLiteral("final")});
    }
    endResetModel();
}

int CaseTimelineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant CaseTimelineModel::data(const QModelIndex& index, int role) const {
    // Keeps the subscript below in range; caseAt has no such check and relies on its caller for a
    // valid row.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.title;
    case Qt::AccessibleTextRole:
        return r.title + QStringLiteral(", ") + r.subtitle;
    case SubtitleRole:
        return r.subtitle;
    case FinalRole:
        return r.final;
    case CaseIdRole:
        return json::str(r.record, "id");
    default:
        return {};
    }
}

Qt::ItemFlags CaseTimelineModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QRect CaseTimelineDelegate::cardRect(const QRect& rowRect) { return {rowRect.left(), rowRect.top(), rowRect.width(), kCardHeight}; }

QSize CaseTimelineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The last row has no gap below it: with three cases the rows are 82, 82 and 72 high.
    const bool last = index.row() == index.model()->rowCount() - 1;
    return {320, kCardHeight + (last ? 0 : kGap)};
}

void CaseTimelineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppColors& c = AppTheme::current().colors;
    const TextScale& text = AppTheme::current().text;
    const QRect card = cardRect(option.rect);
    const bool focused = option.state & QStyle::State_HasFocus;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool final = index.data(CaseTimelineModel::FinalRole).toBool();
    const qreal dpr = p->device()->devicePixelRatioF();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // The hover tint stands in for the card's white, over the page, as the card's style had it.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(card), kRadius, kRadius);
    p->fillPath(outline, hovered ? AppTheme::withOpacity(c.primary, 0.04) : c.surface);
    // A stroke is centred on its path, so the path moves in by half the pen to keep the line
    // within the card: the focused pen of 2 gives an inset of 1 and a radius of 13.
    const qreal pen = focused ? 2 : kBorder;
    QPainterPath border;
    border.addRoundedRect(QRectF(card).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), kRadius - pen / 2, kRadius - pen / 2);
    p->setPen(QPen(focused ? c.primary : c.outlineVariant, pen));
    p->setBrush(Qt::NoBrush);
    p->drawPath(border);

    const QRect content = card.adjusted(kBorder + kPadX, kBorder + kPadY, -kBorder - kPadX, -kBorder - kPadY);
    const QRect disc(content.left(), content.top() + (content.height() - kDisc) / 2, kDisc, kDisc);
    QPainterPath circle;
    circle.addEllipse(QRectF(disc));
    p->fillPath(circle, final ? kFinalTint : kDraftTint);
    p->drawPixmap(disc.left() + (kDisc - kIcon) / 2, disc.top() + (kDisc - kIcon) / 2,
                  final ? MaterialIcons::pixmap(u"check", kFinalInk, kIcon, dpr)
                        : MaterialIcons::pixmap(u"edit_note", kDraftInk, kIcon, dpr));
    const QRect chevron(content.right() + 1 - kChevron, content.top() + (content.height() - kChevron) / 2, kChevron, kChevron);
    p->drawPixmap(chevron.topLeft(), MaterialIcons::pixmap(u"chevron_right", c.onSurfaceVariant, kChevron, dpr));

    // The two lines share the height between them, each centred in its half.
    const int left = disc.right() + 1 + kSpacing;
    // A card too narrow for both icons would give a negative width. At 320 wide the text runs from
    // 67 to 273, which is 206 pixels.
    const int width = std::max(0, chevron.left() - kSpacing - left);
    const int half = (content.height() - kLineGap) / 2;
    const QFont titleFont = AppTheme::sheetFont(text.titleSmall);
    const QFont subtitleFont = AppTheme::sheetFont(text.bodySmall);
    p->setFont(titleFont);
    p->setPen(text.titleSmall.color.isValid() ? text.titleSmall.color : c.onSurface);
    p->drawText(QRect(left, content.top(), width, half), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    p->setFont(subtitleFont);
    p->setPen(c.onSurfaceVariant);
    p->drawText(QRect(left, content.top() + half + kLineGap, width, content.height() - half - kLineGap), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(subtitleFont).elidedText(index.data(CaseTimelineModel::SubtitleRole).toString(), Qt::ElideRight, width));
    p->restore();
}
