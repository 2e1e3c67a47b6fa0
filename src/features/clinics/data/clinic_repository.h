#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>

#include <vector>

class ApiClient;
class ServiceRegistry;

// The signed-in user's clinics on the server.
class ClinicRepository {
public:
    explicit ClinicRepository(ApiClient& api) : api_(api) {}
    explicit ClinicRepository(ServiceRegistry& services);

    // GET "/clinics/mine": the user's clinics in the server's order. A reply that is not a list of
    // objects is a failure.
    QCoro::Task<std::vector<Json>> listMine();
    // POST "/clinics": creates a clinic and returns it. A reply that is not an object is a failure.
    QCoro::Task<Json> createFull(Json body);

private:
    ApiClient& api_;
};
