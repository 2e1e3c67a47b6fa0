/*
 * Sends the cycle tracker's reads and saves through ApiClient on one shared path and passes the
 * JSON reply on, or drops it for a past period. A member id affects the read alone.
 */
#include "features/diet/data/menstrual_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

namespace {
const QString kPath = QStringLiteral("/patient-portal/menstrual-tracker");
}

MenstrualRepository::MenstrualRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QString MenstrualRepository::recordPath(const Member& member) {
    // The optional is tested, not its text, so a set but empty id still adds the query.
    if (!member) return kPath;
    return ApiPath::withQuery(kPath, ApiPath::queryPercent({{QStringLiteral("family_member_id"), *member}}));
}

QCoro::Task<Json> MenstrualRepository::record(Member member) {
    co_return co_await api_.get(recordPath(member));
}

QCoro::Task<Json> MenstrualRepository::saveCycle(Json periodLog) {
    co_return co_await api_.post(kPath, std::move(periodLog));
}

QCoro::Task<void> MenstrualRepository::logPastPeriod(Json periodLog) {
    co_await api_.post(kPath, std::move(periodLog));
}
