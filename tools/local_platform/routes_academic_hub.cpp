// The answers of the student's mock papers: kept per account, in the order they were recorded,
// so the platform's practice statistics can count them.

#include "local_platform.h"

#include <QHash>

namespace {

struct RecordedAnswers {
    QHash<QString, Json> byAccount;  // account id -> list of recorded answers
};

void installAcademicHubRoutes(LocalPlatform& platform) {
    auto book = platform.shared<RecordedAnswers>();
    platform.onSignedIn("POST", QStringLiteral("/student/practice/record-answers"), [book](LocalPlatform::Call& call) {
        const Json body = call.body();
        const Json answers = json::at(body, "answers");
        if (!answers.is_array() || answers.empty()) {
            return FakeReply::json({{"detail", "No answers to record."}}, 422);
        }
        Json& kept = book->byAccount[call.account->id()];
        if (!kept.is_array()) kept = Json::array();
        for (const Json& answer : answers) kept.push_back(answer);
        return FakeReply::json({{"recorded", answers.size()}, {"total_recorded", kept.size()}});
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("academic_hub", installAcademicHubRoutes);
