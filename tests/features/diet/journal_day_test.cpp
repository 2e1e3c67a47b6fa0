// The journal day's rules without a screen: the day form, the meal slot of an entry, the filling
// in, reading a day reply, the whole-day body and its failure key, and the totals.

#include "core/api/api_errors.h"
#include "core/platform/platform_services.h"
#include "features/diet/data/journal_day.h"

#include <QTest>

namespace {

// Runs the journal day helpers on small JSON texts and compares what they return with literal
// results. Rules with several inputs are tables: a slot ending in _data fills the rows, and the
// slot of the same name runs once for each row. Whole bodies are compared as one compact string,
// so a change in key order or number format fails a test as surely as a wrong value does. The
// tests share no state and can run in any order.
Json parse(const char* text) { return Json::parse(text); }
QString dump(const Json& j) { return QString::fromStdString(j.dump()); }

}  // namespace

class JournalDayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dayFormIsZeroPadded() {
        QCOMPARE(journal::dayIso(QDate(2025, 3, 9)), QStringLiteral("2025-03-09"));
        QCOMPARE(journal::dayIso(QDate(999, 12, 31)), QStringLiteral("0999-12-31"));
    }

    // India is five and a half hours ahead of UTC, so the day turns at 18:30 UTC: 18:29 is 23:59
    // there, and one minute later it is 00:00 on the 18th.
    void journalDayIsIndiaStandardTime_data() {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QDate>("day");
        QTest::newRow("18:29 UTC is the same day") << QDateTime(QDate(2026, 12, 17), QTime(18, 29), Qt::UTC) << QDate(2026, 12, 17);
        QTest::newRow("18:30 UTC is the next day") << QDateTime(QDate(2026, 12, 17), QTime(18, 30), Qt::UTC) << QDate(2026, 12, 18);
    }
    void journalDayIsIndiaStandardTime() {
        QFETCH(QDateTime, utc);
        QTEST(Clock::istDate(utc), "day");
    }

    void mealSlot_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("slot");
        QTest::newRow("evening snack") << R"J({"meal_type":"Evening Snack"})J" << "Snacks";
        QTest::newRow("morning snack") << R"J({"meal_type":"morning snack"})J" << "Breakfast";
        QTest::newRow("afternoon snack") << R"J({"meal_type":"afternoon snack"})J" << "Lunch";
        QTest::newRow("late night") << R"J({"meal_type":"late night"})J" << "Dinner";
        // A label that fits no known slot is kept as a slot of its own, with a capital first
        // letter, instead of falling back to Lunch.
        QTest::newRow("brunch keeps its own slot") << R"J({"meal_type":"brunch"})J" << "Brunch";
        QTest::newRow("meal when meal_type is null") << R"J({"meal_type":null,"meal":"supper"})J" << "Dinner";
        // The clock time is not interpreted: 7:30 PM alone gives the fallback, Lunch, not Dinner.
        // In the next row the words in brackets decide.
        QTest::newRow("time only, nothing matches") << R"J({"time":"7:30 PM"})J" << "Lunch";
        QTest::newRow("time with a meal label") << R"J({"time":"7:45 PM (Evening Snack)"})J" << "Snacks";
        QTest::newRow("pre-workout") << R"J({"meal_type":" Pre-Workout "})J" << "Pre-Workout";
    }
    void mealSlot() {
        QFETCH(QString, entry);
        QTEST(journal::mealSlot(Json::parse(entry.toStdString())), "slot");
    }

    void fillingInNeverOverwrites() {
        // Existing keys keep their value and place, and new ones go at the end. The added meal
        // holds the slot's form, "Breakfast", while meal_type stays in lower case.
        QCOMPARE(dump(journal::filledIn(parse(R"J({"meal_type":"breakfast","name":"Poha"})J"))),
                 QStringLiteral(R"J({"meal_type":"breakfast","name":"Poha","meal":"Breakfast","meal_name":"Poha","portion_size":"1 serving"})J"));
        // A null counts as missing, so meal is filled where it stands, in third place. Nothing
        // here tells the slot, which gives Lunch; description supplies the name and quantity the
        // portion.
        QCOMPARE(dump(journal::filledIn(parse(R"J({"description":"Thali","quantity":"1 plate","meal":null})J"))),
                 QStringLiteral(R"J({"description":"Thali","quantity":"1 plate","meal":"Lunch","meal_type":"Lunch","meal_name":"Thali","portion_size":"1 plate"})J"));
        QCOMPARE(json::str(journal::filledIn(parse("{}")), "meal_name"), QStringLiteral("Meal"));
    }

    void readDay_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("water");
        // The 7 is not an object and is dropped, so three elements leave two items. 750.8 is cut
        // to 750, not rounded to 751.
        QTest::newRow("a whole day") << R"J({"items":[{"name":"Idli","meal_type":"Breakfast"},7,{"name":"Dal"}],"water_ml":750.8,"steps_count":4000,"weight_kg":61.5,"energy_level":"Low","notes":"ok"})J" << false << 2 << qint64(750);
        QTest::newRow("items absent") << R"J({"water_ml":250})J" << false << 0 << qint64(250);
        QTest::newRow("items not a list") << R"J({"items":"none"})J" << false << 0 << qint64(0);
        // Items of the wrong type count as an empty list, but water of the wrong type rejects the
        // whole reply.
        QTest::newRow("water as text") << R"J({"water_ml":"250"})J" << true << 0 << qint64(0);
        QTest::newRow("a list") << R"J([])J" << true << 0 << qint64(0);
        QTest::newRow("empty") << "null" << true << 0 << qint64(0);
    }
    void readDay() {
        QFETCH(QString, reply);
        QFETCH(bool, fails);
        QFETCH(int, items);
        QFETCH(qint64, water);
        // Rows that must fail end in the handler before items and water are compared, so those
        // columns are only fillers there. If nothing is thrown, the check on fails catches it.
        try {
            const JournalDay day = journal::readDay(Json::parse(reply.toStdString()));
            QVERIFY(!fails);
            QCOMPARE(int(day.items.size()), items);
            QCOMPARE(day.waterMl, water);
        } catch (const FormatError&) {
            QVERIFY(fails);
        }
    }

    void missingReadingsAreWrittenAsNull() {
        // Weight and energy that the day never held are not invented on the way back.
        const JournalDay day = journal::readDay(parse(R"J({"items":[],"water_ml":500,"notes":"  slept well  "})J"));
        QCOMPARE(dump(journal::snapshot(QDate(2026, 3, 9), std::nullopt, day)),
                 QStringLiteral(R"J({"log_date":"2026-03-09","family_member_id":null,"items":[],"water_ml":500,"steps_count":0,"weight_kg":null,"energy_level":null,"notes":"slept well"})J"));
        // The whole number 70 comes back as 70.0 because the weight is held as a floating-point
        // value.
        const JournalDay kept = journal::readDay(parse(R"J({"weight_kg":70,"energy_level":"High"})J"));
        QCOMPARE(dump(journal::snapshot(QDate(2026, 3, 9), QStringLiteral("m 1"), kept)),
                 QStringLiteral(R"J({"log_date":"2026-03-09","family_member_id":"m 1","items":[],"water_ml":0,"steps_count":0,"weight_kg":70.0,"energy_level":"High","notes":""})J"));
    }

    void snapshotKeyNamesDayAndMember() {
        QCOMPARE(journal::snapshotKey(parse(R"J({"log_date":"2026-03-09","family_member_id":null})J")), QStringLiteral("2026-03-09:null"));
        QCOMPARE(journal::snapshotKey(parse(R"J({"log_date":"2026-03-09","family_member_id":"f2"})J")), QStringLiteral("2026-03-09:f2"));
    }

    void totals() {
        // The first key present wins even when it is zero: protein_grams 0 hides protein 12, so
        // the protein total is 0 + 3 = 3. Null calories add nothing, and the text "1.5" is read as
        // a number.
        const std::vector<Json> items{parse(R"J({"calories":250.9,"protein_grams":0,"protein":12,"carbs":10.5})J"),
                                      parse(R"J({"calories":null,"protein":3,"fat_grams":2,"fiber":"1.5"})J"),
                                      parse(R"J({"calories":100})J")};
        const journal::Totals t = journal::totals(items);
        QCOMPARE(t.calories, 350);
        QCOMPARE(t.protein, 3.0);
        QCOMPARE(t.carbs, 10.5);
        QCOMPARE(t.fat, 2.0);
        QCOMPARE(t.fiber, 1.5);
    }

    void mealCardRows() {
        QCOMPARE(journal::entryTitle(parse(R"J({"name":"Idli"})J")), QStringLiteral("Idli"));
        QCOMPARE(journal::entrySubtitle(parse(R"J({"portion":"2 pcs","calories":140})J")), QStringLiteral("2 pcs · 140 kcal"));
        QCOMPARE(journal::entrySubtitle(parse("{}")), QStringLiteral("1 serving · 0 kcal"));
    }
};

// These rules need no window system, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(JournalDayTest)
#include "journal_day_test.moc"
