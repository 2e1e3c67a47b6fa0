/*
 * Shows a short message over the bottom of a window, one bar at a time. The window itself
 * remembers its bar in a dynamic property, which show() sets and current() reads, so any widget in
 * the window can find it. A bar ends through dismiss(), called by its timer, its action button, a
 * newer bar or dismissIn(). While it lives it filters the window's events to place itself again
 * after a resize.
 */
#include "core/widgets/message_bar.h"

#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
const char* const kBarProperty = "velmoraMessageBar";
const QColor kErrorBackground(0xFFC62828);  // red for failures in both brightnesses
}  // namespace

MessageBar* MessageBar::current(QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) return nullptr;
    QWidget* window = anyWidgetInWindow->window();
    return qobject_cast<MessageBar*>(window->property(kBarProperty).value<QObject*>());
}

MessageBar* MessageBar::show(QWidget* anyWidgetInWindow, const QString& text, MessageOptions options) {
    // A closed page's late result is dropped rather than shown over whatever replaced it.
    if (!anyWidgetInWindow || Navigator::isInClosedPage(anyWidgetInWindow)) return nullptr;
    QWidget* window = anyWidgetInWindow->window();
    if (MessageBar* old = current(window)) old->dismiss();
    auto* bar = new MessageBar(window, text, std::move(options));
    window->setProperty(kBarProperty, QVariant::fromValue<QObject*>(bar));
    // The static show() hides QWidget's, so the base has to be named.
    bar->QWidget::show();
    bar->raise();
    return bar;
}

MessageBar::MessageBar(QWidget* window, const QString& text, MessageOptions options)
    : QFrame(window), kind_(options.kind) {
    setObjectName(QStringLiteral("messageBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& colors = AppTheme::current().colors;
    QColor background = colors.messageBarBackground;
    QColor foreground = colors.messageBarForeground;
    if (options.kind == MessageKind::error) {
        background = kErrorBackground;
        foreground = Qt::white;
    }
    // Applied last, so a caller's own background wins even over the red of an error, with white
    // text in either case.
    if (options.background) {
        background = *options.background;
        foreground = Qt::white;
    }
    setStyleSheet(QStringLiteral("QFrame#messageBar { background: %1; border-radius: 12px; }"
                                 "QLabel { color: %2; font-size: 14px; background: transparent; }"
                                 "QPushButton { color: %2; background: transparent; border: none; font-weight: 600;"
                                 " padding: 6px 10px; min-height: 0px; }")
                      .arg(background.name(QColor::HexArgb), foreground.name(QColor::HexArgb)));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 8, 12);
    label_ = new QLabel(text, this);
    label_->setTextFormat(Qt::PlainText);  // server texts are never rich text
    label_->setWordWrap(true);
    layout->addWidget(label_, 1);
    if (!options.actionLabel.isEmpty()) {
        action_ = new QPushButton(options.actionLabel, this);
        action_->setCursor(Qt::PointingHandCursor);
        auto callback = options.action;
        connect(action_, &QPushButton::clicked, this, [this, callback] {
            if (callback) callback();
            dismiss();
        });
        layout->addWidget(action_);
    }

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &MessageBar::dismiss);
    timer_->start(options.durationMs);
    window->installEventFilter(this);
    // The message answers what the user just did; the control they did it with stays in sight.
    QList<QWidget*> controls{window->focusWidget(), QApplication::widgetAt(QCursor::pos())};
    // A dialog's main button is the one about to be pressed, wherever the focus is (a field,
    // after Escape was refused): the bar must not lie over it and take its click.
    if (qobject_cast<QDialog*>(window)) {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->isDefault()) controls << button;
        }
    }
    for (QWidget* control : controls) {
        // The cast also drops a null entry, such as when nothing has the focus or the cursor is
        // over no widget of the application.
        if (!qobject_cast<QAbstractButton*>(control) || control->window() != window || !control->isVisible()) continue;
        // Widens one rectangle around every control kept, including the space between them, in the
        // window's coordinates.
        keepClear_ |= QRect(control->mapTo(window, QPoint(0, 0)), control->size());
    }
    place();
}

void MessageBar::dismissIn(QWidget* anyWidgetInWindow) {
    if (MessageBar* bar = current(anyWidgetInWindow)) bar->dismiss();
}

QString MessageBar::text() const { return label_->text(); }

void MessageBar::dismiss() {
    if (QWidget* window = parentWidget()) {
        // Clears the property only if it still names this bar. An action may show a new bar, which
        // dismisses this one first; the second dismiss() after the callback must not make the
        // window forget the newer bar.
        if (window->property(kBarProperty).value<QObject*>() == this) window->setProperty(kBarProperty, QVariant());
        window->removeEventFilter(this);
    }
    hide();
    // Deferred, because this can run inside a signal of the bar's own button or timer.
    deleteLater();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    // Only reacts; the event goes on to the window as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QFrame::eventFilter(watched, event);
}

void MessageBar::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    // 16 pixels stay free on each side between the limits: a window 400 wide gives 368, one of
    // 1000 gives 560, and one of 210 gives the minimum of 200.
    const int width = std::min(560, std::max(200, window->width() - 32));
    setFixedWidth(width);
    // The width must be fixed first, since the wrapped text's height depends on it and is used
    // just below.
    adjustSize();
    QRect at((window->width() - width) / 2, window->height() - height() - 24, width, height());
    // With a window 600 high and a bar of 48, the bar starts at 528. A button from y 540, 36 high,
    // is in the way, so the bar moves to 540 - 12 - 48 = 480.
    if (!keepClear_.isNull() && at.intersects(keepClear_.adjusted(0, -8, 0, 8))) {
        // Above the control, or else below it, or at the top of the window.
        const int above = keepClear_.top() - 12 - height();
        // QRect::bottom() is the last row inside the rectangle, so adding 13 leaves the same gap
        // of 12 as above.
        const int below = keepClear_.bottom() + 13;
        if (above >= 8) at.moveTop(above);
        else if (below + height() <= window->height() - 8) at.moveTop(below);
        else at.moveTop(8);
    }
    move(at.topLeft());
}
