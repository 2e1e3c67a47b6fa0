/*
 * Fetches a clinic's follow-ups through an ApiClient that is held by reference, so the client has
 * to outlive the repository and its running requests.
 */
#include "features/followups/data/follow_up_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

FollowUpRepository::FollowUpRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<Json> FollowUpRepository::allFollowUps(QString clinicId) {
    co_return co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/followups/all")));
}
