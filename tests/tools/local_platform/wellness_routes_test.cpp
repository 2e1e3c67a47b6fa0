// The local platform's wellness milestones: one completed reward to claim, claimed once; the
// achievements dialog can be clicked through against it.

#include "local_platform.h"

#include "core/api/api_client.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/wellness/wellness_rewards_dialog.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QPushButton>

namespace {

// Asks AchievementView, not the raw badge fields, whether a claim button shows, so the count
// follows the view's own rule for what can be claimed.
int claimable(const Json& badges) {
    int n = 0;
    for (const Json& b : badges) n += AchievementView::fromJson(b).showsClaimButton ? 1 : 0;
    return n;
}

}  // namespace

class WellnessRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Claims twice on one platform: the claimable badges go from 1 to 0, and the coins awarded are
    // 50 the first time and 0 the second.
    void oneRewardIsClaimedOnce() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto loaded = runTask(env.api().get(QStringLiteral("/patient-portal/nutrition/challenges")));
        QVERIFY(loaded.ok());
        QCOMPARE(claimable(json::at(*loaded.value, "badges")), 1);
        const auto first = runTask(env.api().post(QStringLiteral("/patient-portal/nutrition/challenges/claim"), Json::object()));
        QVERIFY(first.ok());
        QCOMPARE(json::toInteger(json::at(*first.value, "coins_awarded")), 50);
        QCOMPARE(claimable(json::at(*first.value, "badges")), 0);
        const auto again = runTask(env.api().post(QStringLiteral("/patient-portal/nutrition/challenges/claim"), Json::object()));
        QCOMPARE(json::toInteger(json::at(*again.value, "coins_awarded")), 0);
    }

    void theDialogClaimsThroughThePlatform() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        QWidget window;
        window.resize(1280, 820);
        window.show();
        // Started without waiting for it to finish, since the test has to carry on and click
        // inside the dialog while it is open.
        fireAndForget(StoryAndSmartwatchRewardsDialog::show(&window, env.services()));
        StoryAndSmartwatchRewardsDialog* d = nullptr;
        // The dialog may not exist at the first poll, so each poll looks it up again and stores it
        // in `d`. The && keeps isLoading() from being called on null.
        QVERIFY(waitUntil([&] { return (d = window.findChild<StoryAndSmartwatchRewardsDialog*>()) && !d->isLoading(); }));
        QPushButton* claim = nullptr;
        // `claim` stays null when no card offers a button, which is why the check below tests it
        // before isEnabled(). With several buttons the last would win.
        for (AchievementCard* card : d->cards())
            if (card->claimButton()) claim = card->claimButton();
        QVERIFY(claim && claim->isEnabled());
        claim->click();
        QVERIFY(waitUntil([&] { return !d->isLoading(); }));
        // The bar is looked up on the dialog, not on the window behind it, and must exist before
        // its text is read.
        QVERIFY(MessageBar::current(d));
        QCOMPARE(MessageBar::current(d)->text(), QStringLiteral("50 CareCoins credited."));
    }
};

QTEST_MAIN(WellnessRoutesTest)
#include "wellness_routes_test.moc"
