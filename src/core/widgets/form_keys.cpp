#include "core/widgets/form_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Focuses a field the first time its form is shown after each hide: the form's show event
// arrives before its children are visible, so the focus moves on the next turn of the loop.
class FocusOnShow : public QObject {
public:
    FocusOnShow(QWidget* form, QWidget* field) : QObject(form), form_(form), field_(field) {
        form->installEventFilter(this);
        if (form->isVisible()) FormKeys::focusNow(field);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_ && event->type() == QEvent::Show) {
            QPointer<QWidget> form = form_;
            QPointer<QWidget> field = field_;
            QTimer::singleShot(0, this, [form, field] {
                if (!form || !field || !field->isVisible()) return;
                QWidget* focused = form->window() ? form->window()->focusWidget() : nullptr;
                if (focused && focused != form && form->isAncestorOf(focused) && focused->hasFocus()) return;
                field->setFocus(Qt::OtherFocusReason);
            });
        }
        return false;
    }

private:
    QPointer<QWidget> form_;
    QPointer<QWidget> field_;
};

}  // namespace

namespace FormKeys {

void focusOnShow(QWidget* form, QWidget* field) {
    if (!form || !field) return;
    new FocusOnShow(form, field);
}

void focusNow(QWidget* field) {
    if (!field) return;
    QPointer<QWidget> guard = field;
    QTimer::singleShot(0, field, [guard] {
        if (guard && guard->isVisible()) guard->setFocus(Qt::OtherFocusReason);
    });
}

void tabOrder(const QList<QWidget*>& widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (!w) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void returnRuns(QWidget* form, QAbstractButton* action, const QList<QLineEdit*>& fields) {
    if (!form || !action) return;
    const QList<QLineEdit*> targets = fields.isEmpty() ? form->findChildren<QLineEdit*>() : fields;
    QPointer<QAbstractButton> button = action;
    for (QLineEdit* field : targets) {
        QObject::connect(field, &QLineEdit::returnPressed, action, [button] {
            if (button && button->isEnabled() && button->isVisible()) button->click();
        });
    }
}

}  // namespace FormKeys
