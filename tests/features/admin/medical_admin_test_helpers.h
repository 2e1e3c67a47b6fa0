#pragma once

// A signed-in medical-store administrator with the store's console as the window's root page,
// against the fake server.

#include "app/velmora_app.h"
#include "core/widgets/message_bar.h"
#include "features/admin/medical_admin_screen.h"
#include "support/admin_fixtures.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

#include <functional>
#include <memory>

struct StoreConsole {
    // `script` scripts the server after the sign-in and before the console opens.
    explicit StoreConsole(TestServices& env, const std::function<void()>& script) : env(env) {
        env.signInAs(AdminFixtures::storeAdmin());
        if (script) script();
        window = std::make_unique<VelmoraApp>(env.services(), [this](ServiceRegistry& s) {
            screen = new MedicalAdminScreen(s);
            return screen;
        });
        window->resize(1280, 820);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    template <typename T>
    T* find(const QString& name) const {
        return screen->findChild<T*>(name);
    }
    QString message() const {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    bool waitForMessage(const QString& text) const { return waitUntil([&] { return message() == text; }); }

    TestServices& env;
    std::unique_ptr<VelmoraApp> window;
    MedicalAdminScreen* screen = nullptr;
};
