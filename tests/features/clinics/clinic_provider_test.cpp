// The clinic list state over the real repository and API client, against the loopback server.

#include "features/clinics/data/clinic_repository.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QSignalSpy>
#include <QTest>

// Compares JSON values by their compact text, which also makes a failure readable.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

namespace {

// Runs ClinicProvider with its real repository and API client against a loopback server, so each
// check covers the way from the reply to the published state. Tests set replies first, then run a
// provider task to its end with runTask, or keep the task and wait when they need to look at the
// state in between. Replies set with enqueue are used up in order, which is how a second load gets
// a different answer. The cases share a few rules: a load selects the first clinic only when none
// is selected, a failure keeps what was there and records a text, and reset clears list and
// selection.
Json clinic(const char* id, const char* name) { return {{"id", id}, {"name", name}}; }

// Stands in for the refresh callback and notes whether a clinic was selected while it ran. It
// takes pointers, which are copied into the coroutine, so nothing depends on how long the calling
// lambda lives; the objects pointed to must outlive the task.
QCoro::Task<void> markRefreshed(bool* flag, ClinicProvider* provider, bool* selectedDuringRefresh) {
    *flag = true;
    *selectedDuringRefresh = provider->selectedClinicId().has_value();
    // Makes the function a coroutine. Without it there would be no returned task at all.
    co_return;
}

}  // namespace

class ClinicProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void madeLazilyOverItsOwnRepository() {
        TestServices env;
        QVERIFY(!env.services().isMade<ClinicProvider>());
        // The first get creates the provider, and the second one below must hand back the same
        // object.
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        QVERIFY(env.services().isMade<ClinicProvider>());
        QCOMPARE(&env.services().get<ClinicProvider>(), &provider);
        // The repository is the provider's own, not an entry of the tree.
        QVERIFY(!env.services().has<ClinicRepository>());
        QVERIFY(provider.clinics().empty());
        QVERIFY(!provider.isLoading());
        // Creating the provider sends nothing; loading has to be asked for with loadClinics.
        QCOMPARE(env.server.requests().size(), 0);
    }

    void loadSelectsTheFirstClinic() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"),
                      FakeReply::json(Json::array({clinic("c1", "First"), clinic("c2", "Second")})));
        // Signing in supplies the token behind the authorization header checked at the end.
        env.signInAs({{"id", "u1"}, {"system_role", "clinic_user"}});
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        QSignalSpy spy(&provider, &Observable::changed);
        QList<bool> loadingSeen;
        // Notes the flag at each change notification. The expected list of true then false means
        // exactly two notifications, one at the start of the load and one when it has ended.
        connect(&provider, &Observable::changed, this, [&] { loadingSeen << provider.isLoading(); });
        runTask(provider.loadClinics());
        QCOMPARE(provider.clinics().size(), size_t(2));
        QCOMPARE(provider.selectedClinicId(), std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QVERIFY(env.server.requests("GET", QStringLiteral("/clinics/mine")).front().hasHeader("authorization"));
    }

    void numericIdReadAsText() {
        TestServices env;
        // The id is a JSON number and there is no name; the load must accept both.
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({{{"id", 42}}})));
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        runTask(provider.loadClinics());
        QCOMPARE(provider.selectedClinicId(), std::optional<QString>(QStringLiteral("42")));
    }

    void emptyListSelectsNothing() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array()));
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        runTask(provider.loadClinics());
        QVERIFY(!provider.selectedClinicId());
        // An empty list is a valid answer and must not be recorded as an error.
        QVERIFY(!provider.error());
    }

    void secondLoadKeepsTheSelection() {
        TestServices env;
        env.server.enqueue("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic("c1", "A")})));
        env.server.enqueue("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic("c9", "Z")})));
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        runTask(provider.loadClinics());
        runTask(provider.loadClinics());
        QCOMPARE(provider.clinics().size(), size_t(1));
        QCOMPARE(json::str(provider.clinics().front(), "id"), QStringLiteral("c9"));
        // The selection stays even when the new list no longer holds it.
        QCOMPARE(provider.selectedClinicId(), std::optional<QString>(QStringLiteral("c1")));
    }

    void resetThenLoadSelectsTheFirstAgain() {
        TestServices env;
        env.server.enqueue("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic("c1", "A")})));
        // The old selection c1 is in this reply too, but in second place. Selecting c2 therefore
        // shows that reset really forgot c1.
        env.server.enqueue("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic("c2", "B"), clinic("c1", "A")})));
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        runTask(provider.loadClinics());
        provider.reset();
        QVERIFY(provider.clinics().empty());
        QVERIFY(!provider.selectedClinicId());
        runTask(provider.loadClinics());
        QCOMPARE(provider.selectedClinicId(), std::optional<QString>(QStringLiteral("c2")));
    }

    // Each row is the answer to a second load, after a first one that worked. An empty error
    // column means that some text must be recorded but its wording is not fixed.
    void failedLoadKeepsListAndRecordsTheText_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("server detail") << 500 << QByteArray(R"({"detail":"Database unavailable"})") << "Database unavailable";
        // The body is not JSON, so there is no detail to show and the text falls back to one with
        // the status code.
        QTest::newRow("no detail") << 502 << QByteArray("oops") << "Something went wrong (502).";
        QTest::newRow("not a list") << 200 << QByteArray(R"({"id":"c1"})") << "";
        // One wrong element makes the whole reply fail; the good clinic before it is not taken
        // over.
        QTest::newRow("element not an object") << 200 << QByteArray(R"([{"id":"c1"}, 3])") << "";
    }
    void failedLoadKeepsListAndRecordsTheText() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        TestServices env;
        env.server.enqueue("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic("c1", "A")})));
        env.server.enqueue("GET", QStringLiteral("/clinics/mine"), FakeReply::raw(status, body));
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        runTask(provider.loadClinics());
        const auto result = runTask(provider.loadClinics());
        QVERIFY(result.ok());  // never throws
        QVERIFY(provider.error().has_value());
        if (!error.isEmpty()) QCOMPARE(*provider.error(), error);
        // The clinic and the selection come from the first load, which the failed one must leave
        // alone.
        QCOMPARE(provider.clinics().size(), size_t(1));
        QCOMPARE(provider.selectedClinicId(), std::optional<QString>(QStringLiteral("c1")));
        QVERIFY(!provider.isLoading());
    }

    void replyArrivingAfterResetIsDropped() {
        TestServices env;
        FakeReply slow = FakeReply::json(Json::array({clinic("c1", "Previous user's clinic")}));
        slow.delayMs = 200;
        env.server.on("GET", QStringLiteral("/clinics/mine"), slow);
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        // The task is kept rather than run to its end, so the test can act while the request is
        // still open.
        auto load = provider.loadClinics();
        // The request must be under way before the reset; otherwise the test would not cover a
        // reply that arrives after it.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/mine")) == 1; }));
        provider.reset();
        QVERIFY(provider.isLoading());  // reset leaves the flag to the running load
        // Once the flag drops, the delayed reply has been handled, so the empty list below is a
        // real result and not just an early look.
        QVERIFY(waitUntil([&] { return !provider.isLoading(); }));
        QVERIFY(provider.clinics().empty());
        QVERIFY(!provider.selectedClinicId());
    }

    void createRunsTheRefreshBeforeSelecting() {
        TestServices env;
        env.server.on("POST", QStringLiteral("/clinics"), FakeReply::json(clinic("c2", "New")));
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        bool refreshed = false;
        // Starts as true, so the false expected below can only have been written by the callback.
        bool selectedDuringRefresh = true;
        ClinicProvider* p = &provider;
        const auto result = runTask(provider.createClinicFull({{"name", "New"}}, [&refreshed, p, &selectedDuringRefresh] {
            return markRefreshed(&refreshed, p, &selectedDuringRefresh);
        }));
        QVERIFY(result.ok());
        // ok() only says that the task did not throw; the value inside tells whether the clinic
        // was created.
        QVERIFY(*result.value);
        QVERIFY(refreshed);
        // Screens keyed on the selection must find the refreshed state when they first look.
        QVERIFY(!selectedDuringRefresh);
        QCOMPARE(provider.selectedClinicId(), std::optional<QString>(QStringLiteral("c2")));
        QCOMPARE_JSON(env.server.requests("POST", QStringLiteral("/clinics")).front().json(), Json({{"name", "New"}}));
    }

    void createAppendsAfterKnownClinics() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic("c1", "A")})));
        env.server.on("POST", QStringLiteral("/clinics"), FakeReply::json(clinic("c2", "B")));
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        runTask(provider.loadClinics());
        // The refresh callback may be left out.
        runTask(provider.createClinicFull({{"name", "B"}}));
        QCOMPARE(provider.clinics().size(), size_t(2));
        QCOMPARE(json::str(provider.clinics().back(), "id"), QStringLiteral("c2"));
        // A new clinic takes over the selection even though c1 was already selected, unlike a
        // repeated load.
        QCOMPARE(provider.selectedClinicId(), std::optional<QString>(QStringLiteral("c2")));
    }

    void failedCreateReportsFalse_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << QByteArray(R"({"detail":"Clinic name taken"})") << 400 << "Clinic name taken";
        // A success status is not enough: a reply that is not an object counts as a failed
        // creation too.
        QTest::newRow("reply not an object") << QByteArray(R"([1,2])") << 200 << "";
    }
    void failedCreateReportsFalse() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        TestServices env;
        env.server.on("POST", QStringLiteral("/clinics"), FakeReply::raw(status, body));
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        bool refreshed = false;
        bool unused = false;
        ClinicProvider* p = &provider;
        const auto result = runTask(provider.createClinicFull({{"name", "X"}}, [&refreshed, p, &unused] {
            return markRefreshed(&refreshed, p, &unused);
        }));
        QVERIFY(result.ok());
        QVERIFY(!*result.value);
        // The refresh belongs to a successful creation only, so a failed one must not start it.
        QVERIFY(!refreshed);
        QVERIFY(provider.clinics().empty());
        QVERIFY(!provider.selectedClinicId());
        QVERIFY(provider.error().has_value());
        if (!error.isEmpty()) QCOMPARE(*provider.error(), error);
        QVERIFY(!provider.isLoading());
    }

    void creationIsNotAListLoad() {
        TestServices env;
        FakeReply slow = FakeReply::json(clinic("c2", "B"));
        slow.delayMs = 150;
        env.server.on("POST", QStringLiteral("/clinics"), slow);
        ClinicProvider& provider = env.services().get<ClinicProvider>();
        auto task = provider.createClinicFull({{"name", "B"}});
        // True as soon as the call returns, before any event has been processed.
        QVERIFY(provider.isLoading());
        // Two flags are kept apart: isLoading also covers creation, isLoadingClinics only the
        // list.
        QVERIFY(!provider.isLoadingClinics());
        // Lets the creation finish before the services and the server are destroyed at the end of
        // the test.
        QVERIFY(waitUntil([&] { return !provider.isLoading(); }));
    }
};

// No widgets are involved, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(ClinicProviderTest)
#include "clinic_provider_test.moc"
