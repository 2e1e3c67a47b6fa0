#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;

// The clinic's patient register on the server. Thin: one request per call, nothing kept.
class PatientRepository {
public:
    explicit PatientRepository(ApiClient& api) : api_(api) {}

    ApiClient& api() { return api_; }

    // GET "/clinics/{clinicId}/patients"; a reply that is not a list of objects is a failure.
    QCoro::Task<std::vector<Json>> list(QString clinicId);
    // GET "/clinics/{clinicId}/patients/{patientId}"; a reply that is not an object is a failure.
    QCoro::Task<Json> get(QString clinicId, QString patientId);
    // POST "/clinics/{clinicId}/patients" with the body; returns the created patient.
    QCoro::Task<Json> create(QString clinicId, Json body);

private:
    ApiClient& api_;
};
