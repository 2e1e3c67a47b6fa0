#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;
class ServiceRegistry;

// A clinic's staff accounts, and the dispensary's look-up of a prescription by its code. One
// request per method; failures reach the caller unchanged, and a reply of the wrong shape is a
// failure too.
class StaffRepository {
public:
    explicit StaffRepository(ApiClient& api) : api_(api) {}
    explicit StaffRepository(ServiceRegistry& services);

    // GET "/clinics/{clinicId}/staff": the accounts in the server's order.
    QCoro::Task<std::vector<Json>> listStaff(QString clinicId);
    // POST "/clinics/{clinicId}/staff"; the reply object (its "staff_id" is the new login id).
    QCoro::Task<Json> createStaff(QString clinicId, Json body);
    // DELETE "/clinics/{clinicId}/staff/{id}".
    QCoro::Task<void> removeStaff(QString clinicId, QString id);
    // POST "/clinics/{clinicId}/staff/{id}/force-logout" with {}.
    QCoro::Task<void> forceLogout(QString clinicId, QString id);
    // GET "/clinics/{clinicId}/prescriptions/dispensary/{code}": the prescription with that code.
    QCoro::Task<Json> lookupPrescriptionCode(QString clinicId, QString code);

private:
    ApiClient& api_;
};
