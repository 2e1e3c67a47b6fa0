#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

class ApiClient;
class ServiceRegistry;

// The follow-ups a clinic owes its patients. One request; the reply comes back as the server sent
// it and a failure reaches the caller unchanged.
class FollowUpRepository {
public:
    explicit FollowUpRepository(ApiClient& api) : api_(api) {}
    explicit FollowUpRepository(ServiceRegistry& services);

    // GET "/clinics/{clinicId}/followups/all".
    QCoro::Task<Json> allFollowUps(QString clinicId);

private:
    ApiClient& api_;
};
