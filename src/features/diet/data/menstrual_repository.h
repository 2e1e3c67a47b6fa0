#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class ApiClient;
class ServiceRegistry;

// The cycle tracker's requests, one per method; a member id is none for the patient's own
// cycle and goes into the query percent-encoded.
class MenstrualRepository {
public:
    explicit MenstrualRepository(ServiceRegistry& services);
    explicit MenstrualRepository(ApiClient& api) : api_(api) {}

    using Member = std::optional<QString>;

    // GET /patient-portal/menstrual-tracker[?family_member_id=…]
    QCoro::Task<Json> record(Member member);
    // POST /patient-portal/menstrual-tracker: a cycle save, whose reply is the new record.
    QCoro::Task<Json> saveCycle(Json periodLog);
    // POST /patient-portal/menstrual-tracker: a past period; the reply is not read.
    QCoro::Task<void> logPastPeriod(Json periodLog);

    static QString recordPath(const Member& member);

private:
    ApiClient& api_;
};
