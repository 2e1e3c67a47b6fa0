/*
 * Builds the clinic's path and the request body for each profile operation and awaits the
 * ApiClient, which is held by reference and so must outlive this object. The details and the UPI
 * settings go to the same profile path with different bodies, while the logo and the working hours
 * have paths of their own. Nothing is remembered between calls, so they need no particular order.
 */
#include "features/settings/data/clinic_profile_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

ClinicProfileRepository::ClinicProfileRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<Json> ClinicProfileRepository::profile(QString clinicId) {
    co_return co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/profile")));
}

QCoro::Task<Json> ClinicProfileRepository::saveProfile(QString clinicId, Json body) {
    co_return co_await api_.put(ApiPath::clinic(clinicId, QStringLiteral("/profile")), std::move(body));
}

QCoro::Task<Json> ClinicProfileRepository::saveUpi(QString clinicId, QString upiId, QString upiName) {
    // Both keys are sent even when blank, whereas the details form leaves its blank texts out of
    // the body.
    const Json body = {{"upi_id", json::toStd(upiId.trimmed())}, {"upi_name", json::toStd(upiName.trimmed())}};
    co_return co_await api_.put(ApiPath::clinic(clinicId, QStringLiteral("/profile")), body);
}

QCoro::Task<QByteArray> ClinicProfileRepository::logo(QString clinicId) {
    co_return co_await api_.getBytes(ApiPath::clinic(clinicId, QStringLiteral("/profile/logo")));
}

QCoro::Task<Json> ClinicProfileRepository::uploadLogo(QString clinicId, QByteArray png) {
    // The file name and content type are fixed, so the caller must pass bytes already encoded as
    // PNG.
    MultipartFile file;
    file.bytes = std::move(png);
    file.field = QStringLiteral("logo");
    file.fileName = QStringLiteral("clinic_logo.png");
    file.contentType = QStringLiteral("image/png");
    co_return co_await api_.postMultipart(ApiPath::clinic(clinicId, QStringLiteral("/profile/logo")), {}, file);
}

QCoro::Task<Json> ClinicProfileRepository::workingHours(QString clinicId) {
    co_return co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/profile/working-hours")));
}

QCoro::Task<Json> ClinicProfileRepository::saveWorkingHours(QString clinicId, Json body) {
    co_return co_await api_.put(ApiPath::clinic(clinicId, QStringLiteral("/profile/working-hours")), std::move(body));
}
