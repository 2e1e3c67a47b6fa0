// The online doctor's dashboard against the loopback server: the load chain, a failed first load,
// the poll and the settled-tab reload through the timer intervals, a stale reply dropped, the
// setup prompt, joining, case taking, completing, the forms that write only over a loaded
// profile and keep what was typed until the server takes it, and the history's PDF.

#include "features/online_doctors/online_medical_doctor_dashboard.h"

#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "features/online_doctors/doctor_consultation_room_screen.h"
#include "features/online_doctors/presentation/doctor_dashboard_forms.h"
#include "features/online_doctors/themed_app_scope.h"
#include "support/dialog_finders.h"
#include "support/screen_harness.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QString kMe = QStringLiteral("/online/doctor/me");
const QString kToday = QStringLiteral("/online/doctor/today");
// The last request of a load. Tests count it to tell how many loads have got past the profile and
// today's list.
const QString kHistory = QStringLiteral("/online/doctor/history");
// Bank details, consultation settings and availability are all saved by PUT to this path, each
// with just its own keys in the body.
const QString kProfile = QStringLiteral("/online/doctor/profile");
const QByteArray kPdf = "%PDF-1.4\n%%EOF\n";

// The profile of an allopathy doctor, which tests alter before serving when they need another
// stream, no clinic or a pending setup. Its clinic c1 differs from the c7 of entry(), so a test
// can tell which one was used.
Json profile() {
    return {{"id", "d1"}, {"name", "Dr. Asha Rao"}, {"medical_system", "allopathy"}, {"clinic_id", "c1"},
            {"verification_status", "approved"}, {"consultation_fee", 500}};
}

// One consultation of today's list. Payment and can_join are set apart from each other, so a test
// can have an unpaid entry that is still marked joinable.
Json entry(const char* id, bool paid, bool canJoin) {
    return {{"id", id}, {"patient_name", "Meera"}, {"payment_status", paid ? "paid" : "pending"}, {"can_join", canJoin},
            {"status", "waiting"}, {"clinic_id", "c7"}};
}

// Harness that opens the dashboard on the loopback server and replaces the setup prompt by a
// counter. A test sets its replies first and then calls open(), because the screen starts its
// first load by itself. Without polling, the timer intervals are stretched so far that the poll
// stays out of the test.
struct Dashboard : ScreenHarness {
    // The current check is saved in the initialiser, before the body overwrites it. The order
    // matters, since the destructor can only restore what was saved here.
    explicit Dashboard(bool polling = false) : realCheck(OnlineMedicalDoctorDashboard::setupCheck()) {
        // The scale is a percentage: at 1 the 20 s poll comes every 200 ms, at 1000 every 200 s.
        if (!polling) env.services().get<TimerIntervals>().setScale(1000);
        // The lambda keeps this, so the hook must be restored before the object is gone; otherwise
        // the next dashboard would call into a dead harness. It answers false without showing
        // anything.
        OnlineMedicalDoctorDashboard::setupCheck() = [this](QWidget*, ServiceRegistry&) -> QCoro::Task<bool> {
            ++setupChecks;
            co_return false;
        };
    }
    // Runs before the harness base is torn down, so the original check is back in place by then.
    ~Dashboard() { OnlineMedicalDoctorDashboard::setupCheck() = realCheck; }
    std::function<QCoro::Task<bool>(QWidget*, ServiceRegistry&)> realCheck;
    // Sets the lasting replies for the three reads of a load. A reply queued with enqueue is used
    // once and ahead of these, which is how a test slips in a single failure.
    void serve(const Json& me, const Json& today = Json::array(), const Json& history = Json::array()) {
        env.server.on("GET", kMe, FakeReply::json(me));
        env.server.on("GET", kToday, FakeReply::json(today));
        env.server.on("GET", kHistory, FakeReply::json(history));
    }
    // Returns while the first load is still running, so callers wait for hasLoaded() before they
    // look for cards or forms.
    OnlineMedicalDoctorDashboard* open() {
        screen = push(new OnlineMedicalDoctorDashboard(env.services()));
        return screen;
    }
    // The bank details form, opened from the bank card of the Profile tab; null when it never opened.
    PayoutDialog* openPayout() {
        // Counted from 0, this is the fifth tab, the one titled Settings in the list that
        // loadsProfileTodayAndHistoryInOrder compares.
        screen->tabs()->setCurrentIndex(4);
        QWidget* bank = screen->findChild<QWidget*>(QStringLiteral("bankCard"));
        // The card may exist before its page is shown, and a mouse click needs a visible widget.
        if (!bank || !waitUntil([&] { return bank->isVisible(); })) return nullptr;
        QTest::mouseClick(bank, Qt::LeftButton);
        QDialog* dialog = nullptr;
        // Each try assigns the outer pointer, so after a timeout it is still null and the caller's
        // QVERIFY reports it.
        waitUntil([&] { return (dialog = openDialogNamed(QStringLiteral("PayoutDialog"))) != nullptr; });
        // The cast rests on the object name alone, so no other kind of dialog may carry this name.
        return static_cast<PayoutDialog*>(dialog);
    }
    // Bank details the form accepts.
    static void fillBankDetails(PayoutDialog* payout) {
        payout->account->setText("123456");
        payout->confirm->setText("123456");
        payout->holder->setText("Asha Rao");
        // Typed in lower case; the saved body is expected to hold SBIN0001.
        payout->ifsc->setText("sbin0001");
    }
    // The consultation settings form, opened from the bar; null when it never opened.
    ConsultationSettingsDialog* openSettings() {
        screen->findChild<QToolButton*>(QStringLiteral("settings"))->click();
        QDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = openDialogNamed(QStringLiteral("ConsultationSettingsDialog"))) != nullptr; });
        return static_cast<ConsultationSettingsDialog*>(dialog);
    }
    // Set by open(). openPayout and openSettings use it without a null check, so open() has to
    // come first.
    OnlineMedicalDoctorDashboard* screen = nullptr;
    // Counts the calls of the replaced setup check.
    int setupChecks = 0;
};

}  // namespace

// Drives the real dashboard over HTTP, with a fresh Dashboard for each case. A typical case serves
// replies, opens the screen, waits for hasLoaded(), clicks or calls a method, and then watches
// request counts, the shown message and the widgets. Loads, saves and dialogs finish on the event
// loop, so their results are awaited with the QTRY_ macros; a plain comparison right after a click
// would run too early.
class OnlineMedicalDoctorDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsProfileTodayAndHistoryInOrder() {
        Dashboard d;
        d.serve(profile(), Json::array({entry("a1", true, true), entry("a2", false, false)}),
                Json::array({{{"patient_name", "Ravi"}, {"prescription_pdf", "/files/p1.pdf"}}}));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded() && !s->isLoading());
        QStringList order;
        // Requests to other paths are skipped, so that whatever else the screen asks for cannot
        // upset the order.
        for (const RecordedRequest& r : d.env.server.requests())
            if (r.path.startsWith(QStringLiteral("/online/doctor/"))) order << r.path;
        QCOMPARE(order, QStringList({kMe, kToday, kHistory}));
        QCOMPARE(s->today().size(), size_t(2));
        QCOMPARE(s->history().size(), size_t(1));
        QCOMPARE(labelText(s, QStringLiteral("greeting")), QStringLiteral("Good to see you, Dr. Asha Rao"));
        // Of the two entries only a1 is paid, so the pill says 1 while the schedule counts both.
        QCOMPARE(labelText(s, QStringLiteral("paidPillText")), QStringLiteral("1 paid today"));
        QCOMPARE(labelText(s, QStringLiteral("scheduledCount")), QStringLiteral("2 scheduled"));
        QStringList tabs;
        for (int i = 0; i < s->tabs()->count(); ++i) tabs << s->tabs()->tabText(i);
        QCOMPARE(tabs, QStringList({"Today", "Availability", "History", "Profile", "Settings"}));
    }

    void aFailedFirstLoadShowsTheFailureNotDefaults() {
        Dashboard d;
        d.serve(profile());
        // Queued ahead of the lasting reply: the first load gets the 404 and the retry gets the
        // served profile.
        d.env.server.enqueue("GET", kMe, FakeReply::json({{"detail", "Doctor profile not found"}}, 404));
        auto* s = d.open();
        QWidget* failure = nullptr;
        // The pointer is kept to check at the end that a later failure does not bring this panel
        // back.
        QTRY_VERIFY((failure = s->findChild<QWidget*>(QStringLiteral("dashboardFailure"))) && failure->isVisible());
        QCOMPARE(labelText(s, QStringLiteral("dashboardFailureText")), QStringLiteral("Doctor profile not found"));
        QVERIFY(!s->hasLoaded());
        // Nothing of a doctor is shown as if it were theirs, and no form can write defaults.
        QVERIFY(!s->tabs()->isVisible());
        // The greeting may be missing or merely hidden; both count as not shown.
        QVERIFY(!s->findChild<QLabel*>(QStringLiteral("greeting")) || !s->findChild<QLabel*>(QStringLiteral("greeting"))->isVisible());
        s->findChild<QPushButton*>(QStringLiteral("dashboardFailureRetry"))->click();
        QTRY_VERIFY(s->hasLoaded());
        QTRY_VERIFY(s->tabs()->isVisible());
        QCOMPARE(labelText(s, QStringLiteral("greeting")), QStringLiteral("Good to see you, Dr. Asha Rao"));
        // A later failure keeps what is shown and says so.
        d.env.server.enqueue("GET", kMe, FakeReply::json({{"detail", "Portal is down"}}, 503));
        s->findChild<QToolButton*>(QStringLiteral("refresh"))->click();
        QTRY_COMPARE(d.messageText(), QStringLiteral("Could not load doctor portal: Portal is down"));
        QVERIFY(s->tabs()->isVisible());
        QVERIFY(!failure->isVisible());
    }

    void pollsQuietlyAndAFailedPollChangesNothing() {
        Dashboard d(true);  // 20 s at the tests' 1 %
        d.serve(profile(), Json::array({entry("a1", true, true)}));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        // Three reads are the opening load and at least two polls, which at 200 ms apart fit well
        // within the 4 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(d.env.server.count("GET", kMe) >= 3, 4000);
        d.env.server.on("GET", kToday, FakeReply::json({{"detail", "down"}}, 500));
        const int before = d.env.server.count("GET", kToday);
        // Waits for two more reads rather than one, so that the failed reply to the first has time
        // to arrive before the checks.
        QTRY_VERIFY_WITH_TIMEOUT(d.env.server.count("GET", kToday) >= before + 2, 4000);
        // The old entry stays and no message appears, unlike a failed refresh by hand, which is
        // reported.
        QCOMPARE(s->today().size(), size_t(1));
        QVERIFY(d.messageText().isEmpty());
        QCOMPARE(d.setupChecks, 0);
    }

    void aSettledTabChangeReloadsOnce() {
        Dashboard d;
        // Undoes the stretching done by the constructor, so the delay after a tab change is short.
        // The poll is back at 200 ms as well, so the wait further down has to stay well below
        // that.
        d.env.services().get<TimerIntervals>().setScale(1);
        d.serve(profile());
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        // Counts the opening load. Each load reads every path once, so one more history read than
        // this marks the reload that the tab change caused.
        const int before = d.env.server.count("GET", kMe);
        s->tabs()->setCurrentIndex(2);
        QTRY_COMPARE(d.env.server.count("GET", kHistory), before + 1);
        // Leaves time for a second reload to begin, which the count below would then show.
        QTest::qWait(50);
        QVERIFY(d.env.waitForReplies());
        QCOMPARE(d.env.server.count("GET", kMe), before + 1);
    }

    void anOlderReplyNeverReplacesANewerOne() {
        Dashboard d;
        d.serve(profile(), Json::array({entry("a1", true, true)}));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        FakeReply slow = FakeReply::json(Json::array({entry("a1", true, true)}));
        // Holds the older reply back until the newer load has finished with an empty list.
        slow.delayMs = 400;
        d.env.server.enqueue("GET", kToday, slow);
        fireAndForget(s->load(true));  // the older poll, still holding a1
        // The delayed request must have reached the server before the next load starts, or the
        // queued reply could go to the newer load instead.
        QTRY_COMPARE(d.env.server.count("GET", kToday), 2);
        d.env.server.on("GET", kToday, FakeReply::json(Json::array()));
        fireAndForget(s->load(false));  // a1 completed meanwhile
        QTRY_VERIFY(s->today().empty() && !s->isLoading());
        // Three history reads: the opening load, the newer load and the older one, which still
        // runs to its end. Only then does the last check prove that the late list with a1 was
        // dropped.
        QTRY_COMPARE(d.env.server.count("GET", kHistory), 3);
        QVERIFY(d.env.waitForReplies());
        QVERIFY(s->today().empty());
    }

    void theSetupPromptFollowsOnlyNonSilentLoads() {
        Dashboard d;
        Json p = profile();
        p["first_time_setup_required"] = true;
        d.serve(p);
        auto* s = d.open();
        // The opening load is not silent, so it prompts once.
        QTRY_COMPARE(d.setupChecks, 1);
        QVERIFY(s->findChild<QPushButton*>(QStringLiteral("setupNotice")));
        fireAndForget(s->load(true));
        QTRY_COMPARE(d.env.server.count("GET", kHistory), 2);
        // Gives a wrongly raised prompt time to show up before the count is compared.
        QTest::qWait(20);
        QVERIFY(d.env.waitForReplies());
        QCOMPARE(d.setupChecks, 1);
        // The profile still asks for setup, so a further load that is not silent prompts again.
        fireAndForget(s->load(false));
        QTRY_COMPARE(d.setupChecks, 2);
    }

    // The entry's clinic c7 goes before the profile's c1 when both are set. An empty text in the
    // clinic column stands for the row where no room may open.
    void joinUsesTheEntrysClinicThenTheProfiles_data() {
        QTest::addColumn<bool>("entryClinic");
        QTest::addColumn<bool>("profileClinic");
        QTest::addColumn<QString>("clinic");
        QTest::newRow("entry") << true << true << "c7";
        QTest::newRow("profile") << false << true << "c1";
        QTest::newRow("none") << false << false << "";
    }
    void joinUsesTheEntrysClinicThenTheProfiles() {
        QFETCH(bool, entryClinic);
        QFETCH(bool, profileClinic);
        QFETCH(QString, clinic);
        Dashboard d;
        Json p = profile();
        // The key is erased rather than set to null, so the rows cover an absent clinic.
        if (!profileClinic) p.erase("clinic_id");
        Json a = entry("a1", true, true);
        if (!entryClinic) a.erase("clinic_id");
        d.serve(p, Json::array({a}));
        d.env.server.on("POST", QStringLiteral("/online/appointments/a1/join"), FakeReply::json({{"join_url", "https://meet.example/r1"}}));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        fireAndForget(s->join(s->today()[0]));
        // Holds for the row without a clinic too: the join is posted even though no room opens.
        QTRY_COMPARE(d.env.server.count("POST", QStringLiteral("/online/appointments/a1/join")), 1);
        if (clinic.isEmpty()) {
            QTRY_COMPARE(d.messageText(), QStringLiteral("Exception: Doctor clinic could not be identified."));
            QCOMPARE(d.current<OnlineMedicalDoctorDashboard>(), s);
        } else {
            DoctorConsultationRoomScreen* room = nullptr;
            QTRY_VERIFY((room = d.current<DoctorConsultationRoomScreen>()));
            QCOMPARE(room->clinicId(), clinic);
        }
    }

    void aJoinWithoutALinkSaysSo() {
        Dashboard d;
        d.serve(profile(), Json::array({entry("a1", true, true)}));
        // The request succeeds but its reply has no join_url. The dashboard must stay on top
        // rather than open a room without a link.
        d.env.server.on("POST", QStringLiteral("/online/appointments/a1/join"), FakeReply::json(Json::object()));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        s->findChild<QPushButton*>(QStringLiteral("join"))->click();
        QTRY_COMPARE(d.messageText(), QStringLiteral("Exception: Secure consultation link could not be created."));
        QCOMPARE(d.current<OnlineMedicalDoctorDashboard>(), s);
    }

    // Both replies have status 200, so the presence of case_id alone decides between the two
    // messages.
    void caseStart_data() {
        QTest::addColumn<bool>("withCase");
        QTest::addColumn<QString>("message");
        QTest::newRow("case id") << true << "Homeopathy case started.";
        QTest::newRow("no case id") << false << "Case could not be started.";
    }
    void caseStart() {
        QFETCH(bool, withCase);
        QFETCH(QString, message);
        Dashboard d;
        Json p = profile();
        p["medical_system"] = "homeopathy";
        // Unpaid but marked joinable: the join button must be missing, so can_join alone does not
        // bring it up. Case taking is still offered.
        d.serve(p, Json::array({entry("a1", false, true)}));
        d.env.server.on("POST", QStringLiteral("/online/appointments/a1/case/start"),
                        FakeReply::json(withCase ? Json{{"case_id", "k1"}} : Json::object()));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        QVERIFY(!s->findChild<QPushButton*>(QStringLiteral("join")));
        s->findChild<QPushButton*>(QStringLiteral("caseTaking"))->click();
        QTRY_COMPARE(d.messageText(), message);
        QTRY_COMPARE(d.env.server.count("GET", kHistory), 2);  // reloaded either way
    }

    void aCardsButtonComesBackAfterAReloadOfTheSameData() {
        Dashboard d;
        Json p = profile();
        p["medical_system"] = "homeopathy";
        d.serve(p, Json::array({entry("a1", true, true)}));
        d.env.server.on("POST", QStringLiteral("/online/appointments/a1/case/start"), FakeReply::json(Json{{"case_id", "k1"}}));
        d.env.server.on("POST", QStringLiteral("/online/appointments/a1/join"), FakeReply::json({{"join_url", "https://meet.example/r1"}}));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        // The pointer is used again after the reload, which works only because unchanged data
        // keeps its cards. Rebuilt cards would leave it dangling.
        auto* caseTaking = s->findChild<QPushButton*>(QStringLiteral("caseTaking"));
        caseTaking->click();
        // Disabled within the click itself, so a second click cannot start another case while the
        // request runs.
        QVERIFY(!caseTaking->isEnabled());
        QTRY_COMPARE(d.env.server.count("GET", kHistory), 2);
        // The reload brought the same cards, so they were kept: the button is the same one.
        QTRY_VERIFY(caseTaking->isEnabled());
        QCOMPARE(s->findChild<QPushButton*>(QStringLiteral("caseTaking")), caseTaking);

        auto* join = s->findChild<QPushButton*>(QStringLiteral("join"));
        join->click();
        DoctorConsultationRoomScreen* room = nullptr;
        QTRY_VERIFY((room = d.current<DoctorConsultationRoomScreen>()));
        d.nav().popPage(room);
        // Leaving the room brings the third load, after which the kept join button must be usable
        // again.
        QTRY_COMPARE(d.env.server.count("GET", kHistory), 3);
        QTRY_VERIFY(join->isEnabled());
        join->click();
        // The second post shows that the button works again and is not merely drawn as enabled.
        QTRY_COMPARE(d.env.server.count("POST", QStringLiteral("/online/appointments/a1/join")), 2);
    }

    void aSaveAnsweredWithoutJsonIsSaved() {
        Dashboard d;
        d.serve(profile());
        // The body cannot be parsed, so the save has to go by the status alone.
        d.env.server.on("PUT", kProfile, FakeReply::raw(200, "<html>saved</html>", "text/html"));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        PayoutDialog* payout = d.openPayout();
        QVERIFY(payout);
        Dashboard::fillBankDetails(payout);
        payout->saveButton()->click();
        QTRY_COMPARE(d.messageText(), QStringLiteral("Bank details saved successfully."));
        QVERIFY(!openDialogNamed(QStringLiteral("PayoutDialog")));
        // The unreadable body must not lead to a second attempt.
        QCOMPARE(d.env.server.count("PUT", kProfile), 1);
    }

    void completingAsksThenReloads() {
        Dashboard d;
        Json a = entry("a1", true, true);
        // entry() sets neither of these flags, and the complete button is looked for only with
        // both in place.
        a["doctor_started"] = true;
        a["can_complete"] = true;
        d.serve(profile(), Json::array({a}));
        d.env.server.on("POST", QStringLiteral("/online/appointments/a1/complete"), FakeReply::json(Json::object()));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        s->findChild<QPushButton*>(QStringLiteral("complete"))->click();
        QAbstractButton* yes = nullptr;
        QTRY_VERIFY((yes = dialogButton(QStringLiteral("Complete consultation"))));
        // Switched while the question is still open, so the reload after completing is the one
        // that finds the list empty.
        d.env.server.on("GET", kToday, FakeReply::json(Json::array()));
        yes->click();
        QTRY_COMPARE(d.messageText(), QStringLiteral("Consultation marked as completed."));
        QTRY_VERIFY(s->today().empty());
        QCOMPARE(d.env.server.count("POST", QStringLiteral("/online/appointments/a1/complete")), 1);
    }

    void theHistorysPdfGoesThroughTheProtectedOpener() {
        Dashboard d;
        d.serve(profile(), Json::array(),
                Json::array({{{"patient_name", "Ravi"}, {"prescription_pdf", "/files/p1.pdf"}}, {{"patient_name", "Noor"}}}));
        d.env.server.on("GET", QStringLiteral("/files/p1.pdf"), FakeReply::raw(200, kPdf, "application/pdf"));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        // Called before the real opening, so a file opened for this row by mistake would show up
        // in the checks on the opened files.
        fireAndForget(s->openHistoryPdf(1));  // no PDF: nothing
        fireAndForget(s->openHistoryPdf(0));
        QTRY_COMPARE(d.env.localFiles->opened.size(), qsizetype(1));
        QCOMPARE(d.env.localFiles->opened.first().bytes, kPdf);
        const RecordedRequest r = d.env.server.requests("GET", QStringLiteral("/files/p1.pdf")).first();
        // The file is fetched through the API with the session's token and handed over as local
        // bytes. Opening the address in a browser would lose the token, hence the check that no
        // URL was opened.
        QVERIFY(r.headers.value("authorization").startsWith("Bearer "));
        QVERIFY(d.env.urls->opened.isEmpty());
    }

    void aRefusedSaveKeepsTheFormOpen() {
        Dashboard d;
        d.serve(profile());
        // Only the first PUT is refused; later ones get the lasting reply below.
        d.env.server.enqueue("PUT", kProfile, FakeReply::json({{"detail", "Profile is locked"}}, 409));
        d.env.server.on("PUT", kProfile, FakeReply::json(Json::object()));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        PayoutDialog* payout = d.openPayout();
        QVERIFY(payout);
        // Saving the empty form must stop at its own check. The queued 409 has to remain unused,
        // since the next save is expected to receive it.
        payout->saveButton()->click();
        QTRY_COMPARE(payout->errorText(), QStringLiteral("Please enter account number."));
        Dashboard::fillBankDetails(payout);
        payout->saveButton()->click();
        QTRY_COMPARE(payout->errorText(), QStringLiteral("Profile is locked"));
        QVERIFY(payout->isVisible());
        // The typed number survives the refusal and stays masked, so the next click can send it
        // without typing it again.
        QCOMPARE(payout->account->text(), QStringLiteral("123456"));
        QCOMPARE(payout->account->echoMode(), QLineEdit::Password);
        payout->saveButton()->click();
        QTRY_COMPARE(d.messageText(), QStringLiteral("Bank details saved successfully."));
        QVERIFY(!openDialogNamed(QStringLiteral("PayoutDialog")));
        // Just the four bank keys are sent, with the code in upper case and the untouched UPI id
        // as an empty text instead of being left out.
        QCOMPARE_JSON(d.env.server.requests("PUT", kProfile).last().json(),
                      (Json{{"bank_account_number", "123456"}, {"bank_account_holder_name", "Asha Rao"}, {"bank_ifsc_code", "SBIN0001"},
                            {"bank_upi_id", ""}}));
    }

    void aFeeThatIsNotANumberSendsNothing() {
        Dashboard d;
        d.serve(profile());
        d.env.server.on("PUT", kProfile, FakeReply::json(Json::object()));
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        ConsultationSettingsDialog* form = d.openSettings();
        QVERIFY(form);
        // Comes from the served profile, which shows that the form starts from loaded values, and
        // is written without decimals.
        QCOMPARE(form->fee->text(), QStringLiteral("500"));
        form->fee->setText("five hundred");
        form->saveButton()->click();
        QTRY_COMPARE(form->errorText(), QStringLiteral("Please enter a valid consultation fee."));
        // The bad fee must stop the save altogether rather than go out as 0.
        QCOMPARE(d.env.server.count("PUT", kProfile), 0);
        form->fee->setText("650");
        // A name of blanks is left out of the body, so it cannot overwrite the stored one, while
        // the empty text fields are still sent.
        form->name->setText("  ");
        form->online->setChecked(true);
        form->saveButton()->click();
        QTRY_COMPARE(d.messageText(), QStringLiteral("Doctor profile settings saved."));
        QCOMPARE_JSON(d.env.server.requests("PUT", kProfile).last().json(),
                      (Json{{"consultation_fee", 650.0}, {"specializations", ""}, {"conditions", ""}, {"languages", ""},
                            {"online_enabled", true}}));
    }

    // The free-text fields of the settings form show the lines they are made for, whole.
    void settingsTextFieldsShowTheirLines_data() {
        // Holds the object name by which the field is found; the row name is the label a reader
        // would know it by.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("lines");
        QTest::newRow("Specialisations") << "specializations" << 2;
        QTest::newRow("Diseases / conditions") << "conditions" << 3;
    }
    void settingsTextFieldsShowTheirLines() {
        QFETCH(QString, field);
        QFETCH(int, lines);
        // The theme's paddings are what took the lines away, so the form is measured under them.
        const ThemedAppScope themed;
        // Created after the theme scope and so destroyed before it, which keeps the widgets from
        // outliving the theme they are styled with.
        Dashboard d;
        d.serve(profile());
        auto* s = d.open();
        QTRY_VERIFY(s->hasLoaded());
        QDialog* dialog = d.openSettings();
        QVERIFY(dialog);
        auto* text = dialog->findChild<QPlainTextEdit*>(field);
        QVERIFY(text);
        QStringList typed;
        for (int i = 1; i <= lines; ++i) typed << QStringLiteral("Line %1").arg(i);
        text->setPlainText(typed.join(QLatin1Char('\n')));
        // Lets the layout and the scroll bar catch up with the new text before both are measured.
        QApplication::processEvents();
        // The viewport is the text area without frame and scroll bars. With a line spacing of 17
        // px, three lines need at least 51 px.
        QVERIFY2(text->viewport()->height() >= lines * text->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("%1 px for %2 lines of %3").arg(text->viewport()->height()).arg(lines).arg(text->fontMetrics().lineSpacing())));
        // Nothing of what was typed is scrolled out of sight.
        QCOMPARE(text->verticalScrollBar()->maximum(), 0);
        dialog->reject();
    }

    void availabilityRowsAndTheirBody() {
        Dashboard d;
        d.env.server.on("PUT", kProfile, FakeReply::json(Json::object()));
        // Built directly from an empty availability, with no screen opened; the harness only
        // supplies the API and the server.
        AvailabilityDialog dialog(d.env.api(), {});
        QCOMPARE(dialog.rowCount(), 1);
        QCOMPARE(dialog.startField(0)->text(), QStringLiteral("10:00"));
        // The last row left cannot be removed, so the form keeps at least one window.
        QVERIFY(!dialog.removeButton(0)->isEnabled());
        // Starting from one row, three clicks reach the limit of four. The other two do nothing,
        // because click() has no effect on a disabled button.
        for (int i = 0; i < 5; ++i) dialog.addButton()->click();
        QCOMPARE(dialog.rowCount(), 4);
        QVERIFY(!dialog.addButton()->isEnabled());
        QVERIFY(dialog.removeButton(0)->isEnabled());
        // Removed from the end, so index 2 is still valid after row 3 has gone and rows 0 and 1
        // remain.
        dialog.removeRow(3);
        dialog.removeRow(2);
        QVERIFY(dialog.addButton()->isEnabled());
        // Mixes the 24-hour form with pm and must be refused. The count of one PUT after the next
        // save shows that this attempt sent nothing.
        dialog.endField(1)->setText("17:00 pm");
        fireAndForget(dialog.save());
        QTRY_COMPARE(dialog.errorText(), QStringLiteral("Enter valid start/end times such as 10:00 and 13:00."));
        // 17:00 to 08:00 is accepted as a window past midnight, although its end is earlier than
        // its start.
        dialog.endField(1)->setText("08:00");
        fireAndForget(dialog.save());
        QTRY_COMPARE(d.env.server.count("PUT", kProfile), 1);
        // The 17:00 start was not typed in this test: it is what the second row is filled with
        // when added, as 10:00 is for the first.
        QCOMPARE_JSON(d.env.server.requests("PUT", kProfile).first().json(),
                      (Json{{"available_timings",
                             {{"slots", Json::array({Json{{"start", "10:00"}, {"end", "13:00"}}, Json{{"start", "17:00"}, {"end", "08:00"}}})},
                              {"slot_duration_minutes", 30}}}}));
    }
};

// Widgets need a full application object, which QTEST_MAIN creates before the cases run.
QTEST_MAIN(OnlineMedicalDoctorDashboardTest)
#include "online_medical_doctor_dashboard_test.moc"
