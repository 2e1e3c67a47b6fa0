#pragma once

// A signed-in platform administrator with the console as the window's root page, against the
// fake server scripted with the console's fixture world.

#include "app/velmora_app.h"
#include "core/widgets/message_bar.h"
#include "features/admin/platform_admin_screen.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/platform_admin_state.h"
#include "support/admin_fixtures.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/test_services.h"

#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <memory>

#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

inline void scriptConsole(FakeApiServer& server) {
    server.on("GET", QStringLiteral("/platform-admin/verifications"), FakeReply::json(AdminFixtures::applications()));
    server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json(AdminFixtures::accounts()));
    server.on("GET", QStringLiteral("/platform-admin/clinics"), FakeReply::json(AdminFixtures::clinics()));
    server.on("GET", QStringLiteral("/platform-admin/support/tickets"), FakeReply::json(AdminFixtures::tickets()));
    server.on("GET", QStringLiteral("/platform-admin/system-stats"), FakeReply::json(AdminFixtures::systemStats()));
}

struct Console {
    // `script` runs after the standard replies and before the console opens.
    explicit Console(TestServices& env, std::function<void()> script = {}, bool standard = true) : env(env) {
        env.signInAs(AdminFixtures::platformAdmin());
        if (standard) scriptConsole(env.server);
        if (script) script();
        window = std::make_unique<VelmoraApp>(env.services(), [this](ServiceRegistry& s) {
            screen = new PlatformAdminScreen(s);
            return screen;
        });
        window->resize(1280, 820);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }

    bool loaded() const { return waitUntil([&] { return screen && !screen->state().isLoading(); }); }
    template <typename T>
    T* find(const QString& name) const {
        return screen->findChild<T*>(name);
    }
    QString message() const {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    bool waitForMessage(const QString& text) const { return waitUntil([&] { return message() == text; }); }
    void showTab(PlatformAdminScreen::Tab tab) { screen->tabBar()->setCurrentIndex(tab); }
    // Chooses a row of a review list (by the list's object name).
    void choose(const QString& list, int row) {
        auto* view = find<QListView>(list);
        QVERIFY(view);
        view->setCurrentIndex(view->model()->index(row, 0));
    }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }

    TestServices& env;
    std::unique_ptr<VelmoraApp> window;
    PlatformAdminScreen* screen = nullptr;
};
