// The cycle tracker: each person (an account's own cycle, or one of its family members) keeps a
// start date, lengths, day logs and past periods, and the record is worked out from them on every
// read, so what one save sends the next load shows. The patient starts with a year of cycles; the
// mother of the family fixtures has no data and the son is flagged male.

#include "local_platform.h"

#include "core/platform/platform_services.h"
#include "support/menstrual_fixtures.h"

#include <QHash>

#include <memory>

namespace {

// One person's stored cycle state. While hasData is false, recordOf reads nothing else here except
// history, so lastStart may stay invalid until a current cycle is saved.
struct Person {
    bool hasData = false;
    QDate lastStart;
    int cycleLength = 28;
    int periodDuration = 5;
    // Keyed by the day number as text, such as "1". Saving the same day again replaces its entry.
    Json dailyLogs = Json::object();
    Json history = Json::array();
    QString regularity = QStringLiteral("Regular");
    bool skipped = false;
    bool early = false;
    // A copy of the day saved last. It is empty until a current-cycle save, and recordOf then
    // leaves current_symptoms out.
    Json symptoms = Json::object();
};

struct MenstrualBook {
    QHash<QString, Person> people;  // account id + "/" + member id ("" for the account's own)

    // Finds the person or creates one, so even a read adds an entry. The reference points into the
    // hash: use it within the request and do not hold it across another call, which may insert.
    Person& of(const LocalPlatform::Account& account, const QString& member) {
        const QString key = account.id() + QLatin1Char('/') + member;
        auto it = people.find(key);
        if (it != people.end()) return *it;
        Person person;
        // Family members and accounts with other roles skip this block and start with hasData
        // false.
        if (member.isEmpty() && json::str(account.user, "system_role") == QLatin1String("patient")) {
            // A year of regular cycles, the current one begun nine days ago.
            person.hasData = true;
            // Counted back from today, so the sample cycle is current whenever the tracker is
            // first opened. The history below is built from this date, which must therefore be set
            // first.
            person.lastStart = SystemClock().todayIst().addDays(-9);
            person.history = fixtures::menstrualHistory(person.lastStart, 28, 12);
            person.dailyLogs = Json::parse(R"({"1": {"flow": "Heavy", "cramps": "Moderate", "mood": "Sensitive / Emotional"},
                                              "2": {"flow": "Medium", "cramps": "Mild", "mood": "Calm & Balanced"}})");
        }
        return *people.insert(key, person);
    }
};

// Builds the answer for both routes. The male flag changes only the eligibility block; stored data
// is still returned.
Json recordOf(const Person& person, bool male) {
    // Leaving here keeps an unset lastStart away from the date arithmetic of menstrualRecord. The
    // history still goes out, because a past period can be saved before a current cycle exists.
    if (!person.hasData) {
        return {{"eligibility", {{"is_eligible", !male}, {"is_male", male}}},
                {"has_data", false},
                {"has_logged_before", false},
                {"cycle", Json::object()},
                {"history", person.history}};
    }
    Json record = fixtures::menstrualRecord(person.lastStart, person.cycleLength, person.periodDuration,
                                            SystemClock().todayIst(), person.history, person.dailyLogs);
    // Set after the record is built, so these values win over any that menstrualRecord put under
    // the same keys.
    record["eligibility"] = {{"is_eligible", !male}, {"is_male", male}};
    record["cycle_regularity"] = json::toStd(person.regularity);
    record["is_skipped"] = person.skipped;
    record["is_early"] = person.early;
    if (!person.symptoms.empty()) record["current_symptoms"] = person.symptoms;
    return record;
}

void installMenstrualRoutes(LocalPlatform& platform) {
    auto book = std::make_shared<MenstrualBook>();

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/menstrual-tracker"), [book](LocalPlatform::Call& call) {
        const QString member = call.query(QStringLiteral("family_member_id"));
        // The flag comes from comparing the id with the fixture's; nothing about it is stored in
        // Person.
        return FakeReply::json(recordOf(book->of(*call.account, member), member == fixtures::menstrualMaleMember()));
    });

    platform.onSignedIn("POST", QStringLiteral("/patient-portal/menstrual-tracker"), [book](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString member = json::str(body, "family_member_id");
        const QDate start = QDate::fromString(json::str(body, "last_period_start_date"), Qt::ISODate);
        // Both date checks come before the book is touched, so a refused save creates no person. A
        // start of today passes.
        if (!start.isValid()) return FakeReply::json({{"detail", "last_period_start_date must be a date."}}, 422);
        if (start > SystemClock().todayIst()) return FakeReply::json({{"detail", "A period cannot start in the future."}}, 422);
        Person& person = book->of(*call.account, member);
        // The presence of log_day_number decides between a day of the current cycle and a finished
        // period.
        const bool pastPeriod = !json::has(body, "log_day_number");
        if (pastPeriod) {
            // A past period joins the history, newest first; the current cycle is unchanged.
            Json entry = {{"start_date", json::toStd(start.toString(Qt::ISODate))},
                          {"cycle_length", json::integer(body, "cycle_length_days", 28)},
                          {"period_duration", json::integer(body, "period_duration_days", 5)},
                          {"flow", json::toStd(json::str(body, "flow_intensity", QStringLiteral("Medium")))},
                          {"cramps", json::toStd(json::str(body, "cramps_pain_level", QStringLiteral("None")))}};
            Json sorted = Json::array({entry});
            for (const Json& old : person.history) sorted.push_back(old);
            // ISO dates sort as text in date order: "2026-12-01" comes before "2026-11-03" here.
            // The sort is stable and the new entry was put in front, so it stays ahead of an older
            // one with the same date.
            std::stable_sort(sorted.begin(), sorted.end(), [](const Json& a, const Json& b) {
                return json::str(a, "start_date") > json::str(b, "start_date");
            });
            person.history = sorted;
            return FakeReply::json({{"status", "saved"}});
        }
        // A different start closes the running cycle unless the request calls it a correction. A
        // correction moves lastStart but keeps the day logs and the history.
        const bool newPeriod = person.hasData && start != person.lastStart && !json::isTrue(body, "is_date_correction");
        if (newPeriod && person.lastStart.isValid()) {
            // The finished cycle's length is the gap between the two starts: 1 March to 29 March
            // gives 28.
            Json previous = {{"start_date", json::toStd(person.lastStart.toString(Qt::ISODate))},
                             {"cycle_length", int(person.lastStart.daysTo(start))},
                             {"period_duration", person.periodDuration},
                             {"flow", "Medium"},
                             {"cramps", "Mild"}};
            Json history = Json::array({previous});
            for (const Json& old : person.history) history.push_back(old);
            person.history = history;
            // Day numbers count from the new start, so the old logs would show up under the wrong
            // cycle.
            person.dailyLogs = Json::object();
        }
        person.hasData = true;
        person.lastStart = start;
        // Each setting is taken from this request. One left out goes back to its default, not to
        // the value stored before.
        person.cycleLength = int(json::integer(body, "cycle_length_days", 28));
        person.periodDuration = int(json::integer(body, "period_duration_days", 5));
        person.regularity = json::str(body, "cycle_regularity", QStringLiteral("Regular"));
        person.skipped = json::isTrue(body, "is_skipped");
        person.early = json::isTrue(body, "is_early");
        const QString day = QString::number(json::integer(body, "log_day_number", 1));
        person.dailyLogs[json::toStd(day)] = {{"flow", json::at(body, "flow_intensity")},
                                              {"cramps", json::at(body, "cramps_pain_level")},
                                              {"mood", json::at(body, "mood_state")},
                                              {"symptoms", json::at(body, "symptoms")}};
        person.symptoms = {{"flow", json::at(body, "flow_intensity")},
                           {"cramps", json::at(body, "cramps_pain_level")},
                           {"mood", json::at(body, "mood_state")},
                           {"symptoms_list", json::at(body, "symptoms")}};
        // Built by the same function as the GET answer, so the client sees what a fresh load would
        // show.
        return FakeReply::json(recordOf(person, member == fixtures::menstrualMaleMember()));
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("menstrual", installMenstrualRoutes);
