#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;

// The student's practice requests, one per method. Replies come back as the server sent them;
// the readers of practice_records decide what a missing key means.
class StudentPracticeRepository {
public:
    explicit StudentPracticeRepository(ApiClient& api) : api_(api) {}

    // The day's case: an object (a FormatError otherwise).
    QCoro::Task<Json> daily();
    // The solved cases, in the server's order; an empty body is an empty list.
    QCoro::Task<std::vector<Json>> history();
    // Objects or an empty object for an empty body.
    QCoro::Task<Json> referralInfo();
    QCoro::Task<Json> summary();
    QCoro::Task<Json> conversionStatus();

    // One question to the simulated patient; the reply as received (the caller reads its shape).
    QCoro::Task<Json> chat(QString caseId, QString question);
    // The next question and the roadmap; an object (a FormatError otherwise).
    QCoro::Task<Json> guidance(QString caseId);
    // The graded prescription, as received.
    QCoro::Task<Json> submit(Json body);

private:
    ApiClient& api_;
};
