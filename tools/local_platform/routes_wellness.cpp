// The patient's wellness milestones: each signed-in account gets the same starting milestones,
// one of them complete with coins to claim, and a claim credits every completed, unclaimed reward
// once. The step counter's daily upload is accepted and kept per account and day.

#include "local_platform.h"

#include <QHash>

#include <memory>

namespace {

Json startingMilestones() {
    return Json::parse(R"([
      {"id": "meal_journal_30", "name": "30-Day Meal Journal",
       "description": "Log at least one meal every day for 30 days.",
       "progress": "30 / 30 days", "progress_percent": 100, "unlocked": true, "reward_coins": 50, "reward_claimed": false},
      {"id": "walk_3000_30", "name": "30-Day Walking Quest",
       "description": "Walk at least 3,000 steps a day for 30 days in a row.",
       "progress": "12 / 30 days", "progress_percent": 40, "unlocked": false, "reward_coins": 50, "reward_claimed": false},
      {"id": "water_goal_7", "name": "Hydration Week", "description": "Reach your water goal on 7 days.",
       "progress": "7 / 7 days", "progress_percent": 100, "unlocked": true, "reward_coins": 20, "reward_claimed": true},
      {"id": "first_journal_entry", "name": "First Journal Entry", "description": "Log your first meal.",
       "progress": "1 / 1", "progress_percent": 100, "unlocked": true, "reward_coins": 0, "reward_claimed": false}
    ])");
}

struct WellnessWorld {
    QHash<QString, Json> milestones;              // account id -> badges
    QHash<QString, QHash<QString, int>> steps;    // account id -> day -> steps

    Json& of(const QString& accountId) {
        auto it = milestones.find(accountId);
        if (it == milestones.end()) it = milestones.insert(accountId, startingMilestones());
        return *it;
    }
};

void installWellnessRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<WellnessWorld>();

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/nutrition/challenges"), [world](LocalPlatform::Call& call) {
        return FakeReply::json({{"badges", world->of(call.account->id())}});
    });

    platform.onSignedIn("POST", QStringLiteral("/patient-portal/nutrition/challenges/claim"), [world](LocalPlatform::Call& call) {
        Json& badges = world->of(call.account->id());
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
