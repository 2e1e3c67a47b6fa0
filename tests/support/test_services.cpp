#include "support/test_services.h"

#include "support/async_test.h"

#include <QTest>

TestServices::TestServices() {
    if (!server.start()) qFatal("The fake API server could not listen on the loopback interface.");
    auto store = std::make_unique<MemorySecretStore>();
    secrets = store.get();
    AppServicesOptions options;
    options.apiBaseUrl = server.baseUrl();
    options.secretStore = std::move(store);
    registry = createAppServices(std::move(options));
    urls = static_cast<FakeUrlLauncher*>(registry->provide<UrlLauncher>(std::make_unique<FakeUrlLauncher>()));
    files = static_cast<FakeFileDialogs*>(registry->provide<FileDialogs>(std::make_unique<FakeFileDialogs>()));
    clipboard = static_cast<FakeClipboard*>(registry->provide<Clipboard>(std::make_unique<FakeClipboard>()));
    clock = static_cast<FakeClock*>(registry->provide<Clock>(std::make_unique<FakeClock>()));
    chime = static_cast<FakeChimeSound*>(registry->provide<ChimeSound>(std::make_unique<FakeChimeSound>()));
    registry->get<TimerIntervals>().setScale(0.01);
    api().setRetryDelays(std::chrono::milliseconds(5), std::chrono::milliseconds(10));
}

TestServices::~TestServices() = default;

void TestServices::signInAs(const Json& user) {
    secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("test-access-token"));
    secrets->set(TokenStorage::kRefreshTokenKey, QStringLiteral("test-refresh-token"));
    server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(user));
    const auto result = runTask(auth().checkExistingSession());
    if (!result.ok() || auth().status() != AuthStatus::authenticated) qFatal("Signing in the test user failed.");
}

void TestServices::startSignedOut() {
    runTask(auth().checkExistingSession());
}
