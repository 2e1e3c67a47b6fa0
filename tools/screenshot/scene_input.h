#pragma once

// What scenes do to a shown screen before it is captured: find a widget of its window by
// objectName, type into a field, press a button, make a search, choose a row of a list. A missing widget is skipped, so a scene of a
// changed screen still renders what it can.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace SceneInput {

template <typename T = QWidget>
T* child(QWidget* root, const char* name) {
    return root->window()->findChild<T*>(QString::fromLatin1(name));
}

inline void type(QWidget* root, const char* field, const QString& text) {
    if (auto* edit = child<QLineEdit>(root, field)) QTest::keyClicks(edit, text);
}

inline void press(QWidget* root, const char* button) {
    if (auto* b = child<QAbstractButton>(root, button)) b->click();
}

// The text put in the field at once and Return pressed there, as a search is made.
inline void submit(QWidget* root, const char* field, const QString& text) {
    if (auto* edit = child<QLineEdit>(root, field)) {
        edit->setText(text);
        Q_EMIT edit->returnPressed();
    }
}

inline void chooseRow(QWidget* root, const char* list, int row) {
    if (auto* view = child<QAbstractItemView>(root, list)) view->setCurrentIndex(view->model()->index(row, 0));
}

}  // namespace SceneInput
