// The local platform's cycle tracker: the patient's year of cycles, a member without data who
// onboards, a member flagged male whose tab stays hidden, and saves that the next load shows.

#include "local_platform.h"

#include "core/platform/platform_services.h"
#include "features/diet/presentation/menstrual_cycle_tab.h"
#include "features/diet/presentation/menstrual_tracker_state.h"
#include "support/fixtures.h"
#include "support/menstrual_fixtures.h"
#include "support/sign_in_as.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Member order matters: the platform needs env.server to exist when it is built, and destruction
// runs in reverse, so the state goes before the platform and the services it uses.
struct Signed {
    TestServices env;
    LocalPlatform platform{env.server};
    std::unique_ptr<MenstrualTrackerState> state;
    Signed() {
        // The state takes its Clock from these same services, so the dates that the tests derive
        // from today() count back from the present moment.
        env.clock->current = QDateTime::currentDateTimeUtc();
        signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient"));
        state = std::make_unique<MenstrualTrackerState>(MenstrualRepository(env.services()), env.services().get<Clock>());
    }
    // A record may still be there from the member shown before, so the wait also requires that
    // loading has ended. Passing std::nullopt selects the patient's own cycle.
    bool loadedFor(const MenstrualTrackerState::Member& member) {
        state->setMember(member);
        return waitUntil([&] { return state->hasRecord() && !state->isLoading(); });
    }
};

}  // namespace

class MenstrualRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePatientHasAYearOfCycles() {
        Signed s;
        QVERIFY(s.loadedFor(std::nullopt));
        QVERIFY(s.state->showsCycleView());
        QCOMPARE(*s.state->lastPeriodDate(), s.state->today().addDays(-9));
        QCOMPARE(json::listOfMapsAt(s.state->record(), "history").size(), size_t(12));
        // The start day counts as day 1, so a period that began 9 days ago puts today on day 10.
        QCOMPARE(json::integer(json::mapAt(s.state->record(), "cycle"), "current_cycle_day"), 10);
        QVERIFY(s.state->periodDailyLogs().contains("1"));
    }

    void aMemberWithoutDataOnboardsAndTheCycleFollows() {
        Signed s;
        QVERIFY(s.loadedFor(fixtures::menstrualMemberWithoutData()));
        QVERIFY(!s.state->showsCycleView());
        QVERIFY(s.state->isEligible());
        // The length has to be set before the start date is applied, because that call saves and
        // the forecast below depends on it.
        s.state->setCycleLengthDays(30);
        runTask(s.state->applyPickedStartDate(s.state->today().addDays(-3), false));
        QVERIFY(waitUntil([&] { return !s.state->isSaving(); }));
        QVERIFY(s.state->showsCycleView());
        QCOMPARE(json::integer(json::mapAt(s.state->record(), "cycle"), "current_cycle_day"), 4);
        // The next period falls 30 days after a start 3 days ago, which leaves 30 - 3 = 27 days.
        QCOMPARE(json::integer(json::mapAt(s.state->record(), "cycle"), "days_until_next_period"), 27);
        // The patient's own cycle is untouched.
        QVERIFY(s.loadedFor(std::nullopt));
        QCOMPARE(*s.state->lastPeriodDate(), s.state->today().addDays(-9));
    }

    void aMemberFlaggedMaleHasNoTab() {
        Signed s;
        // Loading succeeds for this member too; it is eligibility, not a missing record, that is
        // false.
        QVERIFY(s.loadedFor(fixtures::menstrualMaleMember()));
        QVERIFY(!s.state->isEligible());
    }

    void aDayLogAndAPastPeriodShowInTheNextLoad() {
        Signed s;
        QVERIFY(s.loadedFor(std::nullopt));
        s.state->selectPeriodDay(3);
        s.state->setFlowIntensity(QStringLiteral("Light"));
        MenstrualTrackerState::SaveOptions options;
        // Names the same day that was selected above, so the flow entry is expected under key "3"
        // of the daily logs.
        options.logDayNumber = 3;
        runTask(s.state->save(options));
        QVERIFY(waitUntil([&] { return !s.state->isSaving(); }));
        QVERIFY(s.state->periodDailyLogs().contains("3"));
        MenstrualTrackerState::PastPeriod past;
        past.startDate = s.state->today().addDays(-200);
        QVERIFY(*runTask(s.state->logPastPeriod(past)).value);
        // The year began with 12 cycles, so the added one makes 13. The count is polled, which
        // allows for a record that refreshes only after the call has returned.
        QVERIFY(waitUntil([&] { return json::listOfMapsAt(s.state->record(), "history").size() == 13; }));
    }
};

QTEST_MAIN(MenstrualRoutesTest)
#include "menstrual_routes_test.moc"
