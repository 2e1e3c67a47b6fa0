// The case repository and the shared case list against the loopback server.

#include "features/cases/data/case_repository.h"
#include "features/cases/presentation/case_provider.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QSignalSpy>
#include <QTest>

// Compares JSON values by their compact text, which also makes a failure readable.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

namespace {

// Builds the rows of a list reply. They all have the status "draft", so a "final" seen later can
// only come from a finalised case.
Json cases(std::initializer_list<const char*> ids) {
    Json list = Json::array();
    for (const char* id : ids) list.push_back({{"id", id}, {"chief_complaint", "Headache"}, {"status", "draft"}});
    return list;
}

// Keeps the order of the rows, which newCaseStandsFirst depends on.
QStringList idsOf(const std::vector<Json>& rows) {
    QStringList out;
    for (const Json& row : rows) out << json::str(row, "id");
    return out;
}

const QString kPath = QStringLiteral("/clinics/c1/patients/p1/cases");

}  // namespace

// Each test makes its own TestServices, so provider and request counts start fresh. on() sets a
// standing reply for a path, while enqueue() sets one that is used up first; tests combine them to
// let one call fail and the next succeed, or the reverse. runTask drives a task to its end, and a
// task that is merely started runs on with the event loop.
class CaseProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void patientWithoutCases() {
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(Json::array()));
        CaseProvider& provider = env.services().get<CaseProvider>();
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1")));
        QVERIFY(provider.cases().empty());
        QVERIFY(!provider.isLoading());
        // With no rows to show, the patient id is what tells a loaded empty list from one that was
        // never loaded.
        QCOMPARE(provider.patientId(), QStringLiteral("p1"));
    }

    void createBody_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QByteArray>("body");
        // Empty notes must leave the key out, not send "".
        QTest::newRow("without notes") << "" << QByteArray(R"({"chief_complaint":"Fever"})");
        QTest::newRow("with notes") << "Since Monday" << QByteArray(R"({"chief_complaint":"Fever","notes":"Since Monday"})");
    }
    void createBody() {
        QFETCH(QString, notes);
        QFETCH(QByteArray, body);
        TestServices env;
        env.server.on("POST", kPath, FakeReply::json({{"id", "k9"}}));
        CaseRepository& repository = env.services().get<CaseRepository>();
        QVERIFY(runTask(repository.create(QStringLiteral("c1"), QStringLiteral("p1"), QStringLiteral("Fever"), notes)).ok());
        // The expected text is parsed and dumped again, so spaces and key order in the table don't
        // matter.
        QCOMPARE_JSON(env.server.requests("POST", kPath).front().json(), Json::parse(body.toStdString()));
    }

    void newCaseStandsFirst() {
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(cases({"k1", "k2"})));
        env.server.on("POST", kPath, FakeReply::json({{"id", "k3"}}));
        CaseProvider& provider = env.services().get<CaseProvider>();
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1")));
        // Two levels of result: the task itself can fail, and its value is the provider's own yes
        // or no. The star reads the second.
        QVERIFY(*runTask(provider.createCase(QStringLiteral("c1"), QStringLiteral("p1"), QStringLiteral("Cough"), {})).value);
        // The server's list still holds just k1 and k2, so k3 must have been put in front from the
        // reply to the POST.
        QCOMPARE(idsOf(provider.cases()), (QStringList{"k3", "k1", "k2"}));
    }

    void createForAnotherPatientLeavesTheListAlone() {
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(cases({"k1"})));
        env.server.on("POST", QStringLiteral("/clinics/c1/patients/p2/cases"), FakeReply::json({{"id", "x"}}));
        CaseProvider& provider = env.services().get<CaseProvider>();
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1")));
        // The creation succeeds, yet the provider still shows p1. Adding "x" would put a case of
        // p2 under the wrong patient.
        QVERIFY(*runTask(provider.createCase(QStringLiteral("c1"), QStringLiteral("p2"), QStringLiteral("Cough"), {})).value);
        QCOMPARE(idsOf(provider.cases()), QStringList{"k1"});
    }

    void serverErrors() {
        TestServices env;
        // The first load takes this queued reply; the second one gets the standing 500 below.
        env.server.enqueue("GET", kPath, FakeReply::json(cases({"k1"})));
        env.server.on("GET", kPath, FakeReply::json({{"detail", "Down"}}, 500));
        env.server.on("POST", kPath, FakeReply::json({{"detail", "Down"}}, 500));
        CaseProvider& provider = env.services().get<CaseProvider>();
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1")));
        const auto load = runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1")));
        // A refused load still counts as a completed task. The failure shows up in error(), so a
        // caller that checks ok() alone would miss it.
        QVERIFY(load.ok());
        // Reloading the same patient keeps the old rows on failure, since they still belong to
        // that patient.
        QCOMPARE(idsOf(provider.cases()), QStringList{"k1"});
        QCOMPARE(provider.error(), QStringLiteral("Down"));
        // Created after both loads, so it counts the signals of the failed creation alone: one,
        // with the list unchanged.
        QSignalSpy spy(&provider, &Observable::changed);
        QVERIFY(!*runTask(provider.createCase(QStringLiteral("c1"), QStringLiteral("p1"), QStringLiteral("X"), {})).value);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(idsOf(provider.cases()), QStringList{"k1"});
    }

    void failedLoadOfAnotherPatientClearsTheRows() {
        TestServices env;
        const QString p2 = QStringLiteral("/clinics/c1/patients/p2/cases");
        env.server.on("GET", kPath, FakeReply::json(cases({"k1"})));
        env.server.enqueue("GET", p2, FakeReply::json({{"detail", "Down"}}, 500));
        env.server.on("GET", p2, FakeReply::json(cases({"k2"})));
        CaseProvider& provider = env.services().get<CaseProvider>();
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1")));
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p2")));
        // Unlike a failed reload of the same patient, the rows must go here: k1 belongs to p1,
        // while the provider now stands for p2.
        QVERIFY(provider.cases().empty());
        QCOMPARE(provider.patientId(), QStringLiteral("p2"));
        QCOMPARE(provider.error(), QStringLiteral("Down"));
        // The next success clears the failure, and so does reset().
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p2")));
        QCOMPARE(idsOf(provider.cases()), QStringList{"k2"});
        QVERIFY(provider.error().isEmpty());
        // The standing reply for p2 succeeds, so a new failure has to be queued before reset() can
        // be seen to clear it.
        env.server.enqueue("GET", p2, FakeReply::json({{"detail", "Down"}}, 500));
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p2")));
        QCOMPARE(provider.error(), QStringLiteral("Down"));
        provider.reset();
        QVERIFY(provider.error().isEmpty());
    }

    void aLateReplyOfAnEarlierPatientIsDropped_data() {
        QTest::addColumn<bool>("lateFailure");
        QTest::newRow("its rows") << false;
        QTest::newRow("its failure") << true;
    }
    void aLateReplyOfAnEarlierPatientIsDropped() {
        QFETCH(bool, lateFailure);
        TestServices env;
        FakeReply slow = lateFailure ? FakeReply::json({{"detail", "Down"}}, 500) : FakeReply::json(cases({"old"}));
        // With 250 ms of delay the reply for p1 comes in after the one for p2, which is answered
        // at once.
        slow.delayMs = 250;
        env.server.on("GET", kPath, slow);
        env.server.on("GET", QStringLiteral("/clinics/c1/patients/p2/cases"), FakeReply::json(cases({"new"})));
        CaseProvider& provider = env.services().get<CaseProvider>();
        // Started but not awaited, so that it is still open when the second load begins. The
        // variable holds the task until the end of the test.
        auto first = provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1"));
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p2")));
        // Without this wait the checks would run before the late reply is in and would pass even
        // if it overwrote the list.
        QVERIFY(env.waitForReplies());
        QCOMPARE(idsOf(provider.cases()), QStringList{"new"});
        // Matters for the row with the late failure: "Down" belongs to p1 and must not appear over
        // the rows of p2.
        QVERIFY(provider.error().isEmpty());
        QVERIFY(!provider.isLoading());
    }

    void finalize_data() {
        QTest::addColumn<QString>("caseId");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("replaces the entry") << "k2" << 200 << true << QStringList{"draft", "final"};
        // The server accepts a case the list does not hold: the result is true, and k7 is not
        // added.
        QTest::newRow("case not in the list") << "k7" << 200 << true << QStringList{"draft", "draft"};
        // A refusal leaves k2 at "draft", so the entry changes only once the server has agreed.
        QTest::newRow("refused") << "k2" << 409 << false << QStringList{"draft", "draft"};
    }
    void finalize() {
        QFETCH(QString, caseId);
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(QStringList, statuses);
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(cases({"k1", "k2"})));
        // The status picks the body: 200 returns the finalised case, which can replace the entry,
        // and 409 an error detail.
        const Json reply = status == 200 ? Json{{"id", json::toStd(caseId)}, {"status", "final"}} : Json{{"detail", "Cart not empty"}};
        env.server.on("PUT", QStringLiteral("/clinics/c1/cases/") + caseId, FakeReply::json(reply, status));
        CaseProvider& provider = env.services().get<CaseProvider>();
        runTask(provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1")));
        // Set up after the load so that the load's own signals are not counted.
        QSignalSpy spy(&provider, &Observable::changed);
        const auto result = runTask(provider.finalizeCase(QStringLiteral("c1"), caseId));
        QVERIFY(result.ok());
        // As with creating, a refusal is a false value inside a task that completed.
        QCOMPARE(*result.value, ok);
        // One signal in all three rows, also where the list stays as it was.
        QCOMPARE(spy.count(), 1);
        QStringList seen;
        for (const Json& row : provider.cases()) seen << json::str(row, "status");
        QCOMPARE(seen, statuses);
        QCOMPARE_JSON(env.server.requests("PUT", QStringLiteral("/clinics/c1/cases/") + caseId).front().json(),
                 Json({{"status", "final"}}));
    }

    void resetEmptiesAndDropsLateReplies() {
        TestServices env;
        FakeReply slow = FakeReply::json(cases({"k1"}));
        // Leaves time to call reset() while the request is open; the k1 in this reply must never
        // reach the list.
        slow.delayMs = 200;
        env.server.on("GET", kPath, slow);
        CaseProvider& provider = env.services().get<CaseProvider>();
        auto load = provider.loadCases(QStringLiteral("c1"), QStringLiteral("p1"));
        // Makes sure the request has reached the server, so that reset() meets a load under way
        // and not one still to be sent.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kPath) == 1; }));
        QSignalSpy spy(&provider, &Observable::changed);
        provider.reset();
        // Checked with no wait in between, so reset() must send its signal before it returns.
        QCOMPARE(spy.count(), 1);
        QVERIFY(waitUntil([&] { return !provider.isLoading(); }));
        QVERIFY(provider.cases().empty());
        QVERIFY(provider.patientId().isEmpty());
    }
};

// The provider needs an event loop for its requests but no widgets, so an application without a
// GUI is enough.
QTEST_GUILESS_MAIN(CaseProviderTest)
#include "case_provider_test.moc"
