/*
 * Posts a registration application with its documents through the shared ApiClient.
 */
#include "features/onboarding/data/registration_repository.h"

#include "core/api/api_client.h"
#include "core/app/service_registry.h"

RegistrationRepository::RegistrationRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<Json> RegistrationRepository::submitApplication(MultipartFields fields, QList<MultipartFile> files) {
    // Fields and files are moved, not copied, since documents can be large.
    co_return co_await api_.postMultipartMulti(QStringLiteral("/onboarding/clinic-registration"), std::move(fields), std::move(files),
                                               false);
}
