/*
 * Offers two ways to keep a page's column centred and bounded. CenteredColumn recomputes its own
 * layout margins from each new width, while scrollColumn builds a scroll area whose inner widget
 * is held between two stretches. The pointers scrollColumn returns belong to Qt's parent chain, so
 * deleting the scroll area deletes the rest.
 */
#include "core/widgets/centered_column.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

CenteredColumn::CenteredColumn(int maxWidth, int sideMargin, int topMargin, int bottomMargin, QWidget* parent)
    : QWidget(parent), maxWidth_(maxWidth), sideMargin_(sideMargin), topMargin_(topMargin), bottomMargin_(bottomMargin) {
    column_ = new QVBoxLayout(this);
    updateMargins(width());
}

void CenteredColumn::resizeEvent(QResizeEvent* event) {
    updateMargins(event->size().width());
    QWidget::resizeEvent(event);
}

void CenteredColumn::updateMargins(int width) {
    // With maxWidth_ 600 and sideMargin_ 16, a width of 1000 gives (1000 - 600) / 2 = 200 a side;
    // at 500 the half difference is -50, so 16 wins.
    const int side = qMax(sideMargin_, (width - maxWidth_) / 2);
    const QMargins margins(side, topMargin_, side, bottomMargin_);
    if (column_->contentsMargins() != margins) column_->setContentsMargins(margins);
}

ScrollColumn scrollColumn(QWidget* parent, int maxWidth, const QMargins& padding, const QMargins& margins) {
    ScrollColumn out;
    out.scroll = new QScrollArea(parent);
    out.scroll->setWidgetResizable(true);
    out.scroll->setFrameShape(QFrame::NoFrame);
    out.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop of its own: Tab goes from control to control, and Page Up/Down still reach
    // the area from the focused control inside it.
    out.scroll->setFocusPolicy(Qt::NoFocus);
    out.content = new QWidget(out.scroll);
    auto* centre = new QHBoxLayout(out.content);
    centre->setContentsMargins(margins);
    out.column = new QWidget(out.content);
    out.column->setMaximumWidth(maxWidth);
    centre->addStretch(1);
    // Stretch 100 against 1 and 1 gives the column nearly all the width until its maximum stops
    // it; the equal stretches then share the rest, which centres it.
    centre->addWidget(out.column, 100);
    centre->addStretch(1);
    out.scroll->setWidget(out.content);
    out.layout = new QVBoxLayout(out.column);
    out.layout->setContentsMargins(padding);
    return out;
}
