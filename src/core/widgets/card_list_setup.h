#pragma once

class QListView;

// The portal's lists of painted cards scroll by pixels, keep one current card, lay the cards out
// again at every width (their heights follow it) and draw no frame or background of their own,
// so the page shows between the cards.
namespace CardListSetup {

void apply(QListView* list);

}  // namespace CardListSetup
