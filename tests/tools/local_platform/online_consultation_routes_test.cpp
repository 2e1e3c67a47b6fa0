// The local platform's online consultations: every state in the queue's two tabs, joining into
// the room with the case of the register, sharing a prescription that the queue then offers as a
// PDF, the patient's documents and completing.

#include "local_platform.h"

#include "core/api/api_client.h"
#include "core/platform/protected_file_opener.h"
#include "features/dispensary/dispensary_test_helpers.h"
#include "features/online_doctors/doctor_consultation_room_screen.h"
#include "features/online_doctors/doctor_online_consultations_screen.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

namespace oc = online_consultations;

namespace {
QStringList ids(const std::vector<Json>& rows) {
    QStringList out;
    for (const Json& r : rows) out << json::str(r, "id");
    return out;
}
}  // namespace

class OnlineConsultationRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void walksTheQueueFromJoinToCompletion() {
        TestServices env;
        env.services().get<TimerIntervals>().setScale(1000);  // no ticks during the walk
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        const QString clinicId = json::str(fixtures::sunriseClinic(), "id");

        ScreenWindow win(env);
        auto* queue = win.push(new DoctorOnlineConsultationsScreen(env.services(), clinicId));
        QTRY_VERIFY(!queue->isLoading() && !queue->upcoming().empty());
        QCOMPARE(ids(queue->upcoming()), QStringList({"oa-1", "oa-2", "oa-3", "oa-4"}));
        QCOMPARE(ids(queue->completed()), QStringList({"oa-5", "oa-6"}));
        const oc::Card later = oc::cardFor(queue->upcoming()[2], true);
        QVERIFY(later.joinNote);

        // Join: the room opens the meeting and the case that was already in the register.
        fireAndForget(queue->joinMeeting(queue->upcoming()[0]));
        DoctorConsultationRoomScreen* room = nullptr;
        QTRY_VERIFY((room = qobject_cast<DoctorConsultationRoomScreen*>(win.nav().currentPage())));
        QCOMPARE(env.urls->opened.size(), 1);
        QCOMPARE(env.urls->opened.first().scheme(), QStringLiteral("https"));
        QTRY_COMPARE(room->caseId(), std::optional<QString>(QStringLiteral("k-online-1")));

        // A prescription shared for it.
        const Json body = {{"content", "Bryonia 30C"}, {"medicine_purchase_mode", "offline"},
                           {"medicines", Json::array({{{"name", "Bryonia Alba"}, {"potency", "30C"}}})}};
        QVERIFY(runTask(env.api().post(QStringLiteral("/online/appointments/oa-1/prescription"), body)).ok());
        win.nav().popPage(room);
        QTRY_VERIFY(json::isTrue(queue->upcoming()[0], "doctor_started"));  // the silent reload after the room
        QVERIFY(oc::hasPrescription(queue->upcoming()[0]));
        QCOMPARE(json::str(queue->upcoming()[0], "status"), QStringLiteral("in_progress"));

        // Its PDF and the patient's documents open from private copies.
        fireAndForget(queue->openPrescriptionPdf(queue->upcoming()[0]));
        QTRY_COMPARE(env.localFiles->opened.size(), 1);
        QVERIFY(env.localFiles->opened.first().bytes.startsWith("%PDF-"));
        const auto docs = runTask(env.api().get(QStringLiteral("/online/appointments/oa-1/documents")));
        QVERIFY(docs.ok());
        QCOMPARE(docs.value->size(), size_t(2));
        ProtectedFileOpener opener(env.api(), *env.urls, *env.files, *env.localFiles, env.services().get<ViewedFilesFolder>());
        for (const Json& d : *docs.value) QVERIFY(runTask(opener.view(nullptr, json::str(d, "url"), json::str(d, "filename"))).ok());
        QCOMPARE(env.localFiles->opened.size(), 3);
        QVERIFY(env.localFiles->opened[2].path.endsWith(QStringLiteral(".png")));

        // Case taking for a consultation whose case is new makes one in the register.
        const auto started = runTask(env.api().post(QStringLiteral("/online/appointments/oa-2/case/start")));
        QVERIFY(started.ok());
        const QString caseId = json::str(*started.value, "case_id");
        QVERIFY(runTask(env.api().get(QStringLiteral("/clinics/") + clinicId + QStringLiteral("/cases/") + caseId)).ok());

        // Completing moves it to the Completed tab; joining a later one is refused with the reason.
        QVERIFY(runTask(env.api().post(QStringLiteral("/online/appointments/oa-1/complete"))).ok());
        QVERIFY(runTask(queue->load(false)).ok());
        QCOMPARE(ids(queue->completed()), QStringList({"oa-1", "oa-5", "oa-6"}));
        fireAndForget(queue->joinMeeting(queue->upcoming()[1]));
        QTRY_COMPARE(messageBarText(queue), QStringLiteral("Joining opens 10 minutes before the scheduled time."));
    }
};

QTEST_MAIN(OnlineConsultationRoutesTest)
#include "online_consultation_routes_test.moc"
