#pragma once

// A complete tree of shared objects for a test: the real API client, session and repositories
// talking to a loopback fake server, an in-memory secret store and fakes of the desktop seams.

#include "app/app_services.h"
#include "core/api/api_client.h"
#include "core/platform/app_lifecycle.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/auth/presentation/auth_provider.h"
#include "support/async_test.h"
#include "support/fake_api_server.h"
#include "support/fake_payment_gateway.h"
#include "support/fakes.h"
#include "support/motion_fakes.h"

#include <QTemporaryDir>

#include <memory>

class TestServices {
public:
    TestServices();
    ~TestServices();

    FakeApiServer server;
    // The step counter keeps its preferences in a file of its own here, never in the user's settings.
    QTemporaryDir preferencesDir;
    std::unique_ptr<ServiceRegistry> registry;
    MemorySecretStore* secrets = nullptr;
    FakeUrlLauncher* urls = nullptr;
    FakeFileDialogs* files = nullptr;
    FakeLocalFileOpener* localFiles = nullptr;
    FakeClipboard* clipboard = nullptr;
    FakeClock* clock = nullptr;
    FakeMotionHostChannels* motion = nullptr;
    FakePedometer* pedometer = nullptr;
    FakeChimeSound* chime = nullptr;
    // The application's return to the foreground, sent by the test (notifyResumed).
    AppLifecycle* lifecycle = nullptr;
    // The gateway checkouts that checkout dialogs open: fakes, never a web window.
    FakeGatewayCheckouts gateways;

    ServiceRegistry& services() { return *registry; }
    ApiClient& api() { return registry->get<ApiClient>(); }
    AuthProvider& auth() { return registry->get<AuthProvider>(); }
    TokenStorage& tokens() { return registry->get<TokenStorage>(); }

    // Stores a token, answers "/auth/me" with user and runs the start-up session check, so the
    // session is signed in as that user.
    void signInAs(const Json& user);
    // Runs the start-up check with no stored token: signed out.
    void startSignedOut();
    // Runs events until every request sent so far has been answered and the code awaiting it has
    // gone on: a late reply has then been handled, or dropped, by the time this returns true.
    bool waitForReplies(int timeoutMs = 5000) {
        return waitUntil([this] { return api().requestsRunning() == 0; }, timeoutMs);
    }
};
