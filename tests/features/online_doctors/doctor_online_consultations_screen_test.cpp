// The clinic's online consultation queue against the loopback server: its tabs, polling through
// the timer intervals, stale and failed reloads, joining into the room, case taking, completing,
// prescribing, the patient's documents and the prescription PDF through the protected-file opener.

#include "features/online_doctors/doctor_online_consultations_screen.h"

#include "core/platform/protected_file_opener.h"
#include "core/platform/platform_services.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "features/online_doctors/doctor_consultation_room_screen.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/online_doctors/presentation/online_consultation_list.h"
#include "features/online_doctors/presentation/patient_documents_dialog.h"
#include "support/dialog_finders.h"
#include "support/screen_harness.h"

#include <QListView>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace oc = online_consultations;
using oc::Action;

namespace {

const QString kList = QStringLiteral("/online/clinics/c1/online-consultations");
// Serves both as the reply and as the expected bytes, which shows that a download reaches the
// opener unchanged.
const QByteArray kPdf = "%PDF-1.4\n%%EOF\n";

// The base row for the other appointments: paid and open for joining, but not started, so its card
// offers Join, case taking and documents.
Json joinable() {
    return {{"id", "oa-1"}, {"patient_name", "Meera Iyer"}, {"status", "waiting"}, {"payment_status", "paid"},
            {"date", "2026-12-17"}, {"time", "10:30 AM"}, {"can_join", true}, {"doctor_started", false},
            {"can_complete", false}, {"is_past_scheduled", false}};
}

// Takes the row by value, so the caller's copy stays as it was. Everything but these three fields
// is inherited, payment and can_join included.
Json withStatus(Json a, const char* id, const char* status, bool past) {
    a["id"] = id;
    a["status"] = status;
    a["is_past_scheduled"] = past;
    return a;
}

// Covers the ways a row can be sorted: waiting and in_progress are upcoming, completed and a
// cancelled one in the past are completed, and oa-7, cancelled but not yet past, belongs to
// neither tab.
Json queue() {
    return Json::array({joinable(), withStatus(joinable(), "oa-2", "in_progress", false), withStatus(joinable(), "oa-5", "completed", true),
                        withStatus(joinable(), "oa-6", "cancelled", true), withStatus(joinable(), "oa-7", "cancelled", false)});
}

// Keeps the order of the rows, so the comparisons check the order of a tab as well as its content.
QStringList ids(const std::vector<Json>& rows) {
    QStringList out;
    for (const Json& r : rows) out << json::str(r, "id");
    return out;
}

// A harness whose poll waits far longer than any test, unless the test asks for it.
struct Queue : ScreenHarness {
    explicit Queue(bool polling = false) {
        // Stretches the 10 s poll to 10,000 s before open() builds the screen. Tests that compare
        // exact request counts depend on this, since a poll in between would add a request.
        if (!polling) env.services().get<TimerIntervals>().setScale(1000);
    }
    // Keeps the pointer that clickAction works on, so it has to be called before any click.
    DoctorOnlineConsultationsScreen* open() {
        screen = push(new DoctorOnlineConsultationsScreen(env.services(), QStringLiteral("c1")));
        return screen;
    }
    // Clicks at a position in the list's viewport, because the actions are areas of a row and not
    // widgets that could be found by name. The tab must be in front first, or the list would not
    // receive the click.
    void clickAction(bool upcoming, int row, Action action) {
        OnlineConsultationListView* view = screen->list(upcoming);
        screen->tabs()->setCurrentIndex(upcoming ? 0 : 1);
        QTRY_VERIFY(view->isVisible());
        const QRect rect = screen->actionButtonRect(upcoming, row, action);
        // An invalid rectangle means that the card does not offer this action, so this also checks
        // that the button is there.
        QVERIFY(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    DoctorOnlineConsultationsScreen* screen = nullptr;
};

}  // namespace

class DoctorOnlineConsultationsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitsTheListIntoItsTabs() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        auto* s = q.open();
        // The second half matters: the lists are empty until the reply is in, so a moment before
        // loading begins cannot pass for its end.
        QTRY_VERIFY(!s->isLoading() && !s->upcoming().empty());
        // Neither this list nor the next names oa-7, which shows that it is left out of both tabs.
        QCOMPARE(ids(s->upcoming()), QStringList({"oa-1", "oa-2"}));
        QCOMPARE(ids(s->completed()), QStringList({"oa-5", "oa-6"}));
        QCOMPARE(s->tabs()->tabText(0), QStringLiteral("Upcoming"));
        QCOMPARE(s->tabs()->tabText(1), QStringLiteral("Completed"));
        QCOMPARE(s->list(true)->model()->rowCount(), 2);
        QVERIFY(s->tabs()->isVisible());
    }

    // The server does send a row, but one that fits neither tab, so the hint has to depend on the
    // sorted list and not on the reply being empty.
    void emptyTabsSayWhatWillAppear() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(Json::array({withStatus(joinable(), "oa-7", "cancelled", false)})));
        auto* s = q.open();
        // Waits for the tabs and not for rows, since no rows will come.
        QTRY_VERIFY(s->tabs()->isVisible());
        QVERIFY(s->findChild<QWidget*>(QStringLiteral("upcomingEmpty"))->isVisible());
        const auto labels = s->findChild<QWidget*>(QStringLiteral("upcomingEmpty"))->findChildren<QLabel*>();
        QStringList texts;
        for (QLabel* l : labels) texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("No upcoming consultations")));
        QVERIFY(texts.contains(QStringLiteral("Paid appointments will appear here.")));
    }

    void aFailedFirstLoadSaysSoAndRetries() {
        Queue q;
        // This single failure answers the first load; the standing reply below is left for the
        // retry.
        q.env.server.enqueue("GET", kList, FakeReply::json({{"detail", "Clinic is offline"}}, 503));
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        auto* s = q.open();
        QTRY_COMPARE(q.messageText(), QStringLiteral("Could not load online consultations: Clinic is offline"));
        auto* failure = s->findChild<QWidget*>(QStringLiteral("consultationsFailure"));
        QVERIFY(failure->isVisible());
        // A failed first load has nothing to show, so the failure panel takes the place of the
        // tabs. A failed silent reload, in the polling test, leaves them alone.
        QVERIFY(!s->tabs()->isVisible());
        s->findChild<QPushButton*>(QStringLiteral("consultationsFailureRetry"))->click();
        QTRY_VERIFY(s->tabs()->isVisible());
        QCOMPARE(ids(s->upcoming()), QStringList({"oa-1", "oa-2"}));
    }

    void pollsQuietlyThroughTheTimerIntervals() {
        Queue q(true);  // 10 s at the tests' 1 %: a tick every 100 ms
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        // Three requests are the first load and at least two polls, so the timer is seen to go on
        // after its first tick.
        QTRY_VERIFY_WITH_TIMEOUT(q.env.server.count("GET", kList) >= 3, 3000);
        // A failed silent reload keeps the lists and says nothing.
        q.env.server.on("GET", kList, FakeReply::json({{"detail", "down"}}, 500));
        // Counted after the reply was switched to the failure. Waiting for two more requests gives
        // the first failed reply time to reach the screen before the lists are checked.
        const int before = q.env.server.count("GET", kList);
        QTRY_VERIFY_WITH_TIMEOUT(q.env.server.count("GET", kList) >= before + 2, 3000);
        QCOMPARE(ids(s->upcoming()), QStringList({"oa-1", "oa-2"}));
        QVERIFY(q.messageText().isEmpty());
        QVERIFY(!s->isLoading());
    }

    void anOlderReplyNeverReplacesANewerOne() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        // The first reload is slow and still lists oa-1; the second, started later, answers at
        // once without it (completed meanwhile).
        FakeReply slow = FakeReply::json(queue());
        slow.delayMs = 400;
        q.env.server.enqueue("GET", kList, slow);
        Json after = queue();
        // Index 0 is oa-1, so the newer reply moves it from the upcoming tab to the completed one.
        after[0]["status"] = "completed";
        q.env.server.enqueue("GET", kList, FakeReply::json(after));
        const int before = q.env.server.count("GET", kList);
        // The task is kept, not let go, so that the test can later wait for exactly this reload to
        // end.
        QCoro::Task<void> older = s->load(true);
        // The second reload may start only when the server has the first request; otherwise the
        // two queued replies could go to the wrong reloads.
        QTRY_COMPARE(q.env.server.count("GET", kList), before + 1);
        fireAndForget(s->load(true));
        QTRY_COMPARE(ids(s->upcoming()), QStringList({"oa-2"}));
        QVERIFY(runTask(std::move(older)).ok());  // the slow reply has come and gone
        // The same check as before the wait: the late reply still lists oa-1 as waiting and would
        // have brought it back.
        QCOMPARE(ids(s->upcoming()), QStringList({"oa-2"}));
        QCOMPARE(ids(s->completed()), QStringList({"oa-1", "oa-5", "oa-6"}));
    }

    // The counterpart of the test before: a reload that fails shows nothing, so it must not make
    // an older reply, still on its way, count as outdated.
    void aSlowReplyStillLandsWhenNothingNewerWasShown() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(Json::array()));
        auto* s = q.open();
        QTRY_VERIFY(s->tabs()->isVisible());
        FakeReply slow = FakeReply::json(queue());
        slow.delayMs = 300;
        q.env.server.enqueue("GET", kList, slow);
        q.env.server.enqueue("GET", kList, FakeReply::json({{"detail", "busy"}}, 500));
        fireAndForget(s->load(true));
        // One request from opening the screen and one from the slow reload. Only then is the
        // queued 500 sure to meet the second reload.
        QTRY_COMPARE(q.env.server.count("GET", kList), 2);
        fireAndForget(s->load(true));  // fails at once
        QTRY_COMPARE(ids(s->upcoming()), QStringList({"oa-1", "oa-2"}));
    }

    void joinOpensTheRoomAndReloadsQuietlyAfterIt() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        q.env.server.on("POST", QStringLiteral("/online/appointments/oa-1/join"),
                        FakeReply::json({{"join_url", "https://meet.example.org/velmora-oa-1"}}));
        q.env.server.on("POST", QStringLiteral("/online/appointments/oa-1/case/start"), FakeReply::json({{"case_id", "k1"}}));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        q.clickAction(true, 0, Action::Join);
        DoctorConsultationRoomScreen* room = nullptr;
        QTRY_VERIFY((room = q.current<DoctorConsultationRoomScreen>()));
        QCOMPARE(room->patientName(), QStringLiteral("Meera Iyer"));
        // Entering the room opens the meeting link once, without a further click.
        QTRY_COMPARE(q.env.urls->opened.size(), 1);
        QCOMPARE(q.env.urls->opened.first().toString(), QStringLiteral("https://meet.example.org/velmora-oa-1"));
        // Taken while the room is still open, so that the one request added later is the reload
        // after leaving.
        const int before = q.env.server.count("GET", kList);
        // leave() asks for confirmation and does not finish until the dialog is answered. It is
        // therefore started without waiting, and the button is pressed from here.
        fireAndForget(room->leave());
        QAbstractButton* leave = nullptr;
        QTRY_VERIFY((leave = dialogButton(QStringLiteral("Leave Call"))));
        leave->click();
        QTRY_COMPARE(q.current<DoctorOnlineConsultationsScreen>(), s);
        QTRY_COMPARE(q.env.server.count("GET", kList), before + 1);
        QVERIFY(!s->isLoading());  // a silent reload
    }

    void aJoinOnItsWayHoldsTheCardsButtons() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        FakeReply slow = FakeReply::json({{"detail", "Meeting service is busy"}}, 503);
        // The delay keeps the join open long enough for the two further clicks to fall into it.
        slow.delayMs = 300;
        q.env.server.on("POST", QStringLiteral("/online/appointments/oa-1/join"), slow);
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        q.clickAction(true, 0, Action::Join);
        // Waits until the first join has reached the server, so the next clicks surely come while
        // it is running.
        QTRY_COMPARE(q.env.server.count("POST", QStringLiteral("/online/appointments/oa-1/join")), 1);
        q.clickAction(true, 0, Action::Join);        // held while the first is on its way
        q.clickAction(true, 0, Action::CaseTaking);  // so is the case start
        // The message marks the end of the join. The counts below are checked after it, when a
        // request sent by the held clicks would have been counted.
        QTRY_COMPARE(q.messageText(), QStringLiteral("Meeting service is busy"));
        QCOMPARE(q.env.server.count("POST", QStringLiteral("/online/appointments/oa-1/join")), 1);
        QCOMPARE(q.env.server.count("POST", QStringLiteral("/online/appointments/oa-1/case/start")), 0);
        QCOMPARE(q.current<DoctorOnlineConsultationsScreen>(), s);
    }

    void aJoinReplyWithoutALinkOpensNoRoom() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        q.env.server.on("POST", QStringLiteral("/online/appointments/oa-1/join"), FakeReply::json({{"message", "joined"}}));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        // Calls the coroutine directly, as the click itself is covered by the tests above.
        fireAndForget(s->joinMeeting(s->upcoming()[0]));
        QTRY_COMPARE(q.messageText(), QStringLiteral("Exception: Secure consultation link could not be opened."));
        // The server accepted the join, so the missing link is reported without asking a second
        // time.
        QCOMPARE(q.env.server.count("POST", QStringLiteral("/online/appointments/oa-1/join")), 1);
        QCOMPARE(q.current<DoctorOnlineConsultationsScreen>(), s);
        QVERIFY(q.env.urls->opened.isEmpty());
    }

    void caseTakingOpensTheWorkspaceOfTheOnlineCase() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        q.env.server.on("POST", QStringLiteral("/online/appointments/oa-1/case/start"), FakeReply::json({{"case_id", "k9"}}));
        // The case deliberately disagrees with the appointment on patient name, appointment id and
        // the online flag, so the checks below can tell which side wins.
        q.env.server.on("GET", QStringLiteral("/clinics/c1/cases/k9"),
                        FakeReply::json({{"id", "k9"}, {"status", "draft"}, {"chief_complaint", "Cough"}, {"patient_name", "M. Iyer"},
                                         {"appointment_id", "old"}, {"is_online", false}}));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        q.clickAction(true, 0, Action::CaseTaking);
        CaseDetailScreen* workspace = nullptr;
        QTRY_VERIFY((workspace = q.current<CaseDetailScreen>()));
        const Json& data = workspace->caseData();
        QCOMPARE(json::str(data, "id"), QStringLiteral("k9"));
        // The appointment's own values are laid over the fetched case: "old" becomes oa-1, false
        // becomes true and "M. Iyer" becomes "Meera Iyer". Fields that the appointment does not
        // bring, such as the complaint, stay as the case has them.
        QCOMPARE(json::str(data, "appointment_id"), QStringLiteral("oa-1"));
        QVERIFY(json::isTrue(data, "is_online"));
        QCOMPARE(json::str(data, "patient_name"), QStringLiteral("Meera Iyer"));
        QCOMPARE(json::str(data, "chief_complaint"), QStringLiteral("Cough"));
    }

    void aCaseStartWithoutACaseOpensNothing_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("absent") << QByteArray(R"({"message":"ok"})");
        // An empty id is treated like a missing one; passed on, it would lead to a request for a
        // case without an id.
        QTest::newRow("empty") << QByteArray(R"({"case_id":""})");
    }
    void aCaseStartWithoutACaseOpensNothing() {
        QFETCH(QByteArray, reply);
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        q.env.server.on("POST", QStringLiteral("/online/appointments/oa-1/case/start"), FakeReply::raw(200, reply));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        fireAndForget(s->startCaseTaking(s->upcoming()[0]));
        QTRY_COMPARE(q.messageText(), QStringLiteral("Exception: Case could not be started."));
        QCOMPARE(q.current<DoctorOnlineConsultationsScreen>(), s);
        // No case may be fetched under any id, hence the pattern in place of a single path.
        QCOMPARE(q.env.server.count("GET", QStringLiteral("/clinics/c1/cases/*")), 0);
    }

    void completingAsksFirstAndReloads() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        q.env.server.on("POST", QStringLiteral("/online/appointments/oa-2/complete"), FakeReply::json({{"message", "ok"}}));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        // "Keep open" sends nothing.
        QCoro::Task<void> kept = s->markCompleted(s->upcoming()[1]);
        QAbstractButton* keep = nullptr;
        QTRY_VERIFY((keep = dialogButton(QStringLiteral("Keep open"))));
        keep->click();
        // Waits for the whole action to end, so the zero below cannot be a request that is merely
        // late.
        QVERIFY(runTask(std::move(kept)).ok());
        QCOMPARE(q.env.server.count("POST", QStringLiteral("/online/appointments/oa-2/complete")), 0);

        Json after = queue();
        // Index 1 is oa-2. The standing reply is changed before the second attempt, so the reload
        // after completing already finds it completed.
        after[1]["status"] = "completed";
        q.env.server.on("GET", kList, FakeReply::json(after));
        const int before = q.env.server.count("GET", kList);
        fireAndForget(s->markCompleted(s->upcoming()[1]));
        QAbstractButton* yes = nullptr;
        QTRY_VERIFY((yes = dialogButton(QStringLiteral("Mark as completed"))));
        yes->click();
        QTRY_COMPARE(q.env.server.count("POST", QStringLiteral("/online/appointments/oa-2/complete")), 1);
        QTRY_COMPARE(q.messageText(), QStringLiteral("Consultation marked as completed."));
        QTRY_COMPARE(ids(s->upcoming()), QStringList({"oa-1"}));
        // Exactly one reload follows. The check relies on Queue having put the poll out of reach.
        QCOMPARE(q.env.server.count("GET", kList), before + 1);
        // The appointment is named in the path alone; the request has no body.
        QVERIFY(q.env.server.requests("POST", QStringLiteral("/online/appointments/oa-2/complete")).first().body.isEmpty());
    }

    void prescribingOpensTheDialogForTheAppointment() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        // The row oa-2 is in_progress, which is enough for the prescribe button although
        // doctor_started is false.
        QTRY_VERIFY(s->actionButtonRect(true, 1, Action::Prescribe).isValid());
        QCoro::Task<void> prescribing = s->prescribe(s->upcoming()[1]);
        HomeoPrescriptionDialog* dialog = nullptr;
        // Being found is not enough: the dialog also has to be shown before its content is checked
        // and it is closed.
        QTRY_VERIFY((dialog = s->findChild<HomeoPrescriptionDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->appointmentId(), std::optional<QString>(QStringLiteral("oa-2")));
        // Opened from the queue, the dialog starts without a remedy filled in.
        QVERIFY(!dialog->initialRemedyName());
        const int before = q.env.server.count("GET", kList);
        dialog->reject();  // cancelled: nothing reloads
        // The action ends only after the dialog is closed, so a reload caused by it would already
        // have been counted.
        QVERIFY(runTask(std::move(prescribing)).ok());
        QCOMPARE(q.env.server.count("GET", kList), before);
    }

    void documentsOpenThroughTheOpener() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        q.env.server.on("GET", QStringLiteral("/online/appointments/oa-1/documents"),
                        FakeReply::json(Json::array({{{"filename", "../../.config/autostart/x.desktop"}, {"url", "/files/d1"}},
                                                     {{"filename", "REPORT.PDF"}, {"url", "/files/d2"}, {"download_url", "/files/d2?download=1"}},
                                                     {{"url", "https://storage.example.net/d3.pdf"}}})));
        q.env.server.on("GET", QStringLiteral("/files/d1"), FakeReply::raw(200, "[Desktop Entry]\nExec=sh\n", "application/pdf"));
        q.env.server.on("GET", QStringLiteral("/files/d2"), FakeReply::raw(200, kPdf, "application/pdf"));
        // Has to outlive the downloads: the saved files go into it, and it is removed with them at
        // the end of the test.
        QTemporaryDir out;
        q.env.files->savePath = out.filePath(QStringLiteral("saved"));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        q.clickAction(true, 0, Action::Documents);
        PatientDocumentsDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = s->findChild<PatientDocumentsDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Patient documents"));
        QCOMPARE(dialog->list()->count(), 3);
        // The extension is recognised in capitals too: REPORT.PDF gets the PDF icon, while the
        // desktop entry gets the plain one.
        QVERIFY(dialog->list()->itemWidget(dialog->list()->item(1))->findChild<QWidget*>(QStringLiteral("pdfIcon")));
        QVERIFY(dialog->list()->itemWidget(dialog->list()->item(0))->findChild<QWidget*>(QStringLiteral("documentIcon")));
        // Looks the button up inside the widget of one row, since each row has buttons of the same
        // names.
        auto button = [&](int row, const char* name) {
            return dialog->list()->itemWidget(dialog->list()->item(row))->findChild<QToolButton*>(QString::fromLatin1(name));
        };

        // A PDF opens from a copy of the application's naming.
        button(1, "viewDocument")->click();
        QTRY_COMPARE(q.env.localFiles->opened.size(), 1);
        QCOMPARE(q.env.localFiles->opened.first().bytes, kPdf);
        // The name sent by the server does not appear in the path of the opened copy.
        QVERIFY(!q.env.localFiles->opened.first().path.contains(QStringLiteral("REPORT")));
        // A link relative to the API host is fetched with the session's token; the link to another
        // host, further down, is not fetched at all.
        QCOMPARE(q.env.server.requests("GET", QStringLiteral("/files/d2")).first().header("authorization"),
                 QByteArray("Bearer test-access-token"));

        // A desktop entry named after the patient's file is never opened, only offered for saving.
        button(0, "viewDocument")->click();
        // The server declares this file as application/pdf, yet it is not opened: the declared
        // type alone does not decide.
        QTRY_COMPARE(q.env.files->saveRequests.size(), 1);
        // Only the last part of the name is suggested, so "../../.config/autostart/x.desktop"
        // cannot steer the save into another folder.
        QCOMPARE(q.env.files->saveRequests.first().suggestedName, QStringLiteral("x.desktop"));
        // Still the one PDF from before, so the desktop entry did not reach the opener.
        QCOMPARE(q.env.localFiles->opened.size(), 1);

        // Download takes the download link.
        button(1, "downloadDocument")->click();
        QTRY_COMPARE(q.env.files->saveRequests.size(), 2);
        // View and download of this row share a path and differ in the query, so the full target
        // of the last request is compared.
        QCOMPARE(q.env.server.requests("GET", QStringLiteral("/files/d2")).last().target, QByteArray("/files/d2?download=1"));

        // A link off the API host goes to the browser, no fetch, no token.
        button(2, "viewDocument")->click();
        // No link has been opened before in this test, so the count of one belongs to this row.
        QTRY_COMPARE(q.env.urls->opened.size(), 1);
        QCOMPARE(q.env.urls->opened.first().host(), QStringLiteral("storage.example.net"));
        dialog->reject();
    }

    void aFailedDocumentListOpensNoDialog() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        q.env.server.on("GET", QStringLiteral("/online/appointments/oa-1/documents"), FakeReply::json({{"detail", "No access"}}, 403));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        fireAndForget(s->viewDocs(QStringLiteral("oa-1")));
        QTRY_COMPARE(q.messageText(), QStringLiteral("Could not load patient documents: No access"));
        // The list is fetched before the dialog is made, so a refusal leaves only the message.
        QVERIFY(!s->findChild<PatientDocumentsDialog*>());
    }

    void thePrescriptionPdfOpensFromAPrivateCopy() {
        Queue q;
        Json rows = queue();
        // The PDF button appears only with this flag; without it clickAction would find no valid
        // rectangle on the card.
        rows[1]["has_prescription"] = true;
        q.env.server.on("GET", kList, FakeReply::json(rows));
        q.env.server.on("GET", QStringLiteral("/online/appointments/oa-2/prescription/pdf"), FakeReply::raw(200, kPdf, "application/pdf"));
        auto* s = q.open();
        QTRY_VERIFY(!s->upcoming().empty());
        q.clickAction(true, 1, Action::PrescriptionPdf);
        QTRY_COMPARE(q.env.localFiles->opened.size(), 1);
        QVERIFY(q.env.localFiles->opened.first().path.endsWith(QStringLiteral(".pdf")));
        // A refused download says so.
        q.env.server.on("GET", QStringLiteral("/online/appointments/oa-2/prescription/pdf"), FakeReply::json({{"detail", "x"}}, 404));
        fireAndForget(s->openPrescriptionPdf(s->upcoming()[1]));
        // The message is built from the status code here and not from the reply's detail, unlike
        // the failure of the document list.
        QTRY_COMPARE(q.messageText(), QStringLiteral("Exception: Failed to download: 404"));
    }

    void theGuideOpensInTheBrowserWithoutAToken() {
        Queue q;
        q.env.server.on("GET", kList, FakeReply::json(queue()));
        auto* s = q.open();
        s->findChild<QToolButton*>(QStringLiteral("doctorGuide"))->click();
        // Compared without waiting: the link is opened within the click, and no request comes
        // first.
        QCOMPARE(q.env.urls->opened.size(), 1);
        // The whole address is compared, so a token added as a query would fail the test.
        QCOMPARE(q.env.urls->opened.first().toString(), q.env.server.baseUrl() + QStringLiteral("/online/doctor/navigation-guide-pdf"));
    }
};

// The screens are widgets, so this needs the full application object and not the GUI-less main of
// the rule tests.
QTEST_MAIN(DoctorOnlineConsultationsScreenTest)
#include "doctor_online_consultations_screen_test.moc"
