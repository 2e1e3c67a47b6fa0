#include "features/student/data/student_practice_repository.h"

#include "core/api/api_client.h"
#include "core/api/reply_checks.h"

namespace {

Json objectOrEmpty(Json reply, const char* what) {
    if (reply.is_null()) return Json::object();
    return ReplyChecks::requireObject(std::move(reply), what);
}

}  // namespace

QCoro::Task<Json> StudentPracticeRepository::daily() {
    co_return ReplyChecks::requireObject(co_await api_.get(QStringLiteral("/student/practice/daily")), "daily case");
}

QCoro::Task<std::vector<Json>> StudentPracticeRepository::history() {
    const Json reply = co_await api_.get(QStringLiteral("/student/practice/history"));
    if (reply.is_null()) co_return {};
    co_return ReplyChecks::requireListOfMaps(reply, "solved-case history");
}

QCoro::Task<Json> StudentPracticeRepository::referralInfo() {
    co_return objectOrEmpty(co_await api_.get(QStringLiteral("/student/practice/referral-info")), "referral information");
}

QCoro::Task<Json> StudentPracticeRepository::summary() {
    co_return objectOrEmpty(co_await api_.get(QStringLiteral("/student/practice/summary")), "practice summary");
}

QCoro::Task<Json> StudentPracticeRepository::conversionStatus() {
    co_return objectOrEmpty(co_await api_.get(QStringLiteral("/student/practice/conversion-status")), "conversion status");
}

QCoro::Task<Json> StudentPracticeRepository::chat(QString caseId, QString question) {
    co_return co_await api_.post(QStringLiteral("/student/practice/chat"),
                                 Json{{"case_id", json::toStd(caseId)}, {"question", json::toStd(question)}});
}

QCoro::Task<Json> StudentPracticeRepository::guidance(QString caseId) {
    co_return ReplyChecks::requireObject(co_await api_.post(QStringLiteral("/student/practice/case/guidance"),
                                                            Json{{"case_id", json::toStd(caseId)}, {"mode", "step_by_step"}}),
                                         "case guidance");
}

QCoro::Task<Json> StudentPracticeRepository::submit(Json body) {
    co_return co_await api_.post(QStringLiteral("/student/practice/submit"), std::move(body));
}
