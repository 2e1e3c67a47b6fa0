// The student screen's PG Mocks and Games & Quizzes tabs: each page lives only while its tab is
// shown, so leaving the tab drops an attempt or a game and coming back starts afresh.

#include "features/student/student_practice_screen.h"

#include "features/student/student_academic_hub.h"
#include "features/student/student_test_helpers.h"
#include "support/async_test.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

class StudentHubTabsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks from the mocks tab to the games tab and back, checking after each switch which page
    // objects exist.
    void leavingTheMockTabDropsTheAttempt() {
        student_test::StudentWindow window;
        student_test::serveLoads(window.env.server, {.history = StudentFixtures::history(),
                                                     .referral = StudentFixtures::referralInfo(),
                                                     .summary = FakeReply::json(StudentFixtures::summary())});
        StudentPracticeScreen* screen = window.show(1100);
        QVERIFY(waitUntil([&] { return screen && !screen->state().loading() && screen->tabs(); }));
        QTabWidget* tabs = screen->tabs();
        // Pins index 3 to the mocks tab, since the switches below go by number.
        QCOMPARE(tabs->tabText(3), QStringLiteral("PG Mocks"));
        QVERIFY(!screen->findChild<PgEntranceMockHubView*>());
        tabs->setCurrentIndex(3);
        PgEntranceMockHubView* mocks = nullptr;
        QVERIFY(waitUntil([&] { return (mocks = screen->findChild<PgEntranceMockHubView*>()) != nullptr; }));
        mocks->findChildren<QPushButton*>(QStringLiteral("startTest")).first()->click();
        QVERIFY(mocks->activePaper());

        tabs->setCurrentIndex(4);
        QVERIFY(waitUntil([&] { return screen->findChild<StudentKnowledgeGamesHubView*>() != nullptr; }));
        // A page released with deleteLater stays findable until its deferred delete is delivered,
        // so delivery is forced before checking that it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!screen->findChild<PgEntranceMockHubView*>());

        tabs->setCurrentIndex(3);
        // The pointer from the first visit is dead by now, so it is assigned again from the new
        // page before use.
        QVERIFY(waitUntil([&] { return (mocks = screen->findChild<PgEntranceMockHubView*>()) != nullptr; }));
        // The first page had an active paper after its start button was clicked. None here means
        // the attempt was not carried over to the new page.
        QVERIFY(!mocks->activePaper());
    }
};

QTEST_MAIN(StudentHubTabsTest)
#include "student_hub_tabs_test.moc"
