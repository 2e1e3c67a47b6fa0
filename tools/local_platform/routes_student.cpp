// The student's practice: each student account gets today's case part-way through its interview
// and a solved history. Questions are answered in turn and counted, guidance is offered for the
// case, and a submission is graded against the case's remedy and enters the history; a minute
// after a graded submission the next case is ready. The repertory lab serves the clinic
// repertory's authors, chapters and rubrics, and ranks any tray.

#include "local_platform.h"
#include "support/repertory_fixtures.h"
#include "support/student_fixtures.h"

#include <QDateTime>
#include <QHash>

#include <memory>

namespace {

// Student practice answers come from a desk held in memory for each account, while the repertory,
// referral and summary routes build theirs from fixtures on each request. A desk is made the first
// time its account needs it, and every handler that uses one fetches it through StudentWorld::of,
// which is also where a graded case gives way to the next. Chat and submit edit the case in place,
// so a later read of the daily case shows their changes. Submit marks the case completed and
// stamps the time; that stamp later lets a fresh case replace it.
constexpr const char* kTargetRemedy = "Glonoinum";

struct StudentDesk {
    // Besides the interview, this object carries the running "streak" and "cases_completed"
    // counters, so whatever replaces it has to copy them across.
    Json currentCase;
    // Newest first: submit inserts at the front.
    Json history;
    // Invalid while the current case is ungraded; submit sets it and StudentWorld::of clears it
    // once the next case is in place.
    QDateTime gradedAt;
    int nextCaseId = 4103;
};

struct StudentWorld {
    QHash<QString, StudentDesk> desks;  // account id -> desk

    // Finds or creates the account's desk, then swaps in the next case if it is due. No timer does
    // this: the swap happens on the first request that reaches here, even one for the history. The
    // reference points into the hash, so use it within the request and don't hold it across an
    // insertion of another account.
    StudentDesk& of(const QString& accountId) {
        auto it = desks.find(accountId);
        if (it == desks.end()) it = desks.insert(accountId, StudentDesk{StudentFixtures::caseMidInterview(), StudentFixtures::history(), {}, 4103});
        StudentDesk& desk = *it;
        // An ungraded case has no valid time and never expires. Graded at 10:00:00, it is still
        // served at 10:00:59 and is replaced by a request at 10:01:00.
        if (desk.gradedAt.isValid() && desk.gradedAt.secsTo(QDateTime::currentDateTimeUtc()) >= 60) {
            Json next = StudentFixtures::freshCase();
            // The first replacement takes 4103 and the one after it 4104, so a request still
            // carrying the previous replacement's id no longer matches.
            next["case_id"] = desk.nextCaseId++;
            // The counters live in the case being dropped; without these two copies the student's
            // progress would be lost at each new case.
            next["streak"] = desk.currentCase.value("streak", 0);
            next["cases_completed"] = desk.currentCase.value("cases_completed", 0);
            next["title"] = "Sudden Chill After Exposure to Dry Cold Wind";
            next["patient"] = {{"name", "Arjun Nair"}, {"age", 27}, {"gender", "Male"}, {"city", "Kochi"}, {"occupation", "Delivery rider"}};
            desk.currentCase = next;
            // Without this reset the old time would stay due, and every later request would
            // discard the case and issue another.
            desk.gradedAt = {};
        }
        return desk;
    }
};

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

void installStudentRoutes(LocalPlatform& platform) {
    // Each lambda that needs the desks holds a copy of this pointer, which keeps the one shared
    // world alive after this function returns.
    auto world = std::make_shared<StudentWorld>();

    platform.onSignedIn("GET", QStringLiteral("/student/practice/daily"), [world](LocalPlatform::Call& call) {
        return FakeReply::json(world->of(call.account->id()).currentCase);
    });
    platform.onSignedIn("GET", QStringLiteral("/student/practice/history"), [world](LocalPlatform::Call& call) {
        return FakeReply::json(world->of(call.account->id()).history);
    });
    platform.onSignedIn("GET", QStringLiteral("/student/practice/referral-info"), [](LocalPlatform::Call& call) {
        Json info = StudentFixtures::referralInfo();
        const QString code = json::str(call.account->user, "referral_code");
        // The account's own code replaces the fixture's; an account without one keeps the
        // fixture's.
        if (!code.isEmpty()) info["referral_code"] = json::toStd(code);
        return FakeReply::json(info);
    });
    platform.onSignedIn("GET", QStringLiteral("/student/practice/summary"),
                        [](LocalPlatform::Call&) { return FakeReply::json(StudentFixtures::summary()); });
    platform.onSignedIn("GET", QStringLiteral("/student/practice/conversion-status"),
                        [](LocalPlatform::Call&) { return FakeReply::json(StudentFixtures::conversionStatus()); });

    platform.onSignedIn("POST", QStringLiteral("/student/practice/convert-to-doctor"), [](LocalPlatform::Call& call) {
        // Trimming first means a number made only of spaces is refused too.
        if (json::str(call.body(), "registration_number").trimmed().isEmpty())
            return LocalPlatform::error(422, QStringLiteral("A registration number is required."));
        return FakeReply::json({{"message", "Your conversion request has been submitted for review."}});
    });
    platform.onSignedIn("POST", QStringLiteral("/student/practice/delete-account"), [](LocalPlatform::Call&) {
        // The fixture account stays, so the local platform can be signed into again.
        return FakeReply::json({{"message", "Account deleted."}});
    });

    platform.onSignedIn("POST", QStringLiteral("/student/practice/chat"), [world](LocalPlatform::Call& call) {
        StudentDesk& desk = world->of(call.account->id());
        Json& c = desk.currentCase;
        const Json body = call.body();
        // Both ids are compared as text, so the string "4103" matches a case whose id is the
        // number 4103.
        if (json::str(body, "case_id") != json::text(json::at(c, "case_id")))
            return LocalPlatform::error(404, QStringLiteral("This case is no longer open."));
        if (json::isTrue(c, "completed")) return LocalPlatform::error(409, QStringLiteral("This case has already been evaluated."));
        const QString question = json::str(body, "question").trimmed();
        if (question.isEmpty()) return LocalPlatform::error(422, QStringLiteral("Please ask a question."));
        // A case without a count starts from 30. All the refusals come before the first write, so
        // a refused question costs no turn and leaves the chat as it was.
        const qint64 left = json::integer(c, "turns_left", 30);
        if (left <= 0) return LocalPlatform::error(409, QStringLiteral("No turns are left for this case."));
        // This question's number, counted from 1, also selects the patient's answer. With 4 used
        // and 26 left, the question becomes number 5 and 25 remain.
        const int used = static_cast<int>(json::integer(c, "turns_used", 0)) + 1;
        c["chat"].push_back({{"role", "student"}, {"text", json::toStd(question)}, {"at", json::toStd(nowText())}});
        c["chat"].push_back({{"role", "patient"}, {"text", json::toStd(StudentFixtures::patientAnswer(used))}, {"at", json::toStd(nowText())}});
        c["turns_used"] = used;
        c["turns_left"] = left - 1;
        return FakeReply::json({{"chat", c["chat"]}, {"turns_left", left - 1}, {"turns_used", used}});
    });

    platform.onSignedIn("POST", QStringLiteral("/student/practice/case/guidance"), [world](LocalPlatform::Call& call) {
        const StudentDesk& desk = world->of(call.account->id());
        // Only the id is checked, so guidance is also given for a graded case until it is
        // replaced, and it uses no turn.
        if (json::str(call.body(), "case_id") != json::text(json::at(desk.currentCase, "case_id")))
            return LocalPlatform::error(404, QStringLiteral("This case is no longer open."));
        return FakeReply::json(StudentFixtures::guidance());
    });

    platform.onSignedIn("POST", QStringLiteral("/student/practice/submit"), [world](LocalPlatform::Call& call) {
        StudentDesk& desk = world->of(call.account->id());
        Json& c = desk.currentCase;
        const Json body = call.body();
        // Here the JSON values themselves are compared, so type counts: the number 4103 matches a
        // numeric id, the string "4103" does not.
        if (json::at(body, "case_id") != json::at(c, "case_id")) return LocalPlatform::error(404, QStringLiteral("This case is no longer open."));
        // Stops a repeated submission from raising the counters or entering the history twice.
        if (json::isTrue(c, "completed")) return LocalPlatform::error(409, QStringLiteral("This case has already been evaluated."));
        const QString remedy = json::str(body, "selected_remedy");
        // A match anywhere in the text counts, whatever the case: "glonoinum 30C" is right. An
        // empty remedy is graded as wrong, not refused.
        const bool right = remedy.contains(QLatin1String(kTargetRemedy), Qt::CaseInsensitive);
        const int rubrics = static_cast<int>(json::at(body, "rubrics").size());
        // Each rubric adds 2 points, up to five of them. A right remedy with 3 rubrics scores 86 +
        // 6 = 92 and tops out at 96; a wrong one runs from 58 to 68.
        const int score = std::min(100, (right ? 86 : 58) + 2 * std::min(rubrics, 5));
        const QString feedback =
            right ? QStringLiteral("Well taken: the bursting, throbbing headache from the sun, worse from jar and light, points to "
                                   "Glonoinum. Your rationale used the modalities well.")
                  : QStringLiteral("The modalities were well elicited, but the headache from sun exposure with bursting, pulsating pain "
                                   "and the aggravation from the least jar call for Glonoinum.");
        c["completed"] = true;
        c["completed_at"] = json::toStd(nowText());
        c["score"] = score;
        // Both counters rise for each graded submission, right or wrong.
        c["streak"] = json::integer(c, "streak", 0) + 1;
        c["cases_completed"] = json::integer(c, "cases_completed", 0) + 1;
        desk.history.insert(desk.history.begin(),
                            Json{{"title", c.value("title", "Clinical Case")},
                                 {"score", score},
                                 {"date", json::toStd(QDate::currentDate().toString(Qt::ISODate))},
                                 {"correct_remedy", kTargetRemedy},
                                 {"submission", json::toStd(remedy + QLatin1Char(' ') + json::str(body, "potency"))},
                                 {"feedback", json::toStd(feedback)}});
        // Starts the minute that StudentWorld::of measures; both sides use UTC, so the local time
        // zone has no effect on it.
        desk.gradedAt = QDateTime::currentDateTimeUtc();
        return FakeReply::json({{"score", score}, {"feedback", json::toStd(feedback)}});
    });
}

// These routes keep nothing between requests: a tray is sent whole with each calculation and its
// ranking is reshaped into flat rows for the reply.
void installStudentRepertoryRoutes(LocalPlatform& platform) {
    const QString base = QStringLiteral("/student/practice/repertory");
    platform.onSignedIn("GET", base + QStringLiteral("/authors"), [](LocalPlatform::Call&) { return FakeReply::json(fixtures::repertoryAuthors()); });
    platform.onSignedIn("GET", base + QStringLiteral("/chapters"), [](LocalPlatform::Call& call) {
        Json names = Json::array();
        for (const QString& n : fixtures::repertoryChapters(call.query(QStringLiteral("author")))) names.push_back(json::toStd(n));
        return FakeReply::json(names);
    });
    platform.onSignedIn("GET", base + QStringLiteral("/chapters/{chapter}/roots"), [](LocalPlatform::Call& call) {
        return FakeReply::json(fixtures::chapterRoots(call.param(QStringLiteral("chapter")), call.query(QStringLiteral("author"))));
    });
    platform.onSignedIn("GET", base + QStringLiteral("/search"), [](LocalPlatform::Call& call) {
        return FakeReply::json(fixtures::searchRubrics(call.query(QStringLiteral("q")), call.query(QStringLiteral("author"))));
    });
    platform.onSignedIn("GET", base + QStringLiteral("/{rubricId}/children"),
                        [](LocalPlatform::Call& call) { return FakeReply::json(fixtures::rubricChildren(call.param(QStringLiteral("rubricId")))); });
    platform.onSignedIn("POST", base + QStringLiteral("/calculate"), [](LocalPlatform::Call& call) {
        const Json body = call.body();
        const Json weights = json::mapAt(body, "weights");
        std::vector<std::pair<Json, int>> tray;
        for (const QString& id : json::textList(json::at(body, "rubric_ids"))) {
            Json rubric = fixtures::findRubric(id);
            // An id with no rubric behind it still enters the tray, with the id standing in as its
            // text.
            if (rubric.is_null()) rubric = Json{{"id", json::toStd(id)}, {"full_text", json::toStd(id)}};
            // A rubric without a weight counts as 2: ids "a" and "b" with weights {"a": 3} enter
            // as 3 and 2.
            tray.emplace_back(rubric, static_cast<int>(json::integer(weights, json::toStd(id), 2)));
        }
        // Starting from an explicit array makes an empty ranking go out as [] and not null.
        Json results = Json::array();
        for (const Json& r : json::listOfMapsAt(fixtures::rankTray(tray), "results")) {
            Json matched = Json::array();
            // Only the rubric's text is sent on, and the count below is taken from this same list,
            // so the two agree.
            for (const Json& m : json::at(r, "matched_rubrics")) matched.push_back(json::toStd(json::str(m, "full_text")));
            results.push_back({{"remedy", json::toStd(json::str(json::at(r, "remedy"), "name"))},
                               {"score", json::at(r, "score")},
                               {"coverage", json::at(r, "coverage")},
                               {"rubric_count", matched.size()},
                               {"matched_rubrics", matched}});
        }
        return FakeReply::json({{"results", results}});
    });
}

}  // namespace

// The two groups share no state, so neither needs the other to be installed first.
VELMORA_PLATFORM_ROUTES("student", installStudentRoutes);
VELMORA_PLATFORM_ROUTES("student_repertory", installStudentRepertoryRoutes);
