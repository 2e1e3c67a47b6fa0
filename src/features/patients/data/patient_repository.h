#pragma once

#include "core/api/long_lists.h"
#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;
class ServiceRegistry;

// The clinic's patient register on the server. Thin: one request per call, nothing kept.
class PatientRepository {
public:
    explicit PatientRepository(ApiClient& api) : api_(api) {}
    explicit PatientRepository(ServiceRegistry& services);

    ApiClient& api() { return api_; }

    // GET "/clinics/{clinicId}/patients"; a reply that is not a list of objects is a failure.
    QCoro::Task<std::vector<Json>> list(QString clinicId);
    // GET "/clinics/{clinicId}/patients/{patientId}"; a reply that is not an object is a failure.
    QCoro::Task<Json> get(QString clinicId, QString patientId);
    // POST "/clinics/{clinicId}/patients" with the body; returns the created patient.
    QCoro::Task<Json> create(QString clinicId, Json body);
    // GET "/clinics/{clinicId}/appointments/patients/{patientId}/history": the patient's case history.
    QCoro::Task<Json> caseHistory(QString clinicId, QString patientId);
    // GET "/clinics/{clinicId}/patients/{patientId}/family-members".
    QCoro::Task<Json> familyMembers(QString clinicId, QString patientId);
    // GET "/clinics/{clinicId}/patients/unified-records?patient_type=…[&q=…]", read leniently.
    QCoro::Task<MapList> unifiedRecords(QString clinicId, QString patientType, QString search);
    static QString unifiedRecordsPath(const QString& clinicId, const QString& patientType, const QString& search);

    // The list reply read as the general value, and straight from its bytes: the same rows and
    // the same failures either way (list() takes the second).
    static std::vector<Json> patientsFromReply(const Json& reply);
    static std::vector<Json> patientsFromBytes(const QByteArray& utf8);

private:
    ApiClient& api_;
};
