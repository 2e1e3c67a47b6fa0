// The repertory and case-rubric requests: exact paths, queries and bodies, the author rule and
// the encodings, the reply shapes, and the shared repertory records.

#include "features/repertorization/data/repertorization_repository.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

namespace {

// The reference comes out of the services held by env, so env has to stay alive while the result
// is used.
RepertorizationRepository& repo(TestServices& env) { return env.services().get<RepertorizationRepository>(); }

// Gives the target only when exactly one request was logged. Otherwise it returns a marker such as
// "<0 requests>" or "<2 requests>", so the comparison fails and the mismatch shows how many were
// sent.
QString onlyTarget(TestServices& env) {
    const auto requests = env.server.requests();
    return requests.size() == 1 ? QString::fromLatin1(requests.first().target) : QStringLiteral("<%1 requests>").arg(requests.size());
}

}  // namespace

// Slots that talk to the server each build their own TestServices, so request logs and canned
// replies do not carry over from one row or test to the next. The record tests at the end need no
// server.
class RepertorizationRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readRequestTargets_data() {
        // Picks the repository call in the switch of readRequestTargets; the numbers here and the
        // case labels there must stay in step.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("author");  // "-" for none
        QTest::addColumn<QString>("target");
        const QString xyz = QStringLiteral("X Y&Z");
        QTest::newRow("chapters, no author") << 0 << "-" << "/clinics/c1/rubrics/chapters";
        // The author value is percent-encoded: "X Y&Z" becomes X%20Y%26Z. A bare & would end the
        // value and start a new parameter.
        QTest::newRow("chapters, author") << 0 << xyz << "/clinics/c1/rubrics/chapters?author=X%20Y%26Z";
        QTest::newRow("search, no author") << 1 << "-" << "/clinics/c1/rubrics/search?q=head+pain";
        // Two encodings meet in one query: the space in the search text becomes +, while the one
        // in the author becomes %20.
        QTest::newRow("search, author") << 1 << xyz << "/clinics/c1/rubrics/search?q=head+pain&author=X%20Y%26Z";
        // The chapter name is a path segment, where + would mean a literal plus, so its space has
        // to be %20.
        QTest::newRow("roots, no author") << 2 << "-" << "/clinics/c1/rubrics/chapters/EXTERNAL%20THROAT/roots";
        QTest::newRow("roots, author") << 2 << "KENT" << "/clinics/c1/rubrics/chapters/EXTERNAL%20THROAT/roots?author=KENT";
        QTest::newRow("children") << 3 << "-" << "/clinics/c1/rubrics/r42/children";
        QTest::newRow("authors") << 4 << "-" << "/clinics/c1/rubrics/authors";
        QTest::newRow("case rubrics") << 5 << "-" << "/clinics/c1/cases/quick_repertory/rubrics";
        QTest::newRow("resolve remedy") << 6 << "-" << "/clinics/c1/remedies/resolve?name=Nux+vomica+30C";
        QTest::newRow("search remedies") << 7 << "-" << "/clinics/c1/remedies/search?q=Nux+vomica";
    }
    void readRequestTargets() {
        QFETCH(int, which);
        QFETCH(QString, author);
        QFETCH(QString, target);
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/*"), FakeReply::json(Json::array()));
        // Resolving a remedy is answered with a single object, while the list calls get the empty
        // array of the wildcard above.
        env.server.on("GET", QStringLiteral("/clinics/c1/remedies/resolve"), FakeReply::json({{"id", "r1"}}));
        // Turns the table's "-" into a missing author, which must leave the author parameter out
        // of the target altogether.
        const std::optional<QString> a = author == QLatin1String("-") ? std::nullopt : std::optional<QString>(author);
        auto& r = repo(env);
        // Starts false so that a row whose number matches no case fails instead of passing without
        // a request.
        bool ok = false;
        switch (which) {
        case 0: ok = runTask(r.listChapters("c1", a)).ok(); break;
        case 1: ok = runTask(r.searchRubrics("c1", "head pain", a)).ok(); break;
        case 2: ok = runTask(r.getRootRubricsForChapter("c1", "EXTERNAL THROAT", a)).ok(); break;
        case 3: ok = runTask(r.getRubricChildren("c1", "r42")).ok(); break;
        case 4: ok = runTask(r.listAuthors("c1")).ok(); break;
        case 5: ok = runTask(r.listCaseRubrics("c1", "quick_repertory")).ok(); break;
        case 6: ok = runTask(r.resolveRemedy("c1", "Nux vomica 30C")).ok(); break;
        case 7: ok = runTask(r.searchRemedies("c1", "Nux vomica")).ok(); break;
        }
        QVERIFY(ok);
        QCOMPARE(onlyTarget(env), target);
    }

    // The five calls run one after another, each finished by runTask before the next starts, so
    // the log indexes below follow the call order.
    void trayWritesSendTheirBodies() {
        TestServices env;
        env.server.on("POST", QStringLiteral("/clinics/c1/cases/k9/*"), FakeReply::json({{"ok", true}}));
        env.server.on("PATCH", QStringLiteral("/clinics/c1/cases/k9/*"), FakeReply::json({{"ok", true}}));
        env.server.on("DELETE", QStringLiteral("/clinics/c1/cases/k9/*"), FakeReply::empty());
        // These two calls get replies of their own because their results are read differently from
        // the plain acknowledgement of the tray writes.
        env.server.on("POST", QStringLiteral("/clinics/c1/cases/k9/repertorize"), FakeReply::json({{"results", Json::array()}}));
        env.server.on("POST", QStringLiteral("/clinics/c1/cases/k9/ai-analysis"), FakeReply::json({{"ai_summary", "ok"}}));
        auto& r = repo(env);
        QVERIFY(runTask(r.attachRubric("c1", "k9", "101")).ok());
        QVERIFY(runTask(r.updateRubricWeight("c1", "k9", "101", 3)).ok());
        QVERIFY(runTask(r.detachRubric("c1", "k9", "101")).ok());
        QVERIFY(runTask(r.repertorize("c1", "k9")).ok());
        QVERIFY(runTask(r.aiAnalysis("c1", "k9")).ok());

        const auto log = env.server.requests();
        // QCOMPARE leaves the test on a mismatch, so the indexing below is not reached with a
        // shorter log.
        QCOMPARE(log.size(), 5);
        QCOMPARE(log[0].method + " " + log[0].target, QByteArray("POST /clinics/c1/cases/k9/rubrics/101"));
        // The call passes no weight, yet the body carries 2: that is the weight a newly attached
        // rubric gets. Bodies are compared byte for byte, so added spaces would fail too.
        QCOMPARE(log[0].body, QByteArray(R"({"doctor_weight":2})"));
        QCOMPARE(log[1].method + " " + log[1].target, QByteArray("PATCH /clinics/c1/cases/k9/rubrics/101"));
        QCOMPARE(log[1].body, QByteArray(R"({"doctor_weight":3})"));
        QCOMPARE(log[2].method + " " + log[2].target, QByteArray("DELETE /clinics/c1/cases/k9/rubrics/101"));
        QVERIFY(log[2].body.isEmpty());
        // No body at all, not an empty object.
        QCOMPARE(log[3].method + " " + log[3].target, QByteArray("POST /clinics/c1/cases/k9/repertorize"));
        QVERIFY(log[3].body.isEmpty());
        // The case id is repeated in the body here, unlike the repertorize request, which relies
        // on its path alone.
        QCOMPARE(log[4].body, QByteArray(R"({"case_id":"k9"})"));
    }

    // Every reply is valid JSON sent with status 200, so a failure can only come from the check of
    // its shape.
    void wrongShapesFail_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("chapters as object") << 0 << QByteArray(R"({"a":1})");
        // One bad element must fail the whole list; dropping the 3 and returning just "MIND" would
        // not pass.
        QTest::newRow("chapter not a text") << 0 << QByteArray(R"(["MIND", 3])");
        QTest::newRow("roots as object") << 1 << QByteArray(R"({"items":[]})");
        QTest::newRow("rubric not an object") << 1 << QByteArray(R"([{"id":1}, "HEAD"])");
        QTest::newRow("ranking as list") << 2 << QByteArray(R"([])");
    }
    void wrongShapesFail() {
        QFETCH(int, which);
        QFETCH(QByteArray, reply);
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/*"), FakeReply::raw(200, reply));
        env.server.on("POST", QStringLiteral("/clinics/c1/*"), FakeReply::raw(200, reply));
        auto& r = repo(env);
        bool failed = false;
        switch (which) {
        case 0: failed = !runTask(r.listChapters("c1", std::nullopt)).ok(); break;
        case 1: failed = !runTask(r.getRootRubricsForChapter("c1", "MIND")).ok(); break;
        case 2: failed = !runTask(r.repertorize("c1", "k1")).ok(); break;
        }
        QVERIFY(failed);
    }

    // The error text must be the reply's detail field, not a general message built from status
    // 503.
    void refusalCarriesTheServerText() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/rubrics/authors"), FakeReply::json({{"detail", "Repertory offline"}}, 503));
        const auto outcome = runTask(repo(env).listAuthors("c1"));
        QVERIFY(!outcome.ok());
        QCOMPARE(errorText(outcome.error), QStringLiteral("Repertory offline"));
    }

    void rubricRecord() {
        const RepertoryRubric numeric = RepertoryRubric::fromJson(
            {{"id", 42}, {"full_text", "HEAD - pain"}, {"path", "HEAD > pain"}, {"child_count", 3.0}, {"source_repertory", " Kent (1897) "}});
        // A numeric id is stored as text, so 42 and "42" name the same rubric, as the sameRubric
        // check below relies on.
        QCOMPARE(numeric.id, QStringLiteral("42"));
        QVERIFY(numeric.hasChildren());
        // The reply has no remedy count, and a missing count reads as zero.
        QCOMPARE(numeric.remedyCount, 0);
        // The badge trims the spaces and drops the bracketed year: " Kent (1897) " gives "Kent".
        QCOMPARE(numeric.sourceBadge(), QStringLiteral("Kent"));
        QVERIFY(numeric.sameRubric(RepertoryRubric::fromJson({{"id", "42"}})));
        const RepertoryRubric bare = RepertoryRubric::fromJson(Json::object());
        QVERIFY(!bare.hasId());
        // Two records without an id are not the same rubric, even though both are equally empty.
        QVERIFY(!bare.sameRubric(RepertoryRubric::fromJson(Json::object())));
        QCOMPARE(bare.sourceBadge(), QString());
    }

    void countForm_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("1000") << 1000.0 << "1000";
        // The short form starts above 1000, not at it: 1000 stays whole, while 1001 / 1000 = 1.001
        // is shown with one decimal as "1.0k".
        QTest::newRow("1001") << 1001.0 << "1.0k";
        QTest::newRow("2500") << 2500.0 << "2.5k";
        QTest::newRow("40900") << 40900.0 << "40.9k";
    }
    void countForm() {
        QFETCH(double, count);
        QFETCH(QString, text);
        QCOMPARE(RepertoryRecords::countText(count), text);
        QCOMPARE(RepertoryRecords::rubricsBadge(count), text + " Rubrics");
    }

    // An author is preferred when its id is "ALL" or its display name contains "All Classical".
    // The first match in list order wins; without a match the first author is taken, and an empty
    // list gives none.
    void defaultAuthor_data() {
        QTest::addColumn<QByteArray>("authors");
        QTest::addColumn<int>("index");  // -1: none
        QTest::newRow("ALL second") << QByteArray(R"([{"id":"KENT"},{"id":"ALL"}])") << 1;
        QTest::newRow("All Classical second") << QByteArray(R"([{"id":"KENT"},{"id":"X","display_name":"The All Classical set"}])") << 1;
        QTest::newRow("first match wins") << QByteArray(R"([{"id":"B","display_name":"All Classical"},{"id":"ALL"}])") << 0;
        // Neither lower-case form counts as a match, so the choice falls back to index 0.
        QTest::newRow("case matters") << QByteArray(R"([{"id":"A"},{"id":"all","display_name":"all classical"}])") << 0;
        QTest::newRow("no mark") << QByteArray(R"([{"id":"A"},{"id":"B"}])") << 0;
        QTest::newRow("empty") << QByteArray("[]") << -1;
    }
    void defaultAuthor() {
        QFETCH(QByteArray, authors);
        QFETCH(int, index);
        const auto list = authorsFromReply(Json::parse(authors.toStdString()));
        const auto chosen = RepertoryRecords::defaultAuthorIndex(list);
        QCOMPARE(chosen ? static_cast<int>(*chosen) : -1, index);
    }

    void authorParameter() {
        QCOMPARE(RepertoryRecords::authorParameter(std::nullopt), std::nullopt);
        // "ALL" is treated like no author: the result is empty, and an empty author leaves the
        // parameter out of the requests.
        QCOMPARE(RepertoryRecords::authorParameter(RepertoryAuthor::fromJson({{"id", "ALL"}})), std::nullopt);
        QCOMPARE(RepertoryRecords::authorParameter(RepertoryAuthor::fromJson({{"id", "KENT"}})), std::optional<QString>("KENT"));
        const RepertoryAuthor unnamed = RepertoryAuthor::fromJson({{"id", "BOER"}});
        // Without a display name the id is shown, and without a badge the text "Classical" stands
        // in.
        QCOMPARE(unnamed.shownName(), QStringLiteral("BOER"));
        QCOMPARE(unnamed.badgeOrDefault(), QStringLiteral("Classical"));
    }
};

QTEST_MAIN(RepertorizationRepositoryTest)
#include "repertorization_repository_test.moc"
