/*
 * Builds the registry that owns the program's shared objects and hands it to the caller. The
 * sign-in chain is made at once, from the bottom up, because its objects take references to those
 * made before them: secret store, token store, API client, authentication repository, session. Two
 * callbacks then run the other way and tell the session when it has expired or when the secret
 * store was given up. Objects registered lazily are made at their first look-up, and their makers
 * fetch what they need from the same registry, so one look-up can set off others.
 */
#include "app/app_services.h"

#include "core/api/api_client.h"
#include "core/config/app_config.h"
#include "core/payments/in_app_checkout.h"
#include "core/platform/app_lifecycle.h"
#include "core/images/remote_image_loader.h"
#include "core/platform/platform_services.h"
#include "core/platform/protected_file_opener.h"
#include "core/services/auto_step_tracker_service.h"
#include "core/storage/preference_store.h"
#include "core/services/hardware_motion_native.h"
#include "core/services/chime_sound.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/cases/data/case_repository.h"
#include "features/cases/presentation/case_provider.h"
#include "features/clinics/data/clinic_repository.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/diet/data/diet_coach_history.h"
#include "features/patients/data/patient_repository.h"
#include "features/patients/presentation/patient_provider.h"
#include "features/repertorization/data/repertorization_repository.h"
#include "features/repertorization/presentation/repertorization_provider.h"

#include <QStandardPaths>

namespace {

// The clinic-side repositories and state objects: made on first look-up, kept for the run.
void provideClinicSide(ServiceRegistry& r) {
    // Nothing is made here. Looking up the patient state object below, for example, makes this
    // repository on the way, and that in turn uses the API client already registered.
    r.provideLazy<PatientRepository>([](ServiceRegistry& s) { return std::make_unique<PatientRepository>(s.get<ApiClient>()); });
    r.provideLazy<CaseRepository>([](ServiceRegistry& s) { return std::make_unique<CaseRepository>(s.get<ApiClient>()); });
    r.provideLazy<RepertorizationRepository>(
        [](ServiceRegistry& s) { return std::make_unique<RepertorizationRepository>(s.get<ApiClient>()); });

    // The clinic repository is the provider's own and is not offered by itself.
    struct OwnedClinicProvider : ClinicProvider {
        // The base class is initialised before the member, so the repository is dereferenced while
        // the parameter still owns it. Moving the pointer afterwards does not move the repository,
        // and the reference given to the base stays valid.
        explicit OwnedClinicProvider(std::unique_ptr<ClinicRepository> repository)
            : ClinicProvider(*repository), repository_(std::move(repository)) {}
        // Keeps the repository alive as long as the provider that uses it; no one else owns it.
        std::unique_ptr<ClinicRepository> repository_;
    };
    // The return type is spelled out so that the maker yields the base type it is registered
    // under, not the local derived one.
    r.provideLazy<ClinicProvider>([](ServiceRegistry& s) -> std::unique_ptr<ClinicProvider> {
        return std::make_unique<OwnedClinicProvider>(std::make_unique<ClinicRepository>(s.get<ApiClient>()));
    });
    r.provideLazy<PatientProvider>(
        [](ServiceRegistry& s) { return std::make_unique<PatientProvider>(s.get<PatientRepository>()); });
    r.provideLazy<CaseProvider>([](ServiceRegistry& s) { return std::make_unique<CaseProvider>(s.get<CaseRepository>()); });
    r.provideLazy<RepertorizationProvider>(
        [](ServiceRegistry& s) { return std::make_unique<RepertorizationProvider>(s.get<RepertorizationRepository>()); });
}

}  // namespace

// Options are taken by value because the secret store inside them is moved out.
std::unique_ptr<ServiceRegistry> createAppServices(AppServicesOptions options) {
    auto registry = std::make_unique<ServiceRegistry>();
    ServiceRegistry& r = *registry;

    // A store given by the caller wins, as with the in-memory one of the start-up bench; a null
    // one means the keychain.
    std::unique_ptr<SecretStore> desktopStore =
        options.secretStore ? std::move(options.secretStore) : std::make_unique<KeychainSecretStore>();
    // The raw pointer is kept because the registry takes ownership under the general store type,
    // while the given-up callback further down is set on this concrete class. It stays valid as
    // long as the registry holds the object.
    auto* secrets = new FallbackSecretStore(std::move(desktopStore), options.secretStoreTimeout);
    r.provide<SecretStore>(std::unique_ptr<SecretStore>(secrets));
    auto& tokens = *r.provide(std::make_unique<TokenStorage>(*secrets));
    const QString baseUrl = options.apiBaseUrl.isEmpty() ? kApiBaseUrl() : options.apiBaseUrl;
    auto& api = *r.provide(std::make_unique<ApiClient>(tokens, baseUrl));
    auto& authRepository = *r.provide(std::make_unique<AuthRepository>(api, tokens));
    auto& auth = *r.provide(std::make_unique<AuthProvider>(authRepository, tokens));
    // The API client exists before the session, so the link back is made only now. The guarded
    // pointer turns null when the session is destroyed, and a callback arriving after that does
    // nothing.
    QPointer<AuthProvider> session(&auth);
    api.setOnSessionExpired([session] {
        if (session) session->handleSessionExpired();
    });
    secrets->setOnGivenUp([session] {
        if (session) session->handleSecretStoreGivenUp();
    });

    // Registered under their interface types, so users look up the interface and need not know the
    // desktop class.
    r.provide<UrlLauncher>(std::make_unique<DesktopUrlLauncher>());
    r.provide<FileDialogs>(std::make_unique<DesktopFileDialogs>());
    r.provide<LocalFileOpener>(std::make_unique<DesktopLocalFileOpener>());
    // The local copies of viewed protected files; the folder goes with the registry at the end of the run.
    // Doctor photos and product pictures: connections of their own, without the bearer header.
    r.provideLazy<RemoteImageLoader>([](ServiceRegistry&) {
        // With no cache location the loader gets an empty path. Appending the folder name
        // regardless would give "/images", a folder at the root of the file system.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        return std::make_unique<RemoteImageLoader>(cache.isEmpty() ? QString() : cache + QStringLiteral("/images"));
    });
    r.provideLazy<ViewedFilesFolder>([](ServiceRegistry&) { return std::make_unique<ViewedFilesFolder>(); });
    r.provide<Clipboard>(std::make_unique<SystemClipboard>());
    r.provide<Clock>(std::make_unique<SystemClock>());
    r.provide(std::make_unique<TimerIntervals>());
    // The router reads this entry on each pass and overwrites it with an empty address when it
    // opens the root route, so one shared object has to hold it.
    r.provide(std::make_unique<StartAddress>(options.startAddress));
    r.provideLazy<AppLifecycle>([](ServiceRegistry&) -> std::unique_ptr<AppLifecycle> { return std::make_unique<DesktopAppLifecycle>(); });
    r.provide(std::make_unique<GatewayCheckoutSource>());
    r.provideLazy<ChimeSound>([](ServiceRegistry&) -> std::unique_ptr<ChimeSound> { return std::make_unique<DesktopChimeSound>(); });
    // Only the makers are registered. The router relies on this at sign-out: it asks whether a
    // state object was made before resetting it.
    provideClinicSide(r);

    // The motion sources of the desktop (silent) and the step counter over them, made when the
    // step tracker view first asks for it and kept for the run.
    r.provide<MotionHostChannels>(std::make_unique<DesktopMotionHostChannels>());
    r.provide<Pedometer>(std::make_unique<DesktopPedometer>());
    r.provideLazy<AutoStepTrackerService>([](ServiceRegistry& s) {
        // The inner function runs later, when the service wants a tracker. It captures the
        // registry by reference, not the outer function's local state, so it remains usable after
        // the outer function returns.
        auto service = std::make_unique<AutoStepTrackerService>(s.get<Clock>(), s.get<TimerIntervals>(), [&s] {
            return createMotionTracker(s.get<MotionHostChannels>(), s.get<Pedometer>(), s.get<Clock>(),
                                       s.get<TimerIntervals>());
        });
        service->setHasStepSource(false);  // no pedometer on a desktop
        return service;
    });
    r.provide(std::make_unique<PreferenceStore>());
    // The diet coach's conversation leaves the computer with the account that signs out.
    r.provide(std::make_unique<DietCoachSignOutWatcher>(r, auth));
    // Returning the pointer leaves the registry at its address, so the reference given to the
    // sign-out watcher stays good.
    return registry;
}
