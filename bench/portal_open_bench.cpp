// How long the patient portal takes to open: from the moment a sign-in succeeds (the session
// turns signed in) to the end of the first paint of the portal's home, with the loopback fake
// server answering every loader of the portal at once. Also prints the memory the open portal
// adds to the process (resident set after the portal settled, minus the signed-out window's).
// Run it from a release build: velmora_portal_bench [rounds]. The first round is a cold open
// (fonts, styles and icons seen for the first time); the others open it again after a sign-out.

#include "app/root_router.h"
#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"
#include "support/test_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Notes the end of the first paint pass that reaches the portal's home page.
class HomeFrameWatch : public QObject {
public:
    HomeFrameWatch(RootRouter* router, QElapsedTimer& clock) : router_(router), clock_(clock) { qApp->installEventFilter(this); }
    ~HomeFrameWatch() override { qApp->removeEventFilter(this); }
    qint64 frameNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && frameNs < 0 && !pending_ && watched->isWidgetType()) {
            auto* portal = router_ ? qobject_cast<PremiumPatientPortal*>(router_->currentScreen()) : nullptr;
            QWidget* home = portal ? portal->page(PremiumPatientPortal::Home) : nullptr;
            auto* widget = static_cast<QWidget*>(watched);
            if (home && (widget == home || home->isAncestorOf(widget))) {
                pending_ = true;
                // The whole window is painted and flushed in this pass; note its end.
                QTimer::singleShot(0, this, [this] { frameNs = clock_.nsecsElapsed(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    RootRouter* router_;
    QElapsedTimer& clock_;
    bool pending_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VelmoraApp::prepare(app);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 6;

    TestServices env;
    // The polls stay out of the measurement.
    env.services().get<TimerIntervals>().setScale(1.0);
    const Json patient = fixtures::patient();
    Json tokens = {{"access_token", "access-1"}, {"refresh_token", "refresh-1"}};
    tokens.update(patient);
    env.server.on("POST", QStringLiteral("/auth/login/request-otp"), FakeReply::json({{"message", "sent"}}));
    env.server.on("POST", QStringLiteral("/auth/login/verify-otp"), FakeReply::json(tokens));
    env.server.on("POST", QStringLiteral("/auth/logout-all"), FakeReply::json({{"message", "ok"}}));
    env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(patient));
    fixtures::scriptPortal(env.server, env.clock->todayIst());
    env.startSignedOut();

    VelmoraApp window(env.services(), VelmoraApp::routerRoot());
    auto* router = qobject_cast<RootRouter*>(window.navigator().root());
    window.resize(1280, 820);
    window.show();
    const auto screen = [&] {
        return router->currentScreen() ? QByteArray(router->currentScreen()->metaObject()->className()) : QByteArray();
    };
    AuthProvider& auth = env.auth();
    std::vector<double> openMs;
    std::vector<double> loadedMs;
    double addedMiB = 0;
    for (int round = 0; round < rounds; ++round) {
        if (!waitUntil([&] { return screen() == "LoginScreen"; }, 10000)) return 1;
        QTest::qWait(300);
        const double before = residentMiB();
        if (!runTask(auth.requestLoginOtp(QStringLiteral("asha@example.in"), fixtures::password(), QStringLiteral("patient"))).ok())
            return 1;
        QElapsedTimer clock;
        HomeFrameWatch watch(router, clock);
        // The sign-in succeeds when the session turns signed in; the router opens the portal then.
        const QMetaObject::Connection started = QObject::connect(&auth, &Observable::changed, &app, [&] {
            if (auth.status() == AuthStatus::authenticated && !clock.isValid()) clock.start();
        });
        fireAndForget([](AuthProvider& a) -> QCoro::Task<void> {
            co_await a.verifyLoginOtp(QStringLiteral("asha@example.in"), fixtures::loginCode(), QStringLiteral("patient"));
        }(auth));
        if (!waitUntil([&] { return watch.frameNs >= 0; }, 10000)) return 1;
        QObject::disconnect(started);
        auto* portal = qobject_cast<PremiumPatientPortal*>(router->currentScreen());
        if (!portal) return 1;
        PortalLoaders& l = portal->loaders();
        waitUntil([&] {
            return l.coins->coins() == 120 && !l.home->loadingRecent() && l.profile->loaded() && !l.referralPage->loading() &&
                   l.prescriptions->loaded() && l.invoices->loaded() && !l.home->featuredDoctors().empty();
        }, 10000);
        loadedMs.push_back(clock.nsecsElapsed() / 1e6);
        openMs.push_back(watch.frameNs / 1e6);
        QTest::qWait(300);
        if (round == 0) addedMiB = residentMiB() - before;
        std::printf("round %d: sign-in success to the home's first frame %.2f ms, every loader applied after %.2f ms\n",
                    round + 1, openMs.back(), loadedMs.back());
        runTask(auth.logout());
    }
    std::vector<double> warm(openMs.begin() + (openMs.size() > 1 ? 1 : 0), openMs.end());
    std::sort(warm.begin(), warm.end());
    std::printf("first open: %.2f ms; later opens (median of %zu): %.2f ms; memory the open portal adds: %.2f MiB\n",
                openMs.front(), warm.size(), warm.at(warm.size() / 2), addedMiB);
    return 0;
}
