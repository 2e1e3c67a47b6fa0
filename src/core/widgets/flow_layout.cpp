/*
 * Wraps items onto rows, with arrange() doing the work for two callers. heightForWidth() runs it
 * only to measure and setGeometry() runs it to place the items, so the announced height and the
 * real arrangement follow the same rules. Rows are gathered before anything is placed, because
 * centring needs a row's final width and height.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and takeAt() returns null once the list is empty, which ends the
// loop. Deleting an item does not delete the widget it manages.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

// value() yields a null pointer for an index out of range, which is how callers walking a layout
// detect its end.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// Any item may end up alone on a row, so the widest and the tallest set the minimum; the height of
// several rows comes from heightForWidth().
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row of everything is the natural size; heightForWidth gives the wrapped height.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        // Items of hidden widgets are empty and must not add a gap either.
        if (item->isEmpty()) continue;
        if (width > 0) width += hSpacing_;
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    struct Row {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    QList<Row> rows;
    Row row;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        const int needed = row.items.isEmpty() ? hint.width() : row.width + hSpacing_ + hint.width();
        // With an area of 200, spacing 8 and items 90 wide, two need 188 and a third would need
        // 286, so it wraps. The first item of a row is accepted even if too wide, which prevents
        // empty rows.
        if (!row.items.isEmpty() && needed > area.width()) {
            rows.append(row);
            row = Row();
        }
        row.width = row.items.isEmpty() ? hint.width() : row.width + hSpacing_ + hint.width();
        row.height = qMax(row.height, hint.height());
        row.items.append(item);
    }
    if (!row.items.isEmpty()) rows.append(row);

    int y = area.y();
    for (const Row& r : rows) {
        int x = area.x();
        if (centered_ && r.width < area.width()) x += (area.width() - r.width) / 2;
        for (QLayoutItem* item : r.items) {
            const QSize hint = item->sizeHint();
            // An item wider than the area is cut to it, as it cannot wrap any further.
            const int w = qMin(hint.width(), area.width());
            // A lower item is centred in its row: 20 high in a row of 30 starts 5 down.
            if (apply) item->setGeometry(QRect(QPoint(x, y + (r.height - hint.height()) / 2), QSize(w, hint.height())));
            x += w + hSpacing_;
        }
        y += r.height + vSpacing_;
    }
    // The loop adds a gap after the last row too. Two rows of 30 with spacing 8 reach 76, and
    // taking 8 off leaves 68; with no rows there is no gap to remove, and only the margins remain.
    if (!rows.isEmpty()) y -= vSpacing_;
    return y - rect.y() + m.bottom();
}
