// Scenes of the platform console: each review tab with an entry chosen, the statistics and the
// promotions form.

#include "features/admin/platform_admin_screen.h"
#include "scenes.h"
#include "support/admin_fixtures.h"

#include <QListView>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

namespace {

void consoleServer(TestServices& env) {
    env.server.on("GET", QStringLiteral("/platform-admin/verifications"), FakeReply::json(AdminFixtures::applications()));
    env.server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json(AdminFixtures::accounts()));
    env.server.on("GET", QStringLiteral("/platform-admin/clinics"), FakeReply::json(AdminFixtures::clinics()));
    env.server.on("GET", QStringLiteral("/platform-admin/support/tickets"), FakeReply::json(AdminFixtures::tickets()));
    env.server.on("GET", QStringLiteral("/platform-admin/system-stats"), FakeReply::json(AdminFixtures::systemStats()));
    env.server.on("GET", QStringLiteral("/platform-admin/clinics/c1/details"), FakeReply::json(AdminFixtures::clinicDetails("c1")));
    env.signInAs(AdminFixtures::platformAdmin());
}

QWidget* console(TestServices& env) { return new PlatformAdminScreen(env.services()); }

// Shows the tab and chooses a row of the named list.
std::function<void(QWidget*, TestServices&)> chooseIn(PlatformAdminScreen::Tab tab, const char* list, int row) {
    return [tab, list, row](QWidget* screen, TestServices&) {
        auto* s = static_cast<PlatformAdminScreen*>(screen);
        s->tabBar()->setCurrentIndex(tab);
        if (!list) return;
        if (auto* view = s->findChild<QListView*>(QString::fromLatin1(list))) view->setCurrentIndex(view->model()->index(row, 0));
    };
}

}  // namespace

VELMORA_SCENE(QStringLiteral("admin-verifications"), QStringLiteral("Platform console: pending verifications with an application chosen"),
              consoleServer, console, chooseIn(PlatformAdminScreen::Verifications, "applicationsList", 1));
VELMORA_SCENE(QStringLiteral("admin-directory"), QStringLiteral("Platform console: the doctors directory with a doctor chosen"),
              consoleServer, console, chooseIn(PlatformAdminScreen::Directory, "accountsList", 0));
VELMORA_SCENE(QStringLiteral("admin-clinics"), QStringLiteral("Platform console: a clinic's patients"), consoleServer, console,
              [](QWidget* screen, TestServices& env) {
                  chooseIn(PlatformAdminScreen::Clinics, "clinicsList", 0)(screen, env);
                  QTest::qWait(400);
                  [&] {
                      if (auto* tree = screen->findChild<QTreeView*>(QStringLiteral("clinicPatients"))) {
                          tree->setCurrentIndex(tree->model()->index(0, 0));
                          tree->expandRecursively(tree->model()->index(0, 0));
                      }
                  }();
              },
              900);
VELMORA_SCENE(QStringLiteral("admin-support"), QStringLiteral("Platform console: the support desk with a ticket chosen"), consoleServer,
              console, chooseIn(PlatformAdminScreen::Support, "ticketsList", 1));
VELMORA_SCENE(QStringLiteral("admin-stats"), QStringLiteral("Platform console: system statistics"), consoleServer, console,
              chooseIn(PlatformAdminScreen::Stats, nullptr, 0));
VELMORA_SCENE(QStringLiteral("admin-promotions"), QStringLiteral("Platform console: promotions and broadcasts"), consoleServer, console,
              chooseIn(PlatformAdminScreen::Promotions, nullptr, 0));
