#pragma once

#include <QList>

class QAbstractButton;
class QLineEdit;
class QWidget;

// The keyboard habits of a form, set up in one place so every screen and dialog behaves alike:
// the first field takes the focus when the form is shown, Tab follows the visual order (fields
// first, links and secondary buttons after them), and Return in a one-line field runs the form's
// main action. Escape is handled by the dialogs and sheets themselves.
namespace FormKeys {

// Gives `field` the focus each time `form` becomes visible (a page pushed or brought back, a step
// shown), after the event loop has laid it out, unless the user already put the focus inside form.
void focusOnShow(QWidget* form, QWidget* field);

// Gives `field` the focus now, or as soon as it is visible; for a step that appears in place.
void focusNow(QWidget* field);

// Chains the Tab order through the widgets in the order given; null entries are skipped.
void tabOrder(const QList<QWidget*>& widgets);

// Return (or Enter) in any of `fields` clicks `action` when it is enabled and visible. With no
// fields given, every QLineEdit inside form at the time of the call takes part.
void returnRuns(QWidget* form, QAbstractButton* action, const QList<QLineEdit*>& fields = {});

}  // namespace FormKeys
