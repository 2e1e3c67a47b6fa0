#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;

// The prescription requests of a case. A thin holder of the shared client, made on the spot by
// each screen that needs it; it keeps no state.
class PrescriptionRepository {
public:
    explicit PrescriptionRepository(ApiClient& api) : api_(api) {}

    ApiClient& api() { return api_; }

    // GET "/clinics/{clinicId}/cases/{caseId}/prescriptions": the case's prescriptions in the
    // server's order; a reply that is not a list of objects is a failure.
    QCoro::Task<std::vector<Json>> listCasePrescriptions(QString clinicId, QString caseId);
    // GET "/clinics/{clinicId}/cases/{caseId}/cart": the lines waiting in the case's cart.
    QCoro::Task<std::vector<Json>> getCart(QString clinicId, QString caseId);
    // GET "/clinics/{clinicId}/cases/{caseId}/prescriptions/{prescriptionId}/billing".
    QCoro::Task<Json> getBillingSheet(QString clinicId, QString caseId, QString prescriptionId);

private:
    ApiClient& api_;
};
