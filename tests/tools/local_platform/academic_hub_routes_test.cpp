// The local platform keeps the answers of a finished mock paper, and a student of each stream signs
// in and sees that stream's papers first.

#include "local_platform.h"

#include "features/student/student_academic_hub.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QLabel>
#include <QPushButton>

// Drives the real exam view against the local platform, from the sign-in to the stored answers.
class AcademicHubRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFinishedPaperIsRecordedForTheStudent() {
        // The order of these objects matters. The platform works on env's server, and the window's
        // view uses env's services, so env is declared first and destroyed last.
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::ayurvedaStudent(), "email"), QStringLiteral("student")));
        QWidget window;
        window.resize(900, 700);
        // The window is the parent and deletes the view.
        auto* view = new PgEntranceMockHubView(env.services(), &window);
        window.show();
        auto* chip = view->findChild<QLabel*>(QStringLiteral("mockStreamChip"));
        QVERIFY(chip);
        QCOMPARE(chip->text(), QStringLiteral("AYURVEDA"));
        view->findChildren<QPushButton*>(QStringLiteral("startTest")).first()->click();
        QCOMPARE(view->activePaper()->stream, QStringLiteral("ayurveda"));
        // Just the first question is answered; the others are stepped over.
        view->findChild<QPushButton*>(QStringLiteral("optionB"))->click();
        // Starts at 1 because n questions take n - 1 steps to reach the last one.
        for (int i = 1; i < static_cast<int>(view->activePaper()->questions.size()); ++i) {
            view->findChild<QPushButton*>(QStringLiteral("nextQuestion"))->click();
        }
        view->findChild<QPushButton*>(QStringLiteral("submitExam"))->click();
        // The click returns before the answers have been sent, so wait for the request.
        QVERIFY(waitUntil([&] { return env.server.count("POST", QStringLiteral("/student/practice/record-answers")) == 1; }));

        const auto again = runTask(env.api().post(QStringLiteral("/student/practice/record-answers"),
                                                  Json{{"answers", Json::array({{{"question_id", "amo_q1"}}})}}));
        QVERIFY(again.ok());
        // One answer from the paper and one from this request make 2, so skipped questions were
        // not recorded.
        QCOMPARE(json::toInteger(json::at(*again.value, "total_recorded")), 2);
        const auto empty = runTask(env.api().post(QStringLiteral("/student/practice/record-answers"),
                                                  Json{{"answers", Json::array()}}));
        // An empty list of answers is refused.
        QVERIFY(!empty.ok());
    }
};

QTEST_MAIN(AcademicHubRoutesTest)
#include "academic_hub_routes_test.moc"
