// The patient's wellness milestones: each signed-in account gets the same starting milestones,
// one of them complete with coins to claim, and a claim credits every completed, unclaimed reward
// once; the current streak is the meal photos' (wellness_milestones.h, which the diet routes
// share). The step counter's daily upload is accepted and kept per account and day.

#include "core/platform/platform_services.h"
#include "local_platform.h"
#include "wellness_milestones.h"

#include <QHash>

#include <memory>

namespace {

struct WellnessWorld {
    QHash<QString, QHash<QString, int>> steps;    // account id -> day -> steps
};

void installWellnessRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<WellnessWorld>();
    auto milestones = platform.shared<WellnessMilestones>();

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/nutrition/challenges"), [milestones](LocalPlatform::Call& call) {
        const QDate today = SystemClock().todayIst();
        const QString id = call.account->id();
        return FakeReply::json({{"badges", milestones->of(id, today)}, {"current_streak_days", milestones->streak(id, today)}});
    });

    platform.onSignedIn("POST", QStringLiteral("/patient-portal/nutrition/challenges/claim"), [milestones](LocalPlatform::Call& call) {
        Json& badges = milestones->of(call.account->id(), SystemClock().todayIst());
        qint64 coins = 0;
        for (Json& badge : badges) {
            const qint64 reward = json::toInteger(json::at(badge, "reward_coins"), 0);
            if (reward > 0 && json::isTrue(badge, "unlocked") && !json::isTrue(badge, "reward_claimed")) {
                badge["reward_claimed"] = true;
                coins += reward;
            }
        }
        return FakeReply::json({{"badges", badges}, {"coins_awarded", coins}});
    });

    platform.onSignedIn("POST", QStringLiteral("/diet/smart-journal/log-mobile-pedometer"), [world](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString day = json::str(body, "log_date");
        const qint64 steps = json::toInteger(json::at(body, "steps"), -1);
        if (day.isEmpty() || steps < 0) return LocalPlatform::error(422, QStringLiteral("A day and a step count are required."));
        int& kept = world->steps[call.account->id()][day];
        // A later upload of the same day never lowers what was kept.
        kept = std::max(kept, static_cast<int>(steps));
        return FakeReply::json({{"verified", true}, {"steps", kept}});
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("wellness", installWellnessRoutes);
