// The journal save queue, the permission answer and the desktop chime with its module.

#include "core/api/api_errors.h"
#include "core/services/app_permission_service.h"
#include "core/services/chime_player.h"
#include "core/services/chime_sound.h"
#include "core/services/journal_save_queue.h"
#include "support/async_test.h"
#include "support/source_tree.h"
#include "support/test_services.h"

#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <QTimer>

namespace {
// On Linux this file lists the path of every library mapped into the process. Where it cannot be
// opened the answer is false, the same as not loaded.
bool multimediaMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

// The timer lives in the coroutine's frame and so survives the suspension. Starting it before the
// wait loses nothing, as its signal needs the event loop.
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
            // A coroutine lambda keeps its captures in the lambda object, not in its own frame, so
            // the queue has to hold the function until the job has finished.
            return std::function<QCoro::Task<int>()>([&log, name, ms]() -> QCoro::Task<int> {
                log << name + QStringLiteral(" start");
                co_await pause(ms);
                log << name + QStringLiteral(" end");
                co_return static_cast<int>(name.size());
            });
        };
        // The longest job goes first. Run side by side, the three would end in the opposite order
        // and the log would show it.
        auto first = queue.enqueue<int>(job("a", 40));
        auto second = queue.enqueue<int>(job("bb", 5));
        auto third = queue.enqueue<int>(job("ccc", 1));
        // The job already under way counts as pending too.
        QCOMPARE(queue.pendingCount(), 3);
        // Waiting for the last job first shows that the order comes from the queue and not from
        // the callers. The other two are done by then and their tasks still hold their results.
        QCOMPARE(runTask(std::move(third)).value, std::optional<int>(3));
        QCOMPARE(runTask(std::move(first)).value, std::optional<int>(1));
        QCOMPARE(runTask(std::move(second)).value, std::optional<int>(2));
        QCOMPARE(log, (QStringList{"a start", "a end", "bb start", "bb end", "ccc start", "ccc end"}));
        // The signal comes as jobs finish. The three enqueue calls add no entries, otherwise the
        // list would begin with rising counts.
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
        // The exception travels through the task of the job that threw it, and runTask hands it
        // over as error.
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

    // The chime module, and with it Qt Multimedia, is loaded at the first chime and not before.
    // Each chime is the bundled sound, or the beep when this machine has no audio output.
    void theChimeLoadsItsModuleAtTheFirstChime() {
        int beeps = 0;
        DesktopChimeSound chime([&beeps] { ++beeps; });
        QVERIFY(!chime.moduleTried());
        // This holds only while nothing in the process has loaded the library, so a case that
        // plays a chime must not be placed before this one.
        QVERIFY(!multimediaMapped());
        chime.play();
        QVERIFY(chime.moduleTried());
        QVERIFY(chime.hasPlayer());
        QVERIFY(multimediaMapped());
        chime.play();
        // One beep would mean that the two chimes took different ways. Zero is the sound both
        // times, two is the beep both times.
        QVERIFY2(beeps == 0 || beeps == 2, qPrintable(QString::number(beeps)));
    }

    void withoutItsModuleTheChimeIsTheBeep() {
        QTemporaryDir empty;
        // The directory is new and empty, so this names a file that does not exist and the module
        // cannot load.
        ChimeModule::useModuleFile(empty.filePath(QStringLiteral("velmora_chime.so")));
        int beeps = 0;
        DesktopChimeSound chime([&beeps] { ++beeps; });
        chime.play();
        chime.play();
        // The setting outlives this case, so it is put back before the checks: a failing check
        // returns at once and would skip it.
        ChimeModule::useModuleFile(QString());
        QVERIFY(!chime.hasPlayer());
        QCOMPARE(beeps, 2);
    }

    // The bundled sound: a short, audible 16-bit PCM WAV.
    void theBundledChimeIsAShortPcmWave() {
        const QString path = sourceTreePath(QStringLiteral("resources/sounds/chime.wav"));
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QVERIFY(wav.size() < 64 * 1024);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The format chunk comes directly after the WAVE mark, which is what makes the fixed
        // offsets 20, 28 and 34 below valid.
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
        const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
        QCOMPARE(u16(20), quint16(1));   // PCM
        QCOMPARE(u16(34), quint16(16));  // bits per sample
        // A 16-byte format chunk ends at 12 + 8 + 16 = 36. Searching from there allows other
        // chunks before the samples.
        const int dataAt = static_cast<int>(wav.indexOf("data", 36));
        QVERIFY(dataAt > 0);
        // For example, 44100 data bytes at 88200 bytes per second are 0.5 seconds.
        const double seconds = double(u32(dataAt + 4)) / u32(28);  // data bytes / bytes per second
        QVERIFY2(seconds > 0.2 && seconds < 1.5, qPrintable(QString::number(seconds)));
        qint16 loudest = 0;
        // The samples start after the chunk's name and length, 8 bytes in all. Testing at + 1
        // keeps the two-byte read inside the file if its size is odd.
        for (int at = dataAt + 8; at + 1 < wav.size(); at += 2) {
            loudest = std::max<qint16>(loudest, static_cast<qint16>(std::abs(qFromLittleEndian<qint16>(wav.constData() + at))));
        }
        QVERIFY(loudest > 3000 && loudest < 32767);  // audible, not clipped
    }
};

QTEST_MAIN(SmallDeviceServicesTest)
#include "small_device_services_test.moc"
