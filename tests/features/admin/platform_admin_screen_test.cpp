// The platform console against the fake server: the five loads and their failures, the statistics,
// decisions and documents, the directory, clinics, and the support desk.

#include "features/admin/platform_admin_test_helpers.h"
#include "features/admin/presentation/system_stats_tab.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

namespace {

// The id of the first application in the fixtures. It appears in the paths for decisions,
// documents and letters, and its first eight characters end the suggested name of a saved
// document.
const QString kAppId = QStringLiteral("3f2a9c1e-7b44-4e0a-9d1c-2b6f00a1c901");

QString statText(Console& c, const char* key) {
    auto* label = c.find<QLabel>(QStringLiteral("statValue_") + QLatin1String(key));
    return label ? label->text() : QStringLiteral("<none>");
}

// Writes each request as its method, a space and its target, query included, and keeps the order
// it was given, so a whole sequence can be compared as one list.
QStringList paths(const QList<RecordedRequest>& requests) {
    QStringList out;
    for (const RecordedRequest& r : requests) out << QString::fromLatin1(r.method + " " + r.target);
    return out;
}

// The wildcard takes in each GET below /platform-admin/, so an extra load would make the
// comparison fail too. The sign-in's GET /auth/me lies outside it.
QStringList consoleLoads(TestServices& env) {
    QStringList out;
    for (const QString& p : paths(env.server.requests("GET", QStringLiteral("/platform-admin/*"))))
        out << p;
    return out;
}

// Gives null while the dialog or the field is missing, so it can be polled in waitUntil and used
// again once the wait has succeeded.
QPlainTextEdit* dialogField(const QString& dialog, const QString& field) {
    QDialog* d = openDialogNamed(dialog);
    return d ? d->findChild<QPlainTextEdit*>(field) : nullptr;
}

// Accepts null. A widget on a tab that is not showing counts as invisible in Qt, so a test must
// switch to the tab before it asks.
bool visibleIn(QWidget* w) { return w && w->isVisible(); }

}  // namespace

// Each test scripts the fake server, drives the widgets and then reads the requests the server
// recorded. The statistics are the last of the five loads, so their request count marks how far a
// reload has come: 1 after opening, 2 once a refresh has reached its end.
class PlatformAdminScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test and each data row, so that a message left from an earlier
    // one can't satisfy waitForMessage.
    void init() { MessageBar::dismissIn(nullptr); }

    void loadsFiveSourcesInOrder() {
        TestServices env;
        Console c(env);
        QVERIFY(c.loaded());
        // Compared as an ordered list, because the loads run one after another. The tests that
        // wait for the statistics request rely on that order.
        QCOMPARE(consoleLoads(env), (QStringList{"GET /platform-admin/verifications", "GET /platform-admin/doctors",
                                                 "GET /platform-admin/clinics", "GET /platform-admin/support/tickets",
                                                 "GET /platform-admin/system-stats"}));
        for (const RecordedRequest& r : env.server.requests("GET", QStringLiteral("/platform-admin/*")))
            QCOMPARE(r.header("authorization"), QByteArray("Bearer test-access-token"));
        QCOMPARE(c.find<QListView>(QStringLiteral("applicationsList"))->model()->rowCount(), 2);
        // Tab indexes count from zero, so of the nine tabs index 4 is the fifth and index 8 the
        // last.
        QCOMPARE(c.screen->tabBar()->count(), 9);
        QCOMPARE(c.screen->tabBar()->tabText(4), QStringLiteral("Medicine Store"));
        QCOMPARE(c.screen->tabBar()->accessibleTabName(8), QStringLiteral("Promotions & Broadcasts"));
        // 54210 is the figure in the server's reply. The built-in default is 54129, as
        // statisticsReadWhatTheReplyHolds shows, so this proves that the reply is used.
        QCOMPARE(statText(c, "rubrics"), QStringLiteral("54210"));
    }

    void firstLoadFailuresSayWhyWithRetry() {
        TestServices env;
        Console c(env, [&] {
            // All five sources fail at once, so no list has rows to fall back on and each has to
            // show its own failure.
            for (const char* p : {"/platform-admin/verifications", "/platform-admin/doctors", "/platform-admin/clinics",
                                  "/platform-admin/support/tickets", "/platform-admin/system-stats"})
                env.server.on("GET", QString::fromLatin1(p), FakeReply::json({{"detail", "Database offline"}}, 503));
        }, false);
        QVERIFY(c.loaded());
        for (const char* list : {"applications", "accounts", "clinics", "tickets"}) {
            // The label's name is the list's name plus "FailureText". The list is also passed to
            // QVERIFY2, so a failure says which of the four it was.
            auto* text = c.find<QLabel>(QLatin1String(list) + QStringLiteral("FailureText"));
            QVERIFY2(text && text->text() == QStringLiteral("Database offline"), list);
        }
        // Unknown figures are not shown as the defaults or as zeros.
        QCOMPARE(statText(c, "rubrics"), QStringLiteral("—"));
        QCOMPARE(statText(c, "clinics"), QStringLiteral("—"));

        // The good replies must be back before Retry is pressed, or the second round would fail
        // like the first.
        scriptConsole(env.server);
        // Retry on one list runs the whole console load again, which is why the statistics are
        // requested a second time.
        c.find<QPushButton>(QStringLiteral("applicationsFailureRetry"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/system-stats")) == 2; }));
        QVERIFY(c.loaded());
        QCOMPARE(c.find<QListView>(QStringLiteral("applicationsList"))->model()->rowCount(), 2);
        // The rows must be in view again, not merely in the model behind a failure text that
        // stayed up.
        QVERIFY(visibleIn(c.find<QListView>(QStringLiteral("applicationsList"))));
    }

    void emptyListsShowTheirTexts() {
        TestServices env;
        // An empty array is a successful reply: it must bring up the list's empty text and not its
        // failure text.
        Console c(env, [&] {
            for (const char* p : {"/platform-admin/verifications", "/platform-admin/doctors", "/platform-admin/clinics",
                                  "/platform-admin/support/tickets"})
                env.server.on("GET", QString::fromLatin1(p), FakeReply::json(Json::array()));
        });
        QVERIFY(c.loaded());
        QVERIFY(visibleIn(c.find<QLabel>(QStringLiteral("applicationsEmpty"))));
        QCOMPARE(c.find<QLabel>(QStringLiteral("applicationsEmpty"))->text(), QStringLiteral("No pending clinic applications"));
        // The clinics text can count as visible only while its tab is showing.
        c.showTab(PlatformAdminScreen::Clinics);
        QVERIFY(waitUntil([&] { return visibleIn(c.find<QLabel>(QStringLiteral("clinicsEmpty"))); }));
        QCOMPARE(c.find<QLabel>(QStringLiteral("clinicsEmpty"))->text(), QStringLiteral("No clinics found"));
    }

    void statisticsReadWhatTheReplyHolds() {
        TestServices env;
        Console c(env, [&] {
            // The reply mixes the awkward cases: a number sent as text, a key the console doesn't
            // show, a null, and no entry at all for rubrics and complaints.
            env.server.on("GET", QStringLiteral("/platform-admin/system-stats"),
                          FakeReply::json({{"clinics", "12"}, {"extra", 5}, {"open_tickets", nullptr}}));
        });
        // The tab is shown first because the last check asks that the failure panel be invisible,
        // which would hold for any widget on a hidden tab.
        c.showTab(PlatformAdminScreen::Stats);
        QVERIFY(c.loaded());
        // A missing key keeps its default, 54129 here and 326 below, while the null for
        // open_tickets reads as 0 and the text "12" as 12.
        QCOMPARE(statText(c, "rubrics"), QStringLiteral("54129"));
        QCOMPARE(statText(c, "complaints"), QStringLiteral("326"));
        QCOMPARE(statText(c, "clinics"), QStringLiteral("12"));
        QCOMPARE(statText(c, "open_tickets"), QStringLiteral("0"));
        QVERIFY(!c.find<QWidget>(QStringLiteral("statsFailure"))->isVisible());
    }

    void failedReloadKeepsItsRowsAndUpdatesTheOthers() {
        TestServices env;
        Console c(env);
        QVERIFY(c.loaded());
        // Set only after the first load, so the applications already have two rows when their
        // reload fails.
        env.server.on("GET", QStringLiteral("/platform-admin/verifications"), FakeReply::json({{"detail", "busy"}}, 500));
        Json clinics = AdminFixtures::clinics();
        // The fixture has two clinics, so a third row after the refresh shows that the new reply
        // was taken in.
        clinics.push_back({{"id", "c3"}, {"name", "New Clinic"}});
        env.server.on("GET", QStringLiteral("/platform-admin/clinics"), FakeReply::json(clinics));
        c.find<QToolButton>(QStringLiteral("consoleRefresh"))->click();
        // The statistics come last, so their second request shows that the failure of the first
        // source didn't stop the other loads.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/system-stats")) == 2; }));
        QVERIFY(c.loaded());
        // The two earlier rows stay and remain visible; a failed reload must not put a failure
        // text in place of data already held.
        QCOMPARE(c.find<QListView>(QStringLiteral("applicationsList"))->model()->rowCount(), 2);
        QVERIFY(visibleIn(c.find<QListView>(QStringLiteral("applicationsList"))));
        QCOMPARE(c.find<QListView>(QStringLiteral("clinicsList"))->model()->rowCount(), 3);
    }

    void aSecondRefreshSupersedesTheFirst() {
        TestServices env;
        Console c(env);
        QVERIFY(c.loaded());
        // The first refresh's applications come late; the second's statistics later still, so
        // the first's reply has arrived before the second ends.
        Json stale = Json::array({{{"id", "old"}, {"clinic_name", "Stale Clinic"}}});
        // Queued replies are handed out in order, so the first refresh gets this one, held back
        // 150 ms, and the second gets the prompt one queued after it.
        env.server.enqueue("GET", QStringLiteral("/platform-admin/verifications"), [&] {
            FakeReply r = FakeReply::json(stale).after(150);
            return r;
        }());
        env.server.enqueue("GET", QStringLiteral("/platform-admin/verifications"),
                           FakeReply::json(Json::array({{{"id", "new"}, {"clinic_name", "Fresh Clinic"}}})));
        // The 500 ms keep the second refresh running well past the 150 ms of the stale reply.
        // Otherwise the test could end before the late reply had a chance to do harm.
        FakeReply slowStats = FakeReply::json(AdminFixtures::systemStats()).after(500);
        env.server.enqueue("GET", QStringLiteral("/platform-admin/system-stats"), slowStats);
        c.screen->reload();
        // The first refresh's request must have reached the server before the second starts.
        // Without this wait the two queued replies could go to the wrong refreshes. The count is 2
        // because opening the console made the first request.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/verifications")) == 2; }));
        c.screen->reload();
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/verifications")) == 3; }));
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/system-stats")) == 2; }));
        QVERIFY(c.loaded());
        // Read from the state itself: one row, from the second refresh. If the late reply had been
        // applied, "Stale Clinic" would stand here.
        const auto& rows = c.screen->state().rows(PlatformAdminState::Applications);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(json::str(rows.front(), "clinic_name"), QStringLiteral("Fresh Clinic"));
        // The superseded load sent nothing after its late reply.
        QCOMPARE(env.server.count("GET", QStringLiteral("/platform-admin/doctors")), 2);
    }

    // The target column holds only the query; the test puts the path in front. Comments are
    // trimmed and form-encoded: "  need degree scan " becomes need+degree+scan, and the ampersand
    // in "fees & forms" becomes %26, since a bare one would begin a new parameter. An empty
    // comment still sends its key.
    void decisionsCarryTheirQueries_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("comment");  // typed into the dialog; empty for an approval
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("hold with three words") << "holdApplication" << "  need degree scan " << QByteArray("status=on_hold&comment=need+degree+scan")
                                               << "Application on hold";
        QTest::newRow("reject with an empty comment") << "rejectApplication" << "" << QByteArray("status=rejected&comment=")
                                                      << "Application rejected";
        QTest::newRow("an ampersand is encoded") << "rejectApplication" << "fees & forms" << QByteArray("status=rejected&comment=fees+%26+forms")
                                                 << "Application rejected";
        QTest::newRow("approve asks nothing") << "approveApplication" << "" << QByteArray("status=approved&comment=")
                                              << "Application approved";
    }
    void decisionsCarryTheirQueries() {
        QFETCH(QString, button);
        QFETCH(QString, comment);
        QFETCH(QByteArray, target);
        QFETCH(QString, message);
        TestServices env;
        Console c(env, [&] {
            env.server.on("POST", QStringLiteral("/platform-admin/verifications/*"), FakeReply::json({{"ok", true}}));
        });
        QVERIFY(c.loaded());
        c.choose(QStringLiteral("applicationsList"), 0);
        // The decision buttons belong to the chosen application's card, so the test waits for them
        // after choosing the row.
        QVERIFY(waitUntil([&] { return c.button(button) != nullptr; }));
        c.button(button)->click();
        // An approval is sent on the press alone. Hold and reject first ask for a comment, and an
        // empty one is accepted.
        if (button != QLatin1String("approveApplication")) {
            QVERIFY(waitUntil([&] { return dialogField(QStringLiteral("decisionDialog"), QStringLiteral("decisionComment")); }));
            dialogField(QStringLiteral("decisionDialog"), QStringLiteral("decisionComment"))->setPlainText(comment);
            openDialogNamed(QStringLiteral("decisionDialog"))->findChild<QPushButton*>(QStringLiteral("decisionSave"))->click();
        }
        QVERIFY(c.waitForMessage(message));
        const auto posts = env.server.requests("POST", QStringLiteral("/platform-admin/verifications/*"));
        QCOMPARE(posts.size(), 1);
        // The status and the comment travel in the query, while the body is an empty JSON object,
        // checked below byte for byte.
        QCOMPARE(posts.first().target, QByteArray("/platform-admin/verifications/") + kAppId.toLatin1() + "/decision?" + target);
        QCOMPARE(posts.first().body, QByteArray("{}"));
        // The decision reloaded the console before it was reported.
        QCOMPARE(env.server.count("GET", QStringLiteral("/platform-admin/system-stats")), 2);
    }

    void aCancelledDecisionSendsNothing() {
        TestServices env;
        Console c(env);
        QVERIFY(c.loaded());
        c.choose(QStringLiteral("applicationsList"), 0);
        c.button(QStringLiteral("holdApplication"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("decisionDialog")) != nullptr; }));
        QDialog* dialog = openDialogNamed(QStringLiteral("decisionDialog"));
        // Without this wait the focus widget could be null or still belong to the console, and the
        // keys would miss the dialog. Typing into whatever has the focus also does without naming
        // the field.
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed then dropped"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("decisionDialog")) == nullptr; }));
        // The button is enabled again once the cancelled decision is over, so the count of 0 below
        // is taken after any request would have been started.
        QVERIFY(waitUntil([&] { return c.button(QStringLiteral("holdApplication"))->isEnabled(); }));
        QCOMPARE(env.server.count("POST", QStringLiteral("/platform-admin/verifications/*")), 0);
    }

    void aSecondPressWhileADecisionRunsSendsNothing() {
        TestServices env;
        // The delay keeps the decision running long enough for the second press to fall inside it.
        FakeReply slow = FakeReply::json({{"ok", true}}).after(200);
        Console c(env, [&] { env.server.on("POST", QStringLiteral("/platform-admin/verifications/*"), slow); });
        QVERIFY(c.loaded());
        c.choose(QStringLiteral("applicationsList"), 0);
        QPushButton* approve = c.button(QStringLiteral("approveApplication"));
        approve->click();
        QVERIFY(waitUntil([&] { return env.server.count("POST", QStringLiteral("/platform-admin/verifications/*")) == 1; }));
        // One running decision locks the others too: with approve under way, hold must be disabled
        // as well.
        QVERIFY(!approve->isEnabled());
        QVERIFY(!c.button(QStringLiteral("holdApplication"))->isEnabled());
        // Qt ignores click() on a disabled button, so the server must still have seen a single
        // POST when the message arrives.
        approve->click();
        QVERIFY(c.waitForMessage(QStringLiteral("Application approved")));
        QCOMPARE(env.server.count("POST", QStringLiteral("/platform-admin/verifications/*")), 1);
    }

    void aRefusedDecisionShowsTheServersText() {
        TestServices env;
        Console c(env, [&] {
            env.server.on("POST", QStringLiteral("/platform-admin/verifications/*"), FakeReply::json({{"detail", "Already decided"}}, 409));
        });
        QVERIFY(c.loaded());
        c.choose(QStringLiteral("applicationsList"), 0);
        c.button(QStringLiteral("approveApplication"))->click();
        QVERIFY(c.waitForMessage(QStringLiteral("Already decided")));
        QCOMPARE(MessageBar::current(c.window.get())->kind(), MessageKind::error);
        // A refused decision changes nothing on the server, so the console doesn't reload: the
        // count stays at the 1 from opening.
        QCOMPARE(env.server.count("GET", QStringLiteral("/platform-admin/system-stats")), 1);
        // The button has to come back, so that the decision can be tried again.
        QVERIFY(c.button(QStringLiteral("approveApplication"))->isEnabled());
    }

    void applicationRowsFollowTheirKeys() {
        TestServices env;
        Console c(env);
        QVERIFY(c.loaded());
        // The student is chosen first, so that anything its card left behind would show up in the
        // doctor's card.
        c.choose(QStringLiteral("applicationsList"), 1);
        QCOMPARE(c.find<QLabel>(QStringLiteral("applicationType"))->text(), QStringLiteral("Type: Student"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("applicationSemester"))->text(), QStringLiteral("Semester: 5"));
        c.choose(QStringLiteral("applicationsList"), 0);
        QCOMPARE(c.find<QLabel>(QStringLiteral("applicationType"))->text(), QStringLiteral("Type: Doctor / Practitioner"));
        // The college label must not exist at all on a practitioner's card; an empty one would
        // fail this check.
        QVERIFY(!c.find<QLabel>(QStringLiteral("applicationCollege")));
    }

    void documentsAreListedAndSaved() {
        TestServices env;
        QTemporaryDir dir;
        const QString savedPath = dir.filePath(QStringLiteral("saved.pdf"));
        // The fake file picker answers with this path, so no real dialog opens. The temporary
        // directory removes itself and the saved file when the test ends.
        env.files->savePath = savedPath;
        const QString base = QStringLiteral("/platform-admin/verifications/") + kAppId;
        Console c(env, [&] {
            env.server.on("GET", base + QStringLiteral("/documents"), FakeReply::json(AdminFixtures::documents(kAppId)));
            env.server.on("GET", base + QStringLiteral("/files/degree"), FakeReply::raw(200, AdminFixtures::documentBytes(), "application/pdf"));
        });
        QVERIFY(c.loaded());
        c.choose(QStringLiteral("applicationsList"), 0);
        c.button(QStringLiteral("viewDocuments"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("documentsDialog")) != nullptr; }));
        QDialog* dialog = openDialogNamed(QStringLiteral("documentsDialog"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("documentName0"))->text(), QStringLiteral("Medical Degree (Final)"));
        dialog->findChild<QPushButton*>(QStringLiteral("downloadDocument0"))->click();
        QVERIFY(c.waitForMessage(QStringLiteral("Document saved successfully.")));
        QCOMPARE(env.files->saveRequests.last().title, QStringLiteral("Save verification document"));
        // The name is made from the document's title in lower case, with each run of other
        // characters turned into one hyphen, then a hyphen, the first eight characters of the
        // application's id and the extension. "Medical Degree (Final)" ends in a bracket, which
        // gives the double hyphen before 3f2a9c1e.
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("medical-degree-final--3f2a9c1e.pdf"));
        QCOMPARE(env.server.requests("GET", base + QStringLiteral("/files/degree")).first().header("authorization"),
                 QByteArray("Bearer test-access-token"));
        QFile saved(savedPath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved file must match the served bytes exactly, with no change on the way to disk.
        QCOMPARE(saved.readAll(), AdminFixtures::documentBytes());
        // The dialog stays open after a download, so another document can be saved from it; the
        // test closes it by its own button.
        QVERIFY(dialog->isVisible());
        dialog->findChild<QPushButton*>(QStringLiteral("documentsClose"))->click();
    }

    // Three kinds of path must be refused: none at all, which has a message of its own, a full
    // address on another host, and one that starts under /platform-admin/ but climbs out of it
    // with "..".
    void documentPathsThatAreNoApiPathAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "" << "Could not download document: Download path is missing.";
        QTest::newRow("another host") << "https://files.elsewhere.example/degree.pdf"
                                      << "Could not download document: The document's download path is not on the platform.";
        QTest::newRow("climbs") << "/platform-admin/../auth/me" << "Could not download document: The document's download path is not on the platform.";
    }
    void documentPathsThatAreNoApiPathAreRefused() {
        QFETCH(QString, path);
        QFETCH(QString, message);
        TestServices env;
        Json docs = Json::array({{{"name", "Degree"}, {"extension", ".pdf"}}});
        // For the "missing" row the key is left out altogether rather than sent as an empty text.
        if (!path.isEmpty()) docs[0]["download_path"] = json::toStd(path);
        Console c(env, [&] {
            env.server.on("GET", QStringLiteral("/platform-admin/verifications/") + kAppId + QStringLiteral("/documents"), FakeReply::json(docs));
        });
        QVERIFY(c.loaded());
        c.choose(QStringLiteral("applicationsList"), 0);
        c.button(QStringLiteral("viewDocuments"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("documentsDialog")) != nullptr; }));
        openDialogNamed(QStringLiteral("documentsDialog"))->findChild<QPushButton*>(QStringLiteral("downloadDocument0"))->click();
        QVERIFY(c.waitForMessage(message));
        // The path is checked before the user is asked where to save, so the file picker was never
        // opened.
        QCOMPARE(env.files->saveRequests.size(), 0);
        const int loads = 5 + 1;  // the console's five and the documents list
        // Counts all requests except the sign-in's GET /auth/me. The total must be exactly 6, so a
        // download attempt to the server on any path would fail here.
        QCOMPARE(env.server.requests().size() - env.server.count("GET", QStringLiteral("/auth/me")), loads);
        // Refusing the path leaves the dialog open, so the test closes it itself.
        openDialogNamed(QStringLiteral("documentsDialog"))->reject();
    }

    void aFailedDocumentListOpensNoDialog() {
        TestServices env;
        Console c(env, [&] {
            env.server.on("GET", QStringLiteral("/platform-admin/verifications/") + kAppId + QStringLiteral("/documents"),
                          FakeReply::json({{"detail", "Not found"}}, 404));
        });
        QVERIFY(c.loaded());
        c.choose(QStringLiteral("applicationsList"), 0);
        c.button(QStringLiteral("viewDocuments"))->click();
        // The server's detail is put after a fixed opening that says which step failed, and no
        // empty dialog is opened.
        QVERIFY(c.waitForMessage(QStringLiteral("Could not load documents: Not found")));
        QVERIFY(!openDialogNamed(QStringLiteral("documentsDialog")));
    }

    void directoryGroupsSearchAndCounts() {
        TestServices env;
        Console c(env);
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Directory);
        auto* list = c.find<QListView>(QStringLiteral("accountsList"));
        // The counts have to add up: 2 doctors and 1 student make the 3 of "All".
        QCOMPARE(c.button(QStringLiteral("directoryAll"))->text(), QStringLiteral("All (3)"));
        QCOMPARE(c.button(QStringLiteral("directoryDoctors"))->text(), QStringLiteral("Doctors (2)"));
        QCOMPARE(c.button(QStringLiteral("directoryStudents"))->text(), QStringLiteral("Medical Students (1)"));
        c.button(QStringLiteral("directoryStudents"))->click();
        QCOMPARE(list->model()->rowCount(), 1);
        c.choose(QStringLiteral("accountsList"), 0);
        QCOMPARE(c.find<QLabel>(QStringLiteral("accountRole"))->text(), QStringLiteral("STUDENT"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("accountSystem"))->text(), QStringLiteral("HOMEOPATHY"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("bankText"))->text(), QStringLiteral("Bank Details: Not added yet by doctor"));
        // Back to all accounts, because the search works within the chosen group and the account
        // looked for next is not a student.
        c.button(QStringLiteral("directoryAll"))->click();

        // The keyboard: the search field takes typed text at once.
        auto* search = c.find<QLineEdit>(QStringLiteral("directorySearch"));
        search->setFocus();
        // "ayur" finds Dr. Rohan Verma, whose name doesn't contain it, so the search must look at
        // more than the name. The row count is read without a wait: the list is filtered as the
        // keys arrive.
        QTest::keyClicks(search, QStringLiteral("ayur"));
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Dr. Rohan Verma"));
        search->clear();
        QTest::keyClicks(search, QStringLiteral("nothing like this"));
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(visibleIn(c.find<QLabel>(QStringLiteral("accountsEmpty"))));
        QCOMPARE(c.find<QLabel>(QStringLiteral("accountsEmpty"))->text(), QStringLiteral("No accounts found matching filter."));
        // The group counts describe the whole directory and don't shrink with the search, even
        // when no row matches.
        QCOMPARE(c.button(QStringLiteral("directoryAll"))->text(), QStringLiteral("All (3)"));
        // The search survives a reload.
        c.screen->reload();
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/system-stats")) == 2; }));
        QVERIFY(c.loaded());
        // The reload brought in all the accounts again, so 0 rows means that the filter was
        // applied to the new data and not just left standing in the field.
        QCOMPARE(list->model()->rowCount(), 0);
        QCOMPARE(search->text(), QStringLiteral("nothing like this"));
    }

    void offerLinksGoToTheClipboard() {
        TestServices env;
        Console c(env);
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Directory);
        c.choose(QStringLiteral("accountsList"), 0);
        c.button(QStringLiteral("copyOfferLink"))->click();
        QCOMPARE(env.clipboard->text(), AppConfig::webAppBaseUrl() + QStringLiteral("/#/doctor-offer?token=offer-kavya"));
        // Read without a wait, since copying needs no request and the message is there as soon as
        // the click returns.
        QCOMPARE(c.message(), QStringLiteral("Offer link copied to clipboard!"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("offerTag"))->text(), QStringLiteral("Offer: ACCEPTED"));
        c.choose(QStringLiteral("accountsList"), 1);
        c.button(QStringLiteral("copyOfferLink"))->click();
        // This link is written out in full, so a wrong base address fails here, while the first
        // check would follow whatever the configuration says.
        QCOMPARE(env.clipboard->text(), QStringLiteral("https://app.velmora.example/#/doctor-offer?token=offer-rohan"));
        c.choose(QStringLiteral("accountsList"), 2);
        // For the third account neither letter button may exist, so there is nothing to copy or
        // send.
        QVERIFY(!c.button(QStringLiteral("copyOfferLink")));
        QVERIFY(!c.button(QStringLiteral("resendLetter")));
    }

    void resendLetterDoesNotReload() {
        TestServices env;
        Console c(env, [&] {
            env.server.on("POST", QStringLiteral("/platform-admin/verifications/*"), FakeReply::json({{"ok", true}}));
        });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Directory);
        c.choose(QStringLiteral("accountsList"), 0);
        c.button(QStringLiteral("resendLetter"))->click();
        QVERIFY(c.waitForMessage(QStringLiteral("Appointment letter and offer re-sent to account.")));
        const auto posts = env.server.requests("POST", QStringLiteral("/platform-admin/verifications/*"));
        // The path takes the id of the account's application, not the account's own id, which is
        // the d1 that toggling the same row uses.
        QCOMPARE(posts.first().target, QByteArray("/platform-admin/verifications/") + kAppId.toLatin1() + "/resend-letter");
        QCOMPARE(posts.first().body, QByteArray("{}"));
        // Sending a letter again changes none of the data shown, so there is no second round of
        // loads.
        QCOMPARE(env.server.count("GET", QStringLiteral("/platform-admin/system-stats")), 1);
    }

    void toggleReloadsAndReportsWhatTheCardShowed() {
        TestServices env;
        // The delay holds the request open while the test checks that the button is locked.
        FakeReply slow = FakeReply::json({{"ok", true}}).after(150);
        Console c(env, [&] { env.server.on("POST", QStringLiteral("/platform-admin/doctors/*"), slow); });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Directory);
        c.choose(QStringLiteral("accountsList"), 0);
        QPushButton* toggle = c.button(QStringLiteral("toggleAccount"));
        QCOMPARE(toggle->text(), QStringLiteral("Deactivate"));
        // The changed account is put on the server before the press, so the reload that follows
        // finds it inactive. Set later, it could be missed.
        Json after = AdminFixtures::accounts();
        after[0]["is_active"] = false;
        env.server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json(after));
        toggle->click();
        QVERIFY(waitUntil([&] { return env.server.count("POST", QStringLiteral("/platform-admin/doctors/*")) == 1; }));
        // A second press would flip the account back.
        QVERIFY(!toggle->isEnabled());
        toggle->click();
        // The text comes from what the card showed when it was pressed: the button said
        // "Deactivate", so the account is reported as deactivated.
        QVERIFY(c.waitForMessage(QStringLiteral("Account deactivated.")));
        QCOMPARE(env.server.count("POST", QStringLiteral("/platform-admin/doctors/*")), 1);
        QCOMPARE(env.server.requests("POST", QStringLiteral("/platform-admin/doctors/*")).first().target,
                 QByteArray("/platform-admin/doctors/d1/toggle-status"));
        // The button is looked up afresh on each round, because the reload may have replaced the
        // card and left the earlier pointer dangling.
        QVERIFY(waitUntil([&] { return c.button(QStringLiteral("toggleAccount")) &&
                                       c.button(QStringLiteral("toggleAccount"))->text() == QStringLiteral("Activate"); }));
    }

    void idsInPathsAreEncoded() {
        TestServices env;
        // An id with a slash and a question mark. Unencoded, the slash would add a path segment
        // and the question mark would start a query, so a/b?c must be sent as a%2Fb%3Fc.
        Json accounts = Json::array({{{"user_id", "a/b?c"}, {"full_name", "Odd Id"}, {"is_active", true}}});
        Console c(env, [&] {
            env.server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json(accounts));
            // The toggle is refused on purpose: the test needs only the request's target, and the
            // refusal also shows the "Error: " put before the detail.
            env.server.on("POST", QStringLiteral("/platform-admin/doctors/*"), FakeReply::json({{"detail", "no"}}, 400));
        });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Directory);
        c.choose(QStringLiteral("accountsList"), 0);
        c.button(QStringLiteral("toggleAccount"))->click();
        QVERIFY(c.waitForMessage(QStringLiteral("Error: no")));
        QCOMPARE(env.server.requests("POST", QStringLiteral("/platform-admin/doctors/*")).first().target,
                 QByteArray("/platform-admin/doctors/a%2Fb%3Fc/toggle-status"));
    }

    void clinicDetailsLoadWhenChosenAndRevoke() {
        TestServices env;
        Console c(env, [&] {
            env.server.on("GET", QStringLiteral("/platform-admin/clinics/c1/details"), FakeReply::json(AdminFixtures::clinicDetails("c1")));
            env.server.on("POST", QStringLiteral("/platform-admin/patients/*"), FakeReply::json({{"ok", true}}));
        });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Clinics);
        // The details are loaded on demand. The wildcard covers only paths below /clinics/, so the
        // list's own request doesn't count here.
        QCOMPARE(env.server.count("GET", QStringLiteral("/platform-admin/clinics/*")), 0);
        c.choose(QStringLiteral("clinicsList"), 0);
        QVERIFY(waitUntil([&] { return visibleIn(c.find<QTreeView>(QStringLiteral("clinicPatients"))); }));
        QTreeView* tree = c.find<QTreeView>(QStringLiteral("clinicPatients"));
        QCOMPARE(tree->model()->rowCount(), 2);
        // The rows below a patient have fixed places: 2 is the appointments line, 3 the cases and
        // 4 the prescriptions. The indexes in the next checks depend on that order.
        const QModelIndex asha = tree->model()->index(0, 0);
        QCOMPARE(tree->model()->index(2, 0, asha).data().toString(), QStringLiteral("Appointments: 2"));
        const QModelIndex cases = tree->model()->index(3, 0, asha);
        QCOMPARE(cases.data().toString(), QStringLiteral("Cases"));
        const QModelIndex migraine = tree->model()->index(0, 0, cases);
        // Each rubric's levels are joined with " > " and the rubrics of one case with " | ".
        QCOMPARE(tree->model()->index(1, 0, migraine).data().toString(),
                 QStringLiteral("Rubrics: Head > Pain > Morning | Stomach > Nausea > Headache, during"));
        const QModelIndex rx = tree->model()->index(0, 0, tree->model()->index(4, 0, asha));
        // One item holds two lines of text: number and amount first, then the time as the server
        // sent it.
        QCOMPARE(rx.data().toString(), QStringLiteral("RX-1042 • ₹450\n2026-12-01T10:15:00"));

        // A patient without account_active can not be revoked.
        tree->setCurrentIndex(tree->model()->index(1, 0));
        // The button is hidden and not removed, so it can be asked for its visibility here and
        // again after the revocation.
        QVERIFY(!c.button(QStringLiteral("revokePatient"))->isVisible());
        tree->setCurrentIndex(asha);
        QVERIFY(c.button(QStringLiteral("revokePatient"))->isVisible());
        // The server's next answer for this clinic, set before the press, has the first patient
        // inactive, as it would be after a revocation.
        Json revoked = AdminFixtures::clinicDetails("c1");
        revoked["patients"][0]["account_active"] = false;
        env.server.on("GET", QStringLiteral("/platform-admin/clinics/c1/details"), FakeReply::json(revoked));
        c.button(QStringLiteral("revokePatient"))->click();
        QVERIFY(c.waitForMessage(QStringLiteral("Patient access revoked")));
        QCOMPARE(env.server.requests("POST", QStringLiteral("/platform-admin/patients/*")).first().target,
                 QByteArray("/platform-admin/patients/p1/revoke"));
        // A revocation loads the chosen clinic's details again, the second time for c1. The button
        // then disappears because the patient is no longer active.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/clinics/c1/details")) == 2; }));
        QVERIFY(waitUntil([&] { return !c.button(QStringLiteral("revokePatient"))->isVisible(); }));
        // The clinics list itself was not reloaded.
        QCOMPARE(env.server.count("GET", QStringLiteral("/platform-admin/clinics")), 1);

        // Choosing the clinic again loads its details again.
        c.choose(QStringLiteral("clinicsList"), 1);
        c.choose(QStringLiteral("clinicsList"), 0);
        // The third load for c1, after the first choice and the revocation: details are not kept
        // from an earlier visit.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/clinics/c1/details")) == 3; }));
    }

    void aClinicWithoutPatientsSaysSo() {
        TestServices env;
        // The details arrive as an empty object with no patients key, which must read as no
        // patients and not as an error.
        Console c(env, [&] { env.server.on("GET", QStringLiteral("/platform-admin/clinics/c2/details"), FakeReply::json(Json::object())); });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Clinics);
        c.choose(QStringLiteral("clinicsList"), 1);
        QVERIFY(waitUntil([&] { return visibleIn(c.find<QLabel>(QStringLiteral("clinicNoPatients"))); }));
        // The reply for the details was empty, so these counts can only come from the clinic's row
        // in the list. That is why one patient is counted although none is listed.
        QCOMPARE(c.find<QLabel>(QStringLiteral("clinicCounts"))->text(), QStringLiteral("Patients 1 • Prescriptions 0 • Sales 0"));
    }

    void ticketStatesAndTheStateMenu() {
        TestServices env;
        Console c(env, [&] {
            env.server.on("PATCH", QStringLiteral("/platform-admin/support/tickets/*"), FakeReply::json({{"ok", true}}));
        });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Support);
        c.choose(QStringLiteral("ticketsList"), 0);
        // The number is "INC-" and the first eight characters of the ticket's id in capitals:
        // 9a8b7c6d gives INC-9A8B7C6D.
        QCOMPARE(c.find<QLabel>(QStringLiteral("incidentNumber"))->text(), QStringLiteral("INC-9A8B7C6D"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("ticketStatus"))->text(), QStringLiteral("OPEN"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("ticketPriority"))->text(), QStringLiteral("P2 - High"));
        QCOMPARE(c.find<QComboBox>(QStringLiteral("ticketState"))->currentText(), QStringLiteral("New / Open"));
        c.choose(QStringLiteral("ticketsList"), 1);
        QCOMPARE(c.find<QLabel>(QStringLiteral("ticketCaller"))->text(), QStringLiteral("owner@sunrise.in"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("ticketEmail"))->text(), QStringLiteral("(owner@sunrise.in)"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("commentAuthor"))->text(), QStringLiteral("Velmora Support"));
        QComboBox* menu = c.find<QComboBox>(QStringLiteral("ticketState"));
        QCOMPARE(menu->currentText(), QStringLiteral("In Progress"));
        menu->setCurrentIndex(2);
        // setCurrentIndex alone does not emit activated, which Qt keeps for the user's own choice,
        // so the test emits it. Item 2 must send "resolved".
        Q_EMIT menu->activated(2);
        QVERIFY(c.waitForMessage(QStringLiteral("Incident state updated to RESOLVED")));
        const auto patches = env.server.requests("PATCH", QStringLiteral("/platform-admin/support/tickets/*"));
        // One choice must make one request: setting the index and then activating it may not send
        // the change twice.
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.first().target, QByteArray("/platform-admin/support/tickets/pt2/status?status=resolved"));
        QCOMPARE(patches.first().body, QByteArray("{}"));
        // An accepted change reloads the whole console, hence the second statistics request.
        QCOMPARE(env.server.count("GET", QStringLiteral("/platform-admin/system-stats")), 2);
    }

    void aRefusedStateChangeShowsTheRecordedState() {
        TestServices env;
        Console c(env, [&] {
            env.server.on("PATCH", QStringLiteral("/platform-admin/support/tickets/*"), FakeReply::json({{"detail", "Closed tickets stay closed"}}, 400));
        });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Support);
        // Row 3 is a closed ticket, whose menu the test sets to item 0, a change the server
        // refuses.
        c.choose(QStringLiteral("ticketsList"), 3);
        QComboBox* menu = c.find<QComboBox>(QStringLiteral("ticketState"));
        menu->setCurrentIndex(0);
        Q_EMIT menu->activated(0);
        QVERIFY(c.waitForMessage(QStringLiteral("Closed tickets stay closed")));
        // The menu must go back from the refused choice to the state on record. It is found again
        // on each round in case the card was rebuilt.
        QVERIFY(waitUntil([&] { return c.find<QComboBox>(QStringLiteral("ticketState"))->currentText() == QStringLiteral("Closed"); }));
    }

    void aResponseReachesTheServerWhole() {
        TestServices env;
        Console c(env, [&] {
            env.server.on("POST", QStringLiteral("/platform-admin/support/tickets/*"), FakeReply::json({{"ok", true}}));
        });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Support);
        c.choose(QStringLiteral("ticketsList"), 0);
        c.button(QStringLiteral("postSupportComment"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("supportResponseDialog")) != nullptr; }));
        QDialog* dialog = openDialogNamed(QStringLiteral("supportResponseDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Support Response — INC-9A8B7C6D"));
        // Only blanks: nothing is sent.
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("responseText"))->setPlainText(QStringLiteral("   "));
        dialog->findChild<QPushButton*>(QStringLiteral("responseSend"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("supportResponseDialog")) == nullptr; }));
        // The button is enabled again when the action is over, so the count of 0 is not taken too
        // early.
        QVERIFY(waitUntil([&] { return c.button(QStringLiteral("postSupportComment"))->isEnabled(); }));
        QCOMPARE(env.server.count("POST", QStringLiteral("/platform-admin/support/tickets/*")), 0);

        c.button(QStringLiteral("postSupportComment"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("supportResponseDialog")) != nullptr; }));
        // The first dialog has closed, so the pointer must be renewed before it is used.
        dialog = openDialogNamed(QStringLiteral("supportResponseDialog"));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("responseText"))->setPlainText(QStringLiteral("Fixed & deployed"));
        dialog->findChild<QPushButton*>(QStringLiteral("responseSend"))->click();
        QVERIFY(c.waitForMessage(QStringLiteral("Official support response sent and emailed to customer.")));
        // The whole ticket id is in the path, unlike the short incident number in the title. The
        // text is form-encoded: blanks become plus signs and the ampersand %26, so nothing after
        // it is lost.
        QCOMPARE(env.server.requests("POST", QStringLiteral("/platform-admin/support/tickets/*")).first().target,
                 QByteArray("/platform-admin/support/tickets/9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d/comments?comment=Fixed+%26+deployed"));
    }

    void attachmentsAreSaved() {
        TestServices env;
        QTemporaryDir dir;
        env.files->savePath = dir.filePath(QStringLiteral("a.png"));
        const QString path = QStringLiteral("/platform-admin/support/tickets/9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d/attachment");
        Console c(env, [&] { env.server.on("GET", path, FakeReply::raw(200, "\x89PNG\r\n\x1A\nxx", "image/png")); });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Support);
        c.choose(QStringLiteral("ticketsList"), 0);
        c.button(QStringLiteral("ticketAttachment"))->click();
        QVERIFY(c.waitForMessage(QStringLiteral("Attachment saved.")));
        // The suggested name is built from the whole ticket id and has no extension, even though
        // the reply says that it is a PNG.
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("velmora-support-9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d"));
        c.choose(QStringLiteral("ticketsList"), 1);
        // A ticket without an attachment has no button for it.
        QVERIFY(!c.button(QStringLiteral("ticketAttachment")));

        // The reply is changed only after the first download succeeded, so the same ticket and the
        // same button now meet a 404.
        env.server.on("GET", path, FakeReply::json({{"detail", "gone"}}, 404));
        c.choose(QStringLiteral("ticketsList"), 0);
        c.button(QStringLiteral("ticketAttachment"))->click();
        // A failed attachment is reported by its HTTP status, not by the server's detail "gone",
        // which the other failures in these tests would show.
        QVERIFY(c.waitForMessage(QStringLiteral("Failed to download: 404")));
    }

    void logoutSignsOutAtOnce() {
        TestServices env;
        Console c(env, [&] { env.server.on("POST", QStringLiteral("/auth/logout-all"), FakeReply::json({{"ok", true}})); });
        QVERIFY(c.loaded());
        c.showTab(PlatformAdminScreen::Support);
        c.find<QToolButton>(QStringLiteral("consoleLogout"))->click();
        // One press is enough: the session ends without the test answering any question.
        QVERIFY(waitUntil([&] { return env.auth().status() == AuthStatus::unauthenticated; }));
        QVERIFY(!openDialogNamed(QStringLiteral("")));
    }

    void f5Refreshes() {
        TestServices env;
        Console c(env);
        QVERIFY(c.loaded());
        // The window is made active and the focus put on a list, so the test shows that F5 reaches
        // the console's refresh while a list has the keyboard.
        c.window->activateWindow();
        c.find<QListView>(QStringLiteral("applicationsList"))->setFocus();
        QTest::keyClick(c.find<QListView>(QStringLiteral("applicationsList")), Qt::Key_F5);
        // The refresh is known by its last load: the statistics are requested a second time.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/platform-admin/system-stats")) == 2; }));
        QVERIFY(c.loaded());
    }
};

QTEST_MAIN(PlatformAdminScreenTest)
#include "platform_admin_screen_test.moc"
