/*
 * Covers the window with a scrim that holds the sheet, and resumes the waiting caller when the
 * scrim widget closes or is destroyed. open() builds and shows it, sets the focus and waits;
 * close(), Escape and a press on the scrim all go through finish(), which passes the result on by
 * closed(). place() works out the geometry from the current height fraction, which dragging the
 * grip changes, and runs again when the window is resized.
 */
#include "core/widgets/bottom_sheet.h"

#include "core/widgets/form_keys.h"

#include <QCoroSignal>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The order matters, as std::clamp needs a low bound that is not above the high one: the minimum
// is settled first, then the maximum against it, then the initial height against both. An initial
// 0.6 with minimum 0.8 and maximum 0.5 becomes 0.8 for all three, a fixed sheet.
SheetHeights normalised(SheetHeights h) {
    h.minimum = std::clamp(h.minimum, 0.1, 1.0);
    h.maximum = std::clamp(h.maximum, h.minimum, 1.0);
    h.initial = std::clamp(h.initial, h.minimum, h.maximum);
    return h;
}
}  // namespace

// The focused widget is noted here, before open() moves the focus, so finish() can give it back.
// The fraction is read from the heights already normalised, which relies on heights_ being
// declared before fraction_.
BottomSheet::BottomSheet(QWidget* window, QWidget* content, SheetHeights heights, bool showDragHandle)
    : QWidget(window),
      content_(content),
      focusBefore_(window->focusWidget()),
      heights_(normalised(heights)),
      fraction_(heights_.initial) {
    setAttribute(Qt::WA_NoMousePropagation);
    sheet_ = new QFrame(this);
    sheet_->setObjectName(QStringLiteral("bottomSheet"));
    sheet_->setAttribute(Qt::WA_StyledBackground, true);
    sheet_->setStyleSheet(QStringLiteral("QFrame#bottomSheet { background: palette(base); border-top-left-radius: 24px;"
                                         " border-top-right-radius: 24px; }"));
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The strip along the top edge, with the handle in it, is what the user drags; the handle
    // alone would be too small a target.
    grip_ = new QWidget(sheet_);
    grip_->setObjectName(QStringLiteral("sheetGrip"));
    // 20 is the handle's 4 pixels plus the margins of 8 above and below it.
    grip_->setFixedHeight(showDragHandle ? 20 : 8);
    if (heights_.minimum < heights_.maximum) grip_->setCursor(Qt::SizeVerCursor);
    grip_->installEventFilter(this);
    if (showDragHandle) {
        auto* handle = new QFrame(grip_);
        handle->setObjectName(QStringLiteral("dragHandle"));
        handle->setFixedSize(32, 4);
        // Presses on the handle fall through to the grip, whose events the filter sees.
        handle->setAttribute(Qt::WA_TransparentForMouseEvents);
        handle->setStyleSheet(QStringLiteral("QFrame#dragHandle { background: #8052647C; border-radius: 2px; }"));
        auto* gripLayout = new QVBoxLayout(grip_);
        gripLayout->setContentsMargins(0, 8, 0, 8);
        gripLayout->addWidget(handle, 0, Qt::AlignHCenter);
    }
    layout->addWidget(grip_);
    content->setParent(sheet_);
    layout->addWidget(content, 1);
    // The scrim is not in a layout of the window, so it follows the window's size by watching its
    // resize events.
    window->installEventFilter(this);
    place();
}

// How an open sheet ended: with its result, or without one when it was destroyed while open.
class SheetEnd : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ended(const QVariant& result);
};

QCoro::Task<QVariant> BottomSheet::open(QWidget* anyWidgetInWindow, QWidget* content, double heightFraction,
                                        bool showDragHandle) {
    return open(anyWidgetInWindow, content, SheetHeights{heightFraction, heightFraction, heightFraction}, showDragHandle);
}

QCoro::Task<QVariant> BottomSheet::open(QWidget* anyWidgetInWindow, QWidget* content, SheetHeights heights,
                                        bool showDragHandle) {
    QWidget* window = anyWidgetInWindow->window();
    QPointer<BottomSheet> sheet = new BottomSheet(window, content, heights, showDragHandle);
    sheet->show();
    sheet->raise();
    // Content that names its first field (setFocusProxy) starts there; otherwise the first Tab
    // stop. The sheet itself holds the focus when its content has nothing to type into or press,
    // so that Escape still reaches it.
    QWidget* first = content->focusProxy() ? content->focusProxy() : FormKeys::firstTabStop(sheet);
    (first ? first : sheet.data())->setFocus(Qt::OtherFocusReason);
    // The carrier belongs to this coroutine: a sheet destroyed while open (its window closed under
    // it) never emits closed, and its destruction must still end the wait.
    SheetEnd end;
    QObject::connect(sheet.data(), &BottomSheet::closed, &end, &SheetEnd::ended);
    // The carrier is also the context object: when a normally closed sheet is deleted after this
    // coroutine has ended, the connection is gone and the captured reference is not used.
    QObject::connect(sheet.data(), &QObject::destroyed, &end, [&end] { Q_EMIT end.ended(QVariant()); });
    const QVariant result = co_await qCoro(&end, &SheetEnd::ended);
    co_return result;
}

// The search starts at the widget itself and goes up, so the innermost sheet is found; outside any
// sheet the result is null and close() does nothing.
BottomSheet* BottomSheet::of(QWidget* widgetInSheet) {
    for (QWidget* w = widgetInSheet; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<BottomSheet*>(w)) return sheet;
    }
    return nullptr;
}

void BottomSheet::close(QWidget* widgetInSheet, const QVariant& result) {
    if (BottomSheet* sheet = of(widgetInSheet)) sheet->finish(result);
}

void BottomSheet::finish(const QVariant& result) {
    // The widget lives on until its deferred deletion, so a second close can still arrive; the
    // first result stands and closed() goes out once.
    if (finished_) return;
    finished_ = true;
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    hide();
    // Focus returns before closed() is emitted, so a receiver that moves it elsewhere has the last
    // word.
    if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled()) {
        focusBefore_->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT closed(result);
    // Deferred because finish() may be running inside an event handler of this widget or of one in
    // its content.
    deleteLater();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only observed, not consumed, so the window still handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    if (watched == grip_ && gripEvent(event)) return true;
    return QWidget::eventFilter(watched, event);
}

bool BottomSheet::gripEvent(QEvent* event) {
    // A sheet of fixed height leaves the grip's events alone.
    if (heights_.minimum >= heights_.maximum || !parentWidget()) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Measured against the scrim, which stays still; the grip itself moves with the sheet during
    // the drag.
    const int y = grip_->mapTo(this, mouse->position().toPoint()).y();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton) return false;
        dragOffset_ = y - sheet_->y();
    } else if (type == QEvent::MouseMove) {
        if (!dragOffset_) return false;
        const int windowHeight = std::max(1, parentWidget()->height());
        // In a window 800 high a sheet at 0.6 has its top at 320. Taken at y 330 the offset is 10;
        // moved to y 250 the top should be at 240, so the fraction is (800 - 240) / 800 = 0.7.
        const double wanted = static_cast<double>(windowHeight - (y - *dragOffset_)) / windowHeight;
        fraction_ = std::clamp(wanted, heights_.minimum, heights_.maximum);
        place();
    } else {
        if (!dragOffset_ || mouse->button() != Qt::LeftButton) return false;
        // Letting go keeps the height reached; there is no snapping.
        dragOffset_.reset();
    }
    return true;
}

bool BottomSheet::focusNextPrevChild(bool next) {
    // Tab goes round the sheet's own widgets: the page beneath is covered by the scrim.
    QWidget* start = window()->focusWidget();
    // With the focus outside the sheet, the walk starts from the sheet itself.
    if (!start || !isAncestorOf(start)) start = this;
    for (QWidget* w = next ? start->nextInFocusChain() : start->previousInFocusChain(); w && w != start;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // True even when no other stop was found, so Tab leaves the focus where it is and does not
    // fall back to the page.
    return true;
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        finish(QVariant());
        return;
    }
    QWidget::keyPressEvent(event);
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
    // A tap on the scrim, outside the sheet, dismisses it.
    if (!sheet_->geometry().contains(event->position().toPoint())) finish(QVariant());
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 82));
}

void BottomSheet::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    setGeometry(window->rect());
    // The height is rounded to whole pixels and the width stops at 720, centred: a window 1000
    // wide leaves 140 on each side.
    const int h = static_cast<int>(std::lround(window->height() * fraction_));
    const int w = std::min(window->width(), 720);
    sheet_->setGeometry((window->width() - w) / 2, window->height() - h, w, h);
}

#include "bottom_sheet.moc"
