// The diet journal: each signed-in account keeps its family, its health and diet profile and its
// journal days per member, so what the tracker writes is what it reads back. The fixture patient
// starts with a completed profile, two family members, a month of journal days and 29 days of
// meal photos, so her photo of today completes the 30-day meal journal and its food log grants
// the reward; every other patient starts with nothing and is asked for the questionnaire.

#include "core/platform/platform_services.h"
#include "features/diet/data/journal_day.h"
#include "local_platform.h"
#include "support/diet_fixtures.h"
#include "wellness_milestones.h"

#include <QHash>
#include <QUuid>

#include <map>
#include <memory>

namespace {

struct DietBook {
    Json members = Json::array();
    Json profile;  // null until saved
    // "<member or empty>|<day>" -> the day as written
    std::map<QString, Json> days;
    // "<day>|<slot>" -> the photo's address, for the patient's own journal
    std::map<QString, QString> photos;
};

// The analytics the server would compute: the member's journal days within the period.
Json analyticsOf(const DietBook& book, const QString& member, const QString& period) {
    const int span = period == QLatin1String("365d") ? 365 : period == QLatin1String("30d") ? 30 : 7;
    const QDate today = SystemClock().todayIst();
    Json history = Json::array();
    double calories = 0, protein = 0, carbs = 0, fat = 0, fiber = 0, steps = 0;
    int logged = 0;
    for (int back = 0; back < span; ++back) {
        const QString day = today.addDays(-back).toString(Qt::ISODate);
        const auto it = book.days.find(member + QLatin1Char('|') + day);
        if (it == book.days.end()) continue;
        const std::vector<Json> items = json::listOfMapsAt(it->second, "items");
        if (items.empty()) continue;
        const journal::Totals totals = journal::totals(items);
        ++logged;
        calories += double(totals.calories);
        protein += totals.protein;
        carbs += totals.carbs;
        fat += totals.fat;
        fiber += totals.fiber;
        steps += double(json::integer(it->second, "steps_count", 0));
        history.push_back({{"log_date", json::toStd(day)},
                           {"total_calories", totals.calories},
                           {"water_ml", json::integer(it->second, "water_ml", 0)},
                           {"steps_count", json::integer(it->second, "steps_count", 0)},
                           {"total_protein_g", totals.protein},
                           {"energy_level", totals.calories >= 1500 ? "High" : "Medium"}});
    }
    const double n = logged > 0 ? logged : 1;
    Json improvements = Json::array();
    Json attention = Json::array();
    if (logged >= 3) improvements.push_back({{"title", "Regular meal logging"}, {"detail", "Meals were logged on most days of the period."}});
    if (logged > 0 && protein / n < 50) {
        attention.push_back({{"title", "Protein below the daily need"}, {"detail", "Add dal, paneer, eggs or sprouts to two meals a day."}});
    }
    if (logged > 0 && fiber / n < 20) {
        attention.push_back({{"title", "Little fibre"}, {"detail", "Whole grains, vegetables and fruit bring fibre up towards 30 g."}});
    }
    return {{"period", json::toStd(period)},
            {"days_logged", logged},
            {"avg_calories", calories / n},
            {"avg_protein_g", protein / n},
            {"avg_carbs_g", carbs / n},
            {"avg_fat_g", fat / n},
            {"avg_fiber_g", fiber / n},
            {"avg_steps", steps / n},
            {"health_improvements", improvements},
            {"diet_deteriorations", attention},
            {"daily_history", history}};
}

struct DietWorld {
    QHash<QString, DietBook> books;  // by account id

    DietBook& of(const LocalPlatform::Account& account) {
        auto it = books.find(account.id());
        if (it != books.end()) return *it;
        DietBook book;
        if (account.id() == json::str(fixtures::patient(), "id")) {
            book.members = fixtures::dietFamilyMembers();
            book.profile = fixtures::dietProfile();
            for (auto& [day, log] : fixtures::dietJournalMonth(SystemClock().todayIst())) book.days[QLatin1Char('|') + day] = log;
        }
        return *books.insert(account.id(), std::move(book));
    }
};

QString dayKey(const QString& member, const QString& day) { return member + QLatin1Char('|') + day; }

Json memberFrom(Json body, const QString& id) {
    Json member = Json::object();
    member["id"] = json::toStd(id);
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() != "id") member[it.key()] = it.value();
    }
    return member;
}

void installDietRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<DietWorld>();

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/family-members"), [world](LocalPlatform::Call& call) {
        return FakeReply::json(world->of(*call.account).members);
    });
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/family-members"), [world](LocalPlatform::Call& call) {
        Json member = memberFrom(call.body(), QStringLiteral("fm-") + QUuid::createUuid().toString(QUuid::Id128).left(8));
        world->of(*call.account).members.push_back(member);
        return FakeReply::json(member, 201);
    });
    platform.onSignedIn("PUT", QStringLiteral("/patient-portal/family-members/{memberId}"), [world](LocalPlatform::Call& call) {
        for (Json& member : world->of(*call.account).members) {
            if (json::str(member, "id") != call.param("memberId")) continue;
            member = memberFrom(call.body(), call.param("memberId"));
            return FakeReply::json(member);
        }
        return FakeReply::json({{"detail", "Family member not found."}}, 404);
    });
    platform.onSignedIn("DELETE", QStringLiteral("/patient-portal/family-members/{memberId}"), [world](LocalPlatform::Call& call) {
        Json& members = world->of(*call.account).members;
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (json::str(*it, "id") != call.param("memberId")) continue;
            members.erase(it);
            return FakeReply::empty();
        }
        return FakeReply::json({{"detail", "Family member not found."}}, 404);
    });

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/diet/profile"), [world](LocalPlatform::Call& call) {
        const DietBook& book = world->of(*call.account);
        return FakeReply::json({{"intake_completed", !book.profile.is_null()},
                                {"profile", book.profile},
                                {"tailored_plan", book.profile.is_null() ? Json() : fixtures::dietPlan(std::nullopt)}});
    });
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/diet/profile"), [world](LocalPlatform::Call& call) {
        world->of(*call.account).profile = call.body();
        return FakeReply::json({{"intake_completed", true}});
    });
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/diet-plan"), [](LocalPlatform::Call& call) {
        const QString member = call.query(QStringLiteral("family_member_id"));
        return FakeReply::json(fixtures::dietPlan(member.isEmpty() ? std::nullopt : std::optional<QString>(member)));
    });

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/nutrition/daily-log"), [world](LocalPlatform::Call& call) {
        const DietBook& book = world->of(*call.account);
        const auto it = book.days.find(dayKey(call.query(QStringLiteral("family_member_id")), call.query(QStringLiteral("log_date"))));
        if (it != book.days.end()) return FakeReply::json(it->second);
        return FakeReply::json({{"items", Json::array()}, {"water_ml", 0}, {"steps_count", 0}, {"notes", ""}, {"has_data", false}});
    });
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/nutrition/daily-log"), [world](LocalPlatform::Call& call) {
        Json body = call.body();
        const QString day = json::str(body, "log_date");
        if (day.isEmpty()) return FakeReply::json({{"detail", "log_date is required."}}, 422);
        const QString member = json::str(body, "family_member_id");
        body["has_data"] = true;
        world->of(*call.account).days[dayKey(member, day)] = body;
        return FakeReply::json({{"status", "saved"}, {"log_date", json::toStd(day)}});
    });

    // The other tabs' loads: answered so the page starts quietly; their own routes come with them.
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/nutrition/analytics-report"), [world](LocalPlatform::Call& call) {
        return FakeReply::json(analyticsOf(world->of(*call.account), call.query(QStringLiteral("family_member_id")),
                                           call.query(QStringLiteral("period"))));
    });
    // A meal photo: the estimate is the same plain plate whatever the picture, and the photo is
    // kept for its slot of the day.
    platform.onSignedIn("POST", QStringLiteral("/diet/smart-journal/log-meal"), [world](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString slot = json::str(body, "meal_type");
        const QString url = json::str(body, "image_url");
        if (slot.isEmpty() || !url.startsWith(QLatin1String("data:image/"))) {
            return FakeReply::json({{"detail", "A meal slot and an image are required."}}, 422);
        }
        world->of(*call.account).photos[json::str(body, "log_date") + QLatin1Char('|') + slot] = url;
        return FakeReply::json({{"meal", {{"estimated_calories", 520}, {"protein_g", 19.5}, {"carbs_g", 68.0}, {"fat_g", 15.0}}}});
    });
    // The food log of a photo counts its day towards the meal journal; the one that completes 30
    // days in a row grants (and credits) that milestone's reward, once.
    auto milestones = platform.shared<WellnessMilestones>();
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/diet/food-log"), [milestones](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QDate day = QDate::fromString(json::str(body, "log_date"), Qt::ISODate);
        if (!day.isValid() || json::str(body, "meal_type").isEmpty()) {
            return LocalPlatform::error(422, QStringLiteral("A meal slot and a day are required."));
        }
        const auto logged = milestones->logMeal(call.account->id(), day.toString(Qt::ISODate), SystemClock().todayIst());
        return FakeReply::json({{"current_streak", logged.streak}, {"reward_granted", logged.rewardGranted}});
    });
    platform.onSignedIn("GET", QStringLiteral("/diet/smart-journal/today-status"), [world](LocalPlatform::Call& call) {
        const DietBook& book = world->of(*call.account);
        const QString day = call.query(QStringLiteral("log_date"));
        Json bySlot = Json::object();
        for (const auto& [key, url] : book.photos) {
            if (!key.startsWith(day + QLatin1Char('|'))) continue;
            bySlot[json::toStd(key.mid(day.size() + 1))] = {{"image_url", json::toStd(url)}};
        }
        return FakeReply::json({{"meals_by_slot", bySlot}});
    });
    platform.onSignedIn("GET", QStringLiteral("/rewards/story-share/active"), [](LocalPlatform::Call&) {
        return FakeReply::json(Json::array());
    });
    // The fixture patient's menu was made today; everyone else has none yet.
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/diet/next-day-menu"), [](LocalPlatform::Call& call) {
        if (call.account->id() == json::str(fixtures::patient(), "id"))
            return FakeReply::json({{"menu", fixtures::dietNextDayMenu()},
                                    {"already_generated_today", true},
                                    {"profile_summary", fixtures::dietProfileSummary()}});
        return FakeReply::json({{"menu", nullptr}, {"already_generated_today", false}, {"profile_summary", nullptr}});
    });
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/diet/next-day-preference"), [](LocalPlatform::Call&) {
        return FakeReply::json({{"next_day_preference", "Vegetarian"}, {"next_day_cuisine", "South Indian"},
                                {"non_veg_days", Json::array()}});
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("diet", installDietRoutes);
