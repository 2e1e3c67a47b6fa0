/*
 * Empties a layout from the front, descending into nested layouts, until nothing is left to take.
 */
#include "core/widgets/layout_items.h"

#include <QLayout>
#include <QWidget>

namespace LayoutItems {

void discardWidgets(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            discardWidgets(inner);
        }
        // takeAt() hands over ownership; for a nested layout the item is that layout itself.
        delete item;
    }
}

}  // namespace LayoutItems
