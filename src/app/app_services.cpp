#include "app/app_services.h"

#include "core/api/api_client.h"
#include "core/config/app_config.h"
#include "core/platform/platform_services.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/auth_provider.h"

std::unique_ptr<ServiceRegistry> createAppServices(AppServicesOptions options) {
    auto registry = std::make_unique<ServiceRegistry>();
    ServiceRegistry& r = *registry;

    SecretStore* secrets = options.secretStore ? r.provide<SecretStore>(std::move(options.secretStore))
                                               : r.provide<SecretStore>(std::make_unique<KeychainSecretStore>());
    auto& tokens = *r.provide(std::make_unique<TokenStorage>(*secrets));
    const QString baseUrl = options.apiBaseUrl.isEmpty() ? kApiBaseUrl() : options.apiBaseUrl;
    auto& api = *r.provide(std::make_unique<ApiClient>(tokens, baseUrl));
    auto& authRepository = *r.provide(std::make_unique<AuthRepository>(api, tokens));
    auto& auth = *r.provide(std::make_unique<AuthProvider>(authRepository, tokens));
    QPointer<AuthProvider> session(&auth);
    api.setOnSessionExpired([session] {
        if (session) session->handleSessionExpired();
    });

    r.provide<UrlLauncher>(std::make_unique<DesktopUrlLauncher>());
    r.provide<FileDialogs>(std::make_unique<DesktopFileDialogs>());
    r.provide<Clipboard>(std::make_unique<SystemClipboard>());
    r.provide<Clock>(std::make_unique<SystemClock>());
    r.provide(std::make_unique<TimerIntervals>());
    r.provide(std::make_unique<StartAddress>(options.startAddress));
    return registry;
}
