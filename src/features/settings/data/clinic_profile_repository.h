#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class ApiClient;
class ServiceRegistry;

// A clinic's own profile as its owner edits it: the details, the UPI settings, the logo and the
// working hours. One request per method; replies come back as the server sent them and failures
// reach the caller unchanged.
class ClinicProfileRepository {
public:
    explicit ClinicProfileRepository(ApiClient& api) : api_(api) {}
    explicit ClinicProfileRepository(ServiceRegistry& services);

    // GET "/clinics/{clinicId}/profile".
    QCoro::Task<Json> profile(QString clinicId);
    // PUT "/clinics/{clinicId}/profile" with the details the form holds.
    QCoro::Task<Json> saveProfile(QString clinicId, Json body);
    // PUT "/clinics/{clinicId}/profile" with {"upi_id", "upi_name"}, both trimmed.
    QCoro::Task<Json> saveUpi(QString clinicId, QString upiId, QString upiName);
    // GET "/clinics/{clinicId}/profile/logo": the picture's bytes.
    QCoro::Task<QByteArray> logo(QString clinicId);
    // POST "/clinics/{clinicId}/profile/logo": the PNG as the form's "logo" file, "clinic_logo.png".
    QCoro::Task<Json> uploadLogo(QString clinicId, QByteArray png);
    // GET "/clinics/{clinicId}/profile/working-hours".
    QCoro::Task<Json> workingHours(QString clinicId);
    // PUT "/clinics/{clinicId}/profile/working-hours".
    QCoro::Task<Json> saveWorkingHours(QString clinicId, Json body);

private:
    ApiClient& api_;
};
