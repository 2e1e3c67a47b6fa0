/*
 * Sends the dashboard's two clinic requests through the shared ApiClient, putting each id through
 * ApiPath::segment before it enters the path.
 */
#include "features/home/data/home_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

HomeRepository::HomeRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

// The id comes by value, so the coroutine keeps it while suspended.
QCoro::Task<Json> HomeRepository::clinicDoctors(QString clinicId) {
    co_return co_await api_.get(QStringLiteral("/online/clinics/") + ApiPath::segment(clinicId) + QStringLiteral("/doctors"));
}

QCoro::Task<Json> HomeRepository::toggleAvailability(QString profileId) {
    co_return co_await api_.patch(QStringLiteral("/online/doctors/") + ApiPath::segment(profileId) + QStringLiteral("/availability"),
                                  Json::object());
}
