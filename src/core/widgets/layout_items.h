#pragma once

class QLayout;

namespace LayoutItems {

// Empties a layout that a view fills again from its records: each widget is hidden at once, so
// the old cards never show beside the new ones, and deleted once the events in hand are done.
// Nested layouts are emptied the same way, so no widget of theirs stays behind on the parent.
void discardWidgets(QLayout* layout);

}  // namespace LayoutItems
