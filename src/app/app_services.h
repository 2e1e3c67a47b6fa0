#pragma once

#include "app/start_address.h"
#include "core/app/service_registry.h"
#include "core/storage/fallback_secret_store.h"
#include "core/storage/secret_store.h"

#include <QString>

#include <memory>


// What differs between the real application and a test or tool run.
struct AppServicesOptions {
    QString apiBaseUrl;                          // empty: the built-in kApiBaseUrl
    std::unique_ptr<SecretStore> secretStore;    // null: the desktop secret service
    // How long one call of the secret store may take before the run keeps its sign-in in memory.
    std::chrono::milliseconds secretStoreTimeout = FallbackSecretStore::kDefaultTimeout;
    StartAddress startAddress;                   // the entry link the program was started with
};

// Builds the tree of shared objects: the start-up objects in their fixed order (token store over
// the secret store behind its in-memory fallback,
// API client with its own HTTP client, authentication repository, session, the expiry callback),
// the desktop seams, and the clinic-side repositories and state objects made on first look-up.
std::unique_ptr<ServiceRegistry> createAppServices(AppServicesOptions options = {});
