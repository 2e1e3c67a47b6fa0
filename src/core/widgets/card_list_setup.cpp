/*
 * Sets the scrolling, selection, layout and style properties of a list view in one place, without
 * keeping state or touching its model or delegate.
 */
#include "core/widgets/card_list_setup.h"

#include <QListView>

namespace CardListSetup {

void apply(QListView* list) {
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setResizeMode(QListView::Adjust);
    // Uniform sizes would let the view apply one card's height to all.
    list->setUniformItemSizes(false);
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; } QListView::item { background: transparent; }"));
}

}  // namespace CardListSetup
