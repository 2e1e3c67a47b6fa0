// The student screen's PG Mocks and Games & Quizzes tabs: each page lives only while its tab is
// shown, so leaving the tab drops an attempt or a game and coming back starts afresh.

#include "features/student/student_practice_screen.h"

#include "app/velmora_app.h"
#include "core/platform/platform_services.h"
#include "features/student/presentation/student_practice_state.h"
#include "features/student/student_academic_hub.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/student_fixtures.h"
#include "support/test_services.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

class StudentHubTabsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leavingTheMockTabDropsTheAttempt() {
        TestServices env;
        env.signInAs(fixtures::student());
        env.services().get<TimerIntervals>().setScale(1000);
        env.server.on("GET", QStringLiteral("/student/practice/daily"), FakeReply::json(StudentFixtures::freshCase()));
        env.server.on("GET", QStringLiteral("/student/practice/history"), FakeReply::json(StudentFixtures::history()));
        env.server.on("GET", QStringLiteral("/student/practice/referral-info"), FakeReply::json(StudentFixtures::referralInfo()));
        env.server.on("GET", QStringLiteral("/student/practice/summary"), FakeReply::json(StudentFixtures::summary()));
        env.server.on("GET", QStringLiteral("/student/practice/conversion-status"), FakeReply::json(Json::object()));
        StudentPracticeScreen* screen = nullptr;
        VelmoraApp window(env.services(), [&](ServiceRegistry& s) {
            screen = new StudentPracticeScreen(s);
            return screen;
        });
        window.resize(1100, 800);
        window.show();
        QVERIFY(waitUntil([&] { return screen && !screen->state().loading() && screen->tabs(); }));
        QTabWidget* tabs = screen->tabs();
        QCOMPARE(tabs->tabText(3), QStringLiteral("PG Mocks"));
        QVERIFY(!screen->findChild<PgEntranceMockHubView*>());
        tabs->setCurrentIndex(3);
        PgEntranceMockHubView* mocks = nullptr;
        QVERIFY(waitUntil([&] { return (mocks = screen->findChild<PgEntranceMockHubView*>()) != nullptr; }));
        mocks->findChildren<QPushButton*>(QStringLiteral("startTest")).first()->click();
        QVERIFY(mocks->activePaper());

        tabs->setCurrentIndex(4);
        QVERIFY(waitUntil([&] { return screen->findChild<StudentKnowledgeGamesHubView*>() != nullptr; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!screen->findChild<PgEntranceMockHubView*>());

        tabs->setCurrentIndex(3);
        QVERIFY(waitUntil([&] { return (mocks = screen->findChild<PgEntranceMockHubView*>()) != nullptr; }));
        QVERIFY(!mocks->activePaper());
    }
};

QTEST_MAIN(StudentHubTabsTest)
#include "student_hub_tabs_test.moc"
