// The local platform's student desk: the day's case answers questions and counts them, a graded
// submission enters the history and turns the case evaluated, and the lab ranks a tray taken from
// the clinic repertory's chapters.

#include "local_platform.h"

#include "core/api/api_client.h"
#include "features/repertorization/data/repertory_records.h"
#include "features/student/data/practice_records.h"
#include "features/student/data/student_practice_repository.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

namespace pr = PracticeRecords;

// Each test builds its own TestServices and LocalPlatform and signs in before it touches the
// repository, so neither leans on turns, submissions or a session the other leaves behind.
class StudentRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The order of steps matters. The question has to come before the submission, because a graded
    // case refuses chat, and the first history read has to come before it too, so that the later
    // count has something to be compared with.
    void aCaseIsInterviewedGradedAndRemembered() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("riya@college.edu.in"), QStringLiteral("student")));
        StudentPracticeRepository repo(env.api());
        const auto day = runTask(repo.daily());
        QVERIFY(day.ok());
        QCOMPARE(pr::turnsUsed(*day.value), 2);
        const QString id = *pr::caseIdText(*day.value);
        const auto answer = runTask(repo.chat(id, QStringLiteral("Is it worse in the sun?")));
        QVERIFY(answer.ok());
        QCOMPARE(json::integer(*answer.value, "turns_used"), 3);
        // Three turns used go with six chat entries, two for each turn, so the two turns the case
        // starts with are expected in the chat as well.
        QCOMPARE(json::at(*answer.value, "chat").size(), size_t(6));
        const auto before = runTask(repo.history());
        // The case id goes back as the JSON value that came with the case, while chat takes its
        // text form.
        const auto graded = runTask(repo.submit(pr::submissionBody(json::at(*day.value, "case_id"), QStringLiteral("Glonoinum"), QStringLiteral("200C"),
                                                                 {Json{{"name", "HEAD - PAIN - sun"}}}, QStringLiteral("Sun headache"))));
        QVERIFY(graded.ok());
        QVERIFY(pr::isExcellent(pr::readEvaluation(*graded.value).score));
        const auto after = runTask(repo.history());
        QCOMPARE(after.value->size(), before.value->size() + 1);
        // The size check alone would pass wherever the new entry landed; this one needs it at the
        // front of the history.
        QCOMPARE(json::str(after.value->front(), "correct_remedy"), QStringLiteral("Glonoinum"));
        // Fetched again because `day` still holds the case as it was before grading.
        const auto evaluated = runTask(repo.daily());
        QVERIFY(pr::isEvaluated(*evaluated.value));
        // An evaluated case takes no more questions.
        QVERIFY(!runTask(repo.chat(id, QStringLiteral("And thirst?"))).ok());
    }

    // Each step feeds the next: the first chapter gives the roots, a root with children gives the
    // parent, and the parent with its first child becomes the tray. The emptiness checks guard the
    // front() calls, which are undefined on an empty list.
    void theLabBrowsesSearchesAndRanks() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("riya@college.edu.in"), QStringLiteral("student")));
        StudentPracticeRepository repo(env.api());
        const auto authors = runTask(repo.repertoryAuthors());
        QVERIFY(authors.ok() && !authors.value->empty());
        const auto chapters = runTask(repo.repertoryChapters(std::nullopt));
        QVERIFY(chapters.ok() && !chapters.value->empty());
        const QString chapter = json::toQString(chapters.value->front().get<std::string>());
        const auto roots = runTask(repo.chapterRoots(chapter, std::nullopt));
        QVERIFY(roots.ok() && !roots.value->empty());
        // A root may be a leaf, so the first one with children is taken. If there is none, the
        // check below ends the test before the end iterator is dereferenced.
        auto parent = std::find_if(roots.value->begin(), roots.value->end(), [](const RepertoryRubric& r) { return r.hasChildren(); });
        QVERIFY(parent != roots.value->end());
        const auto children = runTask(repo.rubricChildren(parent->id));
        QVERIFY(children.ok() && !children.value->empty());
        const auto found = runTask(repo.searchRubrics(QStringLiteral("anxiety"), std::nullopt));
        QVERIFY(found.ok() && !found.value->empty());
        // Both rubrics are in the tray, but only the parent has an entry, 3, in the second
        // argument.
        const auto ranked = runTask(repo.calculate({parent->id, children.value->front().id}, {{parent->id, 3}}));
        QVERIFY(ranked.ok() && !ranked.value->empty());
        QVERIFY(!json::str(ranked.value->front(), "remedy").isEmpty());
        QVERIFY(json::at(ranked.value->front(), "matched_rubrics").is_array());
    }
};

QTEST_MAIN(StudentRoutesTest)
#include "student_routes_test.moc"
