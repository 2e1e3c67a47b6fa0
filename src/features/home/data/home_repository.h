#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

class ApiClient;
class ServiceRegistry;

// The dashboard's own requests about the clinic's online practice (the doctor's own profile is
// DoctorSetupRepository's). One request per method; replies come back as the server sent them and
// failures reach the caller unchanged.
class HomeRepository {
public:
    explicit HomeRepository(ApiClient& api) : api_(api) {}
    explicit HomeRepository(ServiceRegistry& services);

    // GET "/online/clinics/{clinicId}/doctors": the clinic's online doctor profiles.
    QCoro::Task<Json> clinicDoctors(QString clinicId);
    // PATCH "/online/doctors/{profileId}/availability" with an empty body: switches it over.
    QCoro::Task<Json> toggleAvailability(QString profileId);

private:
    ApiClient& api_;
};
