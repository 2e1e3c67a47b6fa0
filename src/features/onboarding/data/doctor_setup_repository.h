#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>

class ApiClient;
class ServiceRegistry;

// The online doctor's own profile as the first-time setup reads and completes it. One request per
// method; replies come back as the server sent them and failures reach the caller unchanged.
class DoctorSetupRepository {
public:
    explicit DoctorSetupRepository(ApiClient& api) : api_(api) {}
    explicit DoctorSetupRepository(ServiceRegistry& services);

    // GET "/online/doctor/me".
    QCoro::Task<Json> me();
    // PUT "/online/doctor/me" with the completed profile; any 2xx is the profile saved.
    QCoro::Task<void> saveMe(Json body);
    // POST "/online/doctor/me/photo": the JPEG as the form's "file", "doctor_profile.jpg".
    QCoro::Task<Json> uploadPhoto(QByteArray jpeg);

private:
    ApiClient& api_;
};
