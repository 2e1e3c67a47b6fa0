#include "core/widgets/form_keys.h"

#include "core/navigation/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {

bool canTakeFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// Focuses the widget and scrolls every scroll area around it so it can be seen: a field to correct
// may lie above the part of a long form the user has scrolled to.
void focusAndReveal(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w);
    }
}

// Focuses a field each time its form is shown. The form's show event arrives while the change
// that shows it is still running (the old step not hidden yet, the layout not done), so the focus
// moves on the next turn of the loop.
class FocusOnShow : public QObject {
public:
    FocusOnShow(QWidget* form, QWidget* field) : QObject(form), form_(form), field_(field) {
        form->installEventFilter(this);
        if (form->isVisible()) schedule();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window brought back from the task bar sends spontaneous show events; the focus the
        // user left there stays.
        if (watched == form_ && event->type() == QEvent::Show && !event->spontaneous()) schedule();
        return false;
    }

private:
    void schedule() {
        QTimer::singleShot(0, this, [this] {
            if (!form_ || !form_->isVisible()) return;
            QWidget* target = field_ ? field_.data() : FormKeys::firstTabStop(form_);
            if (!canTakeFocus(target)) return;
            QWidget* focused = form_->window()->focusWidget();
            if (focused && focused != form_ && form_->isAncestorOf(focused) && canTakeFocus(focused)) return;
            focusAndReveal(target);
        });
    }

    QPointer<QWidget> form_;
    QPointer<QWidget> field_;
};

}  // namespace

namespace FormKeys {

void focusOnShow(QWidget* form, QWidget* field) {
    if (!form) return;
    new FocusOnShow(form, field);
}

void revealError(QWidget* message, QWidget* field) {
    QPointer<QWidget> text = message;
    QPointer<QWidget> target = field;
    QTimer::singleShot(0, field ? field : message, [text, target] {
        if (canTakeFocus(target)) focusAndReveal(target);
        if (!text || !text->isVisible()) return;
        QWidget* anchor = target ? target.data() : text.data();
        for (QWidget* p = anchor->parentWidget(); p; p = p->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(p);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(text)) continue;
            QRect both(text->mapTo(area->widget(), QPoint(0, 0)), text->size());
            if (target) both |= QRect(target->mapTo(area->widget(), QPoint(0, 0)), target->size());
            if (both.height() + 16 > area->viewport()->height()) {
                // Both do not fit: the message says what to correct, so it is the one shown.
                area->ensureWidgetVisible(text, 8, 8);
                continue;
            }
            area->ensureVisible(both.center().x(), both.center().y(), both.width() / 2 + 8, both.height() / 2 + 8);
        }
    });
}

void focusNow(QWidget* field) {
    if (!field) return;
    QPointer<QWidget> guard = field;
    QTimer::singleShot(0, field, [guard] {
        if (canTakeFocus(guard)) focusAndReveal(guard);
    });
}

namespace {
constexpr const char* kParkedFocus = "velmoraParkedFocus";
}

void setActionEnabled(QWidget* action, bool enabled) {
    if (!action) return;
    if (!enabled) {
        if (action->hasFocus()) {
            QWidget* park = action->window();
            park->setFocus(Qt::OtherFocusReason);
            action->setProperty(kParkedFocus, true);
        }
        action->setEnabled(false);
        return;
    }
    action->setEnabled(true);
    if (action->property(kParkedFocus).toBool()) {
        action->setProperty(kParkedFocus, false);
        if (action->isVisible() && QApplication::focusWidget() == action->window()) action->setFocus(Qt::OtherFocusReason);
    }
}

void tabOrder(const QList<QWidget*>& widgets) {
    QList<QWidget*> order = widgets;
    order.removeAll(nullptr);
    if (order.isEmpty()) return;
    // The nearest back control around the first stop is its page's; the climb ends at the page,
    // as the navigator's other pages have back controls of their own.
    QAbstractButton* back = nullptr;
    for (QWidget* level = order.first(); level && !back; level = level->parentWidget()) {
        for (auto* button : level->findChildren<QAbstractButton*>()) {
            if (button->property(Navigator::kBackControl).toBool()) {
                back = button;
                break;
            }
        }
        const QWidget* above = level->parentWidget();
        if (above && qobject_cast<const Navigator*>(above->parentWidget())) break;  // level is a page
    }
    if (back) {
        order.removeAll(back);
        order.prepend(back);
    }
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (!w) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void returnRuns(QWidget* form, QAbstractButton* action, const QList<QLineEdit*>& fields) {
    if (!form || !action) return;
    const QList<QLineEdit*> targets = fields.isEmpty() ? form->findChildren<QLineEdit*>() : fields;
    for (QLineEdit* field : targets) {
        if (!field) continue;
        QObject::connect(field, &QLineEdit::returnPressed, action, [action] {
            if (action->isEnabled() && action->isVisible()) action->click();
        });
    }
}

namespace {

class ButtonReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) return false;
        // A dialog's auto-default buttons already answer Return themselves.
        if (auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault())) return false;
        if (!button->isEnabled() || !button->isVisible()) return false;
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

}  // namespace

void installButtonReturn() {
    static ButtonReturn* filter = nullptr;
    if (filter) return;
    filter = new ButtonReturn(qApp);
    qApp->installEventFilter(filter);
}

QWidget* firstTabStop(QWidget* form) {
    if (!form) return nullptr;
    QWidget* window = form->window();
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (form->isAncestorOf(w) && canTakeFocus(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) return w;
    }
    return nullptr;
}

void reloadOn(QWidget* page, std::function<void()> reload, const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, page);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, page, std::move(reload));
}

}  // namespace FormKeys
