/*
 * Completes without suspending, so an awaiting caller carries on at once.
 */
#include "core/services/app_permission_service.h"

namespace AppPermissionService {
QCoro::Task<VideoPermissionResult> requestVideoPermissions() { co_return VideoPermissionResult{true, true}; }
}  // namespace AppPermissionService
