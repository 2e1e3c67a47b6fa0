/*
 * Sends the booking feature's requests through the shared ApiClient, which is held by reference
 * and must outlive the repository, and hands each reply to the awaiting caller, with the slot
 * reply alone checked for its shape.
 */
#include "features/doctor_booking/data/doctor_booking_repository.h"

#include "core/api/api_client.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"
#include "features/doctor_booking/data/doctor_booking_rules.h"

DoctorBookingRepository::DoctorBookingRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<QByteArray> DoctorBookingRepository::doctorsBytes() {
    co_return co_await api_.getJsonBytes(QStringLiteral("/online/doctors"));
}

QCoro::Task<Json> DoctorBookingRepository::slots(Json doctor, QDate day) {
    // The path is built in here, so a doctor without an id fails the day's load, not the screen.
    co_return ReplyChecks::requireObject(co_await api_.get(DoctorBookingRules::slotsPath(doctor, day)), "the slot reply");
}

QCoro::Task<Json> DoctorBookingRepository::wallet() { co_return co_await api_.get(QStringLiteral("/rewards/wallet")); }

QCoro::Task<Json> DoctorBookingRepository::book(const DoctorBookingRules::BookingRequest& request) {
    // The body is built before the first suspension, so the referenced request is read while the
    // caller's object still exists.
    const Json body = DoctorBookingRules::bookingBody(request);
    co_return co_await api_.post(QStringLiteral("/online/appointments"), body);
}

QString DoctorBookingRepository::baseUrl() const { return api_.baseUrl(); }
