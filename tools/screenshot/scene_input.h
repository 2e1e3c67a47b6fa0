#pragma once

// What scenes do to a shown screen before it is captured: find a widget of its window by
// objectName, type into a field, press a button. A missing widget is skipped, so a scene of a
// changed screen still renders what it can.

#include <QAbstractButton>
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

}  // namespace SceneInput
