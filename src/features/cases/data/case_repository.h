#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;

// The case requests of a clinic. Thin: one request per call, nothing kept.
class CaseRepository {
public:
    explicit CaseRepository(ApiClient& api) : api_(api) {}

    ApiClient& api() { return api_; }

    // GET "/clinics/{clinicId}/patients/{patientId}/cases"; a reply that is not a list of objects
    // is a failure.
    QCoro::Task<std::vector<Json>> listForPatient(QString clinicId, QString patientId);
    // POST "/clinics/{clinicId}/patients/{patientId}/cases" with "chief_complaint" and, when not
    // empty, "notes"; returns the created case.
    QCoro::Task<Json> create(QString clinicId, QString patientId, QString chiefComplaint, QString notes);
    // PUT "/clinics/{clinicId}/cases/{caseId}" with {"status": "final"}; returns the updated case.
    QCoro::Task<Json> setStatus(QString clinicId, QString caseId);

private:
    ApiClient& api_;
};
