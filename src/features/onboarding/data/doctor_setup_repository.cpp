/*
 * Reads, saves and adds a photo to the signed-in doctor's own online profile through the shared
 * ApiClient.
 */
#include "features/onboarding/data/doctor_setup_repository.h"

#include "core/api/api_client.h"
#include "core/app/service_registry.h"

namespace {
// Shared by me() and saveMe(), so both address the same profile.
const QString kMe = QStringLiteral("/online/doctor/me");
}

DoctorSetupRepository::DoctorSetupRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<Json> DoctorSetupRepository::me() { co_return co_await api_.get(kMe); }

QCoro::Task<void> DoctorSetupRepository::saveMe(Json body) { co_await ApiClient::accepted(api_.put(kMe, std::move(body))); }

QCoro::Task<Json> DoctorSetupRepository::uploadPhoto(QByteArray jpeg) {
    // The file lives in the coroutine frame, so it stays valid until the awaited upload ends.
    const MultipartFile file{std::move(jpeg), QStringLiteral("doctor_profile.jpg"), QStringLiteral("file"), QStringLiteral("image/jpeg")};
    co_return co_await api_.postMultipart(QStringLiteral("/online/doctor/me/photo"), MultipartFields{}, file);
}
