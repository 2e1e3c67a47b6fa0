/*
 * Makes a list view as tall as the sum of its rows, so an enclosing scroll area does the
 * scrolling. Model changes call fit(), and a resize measures the rows again. Mouse presses and
 * releases are matched through buttonAt() to recognise a click on a card's button, and scrollTo()
 * passes the request on to the page.
 */
#include "core/widgets/fit_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

FitListView::FitListView(QWidget* parent) : QListView(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Sends move events with no button held, which mouseMoveEvent needs to change the pointer over
    // a card's button.
    setMouseTracking(true);
    setUniformItemSizes(false);
    setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    viewport()->setAttribute(Qt::WA_Hover);
}

void FitListView::setModel(QAbstractItemModel* model) {
    // The base class connects to the model first, so the view has handled a change before fit()
    // measures the rows.
    QListView::setModel(model);
    if (!model) return;
    connect(model, &QAbstractItemModel::modelReset, this, &FitListView::fit);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FitListView::fit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FitListView::fit);
    connect(model, &QAbstractItemModel::dataChanged, this, &FitListView::fit);
    fit();
}

QSize FitListView::sizeHint() const {
    int height = 0;
    if (model()) {
        for (int r = 0; r < model()->rowCount(); ++r) height += sizeHintForRow(r);
    }
    // The theme's padding and any frame sit around the rows: the view is that much taller.
    const QMargins around = contentsMargins() + viewportMargins();
    // Three rows of 60 with 4 pixels above and below give 188. The width of 200 is only a hint, as
    // the horizontal policy is Expanding.
    return {200, height + around.top() + around.bottom()};
}

void FitListView::fit() {
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

void FitListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // A new width can wrap row content differently and change its height. The comparison also ends
    // the recursion, since setFixedHeight() can resize the view and lead back here.
    const int wanted = sizeHint().height();
    if (wanted != height()) setFixedHeight(wanted);
}

void FitListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QListView::scrollTo(index, hint);
    // The view never scrolls itself: the page around it has to bring the row into sight.
    if (!index.isValid()) return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(up);
        if (!scroll || !scroll->widget()) continue;
        const QRect row = visualRect(index);
        const QPoint centre = viewport()->mapTo(scroll->widget(), row.center());
        // ensureVisible() takes a point and margins around it. For a row 60 high the margin is 60
        // / 2 + 8 = 38 from its centre, which covers the row and 8 pixels beyond each edge. Only
        // the nearest scroll area is moved.
        scroll->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
        return;
    }
}

void FitListView::keyPressEvent(QKeyEvent* event) {
    const bool act = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Enter on the keypad carries KeypadModifier, so that one is ignored; with Ctrl, Shift or Alt
    // the key goes to the base class.
    if (act && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
        Q_EMIT activated(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// An invalid index means that no button lies at this point, or that no button rectangle was set.
QModelIndex FitListView::buttonAt(const QPoint& pos) const {
    if (!buttonRect_) return {};
    const QModelIndex index = indexAt(pos);
    return index.isValid() && buttonRect_(visualRect(index)).contains(pos) ? index : QModelIndex();
}

void FitListView::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    // Kept as a persistent index, so it follows its row if others are inserted or removed before
    // the release.
    pressed_ = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : QModelIndex();
}

void FitListView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex pressed = pressed_;
    // Cleared on every release, so one press yields at most one click. Letting go on another row
    // or beside the button emits nothing.
    pressed_ = QModelIndex();
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && pressed.isValid() && buttonAt(event->position().toPoint()) == pressed) {
        Q_EMIT buttonClicked(pressed.row());
    }
}

void FitListView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    if (buttonRect_) viewport()->setCursor(buttonAt(event->position().toPoint()).isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
