/*
 * Keeps patient records as JSON rows and draws each one as a card. The model hands a row to the
 * delegate as serialised text under RecordRole, and paint parses that text again on each repaint,
 * so the delegate holds no pointer into the model's storage. The static helpers turn a row into
 * wording: the card takes its online test and case count from them, but builds its details line
 * itself. The height constants are shared by sizeHint and paint and have to stay in step.
 */
#include "features/patients/presentation/unified_records_model.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kCardHeight = 148;
constexpr int kGap = 10;

// Teal marks offline cards and blue online ones. The tint fills the card, the border outlines it,
// and the dark shade colours the id badge, the kind pill and the action.
const QColor kOfflineTint(0xFFF0FDFA);
const QColor kOfflineBorder(0xFF99F6E4);
const QColor kOfflineDark(0xFF0F766E);
const QColor kOnlineTint(0xFFEFF6FF);
const QColor kOnlineBorder(0xFFBFDBFE);
const QColor kOnlineDark(0xFF1E40AF);
const QColor kIndigo(0xFF4338CA);

// Draws text in a rounded box and returns the box's width.
int badge(QPainter* p, int x, int y, const QString& text, const QFont& font, const QColor& bg, const QColor& fg, int padX = 8,
          int height = 22) {
    const QFontMetrics fm(font);
    // The padding counts on both sides, so with the default of 8 a text 60 wide gives a box of 76.
    // The caller adds the returned width to its own x to place the next item.
    const int w = fm.horizontalAdvance(text) + 2 * padX;
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, height), 6, 6);
    p->fillPath(path, bg);
    p->setFont(font);
    p->setPen(fg);
    p->drawText(QRect(x, y, w, height), Qt::AlignCenter, text);
    return w;
}

}  // namespace

void UnifiedRecordsModel::setRows(std::vector<Json> rows) {
    // The swap has to happen between the begin and end calls, so that attached views drop their
    // old indexes before they ask for the new rows.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int UnifiedRecordsModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent gets 0 rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant UnifiedRecordsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return json::str(row, "full_name", QStringLiteral("Patient"));
    // The whole record travels as JSON text, because a delegate sees a row only through its index
    // and roles.
    if (role == RecordRole) return QVariant::fromValue(QString::fromStdString(row.dump()));
    return {};
}

bool UnifiedRecordsModel::isOnline(const Json& row) { return json::isTrue(row, "is_online_patient"); }

int UnifiedRecordsModel::caseCount(const Json& row) { return static_cast<int>(json::integer(row, "case_count", 0)); }

QString UnifiedRecordsModel::caseCountText(const Json& row) {
    const int n = caseCount(row);
    return QString::number(n) + QStringLiteral(" Case History Record") + (n == 1 ? QString() : QStringLiteral("s"));
}

QString UnifiedRecordsModel::detailsLine(const Json& row) {
    QStringList parts;
    parts << QStringLiteral("Gender: ") + json::str(row, "gender", QStringLiteral("—"));
    if (json::has(row, "date_of_birth")) parts << QStringLiteral("DOB: ") + json::str(row, "date_of_birth");
    if (isOnline(row)) {
        // An online patient's phone is left out even when the row carries one.
        parts << QStringLiteral("Mobile Protected");
    } else if (!json::str(row, "phone").isEmpty()) {
        parts << QStringLiteral("Phone: ") + json::str(row, "phone");
    }
    return parts.join(QStringLiteral("   "));
}

QSize UnifiedRecordDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Each row is 148 + 10 = 158 high. paint starts the card 5 below the row's top, which leaves 5
    // under it and 10 between neighbouring cards.
    return {option.rect.width(), kCardHeight + kGap};
}

void UnifiedRecordDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    // With exceptions switched off, malformed text gives a discarded value instead of throwing in
    // the middle of painting.
    const Json row = Json::parse(index.data(UnifiedRecordsModel::RecordRole).toString().toStdString(), nullptr, false);
    const bool online = UnifiedRecordsModel::isOnline(row);
    const qreal dpr = p->device()->devicePixelRatioF();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // The margin follows the whole list's width when the widget is known: at 700 it is 24 a side,
    // at 699 it is 12.
    const int side = sideMargin(option.widget ? option.widget->width() : option.rect.width());
    const QRect card(option.rect.left() + side, option.rect.top() + kGap / 2, option.rect.width() - 2 * side, kCardHeight);
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p->fillPath(shape, online ? kOnlineTint : kOfflineTint);
    if (option.state & QStyle::State_MouseOver) p->fillPath(shape, c.hoverOverlay);
    const bool current = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
    p->setPen(QPen(current ? c.primary : (online ? kOnlineBorder : kOfflineBorder), current ? 2 : 1));
    p->drawPath(shape);

    const int left = card.left() + 16;
    const int right = card.right() - 16;
    int y = card.top() + 14;

    QFont small = theme.text.labelMedium.font(theme.fontFamily);
    QFont bold = small;
    bold.setWeight(QFont::Bold);
    const QColor dark = online ? kOnlineDark : kOfflineDark;
    int x = left;
    x += badge(p, x, y, json::str(row, "unique_id", QStringLiteral("—")), bold, dark, Qt::white) + 8;
    // The kind pill: an icon and a word.
    const QString kind = online ? QStringLiteral("Online Consultation") : QStringLiteral("In-Person Clinic");
    const QFontMetrics smallFm(small);
    // The pill holds 8 of padding at each end, a 14 icon and a gap of 4, so a word 100 wide makes
    // it 134. The text therefore starts at x + 26, which is 8 + 14 + 4.
    const int pillW = smallFm.horizontalAdvance(kind) + 16 + 14 + 4;
    QPainterPath pill;
    pill.addRoundedRect(QRectF(x, y, pillW, 22), 11, 11);
    p->fillPath(pill, AppTheme::withOpacity(dark, 0.10));
    p->drawPixmap(x + 8, y + 4, MaterialIcons::pixmap(online ? u"videocam" : u"store", dark, 14, dpr));
    // badge left the bold font on the painter, while the pill and the last visit are measured with
    // the small one.
    p->setFont(small);
    p->setPen(dark);
    p->drawText(QRect(x + 26, y, pillW - 26, 22), Qt::AlignVCenter | Qt::AlignLeft, kind);
    if (json::has(row, "last_visit")) {
        p->setPen(c.onSurfaceVariant);
        const QString last = QStringLiteral("Last: ") + json::str(row, "last_visit");
        const int lastLeft = x + pillW + 12;
        // The text gets only what the pill leaves free. Cutting from the left loses the label
        // first and keeps the end of the date.
        p->drawText(QRect(lastLeft, y, right - lastLeft, 22), Qt::AlignVCenter | Qt::AlignRight,
                    smallFm.elidedText(last, Qt::ElideLeft, std::max(0, right - lastLeft)));
    }
    y += 22 + 10;

    QFont nameFont = theme.text.titleMedium.font(theme.fontFamily);
    nameFont.setWeight(QFont::Bold);
    const QFontMetrics nameFm(nameFont);
    p->setFont(nameFont);
    p->setPen(c.onSurface);
    p->drawText(QRect(left, y, right - left, nameFm.height()), Qt::AlignVCenter | Qt::AlignLeft,
                nameFm.elidedText(json::str(row, "full_name", QStringLiteral("Patient")), Qt::ElideRight, right - left));
    y += nameFm.height() + 6;

    QFont body = theme.text.bodyMedium.font(theme.fontFamily);
    const QFontMetrics bodyFm(body);
    p->setFont(body);
    QString details = QStringLiteral("Gender: ") + json::str(row, "gender", QStringLiteral("—"));
    if (json::has(row, "date_of_birth")) details += QStringLiteral("   DOB: ") + json::str(row, "date_of_birth");
    p->setPen(c.onSurfaceVariant);
    const int detailsWidth = bodyFm.horizontalAdvance(details);
    p->drawText(QRect(left, y, right - left, bodyFm.height()), Qt::AlignVCenter | Qt::AlignLeft,
                bodyFm.elidedText(details, Qt::ElideRight, right - left));
    // This uses the full width of the details, not the elided one. When the details overflow, tail
    // passes the right edge and nothing is drawn after them.
    int tail = left + detailsWidth + 14;
    if (online) {
        // The note is shown whole or not at all, unlike the phone below, which is shortened to
        // fit. With right at 340, a tail of 200 already drops it.
        if (tail + 140 < right) {
            p->drawPixmap(tail, y + (bodyFm.height() - 14) / 2, MaterialIcons::pixmap(u"lock", kIndigo, 14, dpr));
            p->setPen(kIndigo);
            p->drawText(QRect(tail + 18, y, right - tail - 18, bodyFm.height()), Qt::AlignVCenter | Qt::AlignLeft,
                        QStringLiteral("Mobile Protected"));
        }
    } else if (!json::str(row, "phone").isEmpty() && tail < right) {
        p->setPen(c.onSurfaceVariant);
        p->drawText(QRect(tail, y, right - tail, bodyFm.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    bodyFm.elidedText(QStringLiteral("Phone: ") + json::str(row, "phone"), Qt::ElideRight, right - tail));
    }

    // The last row is placed up from the card's bottom, so taller fonts above do not move it. The
    // chip is 22 high in a row of 32, hence its offset of 5.
    const int lastY = card.bottom() - 14 - 32;
    badge(p, left, lastY + 5, UnifiedRecordsModel::caseCountText(row), small, QColor(0xFFE2E8F0), QColor(0xFF334155));
    const QString action = QStringLiteral("View Case Records");
    QFont actionFont = theme.text.labelLarge.font(theme.fontFamily);
    const QFontMetrics actionFm(actionFont);
    // Icon 18, gap 6 and 14 of padding at each end: a label 120 wide gives a button of 172.
    const int actionW = actionFm.horizontalAdvance(action) + 18 + 6 + 28;
    const QRect button(right - actionW, lastY, actionW, 32);
    QPainterPath tonal;
    tonal.addRoundedRect(QRectF(button), 16, 16);
    p->fillPath(tonal, AppTheme::withOpacity(dark, 0.14));
    p->drawPixmap(button.left() + 14, button.center().y() - 9, MaterialIcons::pixmap(u"history", dark, 18, dpr));
    p->setFont(actionFont);
    p->setPen(dark);
    p->drawText(button.adjusted(14 + 18 + 6, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, action);
    p->restore();
}
