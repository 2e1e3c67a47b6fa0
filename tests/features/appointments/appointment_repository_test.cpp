// The appointment requests: paths, queries and bodies exactly as the server reads them, and the
// pure rules of the records (statuses, slots, labels, report tallies).

#include "features/appointments/data/appointment_records.h"
#include "features/appointments/data/appointment_repository.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

// Both sides are dumped to text before comparing, so a mismatch prints the two JSON documents in
// the test log. It has to stay a macro: QCOMPARE reports the line it expands on and returns from
// the enclosing test function when it fails.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

using namespace appointments;

// Checks the repository from the outside and the record rules directly. Each request test builds
// its own TestServices, registers canned replies on the fake server, runs the repository call to
// its end with runTask, and then compares the recorded requests byte for byte. Since the server is
// created per test, request indexes start at zero in each one. The remaining tests call the free
// functions on literal JSON, dates and amounts, with no server involved. Qt Test runs the private
// slots and feeds those that have a matching _data slot one row at a time.
class AppointmentRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns must be added before the rows, the values in a row follow the column order, and
    // listQuery fetches them by these same names. The rows fix which filters reach the query: an
    // empty search, an empty date and the status "all" are left out, while scope and sort are
    // still sent.
    void listQuery_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("today only") << "today" << "" << "" << "all" << "newest"
                                    << QByteArray("/clinics/c1/appointments/list?scope=today&sort=newest");
        // With every filter set, the parameter order is fixed too. The search text shows the query
        // encoding: spaces become "+" and the ampersand becomes %26, so it can't split the
        // parameter.
        QTest::newRow("history, everything") << "history6m" << "Asha & Co" << "2024-05-01" << "no_show" << "oldest"
                                             << QByteArray("/clinics/c1/appointments/list?scope=history6m&q=Asha+%26+Co"
                                                           "&from_date=2024-05-01&to_date=2024-05-01&status=no_show&sort=oldest");
        QTest::newRow("status all left out") << "history6m" << "" << "" << "all" << "newest"
                                             << QByteArray("/clinics/c1/appointments/list?scope=history6m&sort=newest");
    }
    void listQuery() {
        QFETCH(QString, scope);
        QFETCH(QString, search);
        QFETCH(QString, date);
        QFETCH(QString, status);
        QFETCH(QString, sort);
        QFETCH(QByteArray, target);
        TestServices env;
        env.server.on("GET", "/clinics/c1/appointments/list", FakeReply::json(Json::array({{{"id", 1}}})));
        AppointmentRepository repo(env.api());
        // The single date column fills both ends of the range, which is why the expected target
        // repeats it as from_date and to_date.
        const auto result = runTask(repo.list("c1", {scope, search, date, date, status, sort}));
        QVERIFY(result.ok());
        QCOMPARE(result.value->size(), size_t(1));
        QCOMPARE(env.server.requests().last().target, target);
    }

    void listRefusesAReplyThatIsNotAList() {
        TestServices env;
        // The reply is valid JSON but an object wrapping the rows, so the error has to come from
        // the shape of the body.
        env.server.on("GET", "/clinics/c1/appointments/list", FakeReply::json({{"rows", Json::array()}}));
        AppointmentRepository repo(env.api());
        QVERIFY(runTask(repo.list("c1", {})).error);
    }

    // The calls run first and the log is checked afterwards by position, so the order of the calls
    // and the order of targets must change together.
    void requestsAndBodies() {
        TestServices env;
        env.server.on("PATCH", "/clinics/c1/appointments/*", FakeReply::json({{"ok", true}}));
        env.server.on("POST", "/clinics/c1/appointments*", FakeReply::json(Json::array()));
        AppointmentRepository repo(env.api());
        // The space in this id shows that path segments are encoded as %20, unlike the "+" used in
        // the search query below.
        QVERIFY(runTask(repo.startConsultation("c1", "a 1")).ok());
        QVERIFY(runTask(repo.resumeConsultation("c1", "a1")).ok());
        QVERIFY(runTask(repo.doneNoMedicine("c1", "a1")).ok());
        QVERIFY(runTask(repo.reopenCase("c1", "a1")).ok());
        QVERIFY(runTask(repo.cancelAppointment("c1", "a1")).ok());
        QVERIFY(runTask(repo.markArrived("c1", "a1")).ok());
        QVERIFY(runTask(repo.markNoShow("c1", "a1")).ok());
        QVERIFY(runTask(repo.reschedule("c1", "a1", "2026-12-20", "17:20")).ok());
        QVERIFY(runTask(repo.requestNextPatient("c1", "a1")).ok());
        QVERIFY(runTask(repo.searchPatient("c1", "Asha Rao")).ok());
        const auto log = env.server.requests();
        const QList<QByteArray> targets = {"/clinics/c1/appointments/a%201/start",     "/clinics/c1/appointments/a1/resume",
                                           "/clinics/c1/appointments/a1/done-no-rx",   "/clinics/c1/appointments/a1/reopen-case",
                                           "/clinics/c1/appointments/a1/cancel",       "/clinics/c1/appointments/a1/arrive",
                                           "/clinics/c1/appointments/a1/no-show",      "/clinics/c1/appointments/a1/reschedule",
                                           "/clinics/c1/appointments/a1/request-next", "/clinics/c1/appointments/search-patient?q=Asha+Rao"};
        // Comparing the sizes first ends the test before the loop could index past a shorter log.
        QCOMPARE(log.size(), targets.size());
        for (int i = 0; i < targets.size(); ++i) {
            QCOMPARE(log[i].target, targets[i]);
            // Index 7 is the reschedule, the one call here with fields in its body. The others
            // must still send an empty JSON object, including the patient search, whose text
            // travels in the query.
            if (i != 7) QCOMPARE_JSON(log[i].json(), Json::object());
        }
        QCOMPARE_JSON(log[7].json(), Json({{"appointment_date", "2026-12-20"}, {"appointment_time", "17:20"}}));
        QCOMPARE(log[8].method, QByteArray("POST"));
        QCOMPARE(log[9].method, QByteArray("POST"));
    }

    void reportAndSlotsAndNoticesPaths() {
        TestServices env;
        env.server.on("GET", "/clinics/c1/appointments/report", FakeReply::json({{"total", 0}}));
        env.server.on("GET", "/clinics/c1/appointments/booked-slots", FakeReply::json(Json::object()));
        env.server.on("GET", "/clinics/c1/appointments/reception-notices", FakeReply::json(Json::array()));
        AppointmentRepository repo(env.api());
        QVERIFY(runTask(repo.getReport("c1", QString("2024-05-01"), QString("2024-05-01"))).ok());
        QVERIFY(runTask(repo.getReport("c1", std::nullopt, std::nullopt)).ok());
        QVERIFY(runTask(repo.bookedSlots("c1", "2024-05-01")).ok());
        QVERIFY(runTask(repo.receptionNotices("c1", "2026-12-17T09:00:00.000Z")).ok());
        const auto log = env.server.requests();
        // The trailing "&" here and the bare "?" in the next check are part of the expected bytes:
        // each date that is given adds its own "name=value&", and with neither date nothing
        // follows the question mark.
        QCOMPARE(log[0].target, QByteArray("/clinics/c1/appointments/report?from_date=2024-05-01&to_date=2024-05-01&"));
        QCOMPARE(log[1].target, QByteArray("/clinics/c1/appointments/report?"));
        QCOMPARE(log[2].target, QByteArray("/clinics/c1/appointments/booked-slots?date=2024-05-01"));
        // Colons in the timestamp are percent-encoded, while hyphens and the dot pass through.
        QCOMPARE(log[3].target, QByteArray("/clinics/c1/appointments/reception-notices?since=2026-12-17T09%3A00%3A00.000Z"));
    }

    // Covers the fallbacks as well as the known values: a record without a status counts as
    // waiting, and an unknown status is shown with its underscores turned to spaces in a neutral
    // colour. For isOnline, a true flag wins over an IN_PERSON type, and the type "online" is
    // enough without the flag.
    void statuses() {
        QCOMPARE(statusOf(Json::object()), QString("waiting"));
        QCOMPARE(statusLabel("in_progress"), QString("With Doctor"));
        QCOMPARE(statusColor("rescheduled"), QColor("#D97706"));
        QCOMPARE(statusLabel("on_hold_now"), QString("on hold now"));
        QCOMPARE(statusColor("on_hold_now"), QColor("#536471"));
        QVERIFY(isOnline({{"is_online", true}, {"appointment_type", "IN_PERSON"}}));
        QVERIFY(isOnline({{"appointment_type", "online"}}));
        QVERIFY(!isOnline({{"appointment_type", "IN_PERSON"}}));
    }

    void slotBuilding_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("day");  // "today" or "future"
        QTest::addColumn<QString>("now");  // local HH:MM
        QTest::addColumn<QStringList>("expected");
        QStringList fallback;
        // The end of a window is exclusive: 20-minute steps from 08:00 give 15 slots ending at
        // 12:40, and the evening loop gives 12 ending at 20:40.
        for (int m = 8 * 60; m < 13 * 60; m += 20) fallback << QTime(0, 0).addSecs(m * 60).toString("HH:mm");
        for (int m = 17 * 60; m < 21 * 60; m += 20) fallback << QTime(0, 0).addSecs(m * 60).toString("HH:mm");
        QTest::newRow("fallback windows") << "{}" << "future" << "10:05" << fallback;
        QTest::newRow("half-hour morning") << R"({"working_hours":{"slot_duration_minutes":30,"morning_start":"09:00","morning_end":"12:00","evening_start":"18:00","evening_end":"19:00"}})"
                                           << "future" << "10:05"
                                           << QStringList{"09:00", "09:30", "10:00", "10:30", "11:00", "11:30", "18:00", "18:30"};
        // The length may arrive as text, "start" and "end" serve as the outer bounds when the
        // morning and evening keys are absent, and twelve-hour times come out in 24-hour form, so
        // 01:00 PM becomes 13:00.
        QTest::newRow("twelve-hour texts") << R"({"working_hours":{"slot_duration_minutes":"60","start":"10:00 AM","morning_end":"12:00 PM","evening_start":"01:00 PM","end":"03:00 PM"}})"
                                           << "future" << "10:05" << QStringList{"10:00", "11:00", "13:00", "14:00"};
        // A step of zero would never advance, so 20 minutes is used instead. The evening window
        // starts and ends at 17:00 and therefore adds no slots.
        QTest::newRow("zero length takes the default") << R"({"working_hours":{"slot_duration_minutes":0,"morning_start":"09:00","morning_end":"10:00","evening_start":"17:00","evening_end":"17:00"}})"
                                                       << "future" << "10:05" << QStringList{"09:00", "09:20", "09:40"};
        QTest::newRow("negative length takes the default") << R"({"working_hours":{"slot_duration_minutes":-15,"morning_start":"09:00","morning_end":"09:30","evening_start":"17:00","evening_end":"17:00"}})"
                                                           << "future" << "10:05" << QStringList{"09:00", "09:20"};
        QStringList afterTen = fallback.mid(fallback.indexOf("10:20"));
        QTest::newRow("today drops past slots") << "{}" << "today" << "10:05" << afterTen;
        // A slot starting exactly now is already gone: at 10:20 the list begins with 10:40.
        QTest::newRow("today drops the current minute") << "{}" << "today" << "10:20" << afterTen.mid(1);
        // Both slots lie before 10:05 today and are still kept, because a list sent by the server
        // bypasses the filter on past times.
        QTest::newRow("server slots as they are") << R"({"available_slots":["08:00","09:00"]})" << "today" << "10:05"
                                                  << QStringList{"08:00", "09:00"};
    }
    void slotBuilding() {
        QFETCH(QString, reply);
        QFETCH(QString, day);
        QFETCH(QString, now);
        QFETCH(QStringList, expected);
        // The current time is passed in rather than read from the clock, so the rows give the same
        // result whenever they run. "future" means three days after this fixed date.
        const QDateTime nowLocal(QDate(2026, 12, 17), QTime::fromString(now, "HH:mm"));
        const QDate date = day == "today" ? nowLocal.date() : nowLocal.date().addDays(3);
        QCOMPARE(slotList(daySlotsFrom(*json::parse(reply.toUtf8())), date, nowLocal), expected);
    }

    void bookedSet() {
        const DaySlots slots = daySlotsFrom(Json::parse(R"({"booked_slots":[{"time":"08:20"},{"patient":"x"}]})"));
        QVERIFY(slots.booked.contains("08:20"));
        // The entry without a time is not skipped; it is stored as an empty string, which makes
        // the size two.
        QVERIFY(slots.booked.contains(""));
        QCOMPARE(slots.booked.size(), 2);
    }

    void labels() {
        QCOMPARE(slotLabel("08:00"), QString("8:00 AM"));
        QCOMPARE(slotLabel("12:40"), QString("12:40 PM"));
        QCOMPARE(slotLabel("17:20"), QString("5:20 PM"));
        // Hour 0 is shown as 12 AM, just as hour 12 stays 12 with PM.
        QCOMPARE(slotLabel("00:30"), QString("12:30 AM"));
        QCOMPARE(dateString(QDate(2024, 5, 1)), QString("2024-05-01"));
        // Milliseconds are padded to three digits, so 7 ms is written as .007.
        QCOMPARE(cursorText(QDateTime(QDate(2026, 12, 17), QTime(9, 0, 5, 7), Qt::UTC)), QString("2026-12-17T09:00:05.007Z"));
    }

    void reportTally() {
        const auto rows = json::listOfMaps(Json::parse(
            R"([{"status":"COMPLETED","fee":250.5},{"status":"completed","fee":249.6},{"status":"arrived"},
                {"status":"no_show","fee":"100"},{"status":"rescheduled"},{"status":"waiting","fee":50},{"status":"cancelled"}])"));
        const ReportTally t = tallyReport(rows);
        QCOMPARE(t.completed, 2);
        QCOMPARE(t.arrived, 1);
        QCOMPARE(t.noShow, 1);
        QCOMPARE(t.rescheduled, 1);
        // Fees count whatever the status, and a fee sent as text counts too: 250.50 + 249.60 + 100
        // + 50 = 650.10 rupees, held as 65010 paise. Summing in whole paise keeps fractions exact,
        // and rows without a fee add nothing.
        QCOMPARE(t.feesPaise, qint64(65010));
        QCOMPARE(rupees(t.feesPaise), QString("₹650.10"));
        QCOMPARE(rupees(0), QString("₹0.00"));
        // The report's total: 250.5 + 249.6 is ₹500, and half a rupee rounds up.
        QCOMPARE(wholeRupees(50010), QString("₹500"));
        QCOMPARE(wholeRupees(65010), QString("₹650"));
        QCOMPARE(wholeRupees(50050), QString("₹501"));
        QCOMPARE(wholeRupees(0), QString("₹0"));
    }
};

// Supplies main() and runs the slots above. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file, so its generated code must be compiled here.
QTEST_MAIN(AppointmentRepositoryTest)
#include "appointment_repository_test.moc"
