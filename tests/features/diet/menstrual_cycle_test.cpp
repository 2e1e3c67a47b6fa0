/*
 * These tests pin down the plain functions that turn a menstrual tracker record into what a screen
 * shows: who may see the tracker, date texts, day chips, progress bar size, mood lists and date
 * picker limits. The table-driven tests pair a _data slot, which fills the rows, with a slot of
 * the same name that Qt Test runs once per row. Records are given as JSON text and today's date is
 * passed in as an argument, so no result depends on the real clock. No test shares state with
 * another.
 */
#include "features/diet/data/menstrual_cycle.h"

#include <QTest>

class MenstrualCycleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only a boolean true in is_male can make a record ineligible, and then only when nothing
    // shows earlier use of the tracker. The server's own is_eligible value does not decide the
    // result.
    void eligibility_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("eligible");
        QTest::newRow("no eligibility at all") << R"({})" << true;
        QTest::newRow("not flagged male though the server says ineligible")
            << R"({"eligibility": {"is_eligible": false, "is_male": false}})" << true;
        QTest::newRow("is_male as text does not count") << R"({"eligibility": {"is_male": "true"}})" << true;
        // An empty cycle object is no sign of use. The next row shows that a single key inside it
        // is enough, whatever that key is.
        QTest::newRow("male without data") << R"({"eligibility": {"is_male": true}, "cycle": {}})" << false;
        QTest::newRow("male with a cycle key") << R"({"eligibility": {"is_male": true}, "cycle": {"phase_name": "x"}})" << true;
        QTest::newRow("male with data") << R"({"eligibility": {"is_male": true}, "has_data": true})" << true;
        QTest::newRow("male who logged before") << R"({"eligibility": {"is_male": true}, "has_logged_before": true})" << true;
        QTest::newRow("male with has_data as text") << R"({"eligibility": {"is_male": true}, "has_data": "yes"})" << false;
    }
    void eligibility() {
        QFETCH(QString, record);
        QFETCH(bool, eligible);
        QCOMPARE(menstrual::isEligible(Json::parse(record.toStdString())), eligible);
    }

    void dateTexts_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << QDate(2025, 3, 5) << QDate(2025, 3, 5) << "Today, 5 Mar 2025";
        QTest::newRow("yesterday across February") << QDate(2025, 2, 28) << QDate(2025, 3, 1) << "Yesterday, 28 Feb 2025";
        QTest::newRow("yesterday in a leap year") << QDate(2024, 2, 29) << QDate(2024, 3, 1) << "Yesterday, 29 Feb 2024";
        QTest::newRow("yesterday across the year") << QDate(2024, 12, 31) << QDate(2025, 1, 1) << "Yesterday, 31 Dec 2024";
        // Today and yesterday have their own words, while other dates get the short weekday. A
        // date one day ahead falls under the weekday form too, as the next row shows.
        QTest::newRow("another day") << QDate(2025, 3, 5) << QDate(2025, 3, 9) << "Wed, 5 Mar 2025";
        QTest::newRow("a day ahead") << QDate(2025, 3, 10) << QDate(2025, 3, 9) << "Mon, 10 Mar 2025";
    }
    void dateTexts() {
        QFETCH(QDate, date);
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QCOMPARE(menstrual::formatDate(date, today), text);
    }

    void dayChipsCountFromTheCyclesStart() {
        const Json record = Json::parse(R"({"cycle": {"last_period_date": "2025-03-07"}})");
        // The chips are five consecutive days from last_period_date, so 20 March, passed as today,
        // leaves no trace in the result.
        const auto dates = menstrual::dayChipDates(record, QDate(2025, 3, 20));
        QStringList texts;
        for (const QDate& date : dates) texts << menstrual::chipDateText(date);
        QCOMPARE(texts, (QStringList{"7/3", "8/3", "9/3", "10/3", "11/3"}));
        // A day-first date is not in the accepted form, so the chips count from today instead.
        // Starting at 30 December 2025, the fifth chip is four days later, 3 January 2026.
        const auto fromToday = menstrual::dayChipDates(Json::parse(R"({"cycle": {"last_period_date": "07/03/2025"}})"),
                                                       QDate(2025, 12, 30));
        QCOMPARE(fromToday[0], QDate(2025, 12, 30));
        QCOMPARE(fromToday[4], QDate(2026, 1, 3));
    }

    void progressFills_data() {
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<double>("fill");
        QTest::newRow("day 14 of 28") << R"({"current_cycle_day": 14, "cycle_length_days": 28})" << 0.5;
        // 31 / 28 is about 1.11, so the fill is held at 1.0.
        QTest::newRow("beyond the cycle") << R"({"current_cycle_day": 31, "cycle_length_days": 28})" << 1.0;
        // With no length given 28 days are assumed: 7 / 28 = 0.25.
        QTest::newRow("length absent") << R"({"current_cycle_day": 7})" << 0.25;
        QTest::newRow("no cycle day") << R"({"cycle_length_days": 28})" << 0.0;
    }
    void progressFills() {
        QFETCH(QString, cycle);
        QFETCH(double, fill);
        QCOMPARE(menstrual::progressFill(Json::parse(cycle.toStdString())), fill);
    }

    void fillWidths() {
        QCOMPARE(menstrual::fillWidth(300, 0.5), 150);
        // Fractions outside 0 to 1 are clamped before they become pixels, so 1.7 gives the full
        // 300 and -1 gives 0, and the fill never leaves its track.
        QCOMPARE(menstrual::fillWidth(300, 1.7), 300);
        QCOMPARE(menstrual::fillWidth(300, -1), 0);
        QCOMPARE(menstrual::fillWidth(0, 0.5), 0);
    }

    void moodsSplitAtCommas() {
        // Each piece is trimmed first and dropped if nothing is left, so double or trailing commas
        // add no empty moods.
        QCOMPARE(menstrual::splitMoods(QStringLiteral(" Calm , Happy,,  ")), (QStringList{"Calm", "Happy"}));
        QCOMPARE(menstrual::splitMoods(QStringLiteral(" , ,")), QStringList{});
    }

    void thePickerKeepsItsRange() {
        const QDate today(2025, 6, 10);
        // With no date chosen yet the picker opens 14 days back: 10 June minus 14 days is 27 May.
        // A chosen date outside the range is moved to the nearer end, as the 2022 and July 2025
        // cases below show.
        auto range = menstrual::startDatePicker(today, std::nullopt);
        QCOMPARE(range.earliest, QDate(2023, 1, 1));
        QCOMPARE(range.initial, QDate(2025, 5, 27));
        QCOMPARE(range.latest, today);
        QCOMPARE(menstrual::startDatePicker(today, QDate(2022, 4, 1)).initial, QDate(2023, 1, 1));
        QCOMPARE(menstrual::startDatePicker(today, QDate(2025, 7, 1)).initial, today);
        // The picker for past periods has a moving lower bound, 365 days before today, instead of
        // the fixed 1 January 2023.
        const auto past = menstrual::pastPeriodPicker(today, today.addDays(-28));
        QCOMPARE(past.earliest, today.addDays(-365));
        QCOMPARE(past.initial, today.addDays(-28));
    }

    void datesParseOnlyInTheirOwnForm() {
        QCOMPARE(menstrual::parseDate(Json("2025-03-07")), std::optional<QDate>(QDate(2025, 3, 7)));
        // A time after the date is ignored. A date that is not in the calendar, such as 30
        // February, is refused and not rolled over into March, and a JSON number is refused even
        // when its digits read like a date.
        QCOMPARE(menstrual::parseDate(Json("2025-03-07T10:00:00")), std::optional<QDate>(QDate(2025, 3, 7)));
        QVERIFY(!menstrual::parseDate(Json("2025-02-30")));
        QVERIFY(!menstrual::parseDate(Json("soon")));
        QVERIFY(!menstrual::parseDate(Json(20250307)));
    }
};

QTEST_APPLESS_MAIN(MenstrualCycleTest)
#include "menstrual_cycle_test.moc"
