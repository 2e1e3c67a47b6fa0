// Scenes of the platform console: each review tab with an entry chosen, the statistics, the
// promotions form, the loyalty rules and the repertory browser with a search made.

#include "features/admin/platform_admin_screen.h"
#include "scene_input.h"
#include "scenes.h"
#include "support/admin_fixtures.h"

#include <QTabBar>
#include <QTest>
#include <QTreeView>

namespace {

// Scripts the replies the console's tabs load from and signs in the platform admin. A scene that
// needs more calls this first and then adds its own replies.
void consoleServer(TestServices& env) {
    env.server.on("GET", QStringLiteral("/platform-admin/verifications"), FakeReply::json(AdminFixtures::applications()));
    env.server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json(AdminFixtures::accounts()));
    env.server.on("GET", QStringLiteral("/platform-admin/clinics"), FakeReply::json(AdminFixtures::clinics()));
    env.server.on("GET", QStringLiteral("/platform-admin/support/tickets"), FakeReply::json(AdminFixtures::tickets()));
    env.server.on("GET", QStringLiteral("/platform-admin/system-stats"), FakeReply::json(AdminFixtures::systemStats()));
    // Details are scripted for c1 alone, so a scene that opens another clinic has to add a reply
    // for it.
    env.server.on("GET", QStringLiteral("/platform-admin/clinics/c1/details"), FakeReply::json(AdminFixtures::clinicDetails("c1")));
    env.signInAs(AdminFixtures::platformAdmin());
}

// Has the signature of Scene::build, so the scenes can pass it by name.
QWidget* console(TestServices& env) { return new PlatformAdminScreen(env.services()); }

// Shows the tab and chooses a row of the named list.
std::function<void(QWidget*, TestServices&)> chooseIn(PlatformAdminScreen::Tab tab, const char* list, int row) {
    // Captures by value, because the function runs long after chooseIn has returned. The list name
    // is kept as a bare pointer and so must be a string literal or live as long.
    return [tab, list, row](QWidget* screen, TestServices&) {
        auto* s = static_cast<PlatformAdminScreen*>(screen);
        // The enum value serves as the tab index, so the order of Tab must match the order of the
        // tabs in the bar.
        s->tabBar()->setCurrentIndex(tab);
        // A null list means that showing the tab is enough; row is then ignored.
        if (!list) return;
        SceneInput::chooseRow(s, list, row);
    };
}

}  // namespace

// Rows count from zero, so row 1 is the second application.
VELMORA_SCENE(QStringLiteral("admin-verifications"), QStringLiteral("Platform console: pending verifications with an application chosen"),
              consoleServer, console, chooseIn(PlatformAdminScreen::Verifications, "applicationsList", 1));
VELMORA_SCENE(QStringLiteral("admin-directory"), QStringLiteral("Platform console: the doctors directory with a doctor chosen"),
              consoleServer, console, chooseIn(PlatformAdminScreen::Directory, "accountsList", 0));
VELMORA_SCENE(QStringLiteral("admin-clinics"), QStringLiteral("Platform console: a clinic's patients"), consoleServer, console,
              [](QWidget* screen, TestServices& env) {
                  // chooseIn only returns a function, so it is called at once here with this
                  // scene's own screen.
                  chooseIn(PlatformAdminScreen::Clinics, "clinicsList", 0)(screen, env);
                  // Keeps events running while the chosen clinic's details arrive; the tree has no
                  // row to expand before that.
                  QTest::qWait(400);
                  [&] {
                      if (auto* tree = screen->findChild<QTreeView*>(QStringLiteral("clinicPatients"))) {
                          tree->setCurrentIndex(tree->model()->index(0, 0));
                          // Opens the first top-level row with everything beneath it, so the
                          // nested entries are in the picture.
                          tree->expandRecursively(tree->model()->index(0, 0));
                      }
                  }();
              },
              900);
VELMORA_SCENE(QStringLiteral("admin-support"), QStringLiteral("Platform console: the support desk with a ticket chosen"), consoleServer,
              console, chooseIn(PlatformAdminScreen::Support, "ticketsList", 1));
// The statistics have no list to choose from, hence the null name; the 0 has no effect.
VELMORA_SCENE(QStringLiteral("admin-stats"), QStringLiteral("Platform console: system statistics"), consoleServer, console,
              chooseIn(PlatformAdminScreen::Stats, nullptr, 0));
VELMORA_SCENE(QStringLiteral("admin-promotions"), QStringLiteral("Platform console: promotions and broadcasts"), consoleServer, console,
              chooseIn(PlatformAdminScreen::Promotions, nullptr, 0));
VELMORA_SCENE(QStringLiteral("admin-loyalty"), QStringLiteral("Platform console: the CareCoins loyalty rules"),
              [](TestServices& env) {
                  consoleServer(env);
                  // The loyalty rules come from a path outside /platform-admin that consoleServer
                  // does not script, so the reply is added here.
                  env.server.on("GET", QStringLiteral("/rewards/admin/config"),
                                FakeReply::json({{"consultation_reward_percent", 5.0}, {"consultation_min_fee_threshold", 750.0},
                                                 {"store_reward_percent", 8}, {"store_min_order_threshold", 299.0},
                                                 {"social_story_share_coins", 50}, {"referral_bonus_coins", 75}}));
              },
              console, chooseIn(PlatformAdminScreen::Loyalty, nullptr, 0), 700);
VELMORA_SCENE(QStringLiteral("admin-repertory"), QStringLiteral("Platform console: the repertory and complaints browser with a search made"),
              [](TestServices& env) {
                  consoleServer(env);
                  env.server.on("GET", QStringLiteral("/platform-admin/clinical/complaints"), FakeReply::json(AdminFixtures::complaints()));
                  // The result rows come from this fixed reply; the words typed below do not
                  // select them.
                  env.server.on("GET", QStringLiteral("/platform-admin/clinical/rubrics"), FakeReply::json(AdminFixtures::rubricResults()));
              },
              console,
              [](QWidget* screen, TestServices& env) {
                  chooseIn(PlatformAdminScreen::Repertory, nullptr, 0)(screen, env);
                  // Gives the tab time to load its first content, so that the search is made on a
                  // settled screen.
                  QTest::qWait(300);
                  // Sets the text and emits returnPressed, which starts the search without a press
                  // of a button.
                  SceneInput::submit(screen, "rubricQuery", QStringLiteral("head pain"));
              },
              900);
