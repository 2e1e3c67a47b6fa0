#pragma once

// A signed-in administrator with a console as the window's root page, against the fake server.

#include "app/velmora_app.h"
#include "support/async_test.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QTest>

#include <functional>
#include <memory>

template <typename Screen>
struct ConsoleWindow {
    using Make = std::function<Screen*(ServiceRegistry&)>;
    // `script` scripts the server after the sign-in and before the console opens.
    ConsoleWindow(TestServices& env, const Json& admin, const std::function<void()>& script)
        : ConsoleWindow(env, admin, script, [](ServiceRegistry& s) { return new Screen(s); }) {}
    // The same for a page that `make` builds, in a window of `size`.
    ConsoleWindow(TestServices& env, const Json& admin, const std::function<void()>& script, const Make& make,
                  QSize size = {1280, 820})
        : env(env) {
        env.signInAs(admin);
        if (script) script();
        window = std::make_unique<VelmoraApp>(env.services(), [this, make](ServiceRegistry& s) {
            screen = make(s);
            return screen;
        });
        window->resize(size);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    template <typename T>
    T* find(const QString& name) const {
        return screen->template findChild<T*>(name);
    }
    QString message() const { return messageBarText(window.get()); }
    bool waitForMessage(const QString& text) const { return waitUntil([&] { return message() == text; }); }

    TestServices& env;
    std::unique_ptr<VelmoraApp> window;
    Screen* screen = nullptr;
};
