/*
 * Shows online consultations as painted cards with action buttons that are drawn, not real
 * widgets. The delegate's layout() works out every rectangle of a card from its record and width,
 * and sizing, painting and hit testing all call it, so a click lands on what was drawn. cardOf()
 * decides which actions a card offers and disables some while the model marks the record busy. A
 * click on a button and a choice from the view's menu end in the same actionTriggered signal,
 * carrying the row and the action.
 */
#include "features/online_doctors/presentation/online_consultation_list.h"

#include "core/theme/paint_helpers.h"

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace oc = online_consultations;
using oc::Action;

// The delegate paints from the record itself; this one-line summary of name, status and time
// serves whatever asks the model for text, such as accessibility tools.
QVariant OnlineConsultationModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& row = record(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return oc::patientName(row) + QStringLiteral(" · ") + oc::statusLabel(oc::statusOf(row)) + QStringLiteral(" · ") +
               oc::whenText(row);
    }
    return {};
}

void OnlineConsultationModel::setBusy(const QSet<QString>& ids) {
    busy_ = ids;
    // The ids are not mapped to rows, so the whole list is reported as changed and repainted. An
    // empty list is skipped because it has no first or last index to report.
    if (!rows().empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

bool OnlineConsultationModel::isBusy(const Json& row) const { return busy_.contains(json::str(row, "id")); }

namespace {

constexpr int kOuterH = 16;
constexpr int kOuterV = 6;
constexpr int kPad = 14;
constexpr int kAvatar = 40;
constexpr int kChipH = 24;
constexpr int kButtonH = 32;
constexpr int kGap = 8;

using PaintHelpers::sized;
using PaintHelpers::tint;

// Null when the index belongs to another kind of model; cardOf() then treats the card as not
// upcoming and not busy.
const OnlineConsultationModel* modelOf(const QModelIndex& index) {
    return qobject_cast<const OnlineConsultationModel*>(index.model());
}

const Json& recordOf(const QModelIndex& index) { return JsonRowModel::recordAt(index); }

// Used by both layout() and offerMenu(), so the painted buttons and the menu entries agree on what
// is enabled.
oc::Card cardOf(const QModelIndex& index) {
    const auto* model = modelOf(index);
    oc::Card card = oc::cardFor(recordOf(index), model && model->isUpcomingTab());
    // A write of the doctor's on its way holds the buttons that would send another.
    if (model && model->isBusy(recordOf(index))) {
        for (auto& a : card.actions) a.enabled = false;
        // In the bottom row only case taking is held; the other actions there keep the state
        // cardFor() gave them.
        for (auto& a : card.bottom) {
            if (a.action == Action::CaseTaking) a.enabled = false;
        }
    }
    return card;
}

QColor actionColor(Action a) {
    const AppColors& c = AppTheme::current().colors;
    switch (a) {
        case Action::Join: return c.primary;
        case Action::Prescribe: return QColor(0x00796B);
        case Action::Complete: return QColor(0x2E7D32);
        case Action::CaseTaking:
        case Action::Documents: return c.primary;
        case Action::PrescriptionPdf: return QColor(0xC62828);
    }
    return c.primary;
}

}  // namespace

// Works from the top down, with y as the upper edge of the next element. The height of itemRect is
// not used, so sizeHint() can pass zero and read the needed height from the result.
OnlineConsultationDelegate::Layout OnlineConsultationDelegate::layout(const QRect& itemRect, const QModelIndex& index) const {
    Layout l;
    const Json& row = recordOf(index);
    const oc::Card card = cardOf(index);
    const QFont base = QApplication::font();
    const QFontMetrics nameFm(sized(base, 15, true));
    const QFontMetrics smallFm(sized(base, 13));
    const QFontMetrics chipFm(sized(base, 12, true));
    const QFontMetrics buttonFm(sized(base, 13, true));

    // The bottom edge is provisional until all rows are placed and setBottom() is called.
    l.card = itemRect.adjusted(kOuterH, kOuterV, -kOuterH, 0);
    const int left = l.card.left() + kPad;
    const int right = l.card.right() - kPad;
    int y = l.card.top() + kPad;
    l.avatar = QRect(left, y, kAvatar, kAvatar);
    const int chipW = chipFm.horizontalAdvance(oc::statusLabel(oc::statusOf(row))) + 24;
    // QRect::right() is the last pixel inside, hence the + 1: with right = 385 and a width of 80,
    // the chip starts at 306 and ends at 385.
    l.chip = QRect(right - chipW + 1, y + 2, chipW, kChipH);
    const int textLeft = left + kAvatar + 12;
    // The name gets what the chip leaves, but at least 10 pixels, so a wide chip on a narrow card
    // cannot make the width negative.
    l.name = QRect(textLeft, y, qMax(10, l.chip.left() - 8 - textLeft), nameFm.height());
    l.when = QRect(textLeft, y + nameFm.height() + 2, qMax(10, l.chip.left() - 8 - textLeft), smallFm.height());
    y = qMax(l.when.bottom(), l.avatar.bottom()) + 10;
    l.payment = QRect(left, y, right - left, smallFm.height());
    y += smallFm.height() + 10;

    // Places buttons from left to right and wraps at the edge. In an item 416 wide, left is 30 and
    // right is 385: buttons of 150, 150 and 100 start at 30 and 188, and the third would end at
    // 446, so it goes to x = 30, 40 pixels lower.
    auto place = [&](const QList<oc::CardAction>& actions, bool bottom) {
        int x = left;
        for (const oc::CardAction& a : actions) {
            // A button is at most as wide as the content area; paint() shortens a label that no
            // longer fits.
            const int w = qMin(buttonFm.horizontalAdvance(oc::actionLabel(a.action, row)) + 32, right - left);
            // The first button of a line never wraps, which would only leave an empty line above
            // it.
            if (x > left && x + w > right) {
                x = left;
                y += kButtonH + kGap;
            }
            l.buttons.append({a, QRect(x, y, w, kButtonH), bottom});
            x += w + kGap;
        }
        if (!actions.isEmpty()) y += kButtonH + 10;
    };
    place(card.actions, false);
    if (card.joinNote) {
        // Set only when the card has a join note. Otherwise the rectangle stays invalid, which is
        // how paint() knows to draw none.
        l.note = QRect(left, y, right - left, smallFm.height());
        y += smallFm.height() + 10;
    }
    l.dividerY = y;
    y += 10;
    place(card.bottom, true);
    // A gap of 10 already lies below the last element, so 4 more make up the padding of 14.
    y += kPad - 10;
    l.card.setBottom(y - 1);
    // Adds the outer margin below the card; with the one above the next card, neighbours are 12
    // pixels apart.
    l.height = y - itemRect.top() + kOuterV;
    return l;
}

// The width decides where buttons wrap, so the height holds only for the width it was computed
// with.
QSize OnlineConsultationDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = PaintHelpers::cardRowWidth(option);
    return {width, layout(QRect(0, 0, width, 0), index).height};
}

// Returns a null rectangle when the card does not offer the action.
QRect OnlineConsultationDelegate::actionRect(const QRect& itemRect, const QModelIndex& index, Action action) const {
    for (const Button& b : layout(itemRect, index).buttons) {
        if (b.action.action == action) return b.rect;
    }
    return {};
}

void OnlineConsultationDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Json& row = recordOf(index);
    const Layout l = layout(option.rect, index);
    const AppColors& c = AppTheme::current().colors;
    const QString status = oc::statusOf(row);
    const QColor sc = oc::statusColor(status);
    const QFont base = QApplication::font();

    // The view uses one painter for all items, so pen, brush, font and render hint are restored at
    // the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = PaintHelpers::cardPath(l.card, 14);
    p->fillPath(card, c.surface);
    p->setPen(PaintHelpers::cardBorder(option, c.primary, c.outlineVariant));
    p->drawPath(card);

    p->setPen(Qt::NoPen);
    p->setBrush(tint(c.primary, 0.12));
    p->drawEllipse(l.avatar);
    p->setPen(c.primary);
    p->setFont(sized(base, 16, true));
    p->drawText(l.avatar, Qt::AlignCenter, oc::avatarLetter(row));

    p->setPen(c.onSurface);
    p->setFont(sized(base, 15, true));
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(oc::patientName(row), Qt::ElideRight, l.name.width()));
    p->setPen(c.onSurfaceVariant);
    p->setFont(sized(base, 13));
    p->drawText(l.when, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(p->font()).elidedText(oc::whenText(row), Qt::ElideRight, l.when.width()));

    p->setPen(Qt::NoPen);
    p->setBrush(tint(sc, 0.12));
    p->drawRoundedRect(l.chip, kChipH / 2.0, kChipH / 2.0);
    p->setPen(sc);
    p->setFont(sized(base, 12, true));
    p->drawText(l.chip, Qt::AlignCenter, oc::statusLabel(status));

    p->setPen(c.onSurfaceVariant);
    p->setFont(sized(base, 13));
    p->drawText(l.payment, Qt::AlignLeft | Qt::AlignVCenter, oc::paymentLine(row));
    if (l.note.isValid()) {
        p->setPen(QColor(0xB26A00));
        p->drawText(l.note, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(oc::kJoinNote));
    }
    p->setPen(QPen(c.outlineVariant, 1));
    p->drawLine(l.card.left() + kPad, l.dividerY, l.card.right() - kPad, l.dividerY);

    p->setFont(sized(base, 13, true));
    for (const Button& b : l.buttons) {
        QColor ac = actionColor(b.action.action);
        if (!b.action.enabled) ac = c.onSurfaceVariant;
        // Half a pixel inwards puts the one pixel outline on whole pixels, where antialiasing does
        // not blur it.
        const QRectF r = QRectF(b.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // layout() adds 32 to the label's width and 12 are kept free here, so a label of 100 gets
        // a button of 132 and has 120 to fit in. Only buttons capped at the content width are
        // shortened.
        const QString label = QFontMetrics(p->font()).elidedText(oc::actionLabel(b.action.action, row), Qt::ElideRight, b.rect.width() - 12);
        // Join and Prescribe are tested before the bottom flag, so they keep their filled look in
        // either row. The remaining bottom actions are bare text and the remaining upper ones are
        // outlined.
        if (b.action.action == Action::Join) {
            p->setPen(Qt::NoPen);
            p->setBrush(b.action.enabled ? ac : tint(ac, 0.25));
            p->drawRoundedRect(r, 10, 10);
            p->setPen(Qt::white);
        } else if (b.action.action == Action::Prescribe) {
            p->setPen(Qt::NoPen);
            p->setBrush(tint(ac, 0.14));
            p->drawRoundedRect(r, 10, 10);
            p->setPen(ac);
        } else if (b.bottom) {
            p->setPen(b.action.enabled ? ac : tint(ac, 0.6));
        } else {
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(tint(ac, 0.5), 1));
            p->drawRoundedRect(r, 10, 10);
            p->setPen(ac);
        }
        p->drawText(b.rect, Qt::AlignCenter, label);
    }
    p->restore();
}

// A click on a disabled button is consumed without a signal. Clicks beside the buttons go on to
// the base class.
bool OnlineConsultationDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) {
    if (const std::optional<QPoint> at = PaintHelpers::leftClickAt(event)) {
        for (const Button& b : layout(option.rect, index).buttons) {
            if (b.rect.contains(*at)) {
                if (b.action.enabled) Q_EMIT actionTriggered(index.row(), b.action.action);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

OnlineConsultationListView::OnlineConsultationListView(QWidget* parent) : QListView(parent) {
    delegate_ = new OnlineConsultationDelegate(this);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Cards differ in height with their notes and wrapped buttons; uniform sizes would let the
    // view apply one card's height to all.
    setUniformItemSizes(false);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    connect(delegate_, &OnlineConsultationDelegate::actionTriggered, this, &OnlineConsultationListView::actionTriggered);
}

void OnlineConsultationListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    scheduleDelayedItemsLayout();  // card heights follow the width
}

// The painted buttons cannot take the keyboard focus, so Enter and the Menu key offer the current
// card's actions as a menu.
void OnlineConsultationListView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Menu) && currentIndex().isValid()) {
        offerMenu(currentIndex(), visualRect(currentIndex()).center());
        return;
    }
    QListView::keyPressEvent(event);
}

// popup() returns at once, so the menu deletes itself on closing and each entry captures its row
// and action by value; the index and card are gone by the time one is chosen. Disabled actions are
// listed too, greyed out.
void OnlineConsultationListView::offerMenu(const QModelIndex& index, const QPoint& at) {
    const auto* model = qobject_cast<const OnlineConsultationModel*>(index.model());
    if (!model) return;
    const Json row = model->record(index.row());
    const oc::Card card = cardOf(index);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& list : {card.actions, card.bottom}) {
        for (const oc::CardAction& a : list) {
            QAction* item = menu->addAction(oc::actionLabel(a.action, row));
            item->setEnabled(a.enabled);
            const int r = index.row();
            const Action action = a.action;
            connect(item, &QAction::triggered, this, [this, r, action] { Q_EMIT actionTriggered(r, action); });
        }
    }
    menu->popup(viewport()->mapToGlobal(at));
}
