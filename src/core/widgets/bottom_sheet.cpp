#include "core/widgets/bottom_sheet.h"

#include <QCoroSignal>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

BottomSheet::BottomSheet(QWidget* window, QWidget* content, double heightFraction, bool showDragHandle)
    : QWidget(window), content_(content), heightFraction_(std::clamp(heightFraction, 0.1, 1.0)) {
    setAttribute(Qt::WA_NoMousePropagation);
    sheet_ = new QFrame(this);
    sheet_->setObjectName(QStringLiteral("bottomSheet"));
    sheet_->setAttribute(Qt::WA_StyledBackground, true);
    sheet_->setStyleSheet(QStringLiteral("QFrame#bottomSheet { background: palette(base); border-top-left-radius: 24px;"
                                         " border-top-right-radius: 24px; }"));
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    if (showDragHandle) {
        auto* handle = new QFrame(sheet_);
        handle->setObjectName(QStringLiteral("dragHandle"));
        handle->setFixedSize(32, 4);
        handle->setStyleSheet(QStringLiteral("QFrame#dragHandle { background: #8052647C; border-radius: 2px; }"));
        layout->addWidget(handle, 0, Qt::AlignHCenter);
    }
    content->setParent(sheet_);
    layout->addWidget(content, 1);
    window->installEventFilter(this);
    // Escape dismisses the sheet like a tap on the scrim.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { finish(QVariant()); });
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    place();
}

QCoro::Task<QVariant> BottomSheet::open(QWidget* anyWidgetInWindow, QWidget* content, double heightFraction,
                                        bool showDragHandle) {
    QWidget* window = anyWidgetInWindow->window();
    QPointer<BottomSheet> sheet = new BottomSheet(window, content, heightFraction, showDragHandle);
    sheet->show();
    sheet->raise();
    content->setFocus();
    const QVariant result = co_await qCoro(sheet.data(), &BottomSheet::closed);
    co_return result;
}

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
    if (finished_) return;
    finished_ = true;
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    hide();
    Q_EMIT closed(result);
    deleteLater();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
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
    const int h = static_cast<int>(window->height() * heightFraction_);
    const int w = std::min(window->width(), 720);
    sheet_->setGeometry((window->width() - w) / 2, window->height() - h, w, h);
}
