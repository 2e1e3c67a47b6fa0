#pragma once

// What the floating message bar of a window says, for tests that wait for a notice.

#include "core/widgets/message_bar.h"

#include <QString>

// The text of the bar shown over the window that holds anyWidget; empty while none shows.
inline QString messageBarText(QWidget* anyWidget) {
    MessageBar* bar = MessageBar::current(anyWidget);
    return bar ? bar->text() : QString();
}
