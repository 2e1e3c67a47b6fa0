#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>

class ApiClient;
class ServiceRegistry;

// The academic hub's one request: the answers of a finished mock paper, which the server keeps for
// the practice statistics. Nothing of the hub's scoring depends on it.
class AcademicHubRepository {
public:
    explicit AcademicHubRepository(ApiClient& api) : api_(api) {}
    // The shared API client of the tree of shared objects.
    explicit AcademicHubRepository(ServiceRegistry& services);

    // POST /student/practice/record-answers {answers: [...]}; the reply is not read.
    QCoro::Task<void> recordAnswers(Json answers);

private:
    ApiClient& api_;
};
