// The repertorization workspace state against the fake server: authors and chapters, the case
// tray and its weights, ranking and AI, browsing and filtering, searching, and which late
// replies are dropped.

#include "features/repertorization/presentation/repertorization_provider.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

namespace {

// Each test calls this once its TestServices exists. The provider belongs to that service
// container, so the reference must not outlive env. Repeated calls with the same env reach the
// same provider, which is how a test sees the tray that trayWithResults filled.
RepertorizationProvider& state(TestServices& env) { return env.services().get<RepertorizationProvider>(); }

// The id is passed through as raw JSON, so a caller can send a number or a string; the tests use
// both to check that ids are compared as text.
Json rubric(const Json& id, const char* text) { return {{"id", id}, {"full_text", text}}; }

// Builds a rubric through the same JSON parsing that server replies go through, for calls that
// take a rubric instead of loading one.
RepertoryRubric row(const Json& id, const char* text) { return RepertoryRubric::fromJson(rubric(id, text)); }

QStringList texts(const std::vector<RepertoryRubric>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.fullText;
    return out;
}

// Lists the logged requests in order as "METHOD target", with the query string still
// percent-encoded. Comparing the whole list also proves that no extra request was sent.
QStringList targets(TestServices& env) {
    QStringList out;
    for (const auto& r : env.server.requests()) out << QString::fromLatin1(r.method + " " + r.target);
    return out;
}

// A tray of two rubrics for case k1 with a ranking and an AI analysis held.
void trayWithResults(TestServices& env) {
    // The first entry has a numeric id and weight 3; the second has a text id and no weight, so it
    // takes the default of 2. Tests rely on this order when they index the tray.
    env.server.on("GET", "/clinics/c1/cases/k1/rubrics",
                  FakeReply::json(Json::array({{{"rubric", rubric(1, "HEAD - pain")}, {"doctor_weight", 3}},
                                               {{"rubric", rubric("r2", "MIND - anxiety")}}})));
    env.server.on("POST", "/clinics/c1/cases/k1/repertorize", FakeReply::json({{"results", Json::array()}}));
    env.server.on("POST", "/clinics/c1/cases/k1/ai-analysis", FakeReply::json({{"ai_summary", "Sulphur"}}));
    auto& s = state(env);
    // The tray has to load first, because ranking an empty tray sends nothing and would leave no
    // result. Ranking after the AI analysis keeps the AI result, so both are held when this
    // returns.
    runTask(s.loadSelectedRubrics("c1", "k1"));
    runTask(s.runAiAnalysis("c1", "k1"));
    runTask(s.repertorize("c1", "k1"));
}

}  // namespace

// Each test function builds its own TestServices, so no provider state or canned reply passes from
// one to another. The usual pattern is to register replies, drive a provider call to its end with
// runTask, then check the provider state and the request log. Tests of late replies keep the
// returned task instead, change the state while it is in flight, and run it to the end afterwards.
class RepertorizationProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void authorsPickTheDefaultAndChaptersCarryIt() {
        TestServices env;
        // BOER is second in the list, so picking it shows that the default is not just the first
        // entry.
        env.server.on("GET", "/clinics/c1/rubrics/authors",
                      FakeReply::json(Json::array({{{"id", "KENT"}}, {{"id", "BOER"}, {"display_name", "All Classical (Boer)"}}})));
        env.server.on("GET", "/clinics/c1/rubrics/chapters", FakeReply::json(Json::array({"MIND", "HEAD"})));
        auto& s = state(env);
        runTask(s.loadAuthors("c1"));
        // Chapters are loaded after the authors because the request carries the selected author;
        // here that gives author=BOER.
        runTask(s.loadChapters("c1"));
        QCOMPARE(s.selectedAuthor()->id, QStringLiteral("BOER"));
        QCOMPARE(s.chapters(), QStringList({"MIND", "HEAD"}));
        QCOMPARE(targets(env), QStringList({"GET /clinics/c1/rubrics/authors", "GET /clinics/c1/rubrics/chapters?author=BOER"}));

        // A later list keeps the chosen author; a failed one changes nothing, error included.
        env.server.on("GET", "/clinics/c1/rubrics/authors", FakeReply::json(Json::array({{{"id", "ALL"}}})));
        // The new list holds only ALL, so the selection stays on BOER even though BOER is no
        // longer listed.
        runTask(s.loadAuthors("c1"));
        QCOMPARE(s.selectedAuthor()->id, QStringLiteral("BOER"));
        env.server.on("GET", "/clinics/c1/rubrics/authors", FakeReply::json({{"detail", "down"}}, 500));
        runTask(s.loadAuthors("c1"));
        // One entry means the second list replaced the first list of two, and the failed load then
        // left it in place.
        QCOMPARE(s.authors().size(), 1u);
        QVERIFY(!s.error());
    }

    void chaptersFallBackToTheBuiltInList() {
        TestServices env;
        auto& s = state(env);
        // A successful but empty reply also brings in the built-in chapters, and it is not treated
        // as an error.
        env.server.on("GET", "/clinics/c1/rubrics/chapters", FakeReply::json(Json::array()));
        runTask(s.loadChapters("c1"));
        QCOMPARE(s.chapters().size(), 38);
        QCOMPARE(s.chapters().first(), QStringLiteral("MIND"));
        QVERIFY(!s.error());
        // A failed load gives the same built-in list but reports the server's detail text, unlike
        // a failed author load, which stays silent.
        env.server.on("GET", "/clinics/c1/rubrics/chapters", FakeReply::json({{"detail", "Chapters unavailable"}}, 500));
        runTask(s.loadChapters("c1"));
        QCOMPARE(s.chapters(), RepertorizationProvider::builtInChapters());
        QCOMPARE(s.error(), std::optional<QString>("Chapters unavailable"));
    }

    // A missing weight and a null weight both become the default of 2, and 2.7 becomes 2 instead
    // of rounding up to 3. The explicit 1 shows that a valid weight is not overwritten by the
    // default.
    void trayWeightsAreReadAsIntegers() {
        TestServices env;
        env.server.on("GET", "/clinics/c1/cases/k1/rubrics",
                      FakeReply::json(Json::array({{{"rubric", rubric(1, "a")}},
                                                   {{"rubric", rubric(2, "b")}, {"doctor_weight", nullptr}},
                                                   {{"rubric", rubric(3, "c")}, {"doctor_weight", 2.7}},
                                                   {{"rubric", rubric(4, "d")}, {"doctor_weight", 1}}})));
        auto& s = state(env);
        runTask(s.loadSelectedRubrics("c1", "k1"));
        QList<int> weights;
        for (const auto& e : s.selectedRubrics()) weights << e.doctorWeight;
        QCOMPARE(weights, QList<int>({2, 2, 2, 1}));
        // Numeric ids are compared in their text form.
        QVERIFY(s.isSelected("3"));
        QVERIFY(!s.isSelected("5"));
    }

    void attachingTwiceKeepsOneEntryAndDropsResults() {
        TestServices env;
        trayWithResults(env);
        auto& s = state(env);
        QVERIFY(s.repertorizationResult());
        QVERIFY(s.aiResult());
        // The wildcard answers the attach of any rubric id, so it serves both rubric 1 and rubric
        // 7 below.
        env.server.on("POST", "/clinics/c1/cases/k1/rubrics/*", FakeReply::json(Json::object()));
        // Drops the three setup requests so that the next comparison sees only the attach.
        env.server.clearLog();
        // The tray holds this rubric under the number 1 and the attach passes the text "1". They
        // count as the same rubric: the request is still sent, the tray stays at two entries, and
        // the ranking and AI results are dropped all the same.
        runTask(s.attach("c1", "k1", row("1", "HEAD - pain")));
        QCOMPARE(targets(env), QStringList({"POST /clinics/c1/cases/k1/rubrics/1"}));
        QCOMPARE(s.selectedRubrics().size(), 2u);
        QVERIFY(!s.repertorizationResult());
        QVERIFY(!s.aiResult());
        QVERIFY(!s.showingAi());

        // An id not yet in the tray is added at the end, with the default weight of 2.
        runTask(s.attach("c1", "k1", row(7, "FEVER - chill")));
        QCOMPARE(s.selectedRubrics().size(), 3u);
        QCOMPARE(s.selectedRubrics().back().doctorWeight, 2);
    }

    void weightChangesAndDetach() {
        TestServices env;
        trayWithResults(env);
        auto& s = state(env);
        env.server.on("PATCH", "/clinics/c1/cases/k1/rubrics/1", FakeReply::json(Json::object()));
        // An unchanged weight is not short-circuited: the PATCH still goes out and the ranking is
        // still dropped.
        runTask(s.updateWeight("c1", "k1", "1", 3));  // the weight it already has
        QCOMPARE(env.server.requests("PATCH", "/clinics/c1/cases/k1/rubrics/1").last().body, QByteArray(R"({"doctor_weight":3})"));
        QVERIFY(!s.repertorizationResult());

        // A refused change keeps the old weight and reports.
        env.server.on("PATCH", "/clinics/c1/cases/k1/rubrics/r2", FakeReply::json({{"detail", "Locked case"}}, 409));
        runTask(s.updateWeight("c1", "k1", "r2", 1));
        // Index 1 is r2, which got weight 2 by default; the refused change to 1 must not show in
        // the tray.
        QCOMPARE(s.selectedRubrics()[1].doctorWeight, 2);
        QCOMPARE(s.error(), std::optional<QString>("Locked case"));

        env.server.on("DELETE", "/clinics/c1/cases/k1/rubrics/r2", FakeReply::empty());
        runTask(s.detach("c1", "k1", "r2"));
        QCOMPARE(s.selectedRubrics().size(), 1u);
        QVERIFY(!s.isSelected("r2"));
        QCOMPARE(s.error(), std::optional<QString>("Locked case"));  // a tray change does not clear it
    }

    void rankingNeedsATrayWhileAiDoesNot() {
        TestServices env;
        env.server.on("POST", "/clinics/c1/cases/k1/ai-analysis", FakeReply::json({{"ai_summary", "x"}, {"cached", true}}));
        auto& s = state(env);
        // With an empty tray the call ends without a request and without leaving the busy flag
        // set.
        runTask(s.repertorize("c1", "k1"));
        QCOMPARE(env.server.count("POST", "/clinics/c1/cases/k1/repertorize"), 0);
        QVERIFY(!s.isRepertorizing());
        QVERIFY(!s.repertorizationResult());
        // The AI analysis goes to the server with the same empty tray, and its success also
        // switches the view to the AI result.
        runTask(s.runAiAnalysis("c1", "k1"));
        QCOMPARE(env.server.count("POST", "/clinics/c1/cases/k1/ai-analysis"), 1);
        QVERIFY(s.showingAi());
        QVERIFY(s.aiResult());
    }

    void anotherCaseEmptiesTheTrayAndDropsLateReplies() {
        TestServices env;
        trayWithResults(env);
        auto& s = state(env);
        // The reply carries a real remedy and arrives 300 ms late, so accepting it by mistake
        // would leave a visible ranking.
        FakeReply late = FakeReply::json({{"results", Json::array({{{"remedy", {{"name", "Sulphur"}}}}})}});
        late.delayMs = 300;
        env.server.on("POST", "/clinics/c1/cases/k1/repertorize", late);
        env.server.on("GET", "/clinics/c1/cases/k2/rubrics", FakeReply::json(Json::array()));
        env.server.on("POST", "/clinics/c1/cases/k2/ai-analysis", FakeReply::json({{"ai_summary", "Sepia"}}));
        // The request starts as soon as the call is made, before the task is awaited, so the busy
        // flag is already set on the next line. The task is kept so that the case can change while
        // the reply is pending.
        auto ranking = s.repertorize("c1", "k1");
        QVERIFY(s.isRepertorizing());
        // Switching case empties the tray and clears the busy flag at once, without waiting for
        // the old request.
        s.prepareForCase("k2");
        QVERIFY(s.selectedRubrics().empty());
        QVERIFY(!s.isRepertorizing());
        // Waits for the k1 reply to arrive. Checking before this point would prove nothing about
        // late replies.
        runTask(std::move(ranking));
        QVERIFY(!s.repertorizationResult());
        QCOMPARE(s.caseId(), std::optional<QString>("k2"));
        // The same case again keeps what it holds.
        runTask(s.runAiAnalysis("c1", "k2"));
        // Only a change of case clears the state, so preparing for k2 a second time must keep the
        // AI result just loaded.
        s.prepareForCase("k2");
        QVERIFY(s.aiResult());
    }

    void resetDropsLateRepliesAndKeepsTheAuthor() {
        TestServices env;
        env.server.on("GET", "/clinics/c1/rubrics/authors", FakeReply::json(Json::array({{{"id", "KENT"}}})));
        auto& s = state(env);
        // KENT is the only author offered and becomes the selection, so the default falls back to
        // a listed author when BOER is absent.
        runTask(s.loadAuthors("c1"));
        FakeReply late = FakeReply::json(Json::array({rubric(1, "HEAD - pain")}));
        late.delayMs = 300;
        env.server.on("GET", "/clinics/c1/rubrics/search", late);
        auto searching = s.search("c1", "head");
        QVERIFY(s.isSearching());
        // Resetting in mid-search makes the pending reply stale: its rubric must not appear in the
        // results, yet its completion must still end the searching state. The author list and
        // selection survive the reset, while the case id does not.
        s.reset();
        runTask(std::move(searching));
        QVERIFY(s.searchResults().empty());
        QVERIFY(!s.isSearching());  // the wait still ends
        QCOMPARE(s.selectedAuthor()->id, QStringLiteral("KENT"));
        QCOMPARE(s.authors().size(), 1u);
        QVERIFY(!s.caseId());
    }

    // Supplies the rows for the test function of the same name without _data. The column names
    // must match the names given to QFETCH there.
    void filterFoldsLettersBeyondAscii_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        // The filter and the row differ in case both in the accented letter and in the plain ones,
        // so folding only ASCII would miss this match.
        QTest::newRow("accented") << QStringLiteral("\u00e9RU") << QStringList({QStringLiteral("SKIN - \u00c9RUPTION")});
        // The dotted capital I lowers to two letters; the rows after it must stay in step.
        QTest::newRow("lengthened row") << QStringLiteral("ntense") << QStringList({QStringLiteral("\u0130NTENSE - Itching")});
        // The row before this one is 17 UTF-16 units long but 18 once lowered. Offsets taken from
        // the original lengths would be one short from here on and could credit the match to the
        // wrong row.
        QTest::newRow("row after it") << QStringLiteral("stomach") << QStringList({QStringLiteral("STOMACH - pain")});
        // One row ends in "Itching" and the next begins with "STOMACH", so a search over rows
        // joined without a separator would find this text. A match has to lie within a single row.
        QTest::newRow("no match across rows") << QStringLiteral("itchingstomach") << QStringList();
        // A filter found in every row must return each row once, in its original order.
        QTest::newRow("ascii in every row") << QStringLiteral("-") << QStringList({QStringLiteral("SKIN - \u00c9RUPTION"),
                                                                                  QStringLiteral("\u0130NTENSE - Itching"),
                                                                                  QStringLiteral("STOMACH - pain")});
    }

    void filterFoldsLettersBeyondAscii() {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        TestServices env;
        env.server.on("GET", "/clinics/c1/rubrics/chapters/SKIN/roots",
                      FakeReply::json(Json::array({rubric(1, "SKIN - \u00c9RUPTION"), rubric(2, "\u0130NTENSE - Itching"),
                                                   rubric(3, "STOMACH - pain")})));
        auto& s = state(env);
        // The rows must be loaded before filtering; the filter then works on the level already
        // held.
        runTask(s.selectChapter("c1", "SKIN"));
        s.setFilterText(filter);
        QCOMPARE(texts(s.filteredItems()), expected);
    }

    void browsingWalksThePath() {
        TestServices env;
        env.server.on("GET", "/clinics/c1/rubrics/authors", FakeReply::json(Json::array({{{"id", "KENT"}}})));
        env.server.on("GET", "/clinics/c1/rubrics/chapters/HEAD/roots",
                      FakeReply::json(Json::array({{{"id", 1}, {"full_text", "HEAD - pain"}, {"child_count", 2}},
                                                   rubric(2, "HEAD - heat"), rubric(3, "HEAD - PAINFUL spots")})));
        // Only rubrics 1 and 2 get a children route: 1 leads one level down, while 2 answers with
        // an empty list.
        env.server.on("GET", "/clinics/c1/rubrics/1/children", FakeReply::json(Json::array({rubric(11, "pain - morning")})));
        env.server.on("GET", "/clinics/c1/rubrics/2/children", FakeReply::json(Json::array()));
        auto& s = state(env);
        runTask(s.loadAuthors("c1"));
        runTask(s.selectChapter("c1", "HEAD"));
        QCOMPARE(s.currentItems().size(), 3u);
        QCOMPARE(s.breadcrumbs().size(), 1u);

        // The filter is trimmed and case is ignored, so " PAIN " matches "pain" and also "PAINFUL"
        // as a substring, but not "HEAD - heat".
        s.setFilterText(" PAIN ");
        QCOMPARE(texts(s.filteredItems()), QStringList({"HEAD - pain", "HEAD - PAINFUL spots"}));
        // Index 1 of the unfiltered items is "HEAD - heat"; in the filtered list the same index
        // would be the PAINFUL row. The path and the items stay as they were, but the filter is
        // still cleared.
        runTask(s.drillInto("c1", s.currentItems()[1]));  // no children: nothing moves
        QCOMPARE(s.breadcrumbs().size(), 1u);
        QCOMPARE(s.currentItems().size(), 3u);
        QVERIFY(s.filterText().isEmpty());

        runTask(s.drillInto("c1", s.currentItems()[0]));
        // The chapter entry has no rubric id, while a rubric entry keeps its id as text, so the
        // number 1 becomes "1".
        QCOMPARE(s.breadcrumbs(), (std::vector<BreadcrumbEntry>{{"HEAD", std::nullopt}, {"HEAD - pain", QString("1")}}));
        QCOMPARE(texts(s.currentItems()), QStringList({"pain - morning"}));

        env.server.clearLog();
        // Entry 0 is the chapter, so going back fetches its roots again, with the selected author,
        // instead of reusing the rows loaded earlier.
        runTask(s.navigateBack("c1", 0));
        QCOMPARE(targets(env), QStringList({"GET /clinics/c1/rubrics/chapters/HEAD/roots?author=KENT"}));
        QCOMPARE(s.breadcrumbs().size(), 1u);
        QCOMPARE(s.currentItems().size(), 3u);
        // Index 5 lies past the one-entry path and is ignored; the log still holds only the roots
        // request.
        runTask(s.navigateBack("c1", 5));
        QCOMPARE(env.server.requests().size(), 1);
    }

    void selectingAnAuthorEmptiesTheBrowseState() {
        TestServices env;
        // One wildcard reply serves both the chapter roots and the search. The chapter list has
        // its own route because it is an array of plain strings, not rubrics.
        env.server.on("GET", "/clinics/c1/rubrics/*", FakeReply::json(Json::array({rubric(1, "MIND - fear")})));
        env.server.on("GET", "/clinics/c1/rubrics/chapters", FakeReply::json(Json::array({"MIND"})));
        auto& s = state(env);
        runTask(s.selectChapter("c1", "MIND"));
        runTask(s.search("c1", "fear"));
        env.server.clearLog();
        // Changing the author drops the chapter, the path, the items and the search results, then
        // reloads only the chapters. The space in the id checks that the query value is encoded,
        // as J%20T.
        runTask(s.selectAuthor("c1", RepertoryAuthor::fromJson({{"id", "J T"}})));
        QVERIFY(!s.selectedChapter());
        QVERIFY(s.currentItems().empty());
        QVERIFY(s.breadcrumbs().empty());
        QVERIFY(s.searchResults().empty());
        QCOMPARE(targets(env), QStringList({"GET /clinics/c1/rubrics/chapters?author=J%20T"}));
    }

    void onlyTheLatestSearchCounts() {
        TestServices env;
        FakeReply slow = FakeReply::json(Json::array({rubric(1, "he")}));
        slow.delayMs = 300;
        // Queued replies are used up in order, so the first search gets the slow reply and the
        // second the fast one.
        env.server.enqueue("GET", "/clinics/c1/rubrics/search", slow);
        env.server.enqueue("GET", "/clinics/c1/rubrics/search", FakeReply::json(Json::array({rubric(2, "head")})));
        auto& s = state(env);
        auto first = s.search("c1", "he");
        // The second search finishes while the first is still waiting. When the first reply
        // arrives about 300 ms later it must not replace the newer "head" result.
        runTask(s.search("c1", "  head  "));
        runTask(std::move(first));
        QCOMPARE(texts(s.searchResults()), QStringList({"head"}));
        QCOMPARE(env.server.requests().last().target, QByteArray("/clinics/c1/rubrics/search?q=head"));

        env.server.clearLog();
        // A query that is blank after trimming clears the results without asking the server.
        runTask(s.search("c1", "   "));
        QVERIFY(s.searchResults().empty());
        QCOMPARE(env.server.requests().size(), 0);
    }

    void levelAndSearchFailuresLastUntilTheirNextSuccess() {
        TestServices env;
        const QString roots = QStringLiteral("/clinics/c1/rubrics/chapters/HEAD/roots");
        const QString search = QStringLiteral("/clinics/c1/rubrics/search");
        // A queued reply is served once, before the standing one for the same route. The first
        // roots request therefore fails and later ones succeed; the search replies below are set
        // up the same way.
        env.server.enqueue("GET", roots, FakeReply::json({{"detail", "Offline"}}, 503));
        env.server.on("GET", roots, FakeReply::json(Json::array({rubric(1, "HEAD - pain")})));
        env.server.enqueue("GET", search, FakeReply::json({{"detail", "Rebuilding"}}, 500));
        env.server.on("GET", search, FakeReply::json(Json::array({rubric(2, "HEAD - heat")})));
        env.server.on("GET", "/clinics/c1/cases/k1/rubrics", FakeReply::json(Json::array()));
        env.server.on("POST", "/clinics/c1/cases/k1/rubrics/*", FakeReply::json({{"detail", "Locked"}}, 409));
        auto& s = state(env);
        runTask(s.loadSelectedRubrics("c1", "k1"));
        runTask(s.selectChapter("c1", "HEAD"));
        runTask(s.search("c1", "heat"));
        QCOMPARE(s.levelError(), std::optional<QString>(QStringLiteral("Offline")));
        QCOMPARE(s.searchError(), std::optional<QString>(QStringLiteral("Rebuilding")));
        // Another request's failure leaves them alone; their own next success clears them.
        runTask(s.attach("c1", "k1", row(9, "MIND - fear")));
        QCOMPARE(s.error(), std::optional<QString>(QStringLiteral("Locked")));
        QCOMPARE(s.levelError(), std::optional<QString>(QStringLiteral("Offline")));
        // The chapter stays on the path even though its first load failed, so going back to entry
        // 0 works as a retry.
        runTask(s.navigateBack("c1", 0));
        runTask(s.search("c1", "heat"));
        QVERIFY(!s.levelError());
        QVERIFY(!s.searchError());
        QCOMPARE(texts(s.currentItems()), QStringList{"HEAD - pain"});
        QCOMPARE(texts(s.searchResults()), QStringList{"HEAD - heat"});

        env.server.enqueue("GET", search, FakeReply::json({{"detail", "Rebuilding"}}, 500));
        runTask(s.search("c1", "heat"));
        QVERIFY(s.searchError());
        // A blank search also clears the search error, though no request succeeds.
        runTask(s.search("c1", "  "));
        QVERIFY(!s.searchError());
        env.server.enqueue("GET", roots, FakeReply::json({{"detail", "Offline"}}, 503));
        runTask(s.selectChapter("c1", "HEAD"));
        QVERIFY(s.levelError());
        // A reset clears a level error without waiting for a successful load.
        s.reset();
        QVERIFY(!s.levelError());
    }

    void toggleRemedyExpand() {
        TestServices env;
        auto& s = state(env);
        const Json a = {{"remedy", {{"name", "Sulphur"}}}};
        const Json b = {{"remedy", {{"name", "Sepia"}}}};
        s.toggleRemedyExpand(a);
        // At most one remedy is expanded: toggling Sepia while Sulphur is open replaces it, and
        // toggling Sepia again leaves none.
        s.toggleRemedyExpand(b);
        QCOMPARE(RepertorizationProvider::remedyKey(*s.expandedRemedy()), std::optional<QString>("Sepia"));
        s.toggleRemedyExpand(b);
        QVERIFY(!s.expandedRemedy());
    }
};

// Generates the main function that runs the private slots as tests. The class is declared in this
// source file with Q_OBJECT, so its moc output has to be included after it.
QTEST_MAIN(RepertorizationProviderTest)
#include "repertorization_provider_test.moc"
