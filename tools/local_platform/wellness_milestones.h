#pragma once

// The patient's wellness milestones, shared by the wellness routes (the list and the claim) and the
// diet routes (a meal photo's food log, which may complete the 30-day meal journal): one per
// platform, `platform.shared<WellnessMilestones>()`.

#include "core/json/json_util.h"
#include "support/diet_fixtures.h"
#include "support/fixtures.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

struct WellnessMilestones {
    QHash<QString, Json> badges;               // account id -> milestones
    QHash<QString, QSet<QString>> mealLogDays;  // account id -> days with a meal photo's food log

    // The fixture patient starts with her milestones and 29 days of meal photos; every other
    // account with the same milestones and no photo yet.
    Json& of(const QString& accountId, const QDate& today) {
        auto it = badges.find(accountId);
        if (it != badges.end()) return *it;
        Json list = fixtures::dietMilestones();
        QSet<QString>& days = mealLogDays[accountId];
        if (accountId == json::str(fixtures::patient(), "id")) {
            for (const QString& day : fixtures::dietMealLogDays(today)) days.insert(day);
        }
        fixtures::setMealJournalStreak(list, streak(accountId, today));
        return *badges.insert(accountId, std::move(list));
    }

    // Days with a meal photo in a row, ending today (or yesterday, while today has none yet).
    int streak(const QString& accountId, const QDate& today) const {
        const QSet<QString> days = mealLogDays.value(accountId);
        QDate day = days.contains(today.toString(Qt::ISODate)) ? today : today.addDays(-1);
        int count = 0;
        while (days.contains(day.toString(Qt::ISODate))) {
            ++count;
            day = day.addDays(-1);
        }
        return count;
    }

    // A food log for `day`: the streak it makes, and whether it completed the 30-day meal journal,
    // whose 50 CareCoins the server then credits at once.
    struct Logged {
        int streak = 0;
        bool rewardGranted = false;
    };
    Logged logMeal(const QString& accountId, const QString& day, const QDate& today) {
        Json& list = of(accountId, today);
        mealLogDays[accountId].insert(day);
        Logged out;
        out.streak = streak(accountId, today);
        for (Json& badge : list) {
            if (json::str(badge, "id") != QLatin1String("meal_journal_30")) continue;
            const bool before = json::isTrue(badge, "unlocked");
            fixtures::setMealJournalStreak(list, out.streak);
            if (!before && json::isTrue(badge, "unlocked") && !json::isTrue(badge, "reward_claimed")) {
                badge["reward_claimed"] = true;
                out.rewardGranted = true;
            }
            break;
        }
        return out;
    }
};
