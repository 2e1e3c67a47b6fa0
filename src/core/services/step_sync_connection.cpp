/*
 * Holds a guarded pointer to the API client and starts the step counter only while that client
 * still exists.
 */
#include "core/services/step_sync_connection.h"

#include "core/api/api_client.h"
#include "core/app/service_registry.h"
#include "core/services/auto_step_tracker_service.h"

StepSyncConnection::StepSyncConnection(ServiceRegistry& services) : api_(&services.get<ApiClient>()) {}

StepSyncConnection::StepSyncConnection(ApiClient& api) : api_(&api) {}

bool StepSyncConnection::isOpen() const { return !api_.isNull(); }

void StepSyncConnection::start(AutoStepTrackerService& service, const QString& logDate, int dailyGoal) const {
    // The QPointer turns null once the client is destroyed, so a late start does nothing.
    if (api_) service.initialize(*api_, logDate, dailyGoal);
}
