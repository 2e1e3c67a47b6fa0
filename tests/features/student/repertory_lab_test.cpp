// The student's repertory lab against the loopback server: the default author and the author
// query, the author sheet opened once, chapters (also none), browse with its path and filter, the
// lab's back steps, the typed search and its chips, the tray across browse and search with its
// weights kept per student, the ranking and a ranked remedy adopted into the prescription.

#include "features/student/student_practice_screen.h"

#include "core/platform/platform_services.h"
#include "core/storage/preference_store.h"
#include "features/student/data/student_practice_repository.h"
#include "features/student/presentation/prescription_dialog.h"
#include "features/student/presentation/repertory_lab_tab.h"
#include "features/student/student_test_helpers.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Paths given to the test server are written plainly and without a query: "/chapters" also counts
// requests that carried an author, and "HEAD PAIN" keeps its space. The target of a recorded
// request is the raw text instead, with its query and percent signs, so encoding is checked there.
const QString kBase = QStringLiteral("/student/practice/repertory");

// Because the dumped texts are compared, the number 12 and the string "12" are different, which
// matters for the ids sent to the ranking.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

// The id is Json and not text because the server may send a number or a string, and both forms are
// used below. The defaults describe a rubric without sub-rubrics in the MIND chapter; a test sets
// only what it needs to differ.
Json rubric(const Json& id, const char* text, int children = 0, int remedies = 5, const char* chapter = "MIND") {
    return {{"id", id}, {"full_text", text}, {"name", text}, {"chapter", chapter}, {"child_count", children}, {"remedy_count", remedies}};
}

// The order and the figures matter to the tests. ALL stands second, so choosing it by default
// shows that it was preferred to the first. 40900 and 1001 show the shortened counts 40.9k and
// 1.0k, and the id with a space and an ampersand needs encoding.
Json authors() {
    return Json::array({Json{{"id", "KENT"}, {"display_name", "J. T. Kent"}, {"rubrics_count", 40900}, {"repertory_title", "Repertory"}},
                        Json{{"id", "ALL"}, {"display_name", "Every author"}, {"rubrics_count", 54129}},
                        Json{{"id", "BOER & CO"}, {"display_name", "Boericke"}, {"rubrics_count", 1001}}});
}

// The constructor only prepares the replies; the window is not shown until open(). A test can
// therefore replace a reply in between and have the first load use it. The replies form a small
// tree: MIND holds r-a, r-a holds r-b, and r-b holds r-d.
struct Lab : student_test::StudentWindow {
    // Without the screen's reload; the debounce is driven by the tests.
    explicit Lab(Json user = fixtures::student()) : StudentWindow(user) {
        student_test::serveLoads(env.server, {});
        env.server.on("GET", kBase + QStringLiteral("/authors"), FakeReply::json(authors()));
        env.server.on("GET", kBase + QStringLiteral("/chapters"), FakeReply::json(Json::array({"MIND", "HEAD PAIN"})));
        // This row's id is the number 12, while the search reply below has the same rubric with
        // the string "12". The tray test depends on that difference.
        env.server.on("GET", kBase + QStringLiteral("/chapters/MIND/roots"),
                      FakeReply::json(Json::array({rubric(12, "MIND - anxiety"), rubric("r-a", "MIND - fear", 2), rubric("r-x", "MIND - weeping")})));
        env.server.on("GET", kBase + QStringLiteral("/chapters/HEAD PAIN/roots"), FakeReply::json(Json::array({rubric("h1", "HEAD - pain - sun", 0, 9, "HEAD")})));
        env.server.on("GET", kBase + QStringLiteral("/r-a/children"),
                      FakeReply::json(Json::array({rubric("r-b", "MIND - fear - dark", 1), rubric("r-c", "MIND - fear - death")})));
        env.server.on("GET", kBase + QStringLiteral("/r-b/children"), FakeReply::json(Json::array({rubric("r-d", "MIND - fear - dark - alone")})));
        // One of these rows also appears in the browse list and the other only here.
        env.server.on("GET", kBase + QStringLiteral("/search"), FakeReply::json(Json::array({rubric("12", "MIND - anxiety"), rubric("s2", "HEAD - pain")})));
    }
    // Shows the window and waits until the load is over, the lab tab exists and the first browse
    // level is in. All three are needed, as lab() has nothing to return before the tab is built
    // and the browse level has a loading flag of its own.
    StudentPracticeScreen* open() {
        show(1100);
        (void)waitUntil([this] { return !screen->state().loading() && screen->labTab() && !state().browseLoading(); });
        return screen;
    }
    // The environment outlives the window, so the new window meets the same server and the same
    // stored settings. This is how a test sees what was really saved.
    void reopen() {
        close();
        open();
    }
    // Usable only after open(), which waits for the tab to be there.
    RepertoryLabTab* lab() { return screen->labTab(); }
    // The texts of the rows that pass the filter. The filter yields positions in the full list and
    // leaves that list as it is, so position 0 here can be a later entry in repItems().
    QStringList levelTexts() {
        QStringList out;
        for (int i : state().filteredIndexes()) out << state().repItems()[static_cast<size_t>(i)].fullText;
        return out;
    }
    // The labels of the open path, beginning with the chapter, so a length of 1 means the top
    // level.
    QStringList crumbs() {
        QStringList out;
        for (const auto& c : state().repBreadcrumbs()) out << c.label;
        return out;
    }
    // Ids are turned into text first, so a number and a string with the same digits read alike.
    // The tray's own order is kept, and the tests check it.
    QStringList trayIds() {
        QStringList out;
        for (const Json& r : state().rubricsTray()) out << json::text(json::at(r, "id"));
        return out;
    }
    // The first time the lab is shown it opens the author sheet by itself; a test that goes on to
    // use the lab's widgets calls closeSheet() next.
    void showLab() {
        screen->tabs()->setCurrentIndex(2);
        (void)waitUntil([&] { return lab()->isVisible(); });
    }
    // Escape closes the sheet without choosing, so the default author stays. It does nothing if
    // the sheet is missing or already hidden.
    void closeSheet() {
        if (QWidget* sheet = window->findChild<QWidget*>(QStringLiteral("authorSheet")); sheet && sheet->isVisible()) {
            QTest::keyClick(sheet, Qt::Key_Escape);
            (void)waitUntil([&] { return !sheet->isVisible(); });
        }
    }
};

}  // namespace

// Every test builds its own Lab, so replies, counts and stored trays do not carry over from one to
// the next.
class RepertoryLabTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDefaultAuthorAndItsQuery_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("chaptersTarget");
        // An entry with the id ALL is preferred wherever it stands, and it is expressed by sending
        // no author in the query at all.
        QTest::newRow("ALL second wins over a plain first") << R"([{"id":"KENT"},{"id":"ALL"}])" << "ALL" << "/student/practice/repertory/chapters";
        // A first entry named as an all-classical collection comes before even ALL. Its id then
        // goes into the query with the spaces as %20 and the ampersand as %26; a bare ampersand
        // would end the parameter after BOER.
        QTest::newRow("All Classical first wins over ALL second")
            << R"([{"id":"BOER & CO","display_name":"All Classical Masters"},{"id":"ALL"}])" << "BOER & CO"
            << "/student/practice/repertory/chapters?author=BOER%20%26%20CO";
        // With neither kind of collection in the list the first author is taken and named in the
        // query.
        QTest::newRow("else the first") << R"([{"id":"KENT"},{"id":"BOGER"}])" << "KENT" << "/student/practice/repertory/chapters?author=KENT";
    }
    void theDefaultAuthorAndItsQuery() {
        QFETCH(QString, reply);
        QFETCH(QString, chosen);
        QFETCH(QString, chaptersTarget);
        Lab l;
        // Replaces the reply before open(), because the default is chosen while the first load
        // runs.
        l.env.server.on("GET", kBase + QStringLiteral("/authors"), FakeReply::raw(200, reply.toUtf8()));
        l.open();
        QCOMPARE(l.state().selectedRepAuthor()->id, chosen);
        // The first chapters request must already carry the choice, which means the authors are
        // settled before the chapters are asked for.
        QCOMPARE(QString::fromUtf8(l.env.server.requests("GET", kBase + QStringLiteral("/chapters")).first().target), chaptersTarget);
    }

    void anEmptyAuthorsReplyKeepsTheEarlierChoice() {
        Lab l;
        l.open();
        QCOMPARE(l.state().selectedRepAuthor()->id, QStringLiteral("ALL"));
        // From here on the server has no authors to offer, but the state still holds three from
        // the first load. The empty reply must wipe neither the list nor the choice.
        l.env.server.on("GET", kBase + QStringLiteral("/authors"), FakeReply::json(Json::array()));
        runTask(l.state().loadRepAuthors());
        QCOMPARE(l.state().repAuthors().size(), size_t(3));
        QCOMPARE(l.state().selectedRepAuthor()->id, QStringLiteral("ALL"));
    }

    void theAuthorSheetOpensOnceAndChoosingReloads() {
        Lab l;
        l.open();
        l.showLab();
        QWidget* sheet = nullptr;
        // Nothing is clicked to bring up the sheet; showing the lab for the first time is enough.
        QVERIFY(waitUntil([&] { return (sheet = l.window->findChild<QWidget*>(QStringLiteral("authorSheet"))) && sheet->isVisible(); }));
        // The cards are numbered by their place in the authors' list, from 0, so card 1 is ALL and
        // must be marked as the current one.
        QCOMPARE(sheet->findChild<QPushButton*>(QStringLiteral("authorCard1"))->property("current").toBool(), true);
        QCOMPARE(sheet->findChild<QPushButton*>(QStringLiteral("authorCard2"))->findChild<QLabel*>(QStringLiteral("authorCount"))->text(),
                 QStringLiteral("1.0k Rubrics"));
        sheet->findChild<QPushButton*>(QStringLiteral("authorCard0"))->click();
        // The first load has already asked for chapters without an author, so the newest request
        // is examined. The two loading flags make sure that both the chapters and the browse level
        // that follows them have arrived.
        QVERIFY(waitUntil([&] {
            const auto asked = l.env.server.requests("GET", kBase + QStringLiteral("/chapters"));
            return !asked.isEmpty() && asked.last().target.endsWith("?author=KENT") && !l.state().chaptersLoading() && !l.state().browseLoading();
        }));
        QCOMPARE(l.state().selectedRepAuthor()->id, QStringLiteral("KENT"));
        QCOMPARE(l.lab()->findChild<QLabel*>(QStringLiteral("labAuthorName"))->text(), QStringLiteral("J. T. Kent"));
        // The search tab shows the chosen author's rubric count, 40900 shortened to 40.9k.
        QCOMPARE(l.lab()->subTabs()->tabText(1), QStringLiteral("Search 40.9k"));
        // The new author must reach the browse level too, not only the list of chapters.
        QCOMPARE(QString::fromUtf8(l.env.server.requests("GET", kBase + QStringLiteral("/chapters/MIND/roots")).last().target),
                 kBase + QStringLiteral("/chapters/MIND/roots?author=KENT"));
        // Leaving and coming back does not open it again.
        l.screen->tabs()->setCurrentIndex(0);
        l.showLab();
        // The sheet could come up a little later, so some time is left before looking. Both a
        // removed sheet and a hidden one count as closed.
        QTest::qWait(50);
        QVERIFY(l.env.waitForReplies());
        QVERIFY(!l.window->findChild<QWidget*>(QStringLiteral("authorSheet")) ||
                !l.window->findChild<QWidget*>(QStringLiteral("authorSheet"))->isVisible());
    }

    void noChaptersMeansMind() {
        Lab l;
        l.env.server.on("GET", kBase + QStringLiteral("/chapters"), FakeReply::json(Json::array()));
        l.open();
        QVERIFY(l.state().repChapters().isEmpty());
        // MIND is only a name to show here: the list of chapters stays empty, the filter counts 0
        // rubrics and no browse level is requested for it.
        QCOMPARE(l.state().currentChapter(), QStringLiteral("MIND"));
        QCOMPARE(l.lab()->filterField()->placeholderText(), QStringLiteral("Filter 0 rubrics in MIND..."));
        QCOMPARE(l.env.server.count("GET", kBase + QStringLiteral("/chapters/MIND/roots")), 0);
    }

    void browseDrillsFiltersAndGoesBack() {
        Lab l;
        l.open();
        l.showLab();
        l.closeSheet();
        QCOMPARE(l.levelTexts(), QStringList({"MIND - anxiety", "MIND - fear", "MIND - weeping"}));
        // The filter ignores case: FEAR keeps "MIND - fear" and hides the other two rows.
        l.lab()->filterField()->setText(QStringLiteral("FEAR"));
        QCOMPARE(l.levelTexts(), QStringList({"MIND - fear"}));
        // Return on a row with sub-rubrics opens it; the filter stays in force.
        l.lab()->browseList()->setFocus();
        // Row 0 belongs to the filtered list, so it is the fear rubric, which stands second in the
        // full one. Opening the wrong rubric here would mean that filtered and full positions had
        // been mixed up.
        l.lab()->browseList()->setCurrentIndex(l.lab()->browseList()->model()->index(0, 0));
        QTest::keyClick(l.lab()->browseList(), Qt::Key_Return);
        // The path has two entries once the rubric is open, and the loading flag shows that its
        // children are in.
        QVERIFY(waitUntil([&] { return l.crumbs().size() == 2 && !l.state().browseLoading(); }));
        // Both children contain the filter's word, so the filter that is still set hides neither.
        QCOMPARE(l.levelTexts(), QStringList({"MIND - fear - dark", "MIND - fear - death"}));
        runTask(l.state().drillIntoRubric(l.state().repItems()[0]));
        QCOMPARE(l.crumbs(), QStringList({"MIND", "MIND - fear", "MIND - fear - dark"}));
        QCOMPARE(l.state().filterText(), QStringLiteral("FEAR"));
        QCOMPARE(l.levelTexts(), QStringList({"MIND - fear - dark - alone"}));
        // Back: up, up, then the lab's first sub-tab, then Home.
        l.state().setLabSubTab(1);
        // The path is emptied before the sub-tab changes: although sub-tab 1 is in front, this
        // step only closes the deepest rubric.
        runTask(l.screen->back());
        QCOMPARE(l.crumbs(), QStringList({"MIND", "MIND - fear"}));
        runTask(l.screen->back());
        QCOMPARE(l.crumbs(), QStringList({"MIND"}));
        // One request came from opening the lab and the second from returning to the chapter's top
        // level, which is fetched again.
        QCOMPARE(l.env.server.count("GET", kBase + QStringLiteral("/chapters/MIND/roots")), 2);
        QCOMPARE(l.state().labSubTab(), 1);
        // With only the chapter left in the path, back moves from sub-tab 1 to 0, and the call
        // after it leaves the lab for the first tab.
        runTask(l.screen->back());
        QCOMPARE(l.state().labSubTab(), 0);
        runTask(l.screen->back());
        QCOMPARE(l.screen->tabs()->currentIndex(), 0);
    }

    void anEmptyChildrenReplyKeepsTheLevel() {
        Lab l;
        l.env.server.on("GET", kBase + QStringLiteral("/r-a/children"), FakeReply::json(Json::array()));
        l.open();
        // The row says it has 2 children but the server returns none. The path and the three rows
        // must stay, so the student does not land on an empty level.
        runTask(l.state().drillIntoRubric(l.state().repItems()[1]));
        QCOMPARE(l.crumbs(), QStringList({"MIND"}));
        QCOMPARE(l.levelTexts().size(), 3);
    }

    void theChildrenPathIsOneEncodedSegment() {
        // The slash inside the id becomes %2F; left as it is, it would split the id into two path
        // segments and ask for something else.
        QCOMPARE(StudentPracticeRepository::childrenPath(QStringLiteral("a/b c")), kBase + QStringLiteral("/a%2Fb%20c/children"));
        QCOMPARE(StudentPracticeRepository::searchPath(QStringLiteral("joint pain"), QStringLiteral("BOER & CO")),
                 kBase + QStringLiteral("/search?q=joint%20pain&author=BOER%20%26%20CO"));
        // Without an author the path carries no query at all.
        QCOMPARE(StudentPracticeRepository::chapterRootsPath(QStringLiteral("HEAD PAIN"), std::nullopt),
                 kBase + QStringLiteral("/chapters/HEAD%20PAIN/roots"));
    }

    void aRefreshKeepsTheOpenChapterPathAndFilter() {
        Lab l;
        l.open();
        runTask(l.state().selectRepChapter(QStringLiteral("HEAD PAIN")));
        l.state().setFilterText(QStringLiteral("sun"));
        runTask(l.state().load(true));
        QCOMPARE(l.state().currentChapter(), QStringLiteral("HEAD PAIN"));
        QCOMPARE(l.state().filterText(), QStringLiteral("sun"));
        // This single request came from choosing the chapter above. The refresh keeps the rows it
        // has and does not fetch them again while the chapter still exists.
        QCOMPARE(l.env.server.count("GET", kBase + QStringLiteral("/chapters/HEAD PAIN/roots")), 1);
        // A chapter that is gone opens the first one again.
        l.env.server.on("GET", kBase + QStringLiteral("/chapters"), FakeReply::json(Json::array({"MIND"})));
        // HEAD PAIN is no longer on offer, so the refresh cannot keep it and must fall back to the
        // first chapter in the new list.
        runTask(l.state().load(true));
        QCOMPARE(l.state().currentChapter(), QStringLiteral("MIND"));
    }

    void anEarlierLevelsReplyIsDropped() {
        Lab l;
        l.open();
        FakeReply slow = FakeReply::json(Json::array({rubric("old", "MIND - old")}));
        slow.delayMs = 250;
        // An enqueued reply serves one request and comes before the standing one. Here it delays
        // the first choice by 250 ms, long enough for the second choice to be finished before it
        // arrives.
        l.env.server.enqueue("GET", kBase + QStringLiteral("/chapters/MIND/roots"), slow);
        // Started but not waited for, so that the second choice overtakes it.
        fireAndForget(l.state().selectRepChapter(QStringLiteral("MIND")));
        runTask(l.state().selectRepChapter(QStringLiteral("HEAD PAIN")));
        // The late reply has to arrive before the checks; without this wait they would pass even
        // if it later overwrote the level.
        QVERIFY(l.env.waitForReplies());
        QCOMPARE(l.levelTexts(), QStringList({"HEAD - pain - sun"}));
        QCOMPARE(l.state().currentChapter(), QStringLiteral("HEAD PAIN"));
        // The dropped reply must not leave the loading flag up either.
        QVERIFY(!l.state().browseLoading());
    }

    void theTypedSearchWaitsAndOnlyTheLatestCounts() {
        Lab l;
        // Shortens the timers to a hundredth, so the pauses of 30 and 40 ms below are far longer
        // than the typing delay. It is set before open(), ahead of any timer the screen starts.
        l.env.services().get<TimerIntervals>().setScale(0.01);
        l.open();
        l.showLab();
        l.closeSheet();
        l.state().setLabSubTab(1);
        QLineEdit* field = l.lab()->searchField();
        field->setFocus();
        // One typed character is too short to search by itself, however long the student waits.
        QTest::keyClicks(field, QStringLiteral("f"));
        QTest::qWait(40);
        QVERIFY(l.env.waitForReplies());
        QCOMPARE(l.env.server.count("GET", kBase + QStringLiteral("/search")), 0);
        // The field now reads "fear of". Every key restarts the delay, so the six further keys
        // must lead to one search for the whole text.
        QTest::keyClicks(field, QStringLiteral("ear of"));
        QVERIFY(waitUntil([&] { return l.env.server.count("GET", kBase + QStringLiteral("/search")) == 1 && !l.state().searching(); }));
        // A search for a half-typed text would be sent about now; the count below shows that none
        // was.
        QTest::qWait(30);
        QVERIFY(l.env.waitForReplies());
        QCOMPARE(l.env.server.count("GET", kBase + QStringLiteral("/search")), 1);
        // The author is ALL, so the query holds nothing but the text, and its space is sent as
        // %20.
        QCOMPARE(QString::fromUtf8(l.env.server.requests("GET", kBase + QStringLiteral("/search")).first().target),
                 kBase + QStringLiteral("/search?q=fear%20of"));
        QCOMPARE(l.state().searchResults().size(), size_t(2));
        // Emptying the field clears the results without a request.
        field->clear();
        // Checked without any wait: the results must go as soon as the field is emptied.
        QVERIFY(l.state().searchResults().empty());
        // Enter with a single character searches at once; blanks do nothing.
        QTest::keyClicks(field, QStringLiteral("x"));
        // Return skips both the delay and the minimum length that held back the single character
        // above.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return l.env.server.count("GET", kBase + QStringLiteral("/search")) == 2; }));
        field->setText(QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::qWait(30);
        QVERIFY(l.env.waitForReplies());
        // Still the two earlier searches, so a field with blanks only sends nothing, even with
        // Return.
        QCOMPARE(l.env.server.count("GET", kBase + QStringLiteral("/search")), 2);
    }

    void aChipSearchesAndAnOlderSearchIsDropped() {
        Lab l;
        l.open();
        FakeReply slow = FakeReply::json(Json::array({rubric("old", "OLD")}));
        slow.delayMs = 250;
        l.env.server.enqueue("GET", kBase + QStringLiteral("/search"), slow);
        fireAndForget(l.state().searchRepRubrics(QStringLiteral("fever")));
        // The slow reply belongs to whichever search reaches the server first. Waiting for this
        // one to arrive makes sure it does not go to the chip's search.
        QVERIFY(waitUntil([&] { return l.env.server.count("GET", kBase + QStringLiteral("/search")) == 1; }));
        for (QPushButton* chip : l.lab()->findChildren<QPushButton*>(QStringLiteral("searchChip")))
            if (chip->text() == QLatin1String("Cough")) chip->click();
        QVERIFY(waitUntil([&] { return l.env.server.count("GET", kBase + QStringLiteral("/search")) == 2; }));
        // Waits for the slow reply as well, which comes after the chip's results and would replace
        // them if it were not dropped.
        QVERIFY(l.env.waitForReplies());
        QCOMPARE(l.lab()->searchField()->text(), QStringLiteral("Cough"));
        // Two rows are the standing reply; the older search would have left one.
        QCOMPARE(l.state().searchResults().size(), size_t(2));
        QVERIFY(!l.state().searching());
        // Exactly the chip whose text is in the search field may be checked, so the others are
        // tested too.
        for (QPushButton* chip : l.lab()->findChildren<QPushButton*>(QStringLiteral("searchChip")))
            QCOMPARE(chip->isChecked(), chip->text() == QLatin1String("Cough"));
    }

    void theTrayIsOneAcrossBrowseAndSearchAndKeptPerStudent() {
        Lab l;
        l.open();
        // Fills the search results, so that the same rubric is at hand in both lists.
        runTask(l.state().searchRepRubrics(QStringLiteral("anxiety")));
        // The browse row's id 12 and the search row's "12" are one rubric.
        l.state().toggleSelectRubric(l.state().repItems()[0]);
        QVERIFY(l.state().inTray(QStringLiteral("12")));
        // Added from browse and toggled from search, the rubric must leave the tray; if the ids
        // were compared by type, the tray would now hold it twice.
        l.state().toggleSelectRubric(l.state().searchResults()[0]);
        QVERIFY(l.trayIds().isEmpty());
        // The same in the other order, added from search and removed from browse.
        l.state().toggleSelectRubric(l.state().searchResults()[0]);
        l.state().toggleSelectRubric(l.state().repItems()[0]);
        QVERIFY(l.trayIds().isEmpty());
        l.state().toggleSelectRubric(l.state().searchResults()[1]);
        l.state().toggleSelectRubric(l.state().repItems()[2]);
        // A rubric that was just added starts with weight 2, before anyone has set one.
        QCOMPARE(l.state().weightOf(QStringLiteral("s2")), 2);
        l.state().setRubricWeight(QStringLiteral("s2"), 3);
        l.state().setRubricWeight(QStringLiteral("r-x"), 1);
        QCOMPARE(l.lab()->subTabs()->tabText(2), QStringLiteral("Tray (2)"));
        l.reopen();
        // The order of adding survives the restart, along with the weights checked below.
        QCOMPARE(l.trayIds(), QStringList({"s2", "r-x"}));
        QCOMPARE(l.state().weightOf(QStringLiteral("s2")), 3);
        QCOMPARE(l.state().weightOf(QStringLiteral("r-x")), 1);
        // Another student at this computer starts with an empty tray.
        Json other = fixtures::student();
        // The tray is stored under the student's id, so changing the id is enough to make this
        // another student.
        other["id"] = "u9";
        // The first student's window is closed before the account changes, so it cannot write its
        // tray under the new id.
        l.close();
        l.env.signInAs(other);
        l.open();
        QVERIFY(l.trayIds().isEmpty());
    }

    void storedWeightsOutsideTheRangeReadAsTwo() {
        Lab l;
        {
            // The inner block lets go of the settings object before the window opens and reads the
            // same values.
            auto settings = l.env.services().get<PreferenceStore>().open();
            // u5 is the id of the fixture's student; under any other id the lab would not find
            // these rows. One row has a number as its id and the other a string, and both must
            // match their weights, which are keyed by text.
            settings->setValue(StudentPracticeState::trayRowsKey(QStringLiteral("u5")),
                               QStringLiteral(R"([{"id":1,"name":"A"},{"id":"2","name":"B"}])"));
            settings->setValue(StudentPracticeState::trayWeightsKey(QStringLiteral("u5")), QStringLiteral(R"({"1":7,"2":3})"));
        }
        l.open();
        QCOMPARE(l.trayIds(), QStringList({"1", "2"}));
        // A stored 7 is out of range and reads as the starting weight 2, not as the nearest
        // allowed value, while the 3 beside it is kept.
        QCOMPARE(l.state().weightOf(QStringLiteral("1")), 2);
        QCOMPARE(l.state().weightOf(QStringLiteral("2")), 3);
    }

    void signOutClearsTheStoredTray() {
        Lab l;
        l.open();
        l.state().toggleSelectRubric(l.state().repItems()[0]);
        // The tray is written as soon as it changes. This check comes first because the key's
        // absence at the end would mean nothing if it had never been there.
        QVERIFY(l.env.services().get<PreferenceStore>().open()->contains(StudentPracticeState::trayRowsKey(QStringLiteral("u5"))));
        // Signing out asks first, so the task is left running while the test answers the dialog.
        fireAndForget(l.screen->signOut());
        QVERIFY(waitUntil([] { return dialogButton(QStringLiteral("Sign Out")) != nullptr; }));
        dialogButton(QStringLiteral("Sign Out"))->click();
        QVERIFY(waitUntil([&] { return l.env.auth().status() == AuthStatus::unauthenticated; }));
        QVERIFY(!l.env.services().get<PreferenceStore>().open()->contains(StudentPracticeState::trayRowsKey(QStringLiteral("u5"))));
    }

    void theRankingAndItsAdoption() {
        Lab l;
        // The two results differ on purpose: the first sends its score as total_score and has
        // eight matched rubrics, the second sends it as score and has none. Both forms must be
        // read.
        Json results = Json::array({Json{{"remedy", "Glonoinum"}, {"total_score", 7}, {"coverage", 0.8}, {"rubric_count", 8},
                                         {"matched_rubrics", Json::array({"a", "b", "c", "d", "e", "f", "g", "h"})}},
                                    Json{{"remedy", "Belladonna"}, {"score", 5}, {"coverage", 0.5}, {"rubric_count", 1}, {"matched_rubrics", Json::array()}}});
        l.env.server.on("POST", kBase + QStringLiteral("/calculate"), FakeReply::json({{"results", results}}));
        l.open();
        l.showLab();
        l.closeSheet();
        // With an empty tray the calculation stops at a notice, and the count further down shows
        // that the server was not asked.
        runTask(l.state().calculateRepertorization());
        QDialog* notice = nullptr;
        QVERIFY(waitUntil([&] { return (notice = openDialogNamed(QStringLiteral("alertDialog"))) != nullptr; }));
        QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("dialogText"))->text(), QStringLiteral("Please select at least 1 rubric to repertorize!"));
        dialogButton(QStringLiteral("Close"))->click();
        QCOMPARE(l.env.server.count("POST", kBase + QStringLiteral("/calculate")), 0);
        l.state().toggleSelectRubric(l.state().repItems()[0]);
        l.state().toggleSelectRubric(l.state().repItems()[2]);
        // Only this rubric gets a weight of its own; the other keeps the starting weight 2, which
        // must be sent all the same.
        l.state().setRubricWeight(QStringLiteral("r-x"), 3);
        l.state().setLabSubTab(2);
        // The button in the tray is clicked only after the notice has gone.
        QVERIFY(waitUntil([&] { return !openDialogNamed(QStringLiteral("alertDialog")); }));
        l.lab()->findChild<QPushButton*>(QStringLiteral("getRemedies"))->click();
        QVERIFY(waitUntil([&] { return l.state().repResults().size() == 2 && !l.state().calculating(); }));
        // The browse row's number 12 goes out as the string "12", the same text that keys its
        // weight, so ids and weights match on the server's side.
        QCOMPARE_JSON(l.env.server.requests("POST", kBase + QStringLiteral("/calculate")).first().json(),
                      (Json{{"rubric_ids", Json::array({"12", "r-x"})}, {"weights", {{"12", 2}, {"r-x", 3}}}}));
        // The cards are built after the results are in the state. Waiting for the second one means
        // that the first is there too.
        QVERIFY(waitUntil([&] { return l.lab()->findChild<QWidget*>(QStringLiteral("resultCard2")) != nullptr; }));
        QWidget* first = l.lab()->findChild<QWidget*>(QStringLiteral("resultCard1"));
        // The coverage is sent as a fraction, so 0.8 is shown as 80%.
        QCOMPARE(first->findChild<QLabel*>(QStringLiteral("resultScore"))->text(), QStringLiteral("Score: 7 (8 rubrics, 80%)"));
        QCOMPARE(first->findChild<QProgressBar*>(QStringLiteral("resultCoverage"))->property("tone").toString(), QStringLiteral("#2E7D32"));
        // A card shows no more than five of the eight matched rubrics; the rationale below still
        // lists all eight.
        QCOMPARE(first->findChildren<QLabel*>(QStringLiteral("matchedChip")).size(), 5);
        QWidget* second = l.lab()->findChild<QWidget*>(QStringLiteral("resultCard2"));
        QCOMPARE(second->findChild<QLabel*>(QStringLiteral("resultScore"))->text(), QStringLiteral("Score: 5 (1 rubrics, 50%)"));
        // A coverage of 0.5 gets a different tone from the 0.8 above, so the colour follows the
        // coverage and not the rank.
        QCOMPARE(second->findChild<QProgressBar*>(QStringLiteral("resultCoverage"))->property("tone").toString(), QStringLiteral("#EF6C00"));
        first->findChild<QPushButton*>(QStringLiteral("adoptRemedy"))->click();
        QDialog* d = nullptr;
        QVERIFY(waitUntil([&] { return (d = openDialogNamed(QStringLiteral("PrescriptionDialog"))) != nullptr; }));
        // As with other dialogs, the object name is what vouches for the type in this cast.
        auto* dialog = static_cast<PrescriptionDialog*>(d);
        // Adopting only fills in the prescription's fields; the dialog stays open for the student
        // to decide, and the test cancels it.
        QCOMPARE(dialog->remedyField()->text(), QStringLiteral("Glonoinum"));
        QCOMPARE(dialog->rationaleField()->toPlainText(),
                 QStringLiteral("Prescribed based on repertorization totality (8 rubrics covered, score 7):\n- a\n- b\n- c\n- d\n- e\n- f\n- g\n- h"));
        dialogButton(QStringLiteral("Cancel"))->click();
        // The rationale is made by a static function from the result alone, so the second result
        // can be checked without opening another dialog. Its score comes from the field named
        // score.
        QCOMPARE(StudentPracticeState::adoptedRationale(results[1]),
                 QStringLiteral("Prescribed based on repertorization totality (1 rubrics covered, score 5):\n- "));
    }
};

QTEST_MAIN(RepertoryLabTest)
#include "repertory_lab_test.moc"
