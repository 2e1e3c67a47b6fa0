/*
 * Opens a page under test inside a real application window and finds its widgets by object name.
 * The constructor signs in, runs the test's script of replies, and then builds the window and the
 * page, so the page's first requests meet those replies. It returns once the page is visible or
 * the wait runs out, which does not mean that its data has loaded. The services are held by
 * reference and must outlive it.
 */
#pragma once

// A signed-in clinic owner with one of the owner's pages pushed over an inert root, for the
// tests of the settings, staff, follow-up and report pages.

#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QLabel>
#include <QTest>

#include <memory>

#define QCOMPARE_JSON(actual, expected) \
    QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

template <typename Screen>
struct AdminApp {
    AdminApp(TestServices& env, std::function<void()> script = {}) : env(env) {
        env.signInAs(fixtures::clinicOwner());
        if (script) script();
        window = std::make_unique<VelmoraApp>(env.services());
        window->resize(1100, 800);
        window->show();
        screen = new Screen(env.services(), QStringLiteral("c1"));
        // The push is passed as a parameter because a coroutine keeps its parameters in its own
        // frame, whereas captures would vanish with the temporary lambda.
        fireAndForget([](QCoro::Task<QVariant> t) -> QCoro::Task<void> { co_await std::move(t); }(
            window->navigator().push(screen, QStringLiteral("page"))));
        (void)QTest::qWaitForWindowExposed(window.get());
        (void)waitUntil([this] { return screen->isVisible(); });
    }
    template <typename T>
    T* find(const QString& name) const {
        return screen->template findChild<T*>(name);
    }
    QString message() const { return messageBarText(screen); }
    bool waitForMessage(const QString& text) const {
        return waitUntil([&] { return message() == text; });
    }
    TestServices& env;
    std::unique_ptr<VelmoraApp> window;
    Screen* screen = nullptr;
};
