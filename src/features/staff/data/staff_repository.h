#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

class ApiClient;

// The clinic's staff requests.
class StaffRepository {
public:
    explicit StaffRepository(ApiClient& api) : api_(api) {}

    // GET /clinics/{c}/prescriptions/dispensary/{code}: the prescription with that code.
    QCoro::Task<Json> lookupPrescriptionCode(QString clinicId, QString code);

private:
    ApiClient& api_;
};
