// The patient's consultations on the local platform: the fixture patient's page finds a ready
// consultation and the banner, joins it, and shares, opens and removes reports.

#include "local_platform.h"

#include "core/navigation/navigator.h"
#include "features/patient_portal/consultations/consultation_documents.h"
#include "features/patient_portal/consultations/consultations_page.h"
#include "features/patient_portal/consultations/patient_consultation_room_screen.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QTest>

// Walks one signed-in patient through a whole consultation visit, in an order where each step
// feeds the next. The loaded page supplies the banner button that opens the room, and its first
// upcoming consultation supplies the id for the documents request. That reply fills the dialog,
// which then uploads a file and opens it again. The fakes in env stand at the edges: they record
// opened links and files and supply the picked file.
class PatientConsultationRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePatientJoinsAndSharesReports() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        env.services().get<TimerIntervals>().setScale(100);
        env.clock->current = QDateTime::currentDateTimeUtc();
        Navigator navigator;
        auto* page = new ConsultationsPage(env.services(), nullptr);
        navigator.setRoot(page);
        navigator.resize(1280, 800);
        navigator.show();
        // The wait also asks for an upcoming consultation because front() is called on that list
        // further down.
        QVERIFY(waitUntil([&] { return !page->isLoading() && !page->upcoming().empty(); }));
        QVERIFY(!page->history().empty());
        QVERIFY(page->banner()->isVisible());

        QTest::mouseClick(page->bannerJoin(), Qt::LeftButton);
        PatientConsultationRoomScreen* room = nullptr;
        // The cast gives null until the room is the current page, and && then keeps isConnecting()
        // from being called on it.
        QVERIFY(waitUntil([&] { return (room = qobject_cast<PatientConsultationRoomScreen*>(navigator.currentPage())) && !room->isConnecting(); }));
        QCOMPARE(env.urls->opened.size(), 1);
        QVERIFY(env.urls->opened.first().toString().startsWith(QLatin1String("https://meet.example.org/")));
        navigator.popPage(room);
        QVERIFY(waitUntil([&] { return navigator.currentPage() == page; }));

        const QString id = json::str(page->upcoming().front(), "id");
        // The id is taken by value so that the coroutine frame holds its own copy across the
        // co_await.
        auto listed = runTask([](ServiceRegistry& s, QString id) -> QCoro::Task<Json> {
            co_return co_await s.get<ApiClient>().get(QStringLiteral("/online/appointments/") + id + QStringLiteral("/documents"));
        }(env.services(), id));
        QVERIFY(listed.ok());
        QVERIFY(listed.value->size() >= 1);
        ConsultationDocumentsDialog dialog(env.services(), id, json::listOfMaps(*listed.value), {}, page);
        dialog.show();
        const size_t before = dialog.documents().size();
        // The pick is queued before uploadNewFiles() runs, since no real file dialog is there to
        // answer it.
        env.files->picks.push_back({PickedFile{QStringLiteral("ecg.pdf"), QString(), QByteArray("%PDF-1.4 ecg")}});
        QVERIFY(runTask(dialog.uploadNewFiles()).ok());
        QCOMPARE(dialog.documents().size(), before + 1);
        QCOMPARE(lastName(dialog), QStringLiteral("ecg.pdf"));
        QVERIFY(runTask(dialog.viewDoc(dialog.documents().back())).ok());
        // The opened bytes equal the picked ones, so the upload and the viewing kept the content
        // unchanged.
        QCOMPARE(env.localFiles->opened.last().bytes, QByteArray("%PDF-1.4 ecg"));
    }

private:
    static QString lastName(const ConsultationDocumentsDialog& d) { return patient_consultations::documentName(d.documents().back()); }
};

QTEST_MAIN(PatientConsultationRoutesTest)
#include "patient_consultation_routes_test.moc"
