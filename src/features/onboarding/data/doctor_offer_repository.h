#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

class ApiClient;
class ServiceRegistry;

// A doctor's offer link: the offer it names and the doctor's answer. The token goes into the path
// as one segment and nowhere else. One request per method; failures reach the caller unchanged.
class DoctorOfferRepository {
public:
    explicit DoctorOfferRepository(ApiClient& api) : api_(api) {}
    explicit DoctorOfferRepository(ServiceRegistry& services);

    // GET "/onboarding/doctor-offer/{token}".
    QCoro::Task<Json> offer(QString token);
    // POST "/onboarding/doctor-offer/{token}/respond" {"action", "note"}, not signed in; any 2xx
    // is the answer taken, whatever its body.
    QCoro::Task<void> respond(QString token, QString action, QString note);

private:
    ApiClient& api_;
};
