#pragma once

#include <QKeySequence>
#include <QList>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QWidget;

// The keyboard habits of a form, set up in one place so every screen and dialog behaves alike:
// the first field takes the focus when the form is shown, Tab follows the visual order (fields
// first, then the main button, then links and secondary buttons), and Return in a one-line field
// runs the form's main action. Dialogs get Return from their default button and Escape from
// QDialog itself; bottom sheets close on Escape themselves.
namespace FormKeys {

// Gives `field` the focus each time `form` becomes visible (a page pushed or shown again, a step
// that appears in place), once the event loop has finished the change that showed it. The focus
// stays where it is when it is already inside form (the page beneath a closed page gets back the
// widget it had). Without a field, the first widget of form that Tab reaches takes the focus:
// for pages that have buttons but no fields.
void focusOnShow(QWidget* form, QWidget* field = nullptr);

// Gives `field` the focus on the next turn of the event loop, when it is visible and enabled
// then; for a field that a failed step points the user back to. Both functions scroll the field
// into view inside the scroll areas around it.
void focusNow(QWidget* field);

// A refused step's message and the field to correct, on the next turn of the event loop: the
// focus goes to the field, and the scroll areas around them scroll so that both can be seen (the
// field alone when they do not fit together), so a message below the fold is never missed.
void revealError(QWidget* message, QWidget* field);

// Enables or disables a control that sends a request while it runs. Qt hands the focus of a
// control it disables to the next Tab stop, and a field reached that way has its text selected, so
// the next key would replace it; instead the focus waits on the control's window, and the control
// takes it back when it is enabled again, unless the user moved the focus since.
void setActionEnabled(QWidget* action, bool enabled);

// Chains the Tab order through the widgets in the order given; null entries are skipped, so
// widgets built later can be listed before they exist and the chain set again once they do.
// The page's back control (Navigator::kBackControl) leads the chain, as it leads the page.
void tabOrder(const QList<QWidget*>& widgets);

// Return (or Enter) in any of `fields` clicks `action` when it is enabled and visible. With no
// fields given, every QLineEdit inside form at the time of the call takes part. Not for fields
// inside a QDialog: there Return already presses the dialog's default button.
void returnRuns(QWidget* form, QAbstractButton* action, const QList<QLineEdit*>& fields = {});

// The first visible, enabled widget inside form that Tab stops at, in the window's Tab order.
QWidget* firstTabStop(QWidget* form);

// Once per application: Return (or Enter) presses the push or tool button that has the keyboard
// focus, as Space does. Qt answers Return only on a dialog's auto-default buttons, so on a page a
// focused link or secondary button ignored it and the key fell through to the form around it.
// Check boxes and radio buttons keep Space alone; a held key presses once.
void installButtonReturn();

// The key (F5 unless told) anywhere inside page runs reload: the desktop's way to load a page
// again, where a phone would pull it down.
void reloadOn(QWidget* page, std::function<void()> reload, const QKeySequence& keys = QKeySequence(Qt::Key_F5));

}  // namespace FormKeys
