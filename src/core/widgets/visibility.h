#pragma once

#include <QWidget>

// Shows or hides a part of a screen. The first QWidget::setVisible(true) of a part polishes it and
// lays out its children at once, even while the screen itself is still hidden and none of the
// sizes are final; a screen that sets up its parts before it is first shown would pay for that
// layout on every part. A part that was never hidden shows with its hidden parent anyway, so it
// is left alone.
inline void setShown(QWidget* widget, bool shown) {
    if (shown && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && !widget->isWindow() && widget->parentWidget() &&
        !widget->parentWidget()->isVisible())
        return;
    widget->setVisible(shown);
}
