#include "core/widgets/focus_ring.h"

#include "core/theme/app_theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace {
QPointer<FocusRing>& ring() {
    static QPointer<FocusRing> instance;
    return instance;
}

// What the keyboard focuses is seen whole: every scroll area around it scrolls it into view (a
// card reached by Tab from a bar outside the area, which the area itself does not notice), and a
// list that takes the focus without a current row marks its first one.
class FocusReveal : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (auto* list = qobject_cast<QAbstractItemView*>(widget); list && list->model() && list->selectionModel() &&
                                                                    !list->currentIndex().isValid() && list->model()->rowCount() > 0) {
            list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        }
        for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(p);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
            // Whole when it fits, else its top.
            const int margin = widget->height() + 16 <= area->viewport()->height() ? 8 : 0;
            area->ensureWidgetVisible(widget, margin, margin);
        }
        return false;
    }
};
}  // namespace

FocusRing::FocusRing(QAbstractButton* button) : QWidget(button) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void FocusRing::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { follow(now); });
    qApp->installEventFilter(new FocusReveal(qApp));
}

FocusRing* FocusRing::shown() {
    FocusRing* r = ring();
    return r && r->isVisible() ? r : nullptr;
}

void FocusRing::follow(QWidget* now) {
    auto* button = qobject_cast<QAbstractButton*>(now);
    // A press of the mouse gives the button the focus as well; the pointer shows where it is.
    if (!button || QGuiApplication::mouseButtons() != Qt::NoButton) {
        if (ring()) ring()->hide();
        return;
    }
    // The ring is a child of the button it marks and goes with it when the button goes.
    if (!ring()) ring() = new FocusRing(button);
    ring()->attach(button);
}

void FocusRing::attach(QAbstractButton* button) {
    if (QWidget* old = parentWidget(); old && old != button) old->removeEventFilter(this);
    if (parentWidget() != button) setParent(button);
    button->installEventFilter(this);
    setGeometry(button->rect());
    raise();
    show();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A dark ring with a white one inside it shows on white links and on filled buttons alike.
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = qMin<qreal>(12, outer.height() / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(AppTheme::current().colors.primary.darker(150), 2));
    p.drawRoundedRect(outer, radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1));
    p.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), qMax<qreal>(0, radius - 1.5), qMax<qreal>(0, radius - 1.5));
}
