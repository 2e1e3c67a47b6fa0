#include "core/widgets/centered_column.h"

#include <QResizeEvent>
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
    const int side = qMax(sideMargin_, (width - maxWidth_) / 2);
    const QMargins margins(side, topMargin_, side, bottomMargin_);
    if (column_->contentsMargins() != margins) column_->setContentsMargins(margins);
}
