/*
 * Turns prescription records into ready-made card texts, then lays out, draws and handles clicks
 * on those cards in a scrolling list. setPrescriptions shapes the texts once and the delegate
 * reads them back through the model's roles. measure supplies the heights for both sizeHint and
 * paint, so layout and drawing agree. The button on a card is painted, not a widget: buttonRect
 * gives its place to the drawing and to the mouse release. A click there, or a key press on the
 * current card, ends in the view's billingRequested with the row number.
 */
#include "features/prescription/presentation/prescription_history_list.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

// Replaces all rows inside a model reset, so views drop the indexes and the current card they
// held; row numbers kept from before refer to the old list.
void PrescriptionHistoryModel::setPrescriptions(std::vector<Json> rows) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(rows.size());
    for (Json& record : rows) {
        Card card;
        card.code = json::str(record, "prescription_code");
        const QString created = json::str(record, "created_at");
        card.date = created.size() > 10 ? created.left(10) : QString();
        // Both lists grow by one per line, so entry i of dosages belongs to entry i of lines;
        // measure and paint depend on that pairing.
        for (const Json& line : json::listOfMapsAt(record, "lines")) {
            card.lines << json::str(line, "remedy_name") + QStringLiteral(" (") + json::str(line, "remedy_abbreviation") + QStringLiteral(") — ") +
                              json::text(json::at(line, "potency"));
            card.dosages << json::str(line, "dosage");
        }
        if (const QString notes = json::str(record, "notes"); !notes.isEmpty()) card.notes = QStringLiteral("Note: ") + notes;
        if (json::has(record, "follow_up_days")) card.followUp = QStringLiteral("Follow-up in %1 days").arg(json::text(json::at(record, "follow_up_days")));
        // The move comes last because the texts above are still read from record.
        card.record = std::move(record);
        rows_.push_back(std::move(card));
    }
    endResetModel();
}

int PrescriptionHistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant PrescriptionHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Card& card = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case CodeRole: return card.code;
    case DateRole: return card.date;
    case LinesRole: return card.lines;
    case DosagesRole: return card.dosages;
    case NotesRole: return card.notes;
    case FollowUpRole: return card.followUp;
    case Qt::AccessibleTextRole: return card.code + QStringLiteral(", ") + card.lines.join(QStringLiteral(", "));
    default: return {};
    }
}

namespace {

constexpr int kOuter = 6;      // space between cards
constexpr int kPad = 14;       // inside a card
constexpr int kGap = 6;
constexpr int kButtonHeight = 40;
constexpr int kNumberWidth = 24;

QFont smallFont(const QFont& base) { return AppTheme::scaledFont(base, 0.85); }

QFont boldFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}

// The height of text wrapped at width.
int wrappedHeight(const QString& text, const QFont& font, int width) {
    const QFontMetrics m(font);
    // The width is kept at 1 or more because a narrow view makes it negative: 50 pixels leave 50 -
    // 12 - 28 = 10 inside the card and 10 - 24 = -14 beside the number. The height of 100000 only
    // gives the text room to wrap.
    return m.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text).height();
}

}  // namespace

// The heights of one card, good only for the width they were measured at. The two lists hold one
// entry per medicine line, and a notes or follow-up height of 0 means the section is absent.
struct PrescriptionCardDelegate::Geometry {
    int height = 0;
    int headerHeight = 0;
    QList<int> lineHeights;
    QList<int> dosageHeights;
    int notesHeight = 0;
    int followHeight = 0;
};

PrescriptionCardDelegate::PrescriptionCardDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

// Adds up the card from top to bottom in the steps paint takes, so a change of spacing or font in
// one has to be made in the other, or text runs into the button. At a width of 400, inner is 400 -
// 12 - 28 = 360 and medicine lines wrap at 336.
PrescriptionCardDelegate::Geometry PrescriptionCardDelegate::measure(const QModelIndex& index, int width) const {
    const QFont base = view_->font();
    const QFont small = smallFont(base);
    const int inner = width - 2 * kOuter - 2 * kPad;
    Geometry g;
    g.headerHeight = QFontMetrics(boldFont(base)).height() + 8;
    int h = kOuter + kPad + g.headerHeight;
    const QStringList lines = index.data(PrescriptionHistoryModel::LinesRole).toStringList();
    const QStringList dosages = index.data(PrescriptionHistoryModel::DosagesRole).toStringList();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lh = wrappedHeight(lines[i], base, inner - kNumberWidth);
        const int dh = dosages.value(i).isEmpty() ? QFontMetrics(small).height() : wrappedHeight(dosages[i], small, inner - kNumberWidth);
        g.lineHeights << lh;
        g.dosageHeights << dh;
        h += kGap + lh + 1 + dh;
    }
    const QString notes = index.data(PrescriptionHistoryModel::NotesRole).toString();
    if (!notes.isEmpty()) {
        QFont italic = small;
        italic.setItalic(true);
        g.notesHeight = wrappedHeight(notes, italic, inner);
        h += kGap + 1 + kGap + g.notesHeight;
    }
    const QString follow = index.data(PrescriptionHistoryModel::FollowUpRole).toString();
    if (!follow.isEmpty()) {
        g.followHeight = QFontMetrics(small).height();
        h += kGap + g.followHeight;
    }
    // The foot adds 6 + 2 + 40 + 14 + 6 = 68; buttonRect counts up from the bottom edge, which
    // leaves 8 pixels between the last text and the button.
    h += kGap + 2 + kButtonHeight + kPad + kOuter;
    g.height = h;
    return g;
}

QSize PrescriptionCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = view_->viewport()->width();
    return {width, measure(index, width).height};
}

// Works from the rectangle alone, upwards from its bottom, so no measuring is needed to test a
// click. QRect::bottom() is top + height - 1, hence the + 1: for a card rectangle of 400 by 200 at
// the origin the button is 360 by 40 at (20, 140), with 14 pixels of padding beneath.
QRect PrescriptionCardDelegate::buttonRect(const QModelIndex&, const QRect& cardRect) const {
    const QRect card = cardRect.adjusted(kOuter, kOuter, -kOuter, -kOuter);
    return QRect(card.left() + kPad, card.bottom() - kPad - kButtonHeight + 1, card.width() - 2 * kPad, kButtonHeight);
}

void PrescriptionCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppColors& c = AppTheme::current().colors;
    const Geometry g = measure(index, option.rect.width());
    const QFont base = view_->font();
    const QFont small = smallFont(base);
    // The view uses one painter for its items; without the matching restore, the fonts and pens
    // set here would carry over to the next card.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(kOuter, kOuter, -kOuter, -kOuter);
    // Selection is switched off in the view, so this thicker border is what shows the card that
    // the keys act on.
    const bool current = option.state.testFlag(QStyle::State_HasFocus) && view_->hasFocus();
    painter->setPen(QPen(current ? c.primary : c.outlineVariant, current ? 2 : 1));
    painter->setBrush(c.surface);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const int left = card.left() + kPad;
    const int inner = card.width() - 2 * kPad;
    int y = card.top() + kPad;

    // The code chip and, at the far right, the date.
    QFont codeFont = boldFont(base);
    // Set before the metrics are taken, so that the chip's width counts the extra pixel per
    // letter.
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const QFontMetrics codeMetrics(codeFont);
    const QString code = index.data(PrescriptionHistoryModel::CodeRole).toString();
    const QRect chip(left, y, codeMetrics.horizontalAdvance(code) + 16, g.headerHeight);
    painter->setPen(Qt::NoPen);
    painter->setBrush(c.primaryContainer);
    painter->drawRoundedRect(chip, 6, 6);
    painter->setFont(codeFont);
    painter->setPen(c.primary);
    painter->drawText(chip, Qt::AlignCenter, code);
    painter->setFont(small);
    painter->setPen(c.outline);
    painter->drawText(QRect(left, y, inner, g.headerHeight), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(PrescriptionHistoryModel::DateRole).toString());
    y += g.headerHeight;

    const QStringList lines = index.data(PrescriptionHistoryModel::LinesRole).toStringList();
    const QStringList dosages = index.data(PrescriptionHistoryModel::DosagesRole).toStringList();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        y += kGap;
        painter->setFont(boldFont(base));
        painter->setPen(c.primary);
        painter->drawText(QRect(left, y, kNumberWidth, g.lineHeights[i]), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1. ").arg(i + 1));
        painter->setFont(base);
        painter->setPen(c.onSurface);
        painter->drawText(QRect(left + kNumberWidth, y, inner - kNumberWidth, g.lineHeights[i]), Qt::TextWordWrap, lines[i]);
        y += g.lineHeights[i] + 1;
        painter->setFont(small);
        painter->setPen(c.outline);
        painter->drawText(QRect(left + kNumberWidth, y, inner - kNumberWidth, g.dosageHeights[i]), Qt::TextWordWrap, dosages.value(i));
        y += g.dosageHeights[i];
    }
    const QString notes = index.data(PrescriptionHistoryModel::NotesRole).toString();
    if (!notes.isEmpty()) {
        y += kGap;
        painter->setPen(c.outlineVariant);
        painter->drawLine(left, y, left + inner, y);
        y += 1 + kGap;
        QFont italic = small;
        italic.setItalic(true);
        painter->setFont(italic);
        painter->setPen(c.onSurface);
        painter->drawText(QRect(left, y, inner, g.notesHeight), Qt::TextWordWrap, notes);
        y += g.notesHeight;
    }
    const QString follow = index.data(PrescriptionHistoryModel::FollowUpRole).toString();
    // y isn't moved on after this text, as nothing flows below it; a further section would need
    // that step and its height in measure.
    if (!follow.isEmpty()) {
        y += kGap;
        painter->setFont(small);
        painter->setPen(c.onSurface);
        painter->drawText(QRect(left, y, inner, g.followHeight), Qt::AlignLeft | Qt::AlignVCenter, follow);
    }

    // The billing-sheet button.
    const QRect button = buttonRect(index, option.rect);
    // MouseOver holds for the whole card, so the pointer is also tested against the button, in the
    // viewport coordinates option.rect uses.
    const bool hover = option.state.testFlag(QStyle::State_MouseOver) &&
                       button.contains(view_->viewport()->mapFromGlobal(QCursor::pos()));
    painter->setPen(QPen(c.outline, 1));
    painter->setBrush(hover ? c.primary.lighter(190) : Qt::transparent);
    painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QFont buttonFont = base;
    buttonFont.setWeight(QFont::DemiBold);
    const QFontMetrics bm(buttonFont);
    const QString label = QString::fromLatin1(PrescriptionHistoryModel::kBillingButton);
    const int iconSize = 16;
    const int contentWidth = iconSize + 6 + bm.horizontalAdvance(label);
    const int x = button.center().x() - contentWidth / 2;
    painter->drawPixmap(QPoint(x, button.center().y() - iconSize / 2),
                        MaterialIcons::pixmap(u"receipt_long", c.primary, iconSize, painter->device()->devicePixelRatioF()));
    painter->setFont(buttonFont);
    painter->setPen(c.primary);
    painter->drawText(QRect(x + iconSize + 6, button.top(), contentWidth, button.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    painter->restore();
}

bool PrescriptionCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release is tested against the same rectangle paint draws the button in; returning
        // true ends the handling, and other events go on to the base class.
        if (mouse->button() == Qt::LeftButton && buttonRect(index, option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT billingRequested(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// The delegate is a child of the view and is deleted with it. setModel takes no ownership, so the
// model has to be kept alive by its creator or parent.
PrescriptionHistoryView::PrescriptionHistoryView(PrescriptionHistoryModel* model, QWidget* parent)
    : QListView(parent), delegate_(new PrescriptionCardDelegate(this)) {
    setModel(model);
    setItemDelegate(delegate_);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Arrow keys still move the current index, which the focus border and keyPressEvent rely on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setResizeMode(QListView::Adjust);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    connect(delegate_, &PrescriptionCardDelegate::billingRequested, this, &PrescriptionHistoryView::billingRequested);
}

void PrescriptionHistoryView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && currentIndex().isValid()) {
        Q_EMIT billingRequested(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

// The layout is put off to the event loop, so a run of resizes can share one pass, and sizeHint
// then reads the new viewport width.
void PrescriptionHistoryView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Card heights depend on the width their text wraps at.
    scheduleDelayedItemsLayout();
}
