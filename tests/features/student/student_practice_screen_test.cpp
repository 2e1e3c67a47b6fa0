// The student screen against the loopback server: the five loads sent together, a failing first
// load, the silent refresh and the settled tab switch (driven timers), an older load that ends
// last, the back steps and sign-out; the AI Patient tab's card, the chat with its optimistic turn
// and failures, guidance, the prescription and its evaluation, and the history.

#include "features/student/student_practice_screen.h"

#include "core/platform/platform_services.h"
#include "features/student/data/practice_records.h"
#include "features/student/presentation/ai_patient_tab.h"
#include "features/student/presentation/case_history_view.h"
#include "features/student/presentation/prescription_dialog.h"
#include "features/student/student_test_helpers.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// These paths are used both to set replies and to count or read requests, so the two sides cannot
// drift apart.
const QString kDaily = QStringLiteral("/student/practice/daily");
const QString kHistory = QStringLiteral("/student/practice/history");
const QString kReferral = QStringLiteral("/student/practice/referral-info");
const QString kSummary = QStringLiteral("/student/practice/summary");
const QString kConversion = QStringLiteral("/student/practice/conversion-status");
const QString kChat = QStringLiteral("/student/practice/chat");
const QString kGuidance = QStringLiteral("/student/practice/case/guidance");
const QString kSubmit = QStringLiteral("/student/practice/submit");

// Compares the serialised text of both values, so a failure prints the two documents in full.
// Number forms count too: 1 and 1.0 differ.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

// Setup and shortcuts for the tests below. The usual order is serve() for a special case, open(),
// then showAiTab() or consult(). Automatic refresh is off unless asked for, which keeps the exact
// request counts in these tests stable.
struct Student : student_test::StudentWindow {
    explicit Student(bool refresh = false, Json user = fixtures::student()) : StudentWindow(user, refresh) {
        serve(StudentFixtures::freshCase());
    }
    // May be called again at any time. Before open() it decides what the first load finds, and
    // later it changes what the next load brings.
    void serve(const Json& dailyCase, const Json& history = StudentFixtures::history()) {
        student_test::serveLoads(env.server, {.daily = dailyCase,
                                              .history = history,
                                              .referral = StudentFixtures::referralInfo(),
                                              .summary = FakeReply::json(StudentFixtures::summary())});
    }
    // Passing false returns while the first load is still under way, for tests that look at the
    // progress page.
    StudentPracticeScreen* open(bool waitForLoad = true) {
        show(1100);
        if (waitForLoad) (void)waitUntil([this] { return !screen->state().loading() && screen->aiPatientTab(); });
        return screen;
    }
    AiPatientTab* tab() { return screen->aiPatientTab(); }
    template <typename T = QWidget>
    T* find(const QString& name) {
        return screen->findChild<T*>(name);
    }
    // Shows the AI Patient tab and waits for the silent reload of the switch to be applied.
    void showAiTab() {
        // Without a switch there is no reload, so the wait below would sit until its time limit.
        if (screen->tabs()->currentIndex() == 1) return;
        // The spy is connected before the switch, so a change announced early is still counted.
        QSignalSpy applied(&state(), &Observable::changed);
        screen->tabs()->setCurrentIndex(1);
        (void)waitUntil([&] { return applied.count() > 0; });
    }
    // Goes through the AI Patient tab first, because the consultation view cannot be visible while
    // its tab is hidden.
    void consult() {
        showAiTab();
        state().setInConsultation(true);
        (void)waitUntil([this] { return find<QWidget>(QStringLiteral("consultationView"))->isVisible(); });
    }
    // The text of the open "Notice" or other alert, closed with its button.
    QString takeAlert() {
        QDialog* d = nullptr;
        // An empty string means that no alert appeared, so a test comparing with a message fails
        // there.
        if (!waitUntil([&] { return (d = openDialogNamed(QStringLiteral("alertDialog"))) != nullptr; })) return QString();
        auto* text = d->findChild<QLabel*>(QStringLiteral("dialogText"));
        // The text is copied before the button is clicked, since the dialog and its label may be
        // gone afterwards.
        const QString shown = text ? text->text() : QString();
        if (QAbstractButton* b = dialogButton(QStringLiteral("Close"))) b->click();
        (void)waitUntil([&] { return !openDialogNamed(QStringLiteral("alertDialog")); });
        return shown;
    }
    // Counts requests since the server started, so the opening load is included: a screen that has
    // just been opened gives 1.
    int loadsOf(const QString& path) { return env.server.count("GET", path); }
};

}  // namespace

// A Student is built for each test or row, with its own server and window, so request counts start
// from zero and no reply leaks from one test to the next.
class StudentPracticeScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theFiveLoadsGoOutTogether() {
        Student s;
        FakeReply slow = FakeReply::json(StudentFixtures::freshCase());
        // The delay holds back the daily case long enough to look at the server while the first
        // reply is still outstanding.
        slow.delayMs = 400;
        s.env.server.on("GET", kDaily, slow);
        s.open(false);
        QVERIFY(s.find(QStringLiteral("studentProgress"))->isVisible());
        // Every request is on the server before the slow first reply has come back.
        QVERIFY(waitUntil([&] {
            // Exactly one request per path is required. Two would mean a repeated load, and none a
            // load that waits for another.
            for (const QString& p : {kDaily, kHistory, kReferral, kSummary, kConversion})
                if (s.loadsOf(p) != 1) return false;
            return true;
        }));
        // Still loading at this point proves that the other four requests did not wait for the
        // daily case to come back.
        QVERIFY(s.state().loading());
        QVERIFY(waitUntil([&] { return !s.state().loading(); }));
        QVERIFY(s.find(QStringLiteral("studentContent"))->isVisible());
        QStringList tabs;
        // A tab text writes a plain ampersand as two, since a single one marks a shortcut key.
        // They are joined again before the comparison.
        for (int i = 0; i < s.screen->tabs()->count(); ++i) tabs << s.screen->tabs()->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
        QCOMPARE(tabs, QStringList({"Home", "AI Patient", "Rubrics & Repertory", "PG Mocks", "Games & Quizzes", "Summary", "Profile"}));
        QCOMPARE(s.label(QStringLiteral("streakChip")), QStringLiteral("6 d"));
        // QCOMPARE needs the same type on both sides, hence the size_t.
        QCOMPARE(s.state().history().size(), size_t(3));
    }

    // Two different troubles, a 500 and a reply with an empty body, must both end as {} without
    // spoiling the rest of the load: the daily case is there and no alert opens.
    void aFailingSummaryIsAnEmptyObject() {
        Student s;
        s.env.server.on("GET", kSummary, FakeReply::json({{"detail", "down"}}, 500));
        s.env.server.on("GET", kConversion, FakeReply::empty());
        s.open();
        QVERIFY(s.state().dailyCase().has_value());
        QCOMPARE_JSON(s.state().summary(), Json::object());
        QCOMPARE_JSON(s.state().conversionStatus(), Json::object());
        QVERIFY(!openDialogNamed(QStringLiteral("alertDialog")));
    }

    // Unlike the summary, the daily case matters enough to raise an alert. The screen still leaves
    // its loading state and draws without a case.
    void aFailingFirstLoadSaysSoAndLeavesEmptyTabs() {
        Student s;
        s.env.server.on("GET", kDaily, FakeReply::json({{"detail", "Practice server is resting"}}, 503));
        s.open();
        QCOMPARE(s.takeAlert(), QStringLiteral("Practice server is resting"));
        QVERIFY(!s.state().dailyCase());
        QCOMPARE(s.label(QStringLiteral("streakChip")), QStringLiteral("0 d"));
        // The tab draws with every default.
        QCOMPARE(s.label(QStringLiteral("todayPatient")), QStringLiteral("Simulated Patient (30y, Patient)"));
        QCOMPARE(s.label(QStringLiteral("todayLocation")), QStringLiteral("Location: India • Patient"));
    }

    // The server's text holds the word in capitals, so the match must ignore case.
    void anErrorMentioningCancelIsNotShown() {
        Student s;
        s.env.server.on("GET", kDaily, FakeReply::json({{"detail", "Request CANCELLED by the server"}}, 500));
        s.open();
        // To show that something does not happen, the replies must have arrived and the posted
        // events must have run. Otherwise the check could pass just because it came too early.
        QVERIFY(s.env.waitForReplies());
        QVERIFY(waitForPosted());
        QVERIFY(!openDialogNamed(QStringLiteral("alertDialog")));
    }

    void theRefreshIsSilentAndPausedInAConsultation() {
        Student s(true);  // 20 s at the tests' 1 %
        s.open();
        // The opening load accounts for one request on each path, so the further ones can come
        // only from the timer.
        QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) >= 2 && s.loadsOf(kHistory) >= 3; }));
        // A failed refresh says nothing and keeps what is shown.
        s.env.server.on("GET", kDaily, FakeReply::json({{"detail", "down"}}, 500));
        // Counted after the failing reply is set, so that one more request is enough to know a
        // refresh has met it.
        const int before = s.loadsOf(kDaily);
        QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) >= before + 1; }));
        QVERIFY(!openDialogNamed(QStringLiteral("alertDialog")));
        QVERIFY(!s.state().loading());
        QVERIFY(s.state().dailyCase().has_value());
        // Good replies return before consult(), because its tab switch waits for a change that a
        // reload brings.
        s.serve(StudentFixtures::freshCase());
        s.consult();
        // A tick that was already due runs, and its load ends, before the count is taken.
        QVERIFY(waitForPosted());
        QVERIFY(s.env.waitForReplies());
        // The consultation is open and nothing is in flight, so this number must stand still while
        // the timer would otherwise fire.
        const int during = s.loadsOf(kDaily);
        QTest::qWait(500);  // two ticks
        QCOMPARE(s.loadsOf(kDaily), during);
        // A tab switch still reloads silently.
        s.screen->tabs()->setCurrentIndex(0);
        // One more and no further: the switch itself reloads, even though the consultation is
        // still marked as open.
        QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) == during + 1; }));
        QVERIFY(!s.state().loading());
    }

    // The second column counts history requests beyond the one that is part of a full load. The
    // lab and the summary fetch the history once more, Home does not.
    void aSettledTabSwitchReloadsOnceAndTheLabAndSummaryReloadTheHistory_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("historyLoads");
        QTest::newRow("home") << 0 << 0;
        QTest::newRow("lab") << 2 << 1;
        QTest::newRow("summary") << 5 << 1;
    }
    void aSettledTabSwitchReloadsOnceAndTheLabAndSummaryReloadTheHistory() {
        QFETCH(int, index);
        QFETCH(int, historyLoads);
        Student s;
        s.open();
        // Starts from a tab that is not in the table. Home is already shown after opening, so
        // going there directly would be no switch at all.
        s.screen->tabs()->setCurrentIndex(3);
        // One request on each path from opening and one from this switch must be in before the
        // switch under test, or the counts below would mix the two.
        QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) == 2 && s.loadsOf(kHistory) == 2; }));
        const int history = s.loadsOf(kHistory);
        s.screen->tabs()->setCurrentIndex(index);
        QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) == 3; }));
        // For the lab this is 2 + 1 + 1 = 4 history requests, and for Home 2 + 1 + 0 = 3.
        QVERIFY(waitUntil([&] { return s.loadsOf(kHistory) == history + 1 + historyLoads; }));
        // The wait above ends as soon as the count fits, so a little more time is given for a
        // second, unwanted reload to show itself before the final count.
        QTest::qWait(30);
        QVERIFY(s.env.waitForReplies());
        QCOMPARE(s.loadsOf(kDaily), 3);
    }

    void anOlderLoadEndingLastNeverReplacesANewerOne() {
        Student s;
        s.open();
        // A silent load that the server is slow to answer, then a newer one answered at once.
        FakeReply slow = FakeReply::json(StudentFixtures::freshCase());
        slow.delayMs = 300;
        // A queued reply answers one request and then is spent, while on() sets the standing
        // reply. That is how two requests to the same path get different answers.
        s.env.server.enqueue("GET", kDaily, slow);
        // Started without waiting, so that the newer load can overtake it.
        fireAndForget(s.state().load(true));
        // The older request must have reached the server and taken the slow reply first. Otherwise
        // the newer load could be the one that gets it.
        QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) == 2; }));
        s.env.server.on("GET", kDaily, FakeReply::json(StudentFixtures::evaluatedCase(90)));
        runTask(s.state().load(false));
        // The newer load brought the evaluated case.
        QVERIFY(pr_isEvaluated(s));
        QVERIFY(s.env.waitForReplies());
        // Checked again once the slow reply is in. If the older load were still applied, its fresh
        // case would have replaced the evaluated one.
        QVERIFY(pr_isEvaluated(s));
        QVERIFY(!s.state().loading());
    }

    // The older load shows the progress page and the newer one is silent. The newer one takes over
    // the result, so the older failure must not raise an alert, yet the loading state that the
    // older one began still has to end.
    void aSupersededFailureIsDroppedAndTheProgressPageStillEnds() {
        Student s;
        s.open();
        FakeReply slowFailure = FakeReply::json({{"detail", "old failure"}}, 500);
        slowFailure.delayMs = 300;
        s.env.server.enqueue("GET", kDaily, slowFailure);
        fireAndForget(s.state().load(false));
        QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) == 2; }));
        runTask(s.state().load(true));
        // The limit is well above the 300 ms delay of the slow failure, so the loading state may
        // end with either load.
        QVERIFY(waitUntil([&] { return !s.state().loading(); }, 2000));
        QVERIFY(s.env.waitForReplies());
        QVERIFY(waitForPosted());
        // By now the late failure has arrived and its follow-up work has run, so an alert would
        // have been open.
        QVERIFY(!openDialogNamed(QStringLiteral("alertDialog")));
    }

    // From an open consultation three steps are taken: the first closes the consultation but stays
    // on the tab, the second goes to Home, and the third does nothing.
    void backStepsOneAtATime() {
        Student s;
        s.open();
        s.screen->tabs()->setCurrentIndex(1);
        // Set directly in the state, without waiting for the view, because back() is judged here
        // by what it does to the state and the tab.
        s.state().setInConsultation(true);
        runTask(s.screen->back());
        QVERIFY(!s.state().inConsultation());
        QCOMPARE(s.screen->tabs()->currentIndex(), 1);
        runTask(s.screen->back());
        QCOMPARE(s.screen->tabs()->currentIndex(), 0);
        // On Home with an empty tray nothing asks and nothing closes: the screen is the root.
        runTask(s.screen->back());
        QVERIFY(!openDialogNamed(QStringLiteral("alertDialog")));
        QVERIFY(s.screen->isVisible());
    }

    // The keys are kept as int because the columns are declared as int. They are cast back when
    // the key is sent.
    void backFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void backFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Student s;
        s.open();
        s.consult();
        // Waiting for the focus matters: the keys must work while the cursor is in the question
        // field, which handles keys of its own.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == s.tab()->questionField(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(waitUntil([&] { return !s.state().inConsultation(); }));
        // The focus is looked up afresh, because the field that had it is hidden once the
        // consultation closes.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(waitUntil([&] { return s.screen->tabs()->currentIndex() == 0; }));
    }

    void backOnHomeWithATrayAsksFirst() {
        Student s;
        s.open();
        // Three entries, so that the number in the question can be checked against the tray.
        s.state().setRubricsTray({Json{{"name", "a"}}, Json{{"name", "b"}}, Json{{"name", "c"}}});
        // back() is started and not waited for, since the test itself has to answer the question
        // it asks.
        fireAndForget(s.screen->back());
        QDialog* d = nullptr;
        QVERIFY(waitUntil([&] { return (d = openDialogNamed(QStringLiteral("alertDialog"))) != nullptr; }));
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Leave Practice Screen?"));
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                 QStringLiteral("You have 3 rubrics in your Totality Tray. They are safely saved and will remain in your tray when you return."));
        dialogButton(QStringLiteral("Stay in Practice"))->click();
        QVERIFY(waitUntil([&] { return !openDialogNamed(QStringLiteral("alertDialog")); }));
        QVERIFY(s.screen->isVisible());
    }

    void signOutCancelledChangesNothing() {
        Student s;
        s.open();
        s.find<QToolButton>(QStringLiteral("studentSignOut"))->click();
        QVERIFY(waitUntil([] { return dialogButton(QStringLiteral("Cancel")) != nullptr; }));
        dialogButton(QStringLiteral("Cancel"))->click();
        // Gives a request that should not be sent the time to turn up before the count is taken.
        QTest::qWait(30);
        QVERIFY(s.env.waitForReplies());
        QCOMPARE(s.env.server.count("POST", QStringLiteral("/auth/logout-all")), 0);
        QCOMPARE(s.env.auth().status(), AuthStatus::authenticated);
    }

    void signOutEndsTheSessionEvenWhenTheServerFails() {
        Student s;
        // Signing out locally must not depend on the server's agreement, so its answer here is a
        // failure.
        s.env.server.on("POST", QStringLiteral("/auth/logout-all"), FakeReply::json({{"detail", "down"}}, 500));
        s.open();
        s.find<QToolButton>(QStringLiteral("studentSignOut"))->click();
        QVERIFY(waitUntil([] { return dialogButton(QStringLiteral("Sign Out")) != nullptr; }));
        dialogButton(QStringLiteral("Sign Out"))->click();
        QVERIFY(waitUntil([&] { return s.env.auth().status() == AuthStatus::unauthenticated; }));
        // The server was asked once. The failure neither skipped the request nor led to a repeat.
        QCOMPARE(s.env.server.count("POST", QStringLiteral("/auth/logout-all")), 1);
    }

    // The last column packs two values, the button's object name and its caption, split at the
    // colon. In the middle row 2/30 is the number of turns used out of the limit.
    void todaysCardInEachState_data() {
        QTest::addColumn<int>("form");  // 0 fresh, 1 mid-interview, 2 evaluated
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("action");
        QTest::newRow("fresh") << 0 << "New Case Ready to Begin" << "startConsultation:Start Patient Consultation";
        QTest::newRow("in progress") << 1 << "Case Consultation In Progress" << "startConsultation:Resume Consultation (2/30)";
        QTest::newRow("evaluated") << 2 << "Today's Case Evaluated" << "startNextCase:Start Next Case";
    }
    void todaysCardInEachState() {
        QFETCH(int, form);
        QFETCH(QString, heading);
        QFETCH(QString, action);
        Student s;
        s.serve(form == 0 ? StudentFixtures::freshCase() : form == 1 ? StudentFixtures::caseMidInterview() : StudentFixtures::evaluatedCase());
        s.open();
        s.showAiTab();
        QCOMPARE(s.label(QStringLiteral("todayHeading")), heading);
        QCOMPARE(s.label(QStringLiteral("todayTitle")), QStringLiteral("Throbbing Right-Sided Headache"));
        QCOMPARE(s.label(QStringLiteral("todayPatient")), QStringLiteral("Kavita Sharma (34y, Female)"));
        // Works because none of the captions contains a colon of its own.
        const QStringList parts = action.split(QLatin1Char(':'));
        auto* button = s.find<QPushButton>(parts[0]);
        QVERIFY(button);
        QCOMPARE(button->text(), parts[1]);
        // The review button exists for an evaluated case and is not built for the other two.
        QCOMPARE(s.find<QPushButton>(QStringLiteral("reviewCase")) != nullptr, form == 2);
        // Counted before the click, since the next-case button sends a load of its own.
        const int loads = s.loadsOf(kDaily);
        button->click();
        // No wait here: a click on any of the three buttons must enter the consultation at once.
        QVERIFY(s.state().inConsultation());
        if (form == 2) {
            // The server still hands out the evaluated case, so the consultation opens in its
            // finished form: no prescribing, a strip with the score, and guidance still on offer.
            QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) == loads + 1 && !s.state().loading(); }));
            QVERIFY(!s.find<QPushButton>(QStringLiteral("prescribeButton"))->isVisible());
            QVERIFY(s.find(QStringLiteral("evaluatedStrip"))->isVisible());
            QCOMPARE(s.label(QStringLiteral("evaluatedScore")), QStringLiteral("Case Evaluated! Score: 82/100"));
            QCOMPARE(s.label(QStringLiteral("caseStatusBadge")), QStringLiteral("Completed"));
            QVERIFY(s.find<QPushButton>(QStringLiteral("guidanceButton"))->isVisible());
        }
    }

    // The server may answer in three ways. A full chat replaces what is shown, a lone reply is
    // added after the question, and with neither the question stands alone while the turn count
    // still moves.
    void aQuestionIsShownAtOnceAndTheAnswerFollows_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("chat") << R"({"chat":[{"role":"student","text":"Since when?"},{"role":"patient","text":"Three days."}],"turns_left":29,"turns_used":1})"
                              << QStringList{"Since when?", "Three days."};
        QTest::newRow("reply") << R"({"reply":"Three days.","turns_left":29,"turns_used":1})" << QStringList{"Since when?", "Three days."};
        QTest::newRow("neither") << R"({"turns_left":29,"turns_used":1})" << QStringList{"Since when?"};
    }
    void aQuestionIsShownAtOnceAndTheAnswerFollows() {
        QFETCH(QString, reply);
        QFETCH(QStringList, texts);
        Student s;
        FakeReply answer = FakeReply::raw(200, reply.toUtf8());
        // The delay keeps the screen in its waiting state long enough for the checks in the middle
        // of the test.
        answer.delayMs = 150;
        s.env.server.on("POST", kChat, answer);
        s.open();
        s.consult();
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == s.tab()->questionField(); }));
        // The spaces around the question are there to be trimmed: the request below carries the
        // bare text.
        QTest::keyClicks(s.tab()->questionField(), QStringLiteral("  Since when?  "));
        QTest::keyClick(s.tab()->questionField(), Qt::Key_Return);
        // The question stands in the chat and the field is empty while the answer is awaited.
        QVERIFY(s.state().askingPatient());
        QVERIFY(s.tab()->questionField()->text().isEmpty());
        // The single entry is the student's own question, added before the server has answered.
        QCOMPARE(s.state().chat().size(), size_t(1));
        // The row exists only while an answer is awaited, so it is tested for null before it is
        // asked whether it is visible.
        QVERIFY(waitUntil([&] { return s.find(QStringLiteral("typingRow")) && s.find(QStringLiteral("typingRow"))->isVisible(); }));
        QCOMPARE(s.label(QStringLiteral("typingText")), QStringLiteral("Kavita Sharma is typing..."));
        // The send button and the quick chips are both locked, so a second question cannot start
        // while one is open.
        QVERIFY(!s.find<QToolButton>(QStringLiteral("sendQuestion"))->isEnabled());
        QVERIFY(!s.find<QPushButton>(QStringLiteral("quickChip0"))->isEnabled());
        QVERIFY(waitUntil([&] { return !s.state().askingPatient(); }));
        // The case id goes out as a string, and the body holds nothing besides it and the
        // question.
        QCOMPARE_JSON(s.env.server.requests("POST", kChat).first().json(), (Json{{"case_id", "4102"}, {"question", "Since when?"}}));
        QStringList shown;
        for (const Json& t : s.state().chat()) shown << json::str(t, "text");
        QCOMPARE(shown, texts);
        // The 1 is the turns_used of the reply, present in all three rows.
        QCOMPARE(s.label(QStringLiteral("turnCounter")), QStringLiteral("1/30"));
        QVERIFY(!s.find(QStringLiteral("typingRow")));
        QVERIFY(s.find<QToolButton>(QStringLiteral("sendQuestion"))->isEnabled());
    }

    void aFailedQuestionIsWithdrawn() {
        Student s;
        s.serve(StudentFixtures::caseMidInterview());
        s.env.server.on("POST", kChat, FakeReply::json({{"detail", "The patient is resting"}}, 500));
        s.open();
        s.consult();
        s.state().setQuestion(QStringLiteral("Any thirst?"));
        runTask(s.state().askPatient());
        QCOMPARE(s.takeAlert(), QStringLiteral("Patient response error: The patient is resting"));
        // The case comes with four chat entries. The question was added as a fifth on sending and
        // taken away again when the request failed, so four remain and no turn is used up.
        QCOMPARE(s.state().chat().size(), size_t(4));
        QCOMPARE(pr_turnsUsed(s), 2);
        // The withdrawn question is not put back into the field.
        QVERIFY(s.tab()->questionField()->text().isEmpty());
    }

    // An empty notice marks a refusal without a word. The submitted row shows that a completion
    // date is enough even when "completed" is false, and the last row that the notice names the
    // case's own limit of 20, not the usual 30.
    void questionsThatAreRefused_data() {
        QTest::addColumn<QString>("caseJson");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("notice");
        QTest::newRow("blank") << R"({"case_id":1})" << "   " << "";
        QTest::newRow("no case id") << R"({"title":"x"})" << "Hello?" << "";
        QTest::newRow("submitted") << R"({"case_id":1,"completed":false,"completed_at":"2026-12-19"})" << "Hello?"
                                   << "This case has already been completed and submitted.";
        QTest::newRow("no turns left, own limit") << R"({"case_id":1,"turns_left":0,"max_turns":20})" << "Hello?"
                                                  << "Maximum 20-turn consultation limit reached for this case. Please submit your prescription!";
    }
    void questionsThatAreRefused() {
        QFETCH(QString, caseJson);
        QFETCH(QString, question);
        QFETCH(QString, notice);
        Student s;
        s.serve(Json::parse(caseJson.toStdString()));
        s.open();
        s.consult();
        s.state().setQuestion(question, true);
        runTask(s.state().askPatient());
        if (notice.isEmpty()) {
            // For a silent refusal there is no alert to wait for, so time is given for a stray
            // request or dialog to appear.
            QTest::qWait(30);
            QVERIFY(s.env.waitForReplies());
            QVERIFY(!openDialogNamed(QStringLiteral("alertDialog")));
        } else {
            QCOMPARE(s.takeAlert(), notice);
        }
        QCOMPARE(s.env.server.count("POST", kChat), 0);
        // A refused question stays in the field exactly as typed, the three blanks included.
        QCOMPARE(s.tab()->questionField()->text(), question);
    }

    // The two rows sit on either side of the limit: 4 left keeps the normal colour and 3 left
    // already warns.
    void theTurnColourChangesAtThreeLeft_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("tone");
        QTest::newRow("4 left") << 4 << "#00695c";
        QTest::newRow("3 left") << 3 << "#c62828";
    }
    void theTurnColourChangesAtThreeLeft() {
        QFETCH(int, left);
        Student s;
        Json c = StudentFixtures::caseMidInterview();
        c["turns_left"] = left;
        // Used and left are kept adding up to 30, so the badge reads 26/30 in the first row and
        // 27/30 in the second.
        c["turns_used"] = 30 - left;
        s.serve(c);
        s.open();
        s.consult();
        // The colour is read from a property on the widget, so the test needs no look at the
        // painted pixels. Badge and bar must agree on it.
        QTEST(s.find<QLabel>(QStringLiteral("caseStatusBadge"))->property("tone").toString(), "tone");
        QTEST(s.find<QProgressBar>(QStringLiteral("turnProgress"))->property("tone").toString(), "tone");
        QCOMPARE(s.label(QStringLiteral("caseStatusBadge")), QStringLiteral("%1/30 Turns").arg(30 - left));
    }

    void theCaseHeaderOpensItsDetails() {
        Student s;
        Json c = StudentFixtures::caseMidInterview();
        // A limit of zero leaves no share of turns to work out. The bar must then stand at 0, as
        // the last check shows, even though turns have been used.
        c["max_turns"] = 0;
        s.serve(c);
        s.open();
        s.consult();
        auto* details = s.find(QStringLiteral("caseDetails"));
        QVERIFY(!details->isVisible());
        // The click lands on the name inside the header, so the label must not keep the click to
        // itself.
        QTest::mouseClick(s.find(QStringLiteral("caseHeaderName")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return details->isVisible(); }));
        QCOMPARE(s.label(QStringLiteral("caseDetailsTitle")), QStringLiteral("Throbbing Right-Sided Headache • Tier 2: Intermediate"));
        QCOMPARE(s.find<QProgressBar>(QStringLiteral("turnProgress"))->value(), 0);
    }

    // A chip prepares a question for the student to edit: the text goes into the field, the focus
    // follows, and sending is left to the student.
    void aQuickChipFillsTheFieldAndSendsNothing() {
        Student s;
        s.open();
        s.consult();
        s.find<QPushButton>(QStringLiteral("quickChip5"))->click();
        QCOMPARE(s.tab()->questionField()->text(), QStringLiteral("Is there a specific time of day or night when your symptoms flare up?"));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == s.tab()->questionField(); }));
        QCOMPARE(s.env.server.count("POST", kChat), 0);
    }

    void guidanceWithoutACaseAsksForOne() {
        Student s;
        // This case has a title but no id, and without an id there is nothing to ask guidance for.
        s.serve(Json{{"title", "x"}});
        s.open();
        s.consult();
        s.find<QPushButton>(QStringLiteral("guidanceButton"))->click();
        QDialog* d = nullptr;
        QVERIFY(waitUntil([&] { return (d = openDialogNamed(QStringLiteral("alertDialog"))) != nullptr; }));
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Active Case Required"));
        // The refusal comes before any request is made.
        QCOMPARE(s.env.server.count("POST", kGuidance), 0);
        // Closes the alert, so that it is not still open when the window is torn down.
        s.takeAlert();
    }

    void guidanceOpensTheSheetAndAsksInOneTap() {
        Student s;
        FakeReply reply = FakeReply::json(StudentFixtures::guidance());
        // The delay keeps the progress dialog up long enough for the test to find it.
        reply.delayMs = 100;
        s.env.server.on("POST", kGuidance, reply);
        s.env.server.on("POST", kChat, FakeReply::json({{"reply", "Better in open air."}, {"turns_left", 29}, {"turns_used", 1}}));
        s.open();
        s.consult();
        s.find<QPushButton>(QStringLiteral("aiGuidanceChip"))->click();
        QVERIFY(waitUntil([] { return openDialogNamed(QStringLiteral("guidanceProgress")) != nullptr; }));
        QWidget* sheet = nullptr;
        // The sheet is looked for inside the window and not among the open dialogs, because it is
        // a child of the window.
        QVERIFY(waitUntil([&] { return (sheet = s.window->findChild<QWidget*>(QStringLiteral("guidanceSheet"))) && sheet->isVisible(); }));
        QVERIFY(!openDialogNamed(QStringLiteral("guidanceProgress")));
        QCOMPARE_JSON(s.env.server.requests("POST", kGuidance).first().json(), (Json{{"case_id", "4102"}, {"mode", "step_by_step"}}));
        // The curly quotes belong to the display. The question sent further down must be without
        // them.
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("guidanceQuestion"))->text(),
                 QStringLiteral("“Do you feel better in a warm room or in the open air?”"));
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("alternativeBox")));
        // One entry per checklist row, in order. The third point is the one the interview has not
        // covered.
        QStringList states;
        for (int i = 0; i < 5; ++i)
            states << sheet->findChild<QWidget*>(QStringLiteral("checklistRow%1").arg(i))->property("covered").toString();
        QCOMPARE(states, QStringList({"true", "true", "false", "true", "true"}));
        QCOMPARE(sheet->findChildren<QPushButton*>(QStringLiteral("roadmapAsk")).size(), 5);
        // A single click sends the question without a stop in the input field, unlike the quick
        // chips.
        sheet->findChild<QPushButton*>(QStringLiteral("askRecommended"))->click();
        // The request must have arrived and the asking must have ended, or the reply might not be
        // in the chat yet.
        QVERIFY(waitUntil([&] { return s.env.server.count("POST", kChat) == 1 && !s.state().askingPatient(); }));
        QCOMPARE(json::str(s.env.server.requests("POST", kChat).first().json(), "question"),
                 QStringLiteral("Do you feel better in a warm room or in the open air?"));
        // The recommended question and the patient's reply to it.
        QCOMPARE(s.state().chat().size(), size_t(2));
    }

    void aFailedGuidanceSaysSo() {
        Student s;
        s.env.server.on("POST", kGuidance, FakeReply::json({{"detail", "Guide unavailable"}}, 503));
        s.open();
        s.consult();
        s.find<QPushButton>(QStringLiteral("guidanceButton"))->click();
        QCOMPARE(s.takeAlert(), QStringLiteral("Unable to load AI guidance: Guide unavailable"));
        // The progress dialog must go away on failure too, or it would stay in front of the
        // screen.
        QVERIFY(!openDialogNamed(QStringLiteral("guidanceProgress")));
    }

    // The rows lie on either side of the grade limit: 75 is the lowest score that counts as
    // excellent.
    void theSubmissionIsGradedAndTheTrayEmptied_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("title");
        QTest::newRow("74 is amber") << 74 << "Clinical Case Evaluated";
        QTest::newRow("75 is green") << 75 << "Excellent Prescription!";
    }
    void theSubmissionIsGradedAndTheTrayEmptied() {
        QFETCH(int, score);
        QFETCH(QString, title);
        Student s;
        Json c = StudentFixtures::caseMidInterview();
        // An id that is not a number, to show that it travels through to the submission unchanged
        // as text.
        c["case_id"] = "c-4102";
        s.serve(c);
        s.env.server.on("POST", kSubmit, FakeReply::json({{"score", score}, {"feedback", "Consider the sun aggravation."}}));
        s.open();
        std::vector<Json> tray;
        // Eight rubrics are more than the dialog shows. The title counts all 8, six chips are
        // drawn, and all 8 must be in the request.
        for (int i = 0; i < 8; ++i) tray.push_back(Json{{"name", json::toStd(QStringLiteral("Rubric %1").arg(i))}});
        s.state().setRubricsTray(tray);
        s.consult();
        s.find<QPushButton>(QStringLiteral("prescribeButton"))->click();
        QDialog* d = nullptr;
        QVERIFY(waitUntil([&] { return (d = openDialogNamed(QStringLiteral("PrescriptionDialog"))) != nullptr; }));
        auto* dialog = static_cast<PrescriptionDialog*>(d);
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("attachedRubricsTitle"))->text(), QStringLiteral("Attached Rubrics (8):"));
        QCOMPARE(d->findChildren<QLabel*>(QStringLiteral("rubricChip")).size(), 6);
        // The focus is awaited first, so that the dialog's own first focus does not move while the
        // test is typing.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == dialog->remedyField(); }));
        QTest::keyClicks(dialog->remedyField(), QStringLiteral("glon"));
        QCOMPARE(dialog->suggestions()->count(), 1);
        // Down leads from the field into the list of suggestions, and Return there puts the chosen
        // name into the field. The typed "glon" thus becomes "Glonoinum".
        QTest::keyClick(dialog->remedyField(), Qt::Key_Down);
        QTest::keyClick(dialog->suggestions(), Qt::Key_Return);
        QCOMPARE(dialog->remedyField()->text(), QStringLiteral("Glonoinum"));
        // Index 1 is the 200C entry, as the request below confirms.
        dialog->potencyField()->setCurrentIndex(1);
        // Without a rationale the dialog stays.
        dialogButton(QStringLiteral("Submit for Evaluation"))->click();
        QCOMPARE(s.takeAlert(), QStringLiteral("Please provide remedy name and clinical reasoning totality!"));
        // Closing the alert leads back to the prescription with its entries still there.
        QVERIFY(openDialogNamed(QStringLiteral("PrescriptionDialog")));
        QTest::keyClicks(dialog->rationaleField(), QStringLiteral("Sun headache, worse jar"));
        // Set before the second submit, because a successful submission reloads the daily case and
        // must find it evaluated.
        s.env.server.on("GET", kDaily, FakeReply::json(StudentFixtures::evaluatedCase(score)));
        const int loads = s.loadsOf(kDaily);
        dialogButton(QStringLiteral("Submit for Evaluation"))->click();
        QDialog* evaluation = nullptr;
        QVERIFY(waitUntil([&] { return (evaluation = openDialogNamed(QStringLiteral("EvaluationDialog"))) != nullptr; }));
        QCOMPARE(evaluation->findChild<QLabel*>(QStringLiteral("evaluationTitle"))->text(), title);
        QCOMPARE(evaluation->findChild<QLabel*>(QStringLiteral("scoreValue"))->text(), QStringLiteral("%1 / 100").arg(score));
        QCOMPARE(evaluation->findChild<QWidget*>(QStringLiteral("scoreBox"))->property("excellent").toBool(), score >= 75);
        Json rubrics = Json::array();
        for (int i = 0; i < 8; ++i) rubrics.push_back(json::toStd(QStringLiteral("Rubric %1").arg(i)));
        // The body is compared as a whole, so an extra field, or a rubric sent as an object
        // instead of its name, would fail here.
        QCOMPARE_JSON(s.env.server.requests("POST", kSubmit).first().json(),
                      (Json{{"case_id", "c-4102"}, {"selected_remedy", "Glonoinum"}, {"potency", "200C"}, {"rubrics", rubrics},
                            {"analysis", "Sun headache, worse jar"}}));
        // The tray is already empty while the evaluation is on screen, not just after it is
        // closed.
        QVERIFY(s.state().rubricsTray().empty());
        // The submission leads to one silent or visible reload, which must have ended before the
        // dialog is closed and the state is looked at again.
        QVERIFY(waitUntil([&] { return s.loadsOf(kDaily) == loads + 1 && !s.state().loading(); }));
        dialogButton(QStringLiteral("Continue Learning"))->click();
        QVERIFY(waitUntil([] { return !openDialogNamed(QStringLiteral("EvaluationDialog")); }));
        // The fields stay for the next opening; the tray box is gone.
        QCOMPARE(s.state().remedy, QStringLiteral("Glonoinum"));
        QCOMPARE(s.state().potency, QStringLiteral("200C"));
        // Built straight from the state and not shown, which is enough to see what a new dialog
        // takes over.
        auto* again = new PrescriptionDialog(s.state(), s.window.get());
        QCOMPARE(again->remedyField()->text(), QStringLiteral("Glonoinum"));
        QCOMPARE(again->rationaleField()->toPlainText(), QStringLiteral("Sun headache, worse jar"));
        QCOMPARE(again->potencyField()->currentData().toString(), QStringLiteral("200C"));
        QVERIFY(!again->findChild<QWidget*>(QStringLiteral("attachedRubrics")));
        // The window is its parent and would keep it until the end, so it is deleted here by hand.
        delete again;
    }

    // A score of 82.5 reads 82, so the fraction is cut off. Plain rounding would give 83.
    void aDecimalScoreIsAcceptedRoundedDown() {
        Student s;
        s.env.server.on("POST", kSubmit, FakeReply::json({{"score", 82.5}, {"feedback", "Fine"}}));
        s.open();
        s.state().setRubricsTray({Json{{"name", "a"}}});
        // Calls the state directly, with no prescription dialog open, so the evaluation has to
        // come from the submission and not from that dialog.
        runTask(s.state().submitPrescription(QStringLiteral("Belladonna"), QStringLiteral("Heat")));
        QVERIFY(waitUntil([] { return openDialogNamed(QStringLiteral("EvaluationDialog")) != nullptr; }));
        QCOMPARE(openDialogNamed(QStringLiteral("EvaluationDialog"))->findChild<QLabel*>(QStringLiteral("scoreValue"))->text(),
                 QStringLiteral("82 / 100"));
        QVERIFY(s.state().rubricsTray().empty());
    }

    // The student must be able to submit again after a failure, so both rubrics stay. No
    // evaluation opens and the loading state ends.
    void aFailedSubmissionKeepsTheTray() {
        Student s;
        s.env.server.on("POST", kSubmit, FakeReply::json({{"detail", "Grading is paused"}}, 503));
        s.open();
        s.state().setRubricsTray({Json{{"name", "a"}}, Json{{"name", "b"}}});
        runTask(s.state().submitPrescription(QStringLiteral("Belladonna"), QStringLiteral("Heat")));
        QCOMPARE(s.takeAlert(), QStringLiteral("Grading is paused"));
        QCOMPARE(s.state().rubricsTray().size(), size_t(2));
        QVERIFY(!openDialogNamed(QStringLiteral("EvaluationDialog")));
        QVERIFY(!s.state().loading());
        // Still just the opening load: a submission that failed does not reload the case.
        QCOMPARE(s.loadsOf(kDaily), 1);
    }

    void theHistoryShowsItsCardsAndItsEmptyState() {
        Student s;
        s.open();
        s.showAiTab();
        auto* segment = s.find<QPushButton>(QStringLiteral("historySegment"));
        QCOMPARE(segment->text(), QStringLiteral("Case History (3)"));
        // A single record without any fields shows the defaults of a row: the title "Clinical
        // Case" and a score of 0.
        FakeReply slow = FakeReply::json(Json::array({Json::object()}));
        slow.delayMs = 150;
        s.env.server.on("GET", kHistory, slow);
        segment->click();
        QVERIFY(waitUntil([&] { return s.find(QStringLiteral("historyProgress"))->isVisible(); }));
        QVERIFY(waitUntil([&] { return s.tab()->historyView()->list()->isVisible(); }));
        const PracticeRecords::HistoryRow& row = s.tab()->historyView()->model()->row(0);
        QCOMPARE(row.title, QStringLiteral("Clinical Case"));
        QCOMPARE(row.score, 0);
        // The count in the button follows the list that was loaded, from 3 down to 1.
        QCOMPARE(segment->text(), QStringLiteral("Case History (1)"));
        s.env.server.on("GET", kHistory, FakeReply::json(Json::array()));
        // The segment is already selected, yet a click on it loads the history again.
        segment->click();
        QVERIFY(waitUntil([&] { return s.find(QStringLiteral("historyEmpty"))->isVisible(); }));
        s.find<QPushButton>(QStringLiteral("startDailyCase"))->click();
        QCOMPARE(s.screen->tabs()->currentIndex(), 0);
        // Going to Home leaves the history chosen inside the AI Patient tab, so that is what a
        // return to the tab finds.
        QCOMPARE(s.state().aiSubTab(), 1);
    }

    void aFailedHistoryLoadKeepsTheRows() {
        Student s;
        s.open();
        s.env.server.on("GET", kHistory, FakeReply::json({{"detail", "History offline"}}, 500));
        // The failure is reported, but the three rows from the opening load stay and the loading
        // mark is cleared.
        runTask(s.state().loadHistory(false));
        QCOMPARE(s.takeAlert(), QStringLiteral("History offline"));
        QCOMPARE(s.state().history().size(), size_t(3));
        QVERIFY(!s.state().historyLoading());
    }

private:
    // These two helpers are in a plain private section and not among the slots, so Qt Test does
    // not run them as tests.
    static bool pr_isEvaluated(Student& s) { return PracticeRecords::isEvaluated(s.state().caseOrEmpty()); }
    static int pr_turnsUsed(Student& s) { return PracticeRecords::turnsUsed(s.state().caseOrEmpty()); }
};

QTEST_MAIN(StudentPracticeScreenTest)
#include "student_practice_screen_test.moc"
