/*
 * Assembles the application's services for a test, with a local fake server behind the API and
 * fakes in place of the desktop, clock and sensors. The constructor starts the server, creates the
 * services with its address, then registers the fakes and keeps plain pointers to them so a test
 * can steer and inspect them. A test then calls signInAs() or startSignedOut() to settle the
 * session through the real session check.
 */
#include "support/test_services.h"

#include "core/config/app_config.h"
#include "support/async_test.h"

#include "core/payments/in_app_checkout.h"
#include "core/images/remote_image_loader.h"
#include "core/services/auto_step_tracker_service.h"
#include "core/storage/preference_store.h"

#include <QFile>
#include <QNetworkProxyFactory>
#include <QTest>

namespace {

// Tests reach the loopback interface only. A fixture's picture on an outside host (a CDN's
// address in a product record) goes to a proxy address that refuses at once, so no test waits
// on, or depends on, the machine's name resolution or network.
class LoopbackOnlyProxies final : public QNetworkProxyFactory {
public:
    // Decides by host name alone: a URL request to a named host other than the three loopback
    // spellings gets the refusing proxy, everything else connects directly. The fake server must
    // fall in the second group, or no test could reach it.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const QString host = query.peerHostName();
        // The match is on exact text, so a loopback address spelled another way counts as outside.
        // Queries of other types, or without a host, count as inside.
        const bool outside = query.queryType() == QNetworkProxyQuery::UrlRequest && !host.isEmpty() &&
                             host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost") &&
                             host != QLatin1String("::1");
        if (!outside) return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9)};
    }
};

}  // namespace

TestServices::TestServices() {
    // Once per process: the factory is the application's, shared by every network manager.
    static const bool loopbackOnly = [] {
        // Qt takes ownership of the factory, so it is not deleted here.
        QNetworkProxyFactory::setApplicationProxyFactory(new LoopbackOnlyProxies);
        return true;
    }();
    (void)loopbackOnly;
    // As in the application: no number or date of a test follows the machine's locale.
    AppConfig::applyLocale();
    // The server has to be listening before its base URL is read into the options below.
    if (!server.start()) qFatal("The fake API server could not listen on the loopback interface.");
    auto store = std::make_unique<MemorySecretStore>();
    // The pointer is taken before the store is moved into the options, since the unique_ptr is
    // empty afterwards. It only borrows the object.
    secrets = store.get();
    AppServicesOptions options;
    options.apiBaseUrl = server.baseUrl();
    options.secretStore = std::move(store);
    registry = createAppServices(std::move(options));
    // The casts here and below are sound because each object was created as that very fake in the
    // same statement. The pointers are borrowed and must not be deleted.
    urls = static_cast<FakeUrlLauncher*>(registry->provide<UrlLauncher>(std::make_unique<FakeUrlLauncher>()));
    files = static_cast<FakeFileDialogs*>(registry->provide<FileDialogs>(std::make_unique<FakeFileDialogs>()));
    localFiles = static_cast<FakeLocalFileOpener*>(registry->provide<LocalFileOpener>(std::make_unique<FakeLocalFileOpener>()));
    clipboard = static_cast<FakeClipboard*>(registry->provide<Clipboard>(std::make_unique<FakeClipboard>()));
    clock = static_cast<FakeClock*>(registry->provide<Clock>(std::make_unique<FakeClock>()));
    motion = static_cast<FakeMotionHostChannels*>(
        registry->provide<MotionHostChannels>(std::make_unique<FakeMotionHostChannels>()));
    pedometer = static_cast<FakePedometer*>(registry->provide<Pedometer>(std::make_unique<FakePedometer>()));
    const QString preferences = preferencesDir.filePath(QStringLiteral("preferences.ini"));
    // Built on first use, after this constructor may have returned, so the path is captured by
    // value. The inner function keeps a reference to the registry and fetches the fakes from it
    // only when a tracker is made.
    registry->provideLazy<AutoStepTrackerService>([preferences](ServiceRegistry& s) {
        return std::make_unique<AutoStepTrackerService>(
            s.get<Clock>(), s.get<TimerIntervals>(),
            [&s] {
                return createMotionTracker(s.get<MotionHostChannels>(), s.get<Pedometer>(), s.get<Clock>(),
                                           s.get<TimerIntervals>());
            },
            preferences);
    });
    // Tests keep no pictures on disk.
    registry->provideLazy<RemoteImageLoader>([](ServiceRegistry&) { return std::make_unique<RemoteImageLoader>(QString()); });
    // Uses the same file as the step tracker above, inside this fixture's own directory.
    registry->provide(std::make_unique<PreferenceStore>(preferences));
    chime = static_cast<FakeChimeSound*>(registry->provide<ChimeSound>(std::make_unique<FakeChimeSound>()));
    lifecycle = registry->provide(std::make_unique<AppLifecycle>());
    registry->provide(std::make_unique<GatewayCheckoutSource>(GatewayCheckoutSource{gateways.maker()}));
    registry->get<TimerIntervals>().setScale(0.01);
    // Short delays, 5 and 10 milliseconds, keep tests that provoke retries quick.
    api().setRetryDelays(std::chrono::milliseconds(5), std::chrono::milliseconds(10));
}

TestServices::~TestServices() = default;

// Reads the content at once, so a test can check it even if the file is deleted later. A file that
// cannot be opened is still recorded, with empty bytes, and the result is whatever the test set in
// accept.
bool FakeLocalFileOpener::openLocalFile(const QString& path) {
    QFile file(path);
    opened.append({path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
    return accept;
}

// The tokens and the "/auth/me" reply must be in place before the session check runs, as it works
// from them. Any outcome but an authenticated session ends the test program at once, so later
// checks never run signed out by mistake.
void TestServices::signInAs(const Json& user) {
    secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("test-access-token"));
    secrets->set(TokenStorage::kRefreshTokenKey, QStringLiteral("test-refresh-token"));
    server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(user));
    const auto result = runTask(auth().checkExistingSession());
    if (!result.ok() || auth().status() != AuthStatus::authenticated) qFatal("Signing in the test user failed.");
}

// Stores no tokens and clears none, so it belongs on a fresh fixture, not after signInAs().
void TestServices::startSignedOut() {
    runTask(auth().checkExistingSession());
}
