// The journal save queue, the permission answer and the chime seam.

#include "core/api/api_errors.h"
#include "core/services/app_permission_service.h"
#include "core/services/chime_sound.h"
#include "core/services/journal_save_queue.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

namespace {
QCoro::Task<void> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}
}  // namespace

class SmallDeviceServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queueRunsJobsInOrderAndCountsDown() {
        JournalSaveQueue queue;
        QStringList log;
        QList<int> pendingSeen;
        connect(&queue, &JournalSaveQueue::pendingChanged, &queue, [&] { pendingSeen << queue.pendingCount(); });
        auto job = [&log](QString name, int ms) {
            return std::function<QCoro::Task<int>()>([&log, name, ms]() -> QCoro::Task<int> {
                log << name + QStringLiteral(" start");
                co_await pause(ms);
                log << name + QStringLiteral(" end");
                co_return static_cast<int>(name.size());
            });
        };
        auto first = queue.enqueue<int>(job("a", 40));
        auto second = queue.enqueue<int>(job("bb", 5));
        auto third = queue.enqueue<int>(job("ccc", 1));
        QCOMPARE(queue.pendingCount(), 3);
        QCOMPARE(runTask(std::move(third)).value, std::optional<int>(3));
        QCOMPARE(runTask(std::move(first)).value, std::optional<int>(1));
        QCOMPARE(runTask(std::move(second)).value, std::optional<int>(2));
        QCOMPARE(log, (QStringList{"a start", "a end", "bb start", "bb end", "ccc start", "ccc end"}));
        QCOMPARE(pendingSeen, (QList<int>{2, 1, 0}));
    }

    void aFailedJobReachesItsCallerAndTheNextStillRuns() {
        JournalSaveQueue queue;
        bool thirdRan = false;
        auto first = queue.enqueue<void>([]() -> QCoro::Task<void> { co_await pause(5); });
        auto second = queue.enqueue<void>([]() -> QCoro::Task<void> {
            co_await pause(5);
            throw PlainError(QStringLiteral("save refused"));
        });
        auto third = queue.enqueue<void>([&thirdRan]() -> QCoro::Task<void> {
            thirdRan = true;
            co_return;
        });
        QVERIFY(runTask(std::move(first)).ok());
        const auto failed = runTask(std::move(second));
        QVERIFY(failed.error);
        QCOMPARE(errorText(failed.error), QString("Exception: save refused"));
        QVERIFY(runTask(std::move(third)).ok());
        QVERIFY(thirdRan);
        QCOMPARE(queue.pendingCount(), 0);
    }

    void videoPermissionsAreGrantedAtOnce() {
        const auto result = runTask(AppPermissionService::requestVideoPermissions());
        QVERIFY(result.ok());
        QVERIFY(result.value->camera);
        QVERIFY(result.value->microphone);
    }

    void theRunHasOneChimeAndTestsCountIt() {
        TestServices env;
        ChimeSound& chime = env.services().get<ChimeSound>();
        QCOMPARE(&chime, static_cast<ChimeSound*>(env.chime));
        chime.play();
        QCOMPARE(env.chime->plays, 1);
        DesktopChimeSound desktop;
        desktop.play();  // the platform beep; never throws, even offscreen
    }
};

QTEST_MAIN(SmallDeviceServicesTest)
#include "small_device_services_test.moc"
