#include "core/widgets/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWheelEvent>

namespace {

bool isGuarded(QObject* object) {
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object);
}

class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && isGuarded(watched)) {
            // Wheel focus would hand the field the focus at the first turn of the wheel.
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && isGuarded(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            passOn(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
            return true;
        }
        return false;
    }

private:
    // Hands the wheel to the field's parents, nearest first, until one takes it (the scroll area).
    static void passOn(QWidget* field, QWheelEvent* wheel) {
        for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
            QWheelEvent copy(w->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                             wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                             wheel->source());
            QApplication::sendEvent(w, &copy);
            if (copy.isAccepted() || w->isWindow()) break;
        }
        wheel->accept();
    }
};

}  // namespace

namespace WheelGuard {

void install() {
    static Guard* guard = nullptr;
    if (guard) return;
    guard = new Guard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace WheelGuard
