#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

class ApiClient;
class ServiceRegistry;

// A family member's saves, from the clinic (under one of its patients) and from the portal (the
// signed-in patient's own). One request per method; ids go into the path as one encoded segment.
//
// Made from the registry or from the client, and cheap to copy: the member dialog takes one by
// value from whichever page opens it.
class FamilyMemberRepository {
public:
    FamilyMemberRepository(ServiceRegistry& services);  // NOLINT: pages hand over the registry
    FamilyMemberRepository(ApiClient& api) : api_(&api) {}  // NOLINT: or a client they hold

    // POST "/clinics/{clinicId}/patients/{patientId}/family-members".
    QCoro::Task<Json> addToClinicPatient(QString clinicId, QString patientId, Json body);
    // POST "/patient-portal/family-members".
    QCoro::Task<Json> add(Json body);
    // PUT "/patient-portal/family-members/{memberId}".
    QCoro::Task<Json> update(QString memberId, Json body);

private:
    ApiClient* api_;
};
