#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <optional>

#include <vector>

class ApiClient;
class ServiceRegistry;

// The case requests of a clinic. Thin: one request per call, nothing kept.
class CaseRepository {
public:
    explicit CaseRepository(ApiClient& api) : api_(api) {}
    explicit CaseRepository(ServiceRegistry& services);

    ApiClient& api() { return api_; }

    // GET "/clinics/{clinicId}/patients/{patientId}/cases"; a reply that is not a list of objects
    // is a failure.
    QCoro::Task<std::vector<Json>> listForPatient(QString clinicId, QString patientId);
    // POST "/clinics/{clinicId}/patients/{patientId}/cases" with "chief_complaint" and, when not
    // empty, "notes"; returns the created case.
    QCoro::Task<Json> create(QString clinicId, QString patientId, QString chiefComplaint, QString notes);
    // PUT "/clinics/{clinicId}/cases/{caseId}" with {"status": "final"}; returns the updated case.
    QCoro::Task<Json> setStatus(QString clinicId, QString caseId);
    // GET "/clinics/{clinicId}/cases/{caseId}": the case as the server holds it, its symptoms included.
    QCoro::Task<Json> getCase(QString clinicId, QString caseId);
    // PATCH "/clinics/{clinicId}/cases/{caseId}/reopen" with an empty body.
    QCoro::Task<Json> reopen(QString clinicId, QString caseId);
    // GET "/clinics/{clinicId}/complaints": the clinic's chief-complaint choices.
    QCoro::Task<Json> complaints(QString clinicId);
    // GET "/clinics/{clinicId}/case-taking/options?complaint=…" (blanks as "+").
    QCoro::Task<Json> caseTakingOptions(QString clinicId, QString complaint);
    static QString caseTakingOptionsPath(const QString& clinicId, const QString& complaint);
    // POST "/clinics/{clinicId}/cases/{caseId}/symptoms", or PUT ".../symptoms/{symptomId}" when
    // one is given, with the symptom's body.
    QCoro::Task<Json> saveSymptom(QString clinicId, QString caseId, std::optional<QString> symptomId, Json body);
    // DELETE "/clinics/{clinicId}/cases/{caseId}/symptoms/{symptomId}".
    QCoro::Task<void> deleteSymptom(QString clinicId, QString caseId, QString symptomId);

private:
    ApiClient& api_;
};
