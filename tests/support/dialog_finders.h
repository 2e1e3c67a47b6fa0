#pragma once

// Finders for the dialogs a screen opens as windows of their own, wherever in the application.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QString>

// The open dialog of that object name anywhere in the application.
inline QDialog* openDialogNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name) return d;
        for (auto* d : w->findChildren<QDialog*>(name))
            if (d->isVisible()) return d;
    }
    return nullptr;
}

// A visible button with that text in any open dialog.
inline QAbstractButton* dialogButton(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        for (auto* d : w->findChildren<QDialog*>()) {
            if (!d->isVisible()) continue;
            for (auto* b : d->findChildren<QAbstractButton*>())
                if (b->text() == text && b->isVisible()) return b;
        }
    }
    return nullptr;
}
