// The portal's loaders on their own: overlapping loads, failures that keep what was shown, a
// failed first load that keeps its reason, and the home's rule read through the clock.

#include "features/patient_portal/data/portal_repository.h"
#include "features/patient_portal/delivery/delivery_payment_sheet.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "support/async_test.h"
#include "support/portal_fixtures.h"
#include "support/test_services.h"

#include <QTest>

namespace {

// Drives the portal's home feed, list and profile states against a scripted server and a settable
// clock, then reads what they show. A test scripts the reply for a GET path, runs a load to its
// end with runTask or starts it with fireAndForget, and compares ids, flags and error text. A load
// whose request fails still gives an ok() task, so success has to be read from the state and not
// from the task. The script must be in place before the load it is meant for.
const QString kAppointments = QStringLiteral("/online/patient/appointments");
const QString kBillings = QStringLiteral("/online/patient/billings");

// Builds a row that counts as paid, so in these tests only the day and time decide whether the
// home shows it.
Json appointment(const char* id, const char* day, const char* time = "") {
    return {{"id", id}, {"payment_status", "paid"}, {"date", day}, {"time", time}};
}

// Keeps the order of the rows, so comparing with the result checks their order as well as which
// rows are there.
QStringList ids(const std::vector<Json>& rows) {
    QStringList out;
    for (const Json& row : rows) out << json::str(row, "id");
    return out;
}

}  // namespace

// Each test that needs a server builds its own TestServices, so scripted replies and request
// counts don't leak between slots. The repository is declared before the state that reads through
// it and so is destroyed after it.
class PortalLoadersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tickets are handed out by begin() and judged by accept() against those already accepted, not
    // those merely begun. After the second is accepted the first is refused, yet the third passes
    // while the fourth is still open.
    void loadOrderDropsOnlyRepliesOvertakenByALaterOne() {
        LoadOrder order;
        const quint64 first = order.begin();
        const quint64 second = order.begin();
        QVERIFY(order.accept(second));
        QVERIFY(!order.accept(first));
        const quint64 third = order.begin();
        const quint64 fourth = order.begin();
        // The fourth failed: the third's late reply is still the newest answer.
        QVERIFY(order.accept(third));
        // Accepting the third leaves the fourth the latest ticket begun: isLatest() follows
        // begin(), not accept().
        QVERIFY(order.isLatest(fourth));
    }

    void aFailedReloadKeepsTheUpcomingConsultations() {
        TestServices env;
        PortalRepository repo(env.api());
        PatientHomeFeed feed(repo, env.services().get<TimerIntervals>(), *env.clock);
        env.server.on("GET", kAppointments, FakeReply::json(Json::array({appointment("a1", "2026-12-18")})));
        // The feed counts as loading from construction, before any request, so an empty list isn't
        // mistaken for an answer.
        QVERIFY(feed.loadingRecent());
        QVERIFY(runTask(feed.loadRecent()).ok());
        QVERIFY(!feed.loadingRecent());
        QCOMPARE(ids(feed.recent()), QStringList{"a1"});
        env.server.on("GET", kAppointments, FakeReply::json({{"detail", "Down"}}, 503));
        // The 503 doesn't surface in the task, which is ok() here too; the kept row is the only
        // trace to check.
        QVERIFY(runTask(feed.loadRecent(true)).ok());
        QCOMPARE(ids(feed.recent()), QStringList{"a1"});
        // A reply of the wrong shape is a failure too.
        env.server.on("GET", kAppointments, FakeReply::json({{"items", Json::array()}}));
        QVERIFY(runTask(feed.loadRecent(true)).ok());
        QCOMPARE(ids(feed.recent()), QStringList{"a1"});
    }

    void aSlowReplyLandsUnlessALaterOneWasApplied() {
        TestServices env;
        PortalRepository repo(env.api());
        PatientHomeFeed feed(repo, env.services().get<TimerIntervals>(), *env.clock);
        // A slow first load and a fast poll: the poll's newer answer stays.
        env.server.enqueue("GET", kAppointments, FakeReply::json(Json::array({appointment("old", "2026-12-18")})).after(300));
        env.server.enqueue("GET", kAppointments, FakeReply::json(Json::array({appointment("new", "2026-12-18")})));
        fireAndForget(feed.loadRecent());
        // Waits for the slow request to reach the server before the poll starts, so the delayed
        // reply goes to the first load and the quick one to the second. Started together, they
        // could take each other's replies.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kAppointments) == 1; }));
        QVERIFY(runTask(feed.loadRecent(true)).ok());
        QCOMPARE(ids(feed.recent()), QStringList{"new"});
        QVERIFY(waitUntil([&] { return !feed.loadingRecent(); }));
        // The delayed reply must have come in before the last comparison. Without this wait the
        // check could pass merely because "old" was still on its way.
        QVERIFY(env.waitForReplies());
        QCOMPARE(ids(feed.recent()), QStringList{"new"});

        // A slow load whose later poll fails still lands.
        env.server.enqueue("GET", kAppointments, FakeReply::json(Json::array({appointment("slow", "2026-12-19")})).after(300));
        env.server.enqueue("GET", kAppointments, FakeReply::json({{"detail", "Down"}}, 503));
        fireAndForget(feed.loadRecent(true));
        // Two requests were counted in the first half, so the third is the slow load taking the
        // delayed reply; the poll after it then gets the 503.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kAppointments) == 3; }));
        QVERIFY(runTask(feed.loadRecent(true)).ok());
        // The failed poll ends first and "new" is still shown at that point, so the slow row has
        // to be waited for.
        QVERIFY(waitUntil([&] { return ids(feed.recent()) == QStringList{"slow"}; }));
    }

    void theHomeReadsThePlatformsDayFromTheClock() {
        TestServices env;
        PortalRepository repo(env.api());
        PatientHomeFeed feed(repo, env.services().get<TimerIntervals>(), *env.clock);
        env.server.on("GET", kAppointments,
                      FakeReply::json(Json::array({appointment("late", "2026-12-17", "23:29"),
                                                   appointment("allday", "2026-12-17"),
                                                   {{"id", "unpaid"}, {"status", "pending"}, {"date", "2026-12-18"}},
                                                   appointment("tomorrow", "2026-12-18", "09:00")})));
        // 18:29 UTC is 23:59 in India. The 23:29 visit has 30 minutes after its start, up to and
        // including 23:59, so it still shows; "allday" has no time and lasts as long as its day.
        // The pending row is left out as unpaid.
        env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(18, 29), Qt::UTC);
        QVERIFY(runTask(feed.loadRecent()).ok());
        QCOMPARE(ids(feed.recent()), (QStringList{"late", "allday", "tomorrow"}));
        // One minute on it is midnight of the 18th in India, and both rows of the 17th drop out.
        // The server's rows are the same as before, so only the clock makes the difference.
        env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(18, 30), Qt::UTC);
        QVERIFY(runTask(feed.loadRecent(true)).ok());
        QCOMPARE(ids(feed.recent()), QStringList{"tomorrow"});
    }

    void aFailedFirstListLoadKeepsItsReason() {
        TestServices env;
        PortalRepository repo(env.api());
        // The loader is handed in as a callable that holds repo by reference, so repo has to
        // outlive the list state.
        PortalListState invoices([&repo] { return repo.billings(); });
        env.server.on("GET", kBillings, FakeReply::json({{"detail", "Billing is resting"}}, 500));
        QVERIFY(runTask(invoices.load()).ok());
        QVERIFY(!invoices.loading());
        // After a failed first load neither flag is set: loading() is false because the attempt
        // ended, loaded() because no rows ever came. The two must be read together to tell failure
        // from waiting.
        QVERIFY(!invoices.loaded());
        QCOMPARE(invoices.error(), QStringLiteral("Billing is resting"));
        env.server.on("GET", kBillings, FakeReply::json(fixtures::patientBillings()));
        QVERIFY(runTask(invoices.load()).ok());
        QVERIFY(invoices.loaded());
        QVERIFY(invoices.error().isEmpty());
        QCOMPARE(ids(invoices.items()), (QStringList{"inv1", "inv2", "inv3"}));
        // Once rows are shown, a failed reload keeps them and says nothing.
        env.server.on("GET", kBillings, FakeReply::json({{"detail", "Down"}}, 503));
        QVERIFY(runTask(invoices.load()).ok());
        QCOMPARE(ids(invoices.items()), (QStringList{"inv1", "inv2", "inv3"}));
        QVERIFY(invoices.error().isEmpty());
    }

    void aPaymentTakenOnAnyPageReloadsWhatShowsIt() {
        TestServices env;
        fixtures::scriptPortal(env.server, env.clock->todayIst());
        PortalLoaders loaders(env.services());
        const auto count = [&](const QString& path) { return env.server.count("GET", path); };
        // The counts are taken as a baseline just before the signal, so requests made earlier
        // don't enter into the result.
        const int billings = count(kBillings);
        const int appointments = count(kAppointments);
        // The signal goes out on the shared events object and no load is called here; the loaders
        // have to hear it themselves.
        Q_EMIT MedicineCheckout::events().paid(QStringLiteral("rx1"));
        QVERIFY(waitUntil([&] { return count(kBillings) == billings + 1 && count(kAppointments) == appointments + 1; }));
        // Asks for loaded() as well, since a list whose load failed is no longer loading either.
        QVERIFY(waitUntil([&] { return !loaders.prescriptions->loading() && loaders.prescriptions->loaded(); }));
    }

    void aProfileReloadFailureKeepsTheFields() {
        TestServices env;
        PortalRepository repo(env.api());
        PatientProfileState profile(repo);
        env.server.on("GET", QStringLiteral("/online/patient/profile"), FakeReply::json(fixtures::patientProfile()));
        QVERIFY(runTask(profile.load()).ok());
        // An array arrives with a good status, but a profile must be an object, so this counts as
        // a failed reload: the earlier fields stay and no error is shown.
        env.server.on("GET", QStringLiteral("/online/patient/profile"), FakeReply::json(Json::array()));
        QVERIFY(runTask(profile.load()).ok());
        QVERIFY(profile.loaded());
        QVERIFY(profile.loadError().isEmpty());
        QCOMPARE(profile.fields().fullName, QStringLiteral("Asha Rao"));
    }
};

QTEST_GUILESS_MAIN(PortalLoadersTest)
#include "portal_loaders_test.moc"
