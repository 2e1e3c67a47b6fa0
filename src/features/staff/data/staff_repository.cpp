/*
 * Sends each call as one request on a path under the clinic and waits for the reply. The methods
 * that return data check the reply's shape before handing it on, while removing an account and
 * forcing a logout ignore the reply's content. The repository only borrows the ApiClient, so the
 * client must outlive it.
 */
#include "features/staff/data/staff_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"

StaffRepository::StaffRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<std::vector<Json>> StaffRepository::listStaff(QString clinicId) {
    const Json reply = co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/staff")));
    // Checked before the conversion, so that an object or null in place of the array reaches the
    // caller as an error and is not taken for a list.
    if (!reply.is_array()) throw FormatError(QStringLiteral("The staff list is not a list."));
    co_return json::listOfMaps(reply);
}

QCoro::Task<Json> StaffRepository::createStaff(QString clinicId, Json body) {
    co_return ReplyChecks::requireObject(co_await api_.post(ApiPath::clinic(clinicId, QStringLiteral("/staff")), std::move(body)),
                                         "The created account");
}

QCoro::Task<void> StaffRepository::removeStaff(QString clinicId, QString id) {
    co_await api_.del(ApiPath::clinic(clinicId, QStringLiteral("/staff/") + ApiPath::segment(id)));
}

QCoro::Task<void> StaffRepository::forceLogout(QString clinicId, QString id) {
    co_await api_.post(ApiPath::clinic(clinicId, QStringLiteral("/staff/") + ApiPath::segment(id) + QStringLiteral("/force-logout")),
                       Json::object());
}

QCoro::Task<Json> StaffRepository::lookupPrescriptionCode(QString clinicId, QString code) {
    co_return ReplyChecks::requireObject(
        co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/prescriptions/dispensary/") + ApiPath::segment(code))),
        "The prescription");
}
