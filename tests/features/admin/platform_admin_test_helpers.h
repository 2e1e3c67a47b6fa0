#pragma once

// A signed-in platform administrator with the console as the window's root page, against the
// fake server scripted with the console's fixture world.

#include "features/admin/console_test_helpers.h"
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

struct Console : ConsoleWindow<PlatformAdminScreen> {
    // `script` runs after the standard replies and before the console opens.
    explicit Console(TestServices& env, const std::function<void()>& script = {}, bool standard = true)
        : ConsoleWindow(env, AdminFixtures::platformAdmin(), [&] {
              if (standard) scriptConsole(env.server);
              if (script) script();
          }) {}

    bool loaded() const { return waitUntil([&] { return screen && !screen->state().isLoading(); }); }
    void showTab(PlatformAdminScreen::Tab tab) { screen->tabBar()->setCurrentIndex(tab); }
    // Chooses a row of a review list (by the list's object name).
    void choose(const QString& list, int row) {
        auto* view = find<QListView>(list);
        QVERIFY(view);
        view->setCurrentIndex(view->model()->index(row, 0));
    }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
};
