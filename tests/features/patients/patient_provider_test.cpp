// The patient repository and the shared patient list against the loopback server.

#include "features/patients/data/patient_repository.h"
#include "features/patients/presentation/patient_provider.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QSignalSpy>
#include <QTest>

// Compares JSON values by their compact text, which also makes a failure readable.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

namespace {

// Gives a server reply body with one object per id, in the order passed. patients({"p1"}) becomes
// [{"id":"p1","full_name":"Patient p1"}]. Starting from Json::array() keeps the result a JSON list
// even when no ids are passed, where a default Json would be null.
Json patients(std::initializer_list<const char*> ids) {
    Json list = Json::array();
    for (const char* id : ids) list.push_back({{"id", id}, {"full_name", std::string("Patient ") + id}});
    return list;
}

// Keeps only the ids, in row order, so one comparison checks which rows are held and how they are
// sorted, and a failure prints short strings.
QStringList idsOf(const std::vector<Json>& rows) {
    QStringList out;
    for (const Json& row : rows) out << json::str(row, "id");
    return out;
}

}  // namespace

// A test builds its own TestServices, so server routes, recorded requests and the provider's list
// never carry over from one test to the next. Replies are registered before the call that needs
// them. runTask waits for a task's result, while a test about overlapping loads keeps the task in
// a variable and goes on.
class PatientProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void repositoryPathsEncodeIds() {
        TestServices env;
        // The route is written with the plain ids, while the recorded target checked below holds
        // the encoded bytes as they were sent.
        env.server.on("GET", QStringLiteral("/clinics/c 1/patients/p/2"), FakeReply::json({{"id", "p/2"}}));
        PatientRepository& repository = env.services().get<PatientRepository>();
        const auto result = runTask(repository.get(QStringLiteral("c 1"), QStringLiteral("p/2")));
        QVERIFY(result.ok());
        const RecordedRequest request = env.server.requests().front();
        // Each id is one path segment: a slash inside an id cannot add a segment.
        QCOMPARE(request.target, QByteArray("/clinics/c%201/patients/p%2F2"));
    }

    void providerSharesTheRepositoryOfTheTree() {
        TestServices env;
        // This check has to come before the provider is requested, since making the provider may
        // make the repository too.
        QVERIFY(!env.services().isMade<PatientRepository>());
        PatientProvider& provider = env.services().get<PatientProvider>();
        // Addresses are compared, not contents: a provider holding a repository of its own would
        // fail here.
        QCOMPARE(&provider.repository(), &env.services().get<PatientRepository>());
    }

    void loadReplacesTheListAndRemembersTheClinic() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(patients({"p1", "p2"})));
        PatientProvider& provider = env.services().get<PatientProvider>();
        QList<bool> loading;
        // Notes the loading flag at the moment of each notification. The expected {true, false}
        // therefore also fixes their number: one when the load starts and one when it ends, with
        // no extra signal for the rows.
        connect(&provider, &Observable::changed, this, [&] { loading << provider.isLoading(); });
        runTask(provider.loadPatients(QStringLiteral("c1")));
        QCOMPARE(idsOf(provider.patients()), (QStringList{"p1", "p2"}));
        QCOMPARE(provider.clinicId(), QStringLiteral("c1"));
        QCOMPARE(loading, (QList<bool>{true, false}));
    }

    // The columns describe the second load; the first one has already put p1 of clinic c1 in the
    // list. An empty error means that some error must be set but its text is not compared.
    void failedLoad_data() {
        QTest::addColumn<QString>("secondClinic");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::addColumn<QString>("error");
        QTest::newRow("same clinic keeps its rows") << "c1" << QByteArray(R"({"detail":"Down"})") << 500 << QStringList{"p1"} << "Down";
        // Rows of c1 must not stay on view under c2, so a change of clinic empties the list even
        // though the load brings nothing to replace it.
        QTest::newRow("other clinic clears the rows") << "c2" << QByteArray(R"({"detail":"Down"})") << 500 << QStringList{} << "Down";
        QTest::newRow("reply not a list") << "c1" << QByteArray(R"({"id":"p9"})") << 200 << QStringList{"p1"} << "";
        // One bad element rejects the whole reply. The valid p9 is not taken over and the earlier
        // p1 stays.
        QTest::newRow("element not an object") << "c1" << QByteArray(R"([{"id":"p9"},"x"])") << 200 << QStringList{"p1"} << "";
    }
    void failedLoad() {
        QFETCH(QString, secondClinic);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QStringList, rowsAfter);
        QFETCH(QString, error);
        TestServices env;
        // Queued replies are used up in order. With c1 as the second clinic both wait on the same
        // path, so the first load gets p1 and the second gets the failing body; with c2 they lie
        // on separate paths.
        env.server.enqueue("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(patients({"p1"})));
        env.server.enqueue("GET", QStringLiteral("/clinics/") + secondClinic + QStringLiteral("/patients"), FakeReply::raw(status, body));
        PatientProvider& provider = env.services().get<PatientProvider>();
        runTask(provider.loadPatients(QStringLiteral("c1")));
        runTask(provider.loadPatients(secondClinic));
        QCOMPARE(idsOf(provider.patients()), rowsAfter);
        QVERIFY(provider.error().has_value());
        if (!error.isEmpty()) QCOMPARE(*provider.error(), error);
        QVERIFY(!provider.isLoading());
    }

    void onlyTheLatestLoadCounts() {
        TestServices env;
        // The 250 ms delay makes the reply to the first load arrive after the reply to the second,
        // which has no delay.
        env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(patients({"a1"})).after(250));
        env.server.on("GET", QStringLiteral("/clinics/c2/patients"), FakeReply::json(patients({"b1"})));
        PatientProvider& provider = env.services().get<PatientProvider>();
        // The task is held but not waited for, so the load of c2 begins while this one is still
        // open.
        auto first = provider.loadPatients(QStringLiteral("c1"));
        runTask(provider.loadPatients(QStringLiteral("c2")));
        QCOMPARE(idsOf(provider.patients()), QStringList{"b1"});
        QVERIFY(env.waitForReplies());  // the earlier reply arrives late and is dropped
        // The same comparison as before the wait. Only now has the reply with a1 come in, so only
        // now could it have overwritten b1.
        QCOMPARE(idsOf(provider.patients()), QStringList{"b1"});
        QCOMPARE(provider.clinicId(), QStringLiteral("c2"));
        QVERIFY(!provider.isLoading());
    }

    void replyAfterResetIsDropped() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(patients({"p1"})).after(200));
        PatientProvider& provider = env.services().get<PatientProvider>();
        auto load = provider.loadPatients(QStringLiteral("c1"));
        // The reset has to fall between request and reply. Waiting until the server has counted
        // the request, with 200 ms still to go before it answers, puts it there.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/patients")) == 1; }));
        // Made after the load has started, so the count covers only what reset() emits.
        QSignalSpy spy(&provider, &Observable::changed);
        provider.reset();
        QCOMPARE(spy.count(), 1);
        // reset() does not end the loading. The flag falls when the outstanding reply is in, and
        // by then the list and the clinic id must still be empty.
        QVERIFY(provider.isLoading());
        QVERIFY(waitUntil([&] { return !provider.isLoading(); }));
        QVERIFY(provider.patients().empty());
        QVERIFY(provider.clinicId().isEmpty());
    }

    void createPutsThePatientFirst() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(patients({"p1", "p2"})));
        env.server.on("POST", QStringLiteral("/clinics/c1/patients"), FakeReply::json({{"id", "p3"}, {"full_name", "New"}}));
        PatientProvider& provider = env.services().get<PatientProvider>();
        runTask(provider.loadPatients(QStringLiteral("c1")));
        // Connected after the load, so the single signal expected below belongs to the creation
        // alone.
        QSignalSpy spy(&provider, &Observable::changed);
        const Json body = {{"full_name", "New"}, {"phone", "9876543210"}};
        const auto result = runTask(provider.createPatient(QStringLiteral("c1"), body));
        QVERIFY(*result.value);
        // The body sent has no id, so p3 can only come from the server's reply. The loaded rows
        // keep their order behind it.
        QCOMPARE(idsOf(provider.patients()), (QStringList{"p3", "p1", "p2"}));
        QCOMPARE(spy.count(), 1);
        QCOMPARE_JSON(env.server.requests("POST", QStringLiteral("/clinics/c1/patients")).front().json(), body);
    }

    // The creation itself succeeds, but the held list belongs to c1. Adding x1 would mix patients
    // of two clinics.
    void createForAnotherClinicLeavesTheListAlone() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(patients({"p1"})));
        env.server.on("POST", QStringLiteral("/clinics/c2/patients"), FakeReply::json({{"id", "x1"}}));
        PatientProvider& provider = env.services().get<PatientProvider>();
        runTask(provider.loadPatients(QStringLiteral("c1")));
        QVERIFY(*runTask(provider.createPatient(QStringLiteral("c2"), {{"full_name", "X"}})).value);
        QCOMPARE(idsOf(provider.patients()), QStringList{"p1"});
    }

    void errorsOfCreation() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json({{"detail", "Load failed"}}, 500));
        // The two queued replies answer the two creations in turn: first the refusal, then the
        // success.
        env.server.enqueue("POST", QStringLiteral("/clinics/c1/patients"), FakeReply::json({{"detail", "Phone already registered"}}, 409));
        env.server.enqueue("POST", QStringLiteral("/clinics/c1/patients"), FakeReply::json({{"id", "p5"}}));
        PatientProvider& provider = env.services().get<PatientProvider>();
        runTask(provider.loadPatients(QStringLiteral("c1")));
        QCOMPARE(*provider.error(), QStringLiteral("Load failed"));
        // The newer failure replaces the text; a later success leaves it.
        QVERIFY(!*runTask(provider.createPatient(QStringLiteral("c1"), {{"full_name", "A"}})).value);
        QCOMPARE(*provider.error(), QStringLiteral("Phone already registered"));
        // A refused creation adds no row.
        QVERIFY(provider.patients().empty());
        QVERIFY(*runTask(provider.createPatient(QStringLiteral("c1"), {{"full_name", "A"}})).value);
        QCOMPARE(*provider.error(), QStringLiteral("Phone already registered"));
        // The load of c1 failed, yet a patient created for c1 joins the list: the provider counts
        // c1 as its clinic from the attempt, not only from a successful load.
        QCOMPARE(idsOf(provider.patients()), QStringList{"p5"});
    }
};

// No widgets are used here, so a QCoreApplication is enough; its event loop carries the network
// traffic. The moc output is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(PatientProviderTest)
#include "patient_provider_test.moc"
