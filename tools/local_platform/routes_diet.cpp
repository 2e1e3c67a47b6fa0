// The diet journal: each signed-in account keeps its family, its health and diet profile and its
// journal days per member, so what the tracker writes is what it reads back. The fixture patient
// starts with a completed profile, two family members and a week of journal days; every other
// patient starts with nothing and is asked for the questionnaire.

#include "core/platform/platform_services.h"
#include "features/diet/data/journal_day.h"
#include "local_platform.h"
#include "support/diet_fixtures.h"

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
};

struct DietWorld {
    QHash<QString, DietBook> books;  // by account id

    DietBook& of(const LocalPlatform::Account& account) {
        auto it = books.find(account.id());
        if (it != books.end()) return *it;
        DietBook book;
        if (account.id() == json::str(fixtures::patient(), "id")) {
            book.members = fixtures::dietFamilyMembers();
            book.profile = fixtures::dietProfile();
            for (auto& [day, log] : fixtures::dietJournalWeek(SystemClock().todayIst())) book.days[QLatin1Char('|') + day] = log;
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
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/nutrition/analytics-report"), [](LocalPlatform::Call& call) {
        return FakeReply::json({{"period", json::toStd(call.query(QStringLiteral("period")))}, {"days", Json::array()}});
    });
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/menstrual-tracker"), [](LocalPlatform::Call&) {
        return FakeReply::json({{"is_eligible", true}, {"has_data", false}});
    });
    platform.onSignedIn("GET", QStringLiteral("/diet/smart-journal/today-status"), [](LocalPlatform::Call&) {
        return FakeReply::json({{"meals", Json::object()}});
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
