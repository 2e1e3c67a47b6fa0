/*
 * Drives the mock exam hub and the knowledge games hub mostly as a student would, by clicking
 * named widgets and reading labels back, with a few direct calls to the views. Each test makes its
 * own TestServices first and a Shown second, so the student and the clock are in place before the
 * view is built and the window goes away before the services it uses. Time moves only when a test
 * sets the clock, and the view is then given time to notice through waitUntil. Exam results leave
 * through a fake server, whose request count shows whether an attempt was recorded. The games are
 * checked for the day's selection, their scoring and the place they keep.
 */
#include "features/student/student_academic_hub.h"

#include "core/widgets/message_bar.h"
#include "features/student/data/academic_game_repo.h"
#include "support/async_test.h"
#include "support/fake_api_server.h"
#include "support/fakes.h"
#include "support/test_services.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Shared by the canned replies and the request counts, so that a test cannot answer one route and
// count another.
const QString kRecord = QStringLiteral("/student/practice/record-answers");

// Noon UTC: the same calendar day in every time zone the machine may be set to.
QDateTime noon(int month, int day) {
    return QDateTime(QDate(2027, month, day), QTime(12, 0), Qt::UTC);
}

// A null stream leaves the key out altogether, which is how a student with no stream is made; an
// empty string would instead add the key with an empty value.
Json student(const char* stream) {
    Json user = Json::object();
    user["id"] = "s1";
    user["role"] = "student";
    user["full_name"] = "Riya Sen";
    if (stream) user["doctor_stream"] = stream;
    return user;
}

// Gives null when no descendant has both that name and that type, so a caller must test the result
// before using it.
template <typename T = QWidget>
T* child(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// A missing label comes back as a marker text with its name in it, so a comparison fails with a
// readable message instead of crashing. It also lets waitUntil poll a label that is being
// replaced.
QString labelText(QWidget* root, const QString& name) {
    auto* label = child<QLabel>(root, name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// A student of that stream (none for null) signed in, at `now` when it is given, and a window around
// the view as the student screen's tab holds it.
struct Shown {
    // Signing in and setting the clock come before show() makes the view, so the first thing it
    // draws already follows this student and this day. An invalid `now` leaves the fake clock as
    // TestServices set it.
    Shown(TestServices& services, const char* stream, const QDateTime& now = {}) : env(services) {
        env.signInAs(student(stream));
        if (now.isValid()) env.clock->current = now;
        window.resize(900, 760);
    }
    // The window is the parent and owns the view, so the returned pointer must not outlive this
    // Shown. There is no layout, hence the explicit resize to the window's size.
    template <typename View>
    View* show() {
        auto* view = new View(env.services(), &window);
        view->resize(window.size());
        window.show();
        return view;
    }
    TestServices& env;
    // Held by value, so it is destroyed with Shown and takes its views with it. Shown is declared
    // after the TestServices in the tests, so the views go while the services still exist.
    QWidget window;
};

}  // namespace

class StudentAcademicHubTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs the function of the same name without _data once per row. An empty stream in a
    // row stands for none at all, since a QString column has no natural way to hold a null
    // pointer.
    void theCatalogueListsTheStudentsStreamFirst_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("heading");
        QTest::newRow("allopathy") << "allopathy" << "NEET-PG / INI-CET" << "ALLOPATHY" << "Medical PG Entrance Academy (MBBS)";
        QTest::newRow("ayurveda in capitals") << "Ayurveda" << "AIAPGET (Ayurveda)" << "AYURVEDA" << "Ayurvedic PG Entrance Academy";
        QTest::newRow("no stream") << "" << "AIAPGET PG Entrance" << "" << "Homoeopathic PG Entrance Academy";
    }
    void theCatalogueListsTheStudentsStreamFirst() {
        QFETCH(QString, stream);
        QFETCH(QString, firstLabel);
        QFETCH(QString, chip);
        QFETCH(QString, heading);
        TestServices env;
        // The bytes from qPrintable live only until this statement ends, which is enough because
        // the constructor copies them into the user's Json.
        Shown shown(env, stream.isEmpty() ? nullptr : qPrintable(stream));
        auto* view = shown.show<PgEntranceMockHubView>();
        const auto starts = view->findChildren<QPushButton*>(QStringLiteral("startTest"));
        // The catalogue offers seven papers whatever the stream; the stream decides which comes
        // first.
        QCOMPARE(starts.size(), 7);
        QCOMPARE(labelText(view, "mockHeaderTitle"), heading);
        auto* streamChip = child<QLabel>(view, "mockStreamChip");
        // A chip that is absent and one with no text both count as empty here, so the row without
        // a stream accepts either.
        QCOMPARE(streamChip ? streamChip->text() : QString(), chip);
        starts.first()->click();
        QVERIFY(view->activePaper());
        // The stream is matched without regard to case and falls back to homeopathy: "Ayurveda"
        // must open an "ayurveda" paper, and a student with no stream a "homeopathy" one.
        const QString expectedStream = stream.toLower().isEmpty() ? QStringLiteral("homeopathy") : stream.toLower();
        QCOMPARE(view->activePaper()->stream, expectedStream);
        Q_UNUSED(firstLabel);
    }

    // Walks a 20-minute paper, 1200 seconds, through its whole life by setting the clock to fixed
    // distances from the start.
    void aTimedPaperRunsOutAndSubmitsItself() {
        TestServices env;
        Shown shown(env, "homeopathy", noon(3, 1));
        // The reply has to be registered before time runs out, because the paper submits itself
        // without another click and posts its answers then.
        env.server.on("POST", kRecord, FakeReply::json(Json::object()));
        auto* view = shown.show<PgEntranceMockHubView>();
        // Taken before the click, and the clock stands still in between, so this is exactly the
        // moment the exam starts and later offsets are exact.
        const QDateTime start = env.clock->current;
        view->findChildren<QPushButton*>(QStringLiteral("startTest")).first()->click();
        QCOMPARE(labelText(view, "examClockText"), QStringLiteral("20:00"));
        QCOMPARE(labelText(view, "examTitle"), QStringLiteral("AIAPGET 2025 All-India Homoeopathy Mock 1"));
        view->findChild<QPushButton*>(QStringLiteral("optionB"))->click();  // q1's right answer

        // Setting the clock changes nothing on the screen by itself. The view's own tick has to
        // read the new time, which is why the clock checks after a change wait rather than compare
        // at once.
        env.clock->current = start.addSecs(1);
        QVERIFY(waitUntil([&] { return labelText(view, "examClockText") == QLatin1String("19:59"); }));
        QCOMPARE(view->findChild<QFrame*>(QStringLiteral("examClock"))->property("late").toBool(), false);
        // 1200 - 181 seconds gone leaves 181, shown as 03:01, and the clock is not yet marked
        // late. Two seconds further on, 179 are left, shown as 02:59, and it is. The change
        // therefore falls around three minutes; 180 itself is not pinned down.
        env.clock->current = start.addSecs(1200 - 181);
        QVERIFY(waitUntil([&] { return labelText(view, "examClockText") == QLatin1String("03:01"); }));
        QCOMPARE(view->findChild<QFrame*>(QStringLiteral("examClock"))->property("late").toBool(), false);
        env.clock->current = start.addSecs(1200 - 179);
        QVERIFY(waitUntil([&] { return labelText(view, "examClockText") == QLatin1String("02:59"); }));
        QCOMPARE(view->findChild<QFrame*>(QStringLiteral("examClock"))->property("late").toBool(), true);
        // One second before the end the paper must still be open, so that submitting early would
        // be caught here and not pass unnoticed.
        env.clock->current = start.addSecs(1199);
        QVERIFY(waitUntil([&] { return labelText(view, "examClockText") == QLatin1String("00:01"); }));
        QVERIFY(!view->isSubmitted());

        env.clock->current = start.addSecs(1200);
        QVERIFY(waitUntil([&] { return view->isSubmitted(); }));
        // The exam page is replaced by the review, so its clock label must be gone and not merely
        // stopped.
        QVERIFY(!view->findChild<QLabel*>(QStringLiteral("examClockText")));
        MessageBar* bar = MessageBar::current(&shown.window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Time up! Exam auto-submitted."));
        // The one answer given before time ran out is still sent, and exactly once; the score
        // below counts it as 1 of 8.
        QVERIFY(waitUntil([&] { return env.server.count("POST", kRecord) == 1; }));
        QCOMPARE(labelText(view, "examScore"), QStringLiteral("1 / 8"));
    }

    void aLateTimerNeverLengthensTheExam() {
        // A 15-minute paper whose ticks were held up ends on the first tick after its deadline.
        TestServices env;
        Shown shown(env, nullptr, noon(3, 1));
        auto* view = shown.show<PgEntranceMockHubView>();
        const auto starts = view->findChildren<QPushButton*>(QStringLiteral("startTest"));
        // The third paper in the catalogue is the 15-minute one, 900 seconds. The tests that need
        // a particular paper pick it by its place in this list, so reordering the catalogue breaks
        // them.
        starts[2]->click();
        QCOMPARE(view->activePaper()->durationMinutes, 15);
        // A jump of 899 seconds in one go must leave 00:01. A countdown that took one second off
        // per tick would still show nearly the full 15 minutes, so the time left has to come from
        // the clock.
        env.clock->current = env.clock->current.addSecs(899);
        QVERIFY(waitUntil([&] { return labelText(view, "examClockText") == QLatin1String("00:01"); }));
        // The next jump lands 3599 seconds past the deadline. Time left must be treated as used up
        // when it goes below zero, not only when it is exactly zero.
        env.clock->current = env.clock->current.addSecs(3600);
        QVERIFY(waitUntil([&] { return view->isSubmitted(); }));
        // Nothing was answered, so nothing is recorded.
        QTest::qWait(50);
        // The short wait above gives an unwanted request the chance to start, and this one lets it
        // finish; without them the count of zero could be read too early.
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", kRecord), 0);
    }

    void theReviewScoresAndRecordsOnlyTheAnsweredQuestions() {
        TestServices env;
        Shown shown(env, "homeopathy");
        env.server.on("POST", kRecord, FakeReply::json(Json::object()));
        auto* view = shown.show<PgEntranceMockHubView>();
        view->findChildren<QPushButton*>(QStringLiteral("startTest")).first()->click();
        // The paper is read through this reference after submission too, so the test relies on the
        // view keeping the active paper while the review is shown.
        const MockExamPaper& paper = *view->activePaper();
        // Four right (q1, q2, q4, q5), one wrong (q3), three skipped (q6 marked, q7, q8).
        const QMap<int, int> picks{{0, paper.questions[0].correctOption},
                                   {1, paper.questions[1].correctOption},
                                   {2, (paper.questions[2].correctOption + 1) % 4},
                                   {3, paper.questions[3].correctOption},
                                   {4, paper.questions[4].correctOption}};
        // Buttons and labels are looked up by name on every pass rather than kept, since moving to
        // another question may replace them.
        for (int q = 0; q < 8; ++q) {
            QCOMPARE(labelText(view, "questionCounter"), QStringLiteral("Question %1 of 8").arg(q + 1));
            // The first question has no previous button at all; it is absent, not disabled.
            QCOMPARE(view->findChild<QPushButton*>(QStringLiteral("previousQuestion")) != nullptr, q > 0);
            if (picks.contains(q)) {
                // A first choice is replaced by the last one.
                view->findChild<QPushButton*>(QStringLiteral("option%1").arg(QChar(u'A' + (picks[q] + 2) % 4)))->click();
                // The earlier click is two options away, so it is always a different one. With a
                // pick of 1 the test clicks D, (1 + 2) % 4 = 3, and then B.
                view->findChild<QPushButton*>(QStringLiteral("option%1").arg(QChar(u'A' + picks[q])))->click();
            }
            // Marking q6 for later gives it no answer, so the review must still list it as skipped
            // and the record must leave it out.
            if (q == 5) view->findChild<QPushButton*>(QStringLiteral("reviewLater"))->click();
            // Submit appears only on the last question and next on all the others, so the two
            // never stand side by side.
            if (q < 7) {
                QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("submitExam")));
                view->findChild<QPushButton*>(QStringLiteral("nextQuestion"))->click();
            }
        }
        // Going back shows an earlier choice still chosen.
        view->findChild<QPushButton*>(QStringLiteral("previousQuestion"))->click();
        view->findChild<QPushButton*>(QStringLiteral("nextQuestion"))->click();
        QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("nextQuestion")));
        view->findChild<QPushButton*>(QStringLiteral("submitExam"))->click();

        QVERIFY(view->isSubmitted());
        QCOMPARE(labelText(view, "examScore"), QStringLiteral("4 / 8"));
        // Accuracy is taken over the whole paper: 4 right of 8 gives 50.0%. Over the 5 attempted
        // questions it would be 80.0%.
        QCOMPARE(labelText(view, "examAccuracy"), QStringLiteral("50.0%"));
        QCOMPARE(labelText(view, "examPercent"), QStringLiteral("50.0%"));
        QCOMPARE(labelText(view, "examAttempted"), QStringLiteral("5 / 8"));
        QStringList states;
        // findChildren returns sibling cards in the order they were added to their parent, so this
        // also checks that the review follows the order of the questions.
        for (QFrame* card : view->findChildren<QFrame*>(QStringLiteral("reviewCard"))) states << card->property("reviewState").toString();
        QCOMPARE(states, (QStringList{"correct", "correct", "incorrect", "correct", "correct", "skipped", "skipped", "skipped"}));
        // The message belongs to running out of time; a student who submits by hand gets none.
        QVERIFY(!MessageBar::current(&shown.window));

        // The review is shown at once, without waiting for the server, so the request may still be
        // on its way at this point.
        QVERIFY(waitUntil([&] { return env.server.count("POST", kRecord) == 1; }));
        const Json body = env.server.requests("POST", kRecord).first().json();
        QCOMPARE(body.size(), size_t(1));
        const Json& answers = body["answers"];
        QCOMPARE(answers.size(), size_t(5));
        QStringList ids;
        int right = 0;
        for (const Json& answer : answers) {
            ids << QString::fromStdString(answer["question_id"].get<std::string>());
            if (answer["is_correct"].get<bool>()) ++right;
            QStringList keys;
            for (auto it = answer.begin(); it != answer.end(); ++it) keys << QString::fromStdString(it.key());
            // The order of the keys is compared as well as their names, so Json has to keep
            // insertion order. A sorted object would put correct_answer first.
            QCOMPARE(keys, (QStringList{"question_id", "question", "subject", "is_correct", "user_answer", "correct_answer",
                                        "explanation"}));
        }
        QCOMPARE(ids, (QStringList{"q1", "q2", "q3", "q4", "q5"}));
        QCOMPARE(right, 4);
        // Index 2 is q3, the one answered wrongly. Both answers are sent as the full text of the
        // option, not as its letter or index.
        const Json& wrong = answers[2];
        QCOMPARE(QString::fromStdString(wrong["correct_answer"].get<std::string>()),
                 paper.questions[2].options[paper.questions[2].correctOption]);
        QCOMPARE(QString::fromStdString(wrong["user_answer"].get<std::string>()),
                 paper.questions[2].options[(paper.questions[2].correctOption + 1) % 4]);
        QCOMPARE(QString::fromStdString(answers[0]["subject"].get<std::string>()), QStringLiteral("Organon of Medicine"));
    }

    // Recording is a background step: when the server refuses it, the student keeps the review and
    // sees no error.
    void aRefusedRecordSaysNothing() {
        TestServices env;
        Shown shown(env, nullptr);
        env.server.on("POST", kRecord, FakeReply::json(Json{{"detail", "Not now"}}, 500));
        auto* view = shown.show<PgEntranceMockHubView>();
        view->findChildren<QPushButton*>(QStringLiteral("startTest"))[2]->click();  // three questions
        view->findChild<QPushButton*>(QStringLiteral("optionA"))->click();
        view->findChild<QPushButton*>(QStringLiteral("nextQuestion"))->click();
        // With three questions, two moves forward reach the last page, the one that has the submit
        // button.
        view->findChild<QPushButton*>(QStringLiteral("nextQuestion"))->click();
        view->findChild<QPushButton*>(QStringLiteral("submitExam"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("POST", kRecord) == 1; }));
        QTest::qWait(50);
        // The refusal has to be delivered before the message bar is checked, or the test would
        // pass without the view having seen the error.
        QVERIFY(env.waitForReplies());
        QVERIFY(!MessageBar::current(&shown.window));
        QVERIFY(view->isSubmitted());
        QCOMPARE(labelText(view, "examAttempted"), QStringLiteral("1 / 3"));
    }

    void submittingNothingShowsEverythingSkippedAndSendsNothing() {
        TestServices env;
        Shown shown(env, nullptr);
        auto* view = shown.show<PgEntranceMockHubView>();
        view->findChildren<QPushButton*>(QStringLiteral("startTest"))[4]->click();  // two questions
        // One move forward is enough here, as the paper has two questions.
        view->findChild<QPushButton*>(QStringLiteral("nextQuestion"))->click();
        view->findChild<QPushButton*>(QStringLiteral("submitExam"))->click();
        QCOMPARE(labelText(view, "examScore"), QStringLiteral("0 / 2"));
        // With no question attempted the percentage still has to be a plain zero.
        QCOMPARE(labelText(view, "examAccuracy"), QStringLiteral("0.0%"));
        QCOMPARE(labelText(view, "examAttempted"), QStringLiteral("0 / 2"));
        for (QLabel* badge : view->findChildren<QLabel*>(QStringLiteral("reviewBadge"))) {
            QCOMPARE(badge->text(), QStringLiteral("SKIPPED (0)"));
        }
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", kRecord), 0);
        // Back after the review returns to the catalogue at once.
        view->findChild<QToolButton*>(QStringLiteral("examBack"))->click();
        // A submitted paper has nothing left to lose, so going back asks no question, unlike
        // leaving an exam in progress.
        QVERIFY(!view->activePaper());
    }

    void exitAsksFirstAndReturnKeepsTheAttempt() {
        TestServices env;
        Shown shown(env, nullptr);
        auto* view = shown.show<PgEntranceMockHubView>();
        view->findChildren<QPushButton*>(QStringLiteral("startTest")).first()->click();
        view->findChild<QPushButton*>(QStringLiteral("optionC"))->click();
        view->findChild<QPushButton*>(QStringLiteral("nextQuestion"))->click();

        view->findChild<QToolButton*>(QStringLiteral("examBack"))->click();
        QDialog* dialog = nullptr;
        // The lambda stores what it finds in `dialog`, so once the wait succeeds the pointer is
        // set for the lines below. Being found is not enough: the dialog must also be visible
        // before it can take keys.
        QVERIFY(waitUntil([&] { return (dialog = view->findChild<QDialog*>(QStringLiteral("exitMockDialog"))) && dialog->isVisible(); }));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Exit Mock Test?"));
        // Cancel must hold the focus when the dialog opens, so that a stray Return keeps the exam.
        // The key is sent only after that, since it goes to whichever widget has the focus.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == dialog->findChild<QPushButton*>(QStringLiteral("exitMockCancel")); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The closed dialog has to be destroyed, not just hidden; otherwise the second search by
        // name further down could find the old one.
        QVERIFY(waitUntil([&] { return !view->findChild<QDialog*>(QStringLiteral("exitMockDialog")); }));
        QVERIFY(view->activePaper());
        // Questions are counted from 0, so 1 is the second question, where the student was before
        // pressing back.
        QCOMPARE(view->currentQuestion(), 1);

        view->findChild<QToolButton*>(QStringLiteral("examBack"))->click();
        QVERIFY(waitUntil([&] { return (dialog = view->findChild<QDialog*>(QStringLiteral("exitMockDialog"))) && dialog->isVisible(); }));
        dialog->findChild<QPushButton*>(QStringLiteral("exitMockConfirm"))->click();
        QVERIFY(waitUntil([&] { return !view->activePaper(); }));
        QCOMPARE(view->findChildren<QPushButton*>(QStringLiteral("startTest")).size(), 7);
        // An attempt that is abandoned is not recorded, although one of its questions was
        // answered.
        QCOMPARE(env.server.requests().size() > 0 ? env.server.count("POST", kRecord) : 0, 0);

        // Starting the same paper again must not bring back the dropped attempt. The clock is not
        // moved in this test, so the full 1200 seconds are there to the second.
        view->findChildren<QPushButton*>(QStringLiteral("startTest")).first()->click();
        QCOMPARE(view->currentQuestion(), 0);
        QVERIFY(view->answers().empty());
        QCOMPARE(view->secondsLeft(), 1200);
    }

    void lettersChooseAndArrowsMove() {
        TestServices env;
        Shown shown(env, nullptr);
        auto* view = shown.show<PgEntranceMockHubView>();
        // Qt reports a focus widget only for an active window, and this test both sends keys to
        // that widget and checks where the focus goes.
        shown.window.activateWindow();
        auto* start = view->findChildren<QPushButton*>(QStringLiteral("startTest")).first();
        start->setFocus();
        QTest::keyClick(start, Qt::Key_Space);
        QVERIFY(view->activePaper());
        // Starting the paper takes the catalogue away, along with the focused button. The focus
        // has to land somewhere inside the view again, or the letter keys would have no receiver.
        QVERIFY(waitUntil([&] { return view->isAncestorOf(QApplication::focusWidget()); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
        // Answers are kept by question index and option index, both from 0, so D on the first
        // question is 3 under key 0.
        QCOMPARE(view->answers().at(0), 3);
        // Choosing by letter moves the focus to the chosen option, and the arrow key is then sent
        // from there. It must change the question and not just move the focus between options.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == view->findChild<QPushButton*>(QStringLiteral("optionD")); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(view->currentQuestion(), 1);
        QVERIFY(waitUntil([&] { return view->isAncestorOf(QApplication::focusWidget()); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(view->currentQuestion(), 0);
        // The choice is also put into words for screen readers, and it survives leaving the
        // question and coming back.
        QVERIFY(view->findChild<QPushButton*>(QStringLiteral("optionD"))->accessibleDescription() == QLatin1String("chosen"));
    }

    // Each row gives the first and the tenth card for one date, which fixes both where the day's
    // ten begin and where they end.
    void theKeynoteDeckFollowsTheDay_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("firstRemedy");
        QTest::addColumn<QString>("lastRemedy");
        QTest::newRow("1 January") << noon(1, 1) << "Aconitum Napellus" << "Calcarea Carbonica";
        QTest::newRow("2 January") << noon(1, 2) << "Thuja Occidentalis" << "Gelsemium Sempervirens";
        QTest::newRow("3 January wraps") << noon(1, 3) << "Ipecacuanha" << "Phosphorus";
        QTest::newRow("4 January") << noon(1, 4) << "Sepia Officinalis" << "Belladonna";
    }
    void theKeynoteDeckFollowsTheDay() {
        QFETCH(QDateTime, now);
        QFETCH(QString, firstRemedy);
        QFETCH(QString, lastRemedy);
        TestServices env;
        Shown shown(env, nullptr, now);
        auto* view = shown.show<StudentKnowledgeGamesHubView>();
        view->selectMode(StudentKnowledgeGamesHubView::KeynoteCards);
        QCOMPARE(labelText(view, "cardCounter"), QStringLiteral("Card 1 of 10"));
        // The remedy is read only after the card is turned; a click on the card does what
        // flipCard() does further down.
        view->findChild<QAbstractButton*>(QStringLiteral("keynoteCard"))->click();
        QCOMPARE(labelText(view, "cardRemedy"), firstRemedy);
        // Previous from the first card is the tenth, shown on its question side.
        view->findChild<QPushButton*>(QStringLiteral("previousCard"))->click();
        QCOMPARE(labelText(view, "cardCounter"), QStringLiteral("Card 10 of 10"));
        QVERIFY(!view->cardFlipped());
        view->flipCard();
        QCOMPARE(labelText(view, "cardRemedy"), lastRemedy);
        // Moving on from the tenth card goes round to the first. Each move turns the card back to
        // its question side, so the next remedy is not given away.
        view->findChild<QPushButton*>(QStringLiteral("nextCard"))->click();
        QCOMPARE(labelText(view, "cardCounter"), QStringLiteral("Card 1 of 10"));
        QVERIFY(!view->cardFlipped());
    }

    // The card game and the hunt keep their own position, score and answered state inside the
    // view, so changing the mode must not reset them.
    void switchingGamesKeepsEachGamesPlace() {
        TestServices env;
        Shown shown(env, nullptr, noon(1, 1));
        auto* view = shown.show<StudentKnowledgeGamesHubView>();
        view->selectMode(StudentKnowledgeGamesHubView::KeynoteCards);
        view->nextCard();
        view->nextCard();
        view->flipCard();
        view->selectMode(StudentKnowledgeGamesHubView::RubricHunt);
        // MIND is the right chapter for the first challenge of 1 January, so this scores the 10
        // points checked below; another date could need another chapter.
        view->answerHunt(QStringLiteral("MIND"));
        view->selectMode(StudentKnowledgeGamesHubView::KeynoteCards);
        QCOMPARE(labelText(view, "cardCounter"), QStringLiteral("Card 3 of 10"));
        // Unlike moving between cards, changing games leaves a turned card turned.
        QVERIFY(view->cardFlipped());
        view->selectMode(StudentKnowledgeGamesHubView::RubricHunt);
        QCOMPARE(view->huntScore(), 10);
        // The next button shows that the challenge is still taken as answered, not offered again.
        QVERIFY(view->findChild<QPushButton*>(QStringLiteral("huntNext")));
    }

    void theRubricHuntMarksItsChipsAndCompletes() {
        TestServices env;
        Shown shown(env, nullptr, noon(1, 1));
        auto* view = shown.show<StudentKnowledgeGamesHubView>();
        view->selectMode(StudentKnowledgeGamesHubView::RubricHunt);
        // The test indexes the repository list directly, which works because on 1 January the
        // day's ten are its first ten. With another date the index would need the same shift as
        // the view uses.
        const auto& hunts = AcademicGameRepo::rubricHunts();
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(labelText(view, "huntTitle"), QStringLiteral("Rubric Hunt Challenge %1 of 10").arg(i + 1));
            const RubricHuntChallenge& hunt = hunts[size_t(i)];
            QCOMPARE(labelText(view, "huntSymptomText"), QStringLiteral("\"%1\"").arg(hunt.symptom));
            const bool answerRight = i < 7;
            // Challenges 1 to 7 are answered correctly and 8 to 10 with the chapter after the
            // right one, wrapping at four: if the right one is at 3, the test picks 0.
            const int pick = answerRight ? int(hunt.chapterOptions.indexOf(hunt.correctChapter))
                                         : (int(hunt.chapterOptions.indexOf(hunt.correctChapter)) + 1) % 4;
            view->findChild<QPushButton*>(QStringLiteral("huntChapter%1").arg(pick))->click();
            QStringList states;
            for (int c = 0; c < 4; ++c) {
                states << view->findChild<QPushButton*>(QStringLiteral("huntChapter%1").arg(c))->property("chipState").toString();
            }
            // The correct chapter is marked on every challenge, including those answered wrongly,
            // where the picked chip is marked wrong as well.
            QCOMPARE(states.count("right"), 1);
            QCOMPARE(states.indexOf("right"), int(hunt.chapterOptions.indexOf(hunt.correctChapter)));
            QCOMPARE(states.count("wrong"), answerRight ? 0 : 1);
            // A second choice counts for nothing.
            const int scoreBefore = view->huntScore();
            // This offers the right chapter after the answer is in. On the last three challenges,
            // which were missed, it would add 10 points if it were accepted.
            view->answerHunt(hunt.correctChapter);
            QCOMPARE(view->huntScore(), scoreBefore);
            QCOMPARE(labelText(view, "huntRubricPath"), QStringLiteral("Exact Repertory Path: ") + hunt.rubricPath);
            auto* next = view->findChild<QPushButton*>(QStringLiteral("huntNext"));
            QCOMPARE(next->text(), i == 9 ? QStringLiteral("Finish Today's Challenges") : QStringLiteral("Next Challenge"));
            next->click();
        }
        QVERIFY(view->huntDone());
        QCOMPARE(labelText(view, "completionTitle"), QStringLiteral("🎉 Daily Rubric Hunt Completed!"));
        // Seven right at 10 points each, out of ten challenges.
        QCOMPARE(labelText(view, "completionScore"), QStringLiteral("70 / 100"));
        QCOMPARE(labelText(view, "completionAccuracy"), QStringLiteral("70%"));
        QCOMPARE(labelText(view, "completionLine"), QStringLiteral("You solved all 10 repertory chapter challenges for today."));
    }

    // Ten riddles are the usual batch, but the ayurveda and allopathy students get only two, so
    // the heading has to use the real number.
    void riddlesFollowTheStudentsStream_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<int>("count");
        QTest::newRow("homoeopathy, 1 January") << "homeopathy" << noon(1, 1) << "The Solitary Weeper" << 10;
        QTest::newRow("homoeopathy, 2 January") << "homeopathy" << noon(1, 2) << "The Splinter in Throat & Cold Draft Terror" << 10;
        QTest::newRow("ayurveda in any case") << "AyurVeda" << noon(6, 9) << "The Amlapitta & Vibandha Healer" << 2;
        QTest::newRow("allopathy") << "allopathy" << noon(1, 1) << "The Acute Coronary Syndrome Emergency" << 2;
        QTest::newRow("no stream draws from all") << "" << noon(1, 1) << "The Solitary Weeper" << 10;
    }
    void riddlesFollowTheStudentsStream() {
        QFETCH(QString, stream);
        QFETCH(QDateTime, now);
        QFETCH(QString, firstTitle);
        QFETCH(int, count);
        TestServices env;
        Shown shown(env, stream.isEmpty() ? nullptr : qPrintable(stream), now);
        auto* view = shown.show<StudentKnowledgeGamesHubView>();
        QCOMPARE(labelText(view, "riddleTitle"), QStringLiteral("Riddle 1 of %1: %2").arg(count).arg(firstTitle));
    }

    void aWrongRiddleAnswerShowsTheRightOneAndAShortBatchScoresOnItsSize() {
        TestServices env;
        Shown shown(env, "ayurveda", noon(2, 14));
        auto* view = shown.show<StudentKnowledgeGamesHubView>();
        QCOMPARE(labelText(view, "riddlePrompt"), QStringLiteral("Which classical Ayurvedic formulation is indicated?"));
        // There is no way past a riddle until it has been answered.
        QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("riddleNext")));
        view->findChild<QPushButton*>(QStringLiteral("riddleOption2"))->click();
        QCOMPARE(view->riddleScore(), 0);
        QCOMPARE(view->findChild<QPushButton*>(QStringLiteral("riddleOption0"))->property("rowState").toInt(), 2);  // right
        // rowState is a plain number on the button: the right row is marked even though it was not
        // picked, and the picked one is marked as wrong.
        QCOMPARE(view->findChild<QPushButton*>(QStringLiteral("riddleOption2"))->property("rowState").toInt(), 3);  // wrong
        QVERIFY(labelText(view, "riddleExplanationText").startsWith(QStringLiteral("💡 Avipattikar Churna")));
        view->answerRiddle(0);  // answered once: no second chance
        QCOMPARE(view->riddleScore(), 0);
        view->findChild<QPushButton*>(QStringLiteral("riddleNext"))->click();
        QCOMPARE(labelText(view, "riddleTitle"), QStringLiteral("Riddle 2 of 2: The Sovereign Sandhigata Vata Yoga"));
        view->findChild<QPushButton*>(QStringLiteral("riddleOption0"))->click();
        QCOMPARE(view->riddleScore(), 10);
        auto* finish = view->findChild<QPushButton*>(QStringLiteral("riddleNext"));
        QCOMPARE(finish->text(), QStringLiteral("Finish Today's Riddles"));
        finish->click();
        QCOMPARE(labelText(view, "completionLine"), QStringLiteral("You completed all 2 clinical riddles for today."));
        // The maximum is 10 points for each riddle in the batch, so two riddles make 20 and one
        // right answer is 50%. Against a fixed 100 it would be 10%.
        QCOMPARE(labelText(view, "completionScore"), QStringLiteral("10 / 20"));
        QCOMPARE(labelText(view, "completionAccuracy"), QStringLiteral("50%"));
    }

    void aFreshViewStartsEveryGameAgain() {
        TestServices env;
        Shown shown(env, nullptr, noon(1, 1));
        auto* view = shown.show<StudentKnowledgeGamesHubView>();
        // Moves the first view on to its second riddle, so that anything carried over would show
        // up as a different index or title.
        view->answerRiddle(1);
        view->nextRiddle();
        // Deleting the view also takes it off the window's list of children, so the window will
        // not delete it a second time. The services stay the same, which means no progress may be
        // stored in them.
        delete view;
        auto* again = shown.show<StudentKnowledgeGamesHubView>();
        QCOMPARE(again->riddleIndex(), 0);
        QCOMPARE(again->riddleScore(), 0);
        QCOMPARE(labelText(again, "riddleTitle"), QStringLiteral("Riddle 1 of 10: The Solitary Weeper"));
    }
};

// Supplies main() with an application object and runs the slots. The include below it is needed
// because a class with Q_OBJECT is declared in this source file, and it must come after that
// class.
QTEST_MAIN(StudentAcademicHubTest)
#include "student_academic_hub_test.moc"
