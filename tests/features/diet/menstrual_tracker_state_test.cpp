/*
 * These tests drive the tracker's state object against a fake HTTP server and check both the
 * requests it sends and the values it then exposes. A test first registers replies for the tracker
 * path, then calls setMember, which starts the load, waits for the record, and only then edits
 * inputs or saves. A successful save posts the inputs, loads the record again and emits a message
 * with a text and an error flag. Replies with a delay hold a request open, so that a member
 * change, a second save or a picked date can fall in the middle of it. Each test builds its own
 * fixture, so no server or input state carries over.
 */
#include "features/diet/presentation/menstrual_tracker_state.h"

#include "core/platform/platform_services.h"
#include "support/async_test.h"
#include "support/fake_api_server.h"
#include "support/fakes.h"
#include "support/test_services.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Loads and saves use the same path and differ only in the method, so request counts are always
// taken per method.
const QString kPath = QStringLiteral("/patient-portal/menstrual-tracker");

// The values are chosen to tell cases apart. The length 27.9 shows truncation, the top-level mood
// and the mood of day 2 differ, day 2 ends in a comma, and no period duration is given so that the
// default shows. Several tests rely on these exact values, so a change here reaches far beyond the
// load test.
Json fullRecord() {
    return Json::parse(R"({
      "eligibility": {"is_eligible": true, "is_male": false},
      "has_data": true, "has_logged_before": true,
      "cycle": {"last_period_date": "2026-12-05", "cycle_length_days": 27.9, "current_cycle_day": 13,
                "phase_name": "Follicular Phase", "days_until_next_period": 15, "next_period_date": "2027-01-01"},
      "current_symptoms": {"flow": "Light", "cramps": "Mild", "mood": "Calm, Happy", "symptoms_list": ["Bloating"]},
      "daily_logs": {"2": {"flow": "Heavy", "mood": "Calm & Balanced, Happy & Energetic, ", "symptoms": ["Lower Backache"]}},
      "cycle_regularity": "Irregular / Fluctuating", "is_skipped": false, "is_early": true,
      "history": []
    })");
}

// Keys are listed in the order in which the JSON object yields them, so comparing with a list
// checks both which fields are sent and their order.
QStringList keysOf(const Json& body) {
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
    return keys;
}

// The member order matters: state is built from the services of env, so env must be declared
// first. It is then also destroyed last, after the state that was built from it. The constructor
// signs a patient in before any test can start a load.
struct Tracker {
    TestServices env;
    MenstrualTrackerState state{MenstrualRepository(env.services()), env.services().get<Clock>()};
    Tracker() { env.signInAs({{"id", "u3"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}}); }
    // Waits for a record to be there and for the load to be over. Tests whose first load fails
    // must wait for loadError instead, since no record arrives then.
    bool loaded() {
        return waitUntil([&] { return state.hasRecord() && !state.isLoading(); });
    }
};

}  // namespace

class MenstrualTrackerStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aLoadFillsTheInputs() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(fullRecord()));
        t.state.setMember(std::nullopt);
        QVERIFY(t.loaded());
        // Without a family member the request has no query part at all, not an empty parameter.
        QCOMPARE(t.env.server.requests("GET", kPath).first().target, QByteArray("/patient-portal/menstrual-tracker"));
        // 27.9 becomes 27: the fraction is cut off, not rounded. The record has no period
        // duration, so the next check sees the default of 5.
        QCOMPARE(t.state.cycleLengthDays(), 27);
        QCOMPARE(t.state.periodDurationDays(), 5);
        QCOMPARE(*t.state.lastPeriodDate(), QDate(2026, 12, 5));
        QCOMPARE(t.state.flowIntensity(), QStringLiteral("Light"));
        // Without a log for the selected day the mood stays one text, not split.
        QCOMPARE(t.state.selectedMoods(), QStringList{"Calm, Happy"});
        QCOMPARE(t.state.selectedSymptoms(), QStringList{"Bloating"});
        QCOMPARE(t.state.cycleRegularity(), QStringLiteral("Irregular / Fluctuating"));
        QVERIFY(t.state.isEarly());
        QVERIFY(t.state.showsCycleView());

        // Day 2 has its own log: its moods are split, its flow and symptoms taken.
        t.state.selectPeriodDay(2);
        // The log's text ends in a comma and a space, and still only two moods come out.
        QCOMPARE(t.state.selectedMoods(), (QStringList{"Calm & Balanced", "Happy & Energetic"}));
        QCOMPARE(t.state.flowIntensity(), QStringLiteral("Heavy"));
        QCOMPARE(t.state.selectedSymptoms(), QStringList{"Lower Backache"});
        // A day without a log keeps what was shown.
        t.state.selectPeriodDay(4);
        QCOMPARE(t.state.flowIntensity(), QStringLiteral("Heavy"));
    }

    void aFamilyMembersIdIsEncoded() {
        Tracker t;
        // Even an empty object counts as a loaded record, so loaded() succeeds on it.
        t.env.server.on("GET", kPath, FakeReply::json(Json::object()));
        t.state.setMember(QStringLiteral("fm 1&x"));
        QVERIFY(t.loaded());
        // The space must arrive as %20 and the ampersand as %26. A raw ampersand would end the
        // parameter's value, and the server would read the id as "fm 1".
        QCOMPARE(t.env.server.requests("GET", kPath).last().target,
                 QByteArray("/patient-portal/menstrual-tracker?family_member_id=fm%201%26x"));
    }

    void aMemberChangeWhileALoadRunsShowsOnlyTheNewMember() {
        Tracker t;
        // The query decides whose record is returned. The signed-in person's reply takes 300 ms
        // while the family member's comes at once, so the older request finishes last.
        t.env.server.on("GET", kPath, [](const RecordedRequest& request) {
            if (request.query.hasQueryItem(QStringLiteral("family_member_id"))) {
                return FakeReply::json(Json::parse(R"({"has_data": false, "cycle": {}})"));
            }
            FakeReply slow = FakeReply::json(fullRecord());
            slow.delayMs = 300;
            return slow;
        });
        t.state.setMember(std::nullopt);
        // The first request must have reached the server before the member changes, otherwise
        // there would be no late reply to drop.
        QVERIFY(waitUntil([&] { return t.env.server.count("GET", kPath) == 1; }));
        t.state.setNotes(QStringLiteral("Asha's note"));
        t.state.setMember(QStringLiteral("fm1"));
        // Nothing of the previous person stays while the new one loads, and nothing can be saved.
        QVERIFY(!t.state.canSave());
        QVERIFY(t.state.notes().isEmpty());
        QVERIFY(!t.state.lastPeriodDate());
        QVERIFY(t.loaded());
        QVERIFY(waitUntil([&] { return t.env.server.count("GET", kPath) == 2; }));
        QVERIFY(t.env.waitForReplies());  // the first member's slow reply arrives and must be dropped
        QVERIFY(!t.state.lastPeriodDate());
        // 28 is the default for a record with an empty cycle. Had the slow reply been taken over,
        // this would be 27 and the start date would be set.
        QCOMPARE(t.state.cycleLengthDays(), 28);
        QVERIFY(!t.state.showsCycleView());
        QCOMPARE(t.state.member(), MenstrualTrackerState::Member(QStringLiteral("fm1")));
    }

    void aFailedFirstLoadSaysSoAndBlocksSaving() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(Json{{"detail", "Tracker unavailable"}}, 503));
        t.state.setMember(std::nullopt);
        // The error text shown is the detail field of the 503 reply, not a general message.
        QVERIFY(waitUntil([&] { return t.state.loadError().has_value(); }));
        QCOMPARE(*t.state.loadError(), QStringLiteral("Tracker unavailable"));
        QVERIFY(!t.state.canSave());
        // Calling save directly, past the canSave check a caller would make, must still send
        // nothing. Saving now would write default inputs over a record that was never seen.
        runTask(t.state.save());
        QCOMPARE(t.env.server.count("POST", kPath), 0);
    }

    void aCycleSaveSendsEveryInputInItsOrder() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(fullRecord()));
        t.env.server.on("POST", kPath, FakeReply::json(fullRecord()));
        t.state.setMember(QStringLiteral("fm1"));
        QVERIFY(t.loaded());
        // Moods are held as a list but sent as one text joined with a comma and a space, the form
        // that is split again when a day's log is read.
        t.state.setMoods({QStringLiteral("Calm"), QStringLiteral("Happy")});
        t.state.setNotes(QStringLiteral("  cramps at night  "));
        // The spy has to exist before the save starts, because it records only signals emitted
        // after it was created.
        QSignalSpy messages(&t.state, &MenstrualTrackerState::message);
        runTask(t.state.save());
        QCOMPARE(t.env.server.count("POST", kPath), 1);
        const Json body = t.env.server.requests("POST", kPath).first().json();
        QCOMPARE(keysOf(body), (QStringList{"family_member_id", "last_period_start_date", "old_period_start_date",
                                           "is_date_correction", "log_day_number", "cycle_length_days", "period_duration_days",
                                           "cycle_regularity", "is_skipped", "is_early", "flow_intensity", "cramps_pain_level",
                                           "mood_state", "symptoms", "notes"}));
        QCOMPARE(body["family_member_id"], Json("fm1"));
        QCOMPARE(body["last_period_start_date"], Json("2026-12-05"));
        // The field is sent as null and not left out, which is why it also appears in the key list
        // above.
        QVERIFY(body["old_period_start_date"].is_null());
        // No period day was selected in this test, so the log goes to day 1.
        QCOMPARE(body["log_day_number"], Json(1));
        // The truncated value is what goes back: a record loaded with 27.9 is saved with 27, even
        // though the user never touched the length.
        QCOMPARE(body["cycle_length_days"], Json(27));
        QCOMPARE(body["mood_state"], Json("Calm, Happy"));
        QCOMPARE(body["notes"], Json("cramps at night"));
        // The reply is reloaded, and then the message shows.
        QVERIFY(waitUntil([&] { return messages.count() == 1; }));
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Menstrual cycle & period log saved successfully! 🌸"));
        // The second argument of the message is the error flag, false here and true for a refused
        // save.
        QCOMPARE(messages.first().at(1).toBool(), false);
        // One request is the first load and the other the reload after the save.
        QCOMPARE(t.env.server.count("GET", kPath), 2);
        QVERIFY(!t.state.isSaving());
    }

    void savesNeverOverlapAndAnEmptyReplyChangesNothing() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(Json::object()));
        // A success status without a body, held back for 200 ms so that the second save below
        // starts while the first is still running.
        FakeReply slowEmpty = FakeReply::empty(200);
        slowEmpty.delayMs = 200;
        t.env.server.on("POST", kPath, slowEmpty);
        t.state.setMember(std::nullopt);
        QVERIFY(t.loaded());
        QSignalSpy messages(&t.state, &MenstrualTrackerState::message);
        // The save is started without waiting for it. isSaving is already true on the next line,
        // so the flag is set before the first wait inside save, and that is what keeps a second
        // call out.
        fireAndForget(t.state.save());
        QVERIFY(t.state.isSaving());
        // No start date yet: the save takes today's and keeps it.
        QCOMPARE(*t.state.lastPeriodDate(), t.state.today());
        // This call finds a save running and ends without a request. It is not queued either, as
        // the single POST counted below shows.
        runTask(t.state.save());
        QVERIFY(waitUntil([&] { return !t.state.isSaving(); }));
        QCOMPARE(t.env.server.count("POST", kPath), 1);
        // Only the first load was sent. With no record in the reply there is neither a reload nor
        // a message, but isSaving still has to fall back to false.
        QCOMPARE(t.env.server.count("GET", kPath), 1);
        QCOMPARE(messages.count(), 0);
    }

    void aRefusedSaveKeepsTheInputs() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(fullRecord()));
        t.env.server.on("POST", kPath, FakeReply::json(Json{{"detail", "Date is in the future"}}, 422));
        t.state.setMember(std::nullopt);
        QVERIFY(t.loaded());
        // The loaded length is 27, so one step gives 28. Finding 28 after the refusal shows that
        // the edit was kept and the record not loaded again over it.
        t.state.stepCycleLength(1);
        QSignalSpy messages(&t.state, &MenstrualTrackerState::message);
        runTask(t.state.save());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Could not save cycle parameters: Date is in the future"));
        QCOMPARE(messages.first().at(1).toBool(), true);
        QCOMPARE(t.state.cycleLengthDays(), 28);
        QVERIFY(t.state.canSave());
    }

    // Each row names an action and what its request must hold: the correction flag, the log day,
    // the old and new start dates and the final message. Day 2 is selected before each action, so
    // a row expecting day 1 or 3 shows that the action sets its own day.
    void eachActionSendsItsOwnFlags_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("correction");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("oldStart");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("messageText");
        // The start date is today's date as the test services' clock gives it, not the real date,
        // so the row holds on whatever day the test runs.
        QTest::newRow("period today") << "today" << false << 1 << "" << "2026-12-17"
                                      << "🩸 Period marked as started today! 5-Day period logging is now active. Take care 🌸";
        QTest::newRow("day log") << "day3" << false << 3 << "" << "2026-12-05"
                                 << "Menstrual cycle & period log saved successfully! 🌸";
        QTest::newRow("recalculate") << "recalculate" << true << 2 << "" << "2026-12-05"
                                     << "Cycle date corrected and recalculations updated! 🌸";
        // Picking a date sends the previous start along in both modes. Only the correction flag
        // and the message differ between this row and the "came early" row.
        QTest::newRow("correct date") << "correct" << true << 2 << "2026-12-05" << "2026-12-03"
                                      << "Period date successfully corrected to Thu, 3 Dec 2026! 🌸";
        QTest::newRow("came early") << "early" << false << 2 << "2026-12-05" << "2026-12-03" << "Period start date set! 🌸";
        QTest::newRow("skipped month") << "skipped" << false << 2 << "" << "2026-12-05"
                                       << "Menstrual cycle & period log saved successfully! 🌸";
    }
    void eachActionSendsItsOwnFlags() {
        QFETCH(QString, action);
        QFETCH(bool, correction);
        QFETCH(int, day);
        QFETCH(QString, oldStart);
        QFETCH(QString, start);
        QFETCH(QString, messageText);
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(fullRecord()));
        t.env.server.on("POST", kPath, FakeReply::json(fullRecord()));
        t.state.setMember(std::nullopt);
        QVERIFY(t.loaded());
        // Selecting day 2 also loads its log, so the flow is now "Heavy". The check for "Medium"
        // below would mean little if the flow were not changed first.
        t.state.selectPeriodDay(2);
        QSignalSpy messages(&t.state, &MenstrualTrackerState::message);
        if (action == "today") {
            runTask(t.state.markPeriodReceivedToday());
        } else if (action == "day3") {
            t.state.selectPeriodDay(3);
            MenstrualTrackerState::SaveOptions options;
            options.logDayNumber = 3;
            runTask(t.state.save(options));
        } else if (action == "recalculate") {
            // No log day is set in these options, so the request takes the selected day, 2.
            MenstrualTrackerState::SaveOptions options;
            options.isDateCorrection = true;
            runTask(t.state.save(options));
        } else if (action == "correct" || action == "early") {
            // The second argument tells a correction from an early arrival. It is true only for
            // the "correct" row.
            runTask(t.state.applyPickedStartDate(QDate(2026, 12, 3), action == "correct"));
        } else {
            runTask(t.state.toggleSkippedMonth());
        }
        QCOMPARE(t.env.server.count("POST", kPath), 1);
        const Json body = t.env.server.requests("POST", kPath).first().json();
        QCOMPARE(body["is_date_correction"].get<bool>(), correction);
        QCOMPARE(body["log_day_number"].get<int>(), day);
        QCOMPARE(body["last_period_start_date"], Json(start.toStdString()));
        // A row without an old start date expects the field to be present and null, so a date left
        // over from another action would be noticed.
        if (oldStart.isEmpty()) {
            QVERIFY(body["old_period_start_date"].is_null());
        } else {
            QCOMPARE(body["old_period_start_date"], Json(oldStart.toStdString()));
        }
        // Marking the period as started today begins a fresh log: flow goes from "Heavy" to
        // "Medium", regularity from irregular to "Regular", and the early flag from true to false.
        if (action == "today") {
            QCOMPARE(body["flow_intensity"], Json("Medium"));
            QCOMPARE(body["cycle_regularity"], Json("Regular"));
            QCOMPARE(body["is_early"], Json(false));
            // The cramps level is kept.
            QCOMPARE(body["cramps_pain_level"], Json("Mild"));
        }
        if (action == "skipped") {
            QCOMPARE(body["is_skipped"], Json(true));
            QCOMPARE(body["cycle_regularity"], Json("Skipped Month (PCOS / Stress)"));
        }
        // The message comes only after the reload, so it may not be there yet when the action's
        // task ends.
        QVERIFY(waitUntil([&] { return messages.count() == 1; }));
        QCOMPARE(messages.first().at(0).toString(), messageText);
    }

    void skippingTwiceClearsTheFlagButKeepsTheRegularity() {
        Tracker t;
        // A small server that keeps what it was last sent.
        auto world = std::make_shared<Json>(Json::parse(R"({"has_data": true, "cycle": {"last_period_date": "2026-12-05"}})"));
        const auto handler = [world](const RecordedRequest& request) {
            if (request.method == "POST") {
                const Json sent = request.json();
                (*world)["is_skipped"] = sent["is_skipped"];
                (*world)["cycle_regularity"] = sent["cycle_regularity"];
            }
            // Both methods answer with the updated record, so the reply to a save and the reload
            // after it agree.
            return FakeReply::json(*world);
        };
        t.env.server.on("GET", kPath, handler);
        t.env.server.on("POST", kPath, handler);
        t.state.setMember(std::nullopt);
        QVERIFY(t.loaded());
        runTask(t.state.toggleSkippedMonth());
        Json sent = t.env.server.requests("POST", kPath).last().json();
        QCOMPARE(sent["is_skipped"], Json(true));
        QCOMPARE(sent["cycle_regularity"], Json("Skipped Month (PCOS / Stress)"));
        QVERIFY(t.state.isSkipped());
        runTask(t.state.toggleSkippedMonth());
        sent = t.env.server.requests("POST", kPath).last().json();
        QCOMPARE(sent["is_skipped"], Json(false));
        // Switching the flag off does not restore an earlier regularity, so the skipped text stays
        // although is_skipped is now false.
        QCOMPARE(sent["cycle_regularity"], Json("Skipped Month (PCOS / Stress)"));
        QVERIFY(!t.state.isSkipped());
    }

    void regularityRaisesFlagsButNeverLowersThem() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(Json::object()));
        t.state.setMember(std::nullopt);
        QVERIFY(t.loaded());
        // Choosing a text for a skipped month or an early arrival sets the matching flag. Going
        // back to "Regular" leaves the flag set, so the text and the flags can disagree. Code that
        // reads them must not derive one from the other.
        t.state.setRegularity(QStringLiteral("Skipped Month (PCOS / Stress)"));
        QVERIFY(t.state.isSkipped());
        t.state.setRegularity(QStringLiteral("Regular"));
        QVERIFY(t.state.isSkipped());
        t.state.setRegularity(QStringLiteral("Early Arrival (Medication / Hormones)"));
        QVERIFY(t.state.isEarly());
    }

    void steppersStopAtTheirBounds() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(Json::object()));
        t.state.setMember(std::nullopt);
        QVERIFY(t.loaded());
        // The length may run from 18 to 60, a span of 42, so 50 steps reach the other end from
        // wherever they start. Further steps at a bound do nothing.
        for (int i = 0; i < 50; ++i) t.state.stepCycleLength(1);
        QCOMPARE(t.state.cycleLengthDays(), 60);
        for (int i = 0; i < 50; ++i) t.state.stepCycleLength(-1);
        QCOMPARE(t.state.cycleLengthDays(), 18);
        // The duration may run from 2 to 10, so 20 steps are more than enough to cross it.
        for (int i = 0; i < 20; ++i) t.state.stepPeriodDuration(1);
        QCOMPARE(t.state.periodDurationDays(), 10);
        for (int i = 0; i < 20; ++i) t.state.stepPeriodDuration(-1);
        QCOMPARE(t.state.periodDurationDays(), 2);
    }

    void aDatePickedDuringASaveIsSavedAfterIt() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(fullRecord()));
        FakeReply slow = FakeReply::json(fullRecord());
        slow.delayMs = 150;
        t.env.server.on("POST", kPath, slow);
        t.state.setMember(std::nullopt);
        QVERIFY(t.loaded());
        // The reply takes 150 ms, so the date below is picked while this save is still open.
        fireAndForget(t.state.save());
        QVERIFY(t.state.isSaving());
        // Unlike a second call to save, which is dropped while one is running, a picked date must
        // lead to its own request once the first has finished.
        runTask(t.state.applyPickedStartDate(QDate(2026, 12, 1), true));
        QVERIFY(waitUntil([&] { return t.env.server.count("POST", kPath) == 2 && !t.state.isSaving(); }));
        const Json second = t.env.server.requests("POST", kPath).last().json();
        // The first save's reply still carries 2026-12-05. Sending 2026-12-01 shows that it does
        // not replace the picked date, and the correction flag is kept through the wait as well.
        QCOMPARE(second["last_period_start_date"], Json("2026-12-01"));
        QCOMPARE(second["is_date_correction"], Json(true));
    }

    void aPastPeriodGoesInItsShortForm() {
        Tracker t;
        t.env.server.on("GET", kPath, FakeReply::json(fullRecord()));
        // An empty 201 reply is enough for a past period, which still reports success and reloads.
        // The ordinary save stays silent after an empty reply.
        t.env.server.on("POST", kPath, FakeReply::empty(201));
        t.state.setMember(QStringLiteral("fm2"));
        QVERIFY(t.loaded());
        MenstrualTrackerState::PastPeriod period;
        period.startDate = QDate(2026, 10, 2);
        period.notes = QStringLiteral(" heavy first day ");
        QSignalSpy messages(&t.state, &MenstrualTrackerState::message);
        const auto saved = runTask(t.state.logPastPeriod(period));
        // Two things are checked: that the task finished without an error, and that the value it
        // returned is true.
        QVERIFY(saved.ok() && *saved.value);
        const Json body = t.env.server.requests("POST", kPath).first().json();
        // A past period has no old start date, log day, regularity or flags in its request, since
        // those belong to the current cycle.
        QCOMPARE(keysOf(body), (QStringList{"family_member_id", "last_period_start_date", "cycle_length_days",
                                           "period_duration_days", "flow_intensity", "cramps_pain_level", "mood_state",
                                           "symptoms", "notes"}));
        QCOMPARE(body["cramps_pain_level"], Json("Mild"));
        // Only the date and notes were set, so the rest comes from the defaults of PastPeriod. The
        // tracker itself holds "Calm, Happy" and "Bloating" here, and neither may leak into the
        // log of an older cycle.
        QCOMPARE(body["mood_state"], Json("Calm"));
        QCOMPARE(body["symptoms"], Json::array());
        QCOMPARE(body["notes"], Json("heavy first day"));
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Past cycle log saved successfully! 🌸"));
        QVERIFY(waitUntil([&] { return t.env.server.count("GET", kPath) == 2; }));
    }
};

// The waits, the delayed replies and the tasks need a running event loop, so this test creates a
// full application object.
QTEST_MAIN(MenstrualTrackerStateTest)
#include "menstrual_tracker_state_test.moc"
