#pragma once

// Helpers for tests that drive the sign-in, registration and download screens through their real
// widgets inside an application window, against the loopback fake server.

#include "app/root_router.h"
#include "app/start_address.h"
#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "support/async_test.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace signin_test {

inline const QString kDeviceId = QStringLiteral("device-under-test");

// A signed-out session with a known device id, in a shown application window.
struct Harness {
    TestServices env;
    std::unique_ptr<VelmoraApp> window;

    Harness() {
        env.secrets->set(TokenStorage::kDeviceIdKey, kDeviceId);
        env.startSignedOut();
        window = std::make_unique<VelmoraApp>(env.services());
        window->show();
    }
    ~Harness() {
        window.reset();
        // Let deleteLater and pending coroutine wake-ups run before the registry goes.
        (void)waitForPosted();
    }

    Navigator& nav() { return window->navigator(); }

    // Shows the screen as the only page.
    template <typename T>
    T* asRoot(T* screen) {
        nav().setRoot(screen);
        return screen;
    }

    // Shows the screen pushed above a plain root page.
    template <typename T>
    T* pushed(T* screen) {
        nav().setRoot(new QLabel(QStringLiteral("root")));
        pushPage(screen);
        return screen;
    }

    // Nobody waits for the page's result; the push's own coroutine finishes when it closes.
    void pushPage(QWidget* page) { (void)nav().push(page, QStringLiteral("/pushed")); }
};

// The real application with its router, signed out, opened at an optional start address.
struct RouterHarness {
    TestServices env;
    std::unique_ptr<VelmoraApp> window;
    RootRouter* router = nullptr;

    explicit RouterHarness(const QString& start = {}) {
        env.secrets->set(TokenStorage::kDeviceIdKey, kDeviceId);
        if (!start.isEmpty()) env.registry->provide(std::make_unique<StartAddress>(StartAddress::fromArgument(start)));
        env.startSignedOut();
        window = std::make_unique<VelmoraApp>(env.services(), VelmoraApp::routerRoot());
        router = qobject_cast<RootRouter*>(window->navigator().root());
        window->show();
    }
    ~RouterHarness() {
        window.reset();
        (void)waitForPosted();
    }

    QString screenClass() const {
        QWidget* screen = router ? router->currentScreen() : nullptr;
        return screen ? QString::fromLatin1(screen->metaObject()->className()) : QString();
    }
};

// Keyboard use without clicking: keys go to whatever has the focus, as they do for the user.
inline QString focusedName() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("<nothing>");
}

// Waits until the named widget has the focus; reports what has it otherwise.
inline bool waitForFocus(const QString& name, int timeoutMs = 3000) {
    const bool reached = waitUntil([&] { return focusedName() == name; }, timeoutMs);
    if (!reached) qWarning("The focus is on %s, not on %s", qPrintable(focusedName()), qPrintable(name));
    return reached;
}

inline void typeHere(const QString& text) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(focused, "nothing has the focus");
    QTest::keyClicks(focused, text);
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(focused, "nothing has the focus");
    QTest::keyClick(focused, key, modifiers);
}

// The names the focus visits on `count` presses of Tab.
inline QStringList tabThrough(int count) {
    QStringList visited;
    for (int i = 0; i < count; ++i) {
        press(Qt::Key_Tab);
        visited << focusedName();
    }
    return visited;
}

template <typename T = QWidget>
T* find(QWidget* root, const QString& name) {
    T* found = root->window()->findChild<T*>(name);
    if (!found) qWarning("No widget named %s", qPrintable(name));
    return found;
}

inline void type(QWidget* root, const QString& field, const QString& text) {
    auto* edit = find<QLineEdit>(root, field);
    QVERIFY2(edit, qPrintable(field));
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

inline void click(QWidget* root, const QString& button) {
    auto* b = find<QAbstractButton>(root, button);
    QVERIFY2(b, qPrintable(button));
    QVERIFY2(b->isEnabled(), qPrintable(button + QStringLiteral(" is disabled")));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The label a button shows, with "&&" read as the single "&" the user sees.
inline QString shownText(QWidget* root, const QString& button) {
    if (auto* p = find<ProgressButton>(root, button)) return p->shownText();
    auto* b = find<QAbstractButton>(root, button);
    return b ? b->text().replace(QStringLiteral("&&"), QStringLiteral("&")) : QString();
}

inline QString labelText(QWidget* root, const QString& name) {
    auto* label = find<QLabel>(root, name);
    return label ? label->text() : QString();
}

inline bool shown(QWidget* root, const QString& name) {
    auto* w = find<QWidget>(root, name);
    return w && w->isVisibleTo(root->window());
}

// The dialog with this object name once it is shown.
inline QDialog* waitForDialog(QWidget* root, const QString& name, int timeoutMs = 3000) {
    QDialog* dialog = nullptr;
    waitUntil(
        [&] {
            dialog = root->window()->findChild<QDialog*>(name);
            return dialog && dialog->isVisible();
        },
        timeoutMs);
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace signin_test
