#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QString>

class ApiClient;
class ServiceRegistry;
namespace DoctorBookingRules {
struct BookingRequest;
}

// The patient's requests of finding and booking a doctor. One request per method; replies come
// back as the server sent them and failures reach the caller unchanged.
class DoctorBookingRepository {
public:
    explicit DoctorBookingRepository(ApiClient& api) : api_(api) {}
    explicit DoctorBookingRepository(ServiceRegistry& services);

    // GET "/online/doctors": the directory's list, undecoded (it can be long).
    QCoro::Task<QByteArray> doctorsBytes();
    // GET of the doctor's slots on the day (DoctorBookingRules::slotsPath); the reply must be an object.
    QCoro::Task<Json> slots(Json doctor, QDate day);
    // GET "/rewards/wallet".
    QCoro::Task<Json> wallet();
    // POST "/online/appointments" with DoctorBookingRules::bookingBody.
    QCoro::Task<Json> book(const DoctorBookingRules::BookingRequest& request);
    // The API's own address, which a booking's payment callbacks are resolved against.
    QString baseUrl() const;

private:
    ApiClient& api_;
};
