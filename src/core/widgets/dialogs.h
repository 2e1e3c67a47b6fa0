#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <QStringList>

// Opens a dialog window-modally with open() and completes with its result code when it closes.
// The caller keeps ownership (a QPointer guards against the dialog's parent going away).
QCoro::Task<int> openDialog(QDialog* dialog);

struct AlertButton {
    QString label;
    bool filled = false;   // the main action
    // Red, and never the default: Return must not run an action that cannot be taken back.
    bool destructive = false;
    QString icon = {};     // Material Icons name of a symbol before the label; none when empty
};

// A modal alert with a title, a plain-text message and buttons; completes with the index of the
// pressed button, or -1 when dismissed. The filled button has the focus and answers Return;
// Escape dismisses the alert unless barrierDismissible is false. `titleIcon` names a symbol shown
// before the title (a Material Icons name, drawn in the theme's primary colour).
QCoro::Task<int> showAlert(QWidget* parent, const QString& title, const QString& text, QList<AlertButton> buttons,
                           bool barrierDismissible = true, QDialog** created = nullptr, const QString& titleIcon = {});
