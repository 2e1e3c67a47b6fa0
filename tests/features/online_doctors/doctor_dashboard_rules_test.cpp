// What the online doctor's dashboard derives from its records: the doctor-name forms, the stream,
// the offer banner, a consultation card's actions, the availability windows and their times, the
// payout and settings bodies and the photo's content type.

#include "features/online_doctors/data/doctor_dashboard_rules.h"
#include "features/online_doctors/data/doctor_names.h"

#include <QTest>

namespace dd = doctor_dashboard;

// Tests the dashboard rules as plain functions, each through a table: a _data function fills named
// rows and QtTest then runs the function of the same name once for each row, with QFETCH reading
// the columns by name. Several columns hold whole Json values, so Json is declared to the
// meta-type system here; without that, addColumn and QFETCH would not compile for it. The class
// has no fields, so no row leans on an earlier one. Expected values are written as short texts (a
// seven-letter code, joined ranges, dumped JSON), so that a failure shows the whole result at
// once.
Q_DECLARE_METATYPE(Json)

class DoctorDashboardRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One stored name is checked in four forms together, because they part ways on blank input: a
    // row shows at a glance which form falls back to Doctor and which does not.
    void doctorNames_data() {
        QTest::addColumn<Json>("profile");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("initial");
        QTest::newRow("absent") << Json::object() << "Doctor" << "Dr. Doctor" << "Dr. Doctor" << "D";
        // A blank name is present, so the default given to json::str for the greeting does not
        // apply and only the title remains. The other forms trim first and fall back to Doctor.
        QTest::newRow("blank") << Json{{"name", "   "}} << "Doctor" << "Dr. " << "Dr. Doctor" << "D";
        // Unlike a blank name, a lone title still earns the title in the clean form: "Dr." is
        // stripped to nothing, Doctor takes its place and "Dr. " goes in front.
        QTest::newRow("title alone") << Json{{"name", "Dr."}} << "Dr. Doctor" << "Dr. " << "Dr. Doctor" << "D";
        // Title, stop and both blanks are dropped whatever their case, then "Dr. " is written
        // anew. The initial is taken after that stripping, hence A and not D.
        QTest::newRow("capitals, stop, two blanks") << Json{{"name", "DR.  Asha Rao"}} << "Dr. Asha Rao" << "Dr. Asha Rao"
                                                    << "Dr. Asha Rao" << "A";
        // The letters "Dr" count as a title only with a stop or a blank after them, so the name
        // stays whole and its initial is its own D.
        QTest::newRow("merely begins with dr") << Json{{"name", "Drishti Kapoor"}} << "Dr. Drishti Kapoor" << "Dr. Drishti Kapoor"
                                               << "Dr. Drishti Kapoor" << "D";
        // Only one title is stripped: "Dr. Dr Meera" becomes "Dr Meera" and gets "Dr. " back. The
        // initial D comes from the second title, which now counts as part of the name.
        QTest::newRow("two titles") << Json{{"name", "Dr. Dr Meera"}} << "Dr. Dr Meera" << "Dr. Dr Meera" << "Dr. Dr Meera" << "D";
        // The name keeps its small letter in the three texts; only the initial is put in capitals.
        QTest::newRow("title and a blank") << Json{{"name", "dr vivek"}} << "Dr. vivek" << "Dr. vivek" << "Dr. vivek" << "V";
    }
    void doctorNames() {
        QFETCH(Json, profile);
        QFETCH(QString, clean);
        QFETCH(QString, greeting);
        QFETCH(QString, card);
        QFETCH(QString, initial);
        QCOMPARE(DoctorNames::cleanDocName(json::str(profile, "name")), clean);
        // The greeting is the one form whose caller supplies the default for a missing name; the
        // other three get whatever json::str returns without one.
        QCOMPARE(DoctorNames::greetingName(json::str(profile, "name", QStringLiteral("Doctor"))), greeting);
        QCOMPARE(DoctorNames::profileCardName(json::str(profile, "name")), card);
        QCOMPARE(DoctorNames::avatarInitial(json::str(profile, "name")), initial);
    }

    void stream_data() {
        QTest::addColumn<Json>("profile");
        QTest::addColumn<QString>("stream");
        QTest::newRow("absent") << Json::object() << "allopathy";
        // Blanks alone count as no value, so the default stream applies just as for a missing key.
        QTest::newRow("empty") << Json{{"medical_system", "  "}} << "allopathy";
        // The value is trimmed and lower-cased, which gives the spelling that the cardActions rows
        // pass as their stream.
        QTest::newRow("spaces and capitals") << Json{{"medical_system", " Ayurveda "}} << "ayurveda";
    }
    void stream() {
        QFETCH(Json, profile);
        QFETCH(QString, stream);
        QCOMPARE(dd::stream(profile), stream);
    }

    // Both conditions must hold: the status is exactly "pending" and the token is not empty. Every
    // other row breaks one of them.
    void offerBanner_data() {
        QTest::addColumn<Json>("profile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("pending with token") << Json{{"offer_status", "pending"}, {"offer_token", "t1"}} << true;
        QTest::newRow("pending, empty token") << Json{{"offer_status", "pending"}, {"offer_token", ""}} << false;
        QTest::newRow("pending, no token") << Json{{"offer_status", "pending"}} << false;
        // The status is compared with its case, unlike the stream, which is lower-cased first.
        QTest::newRow("capitals") << Json{{"offer_status", "PENDING"}, {"offer_token", "t1"}} << false;
        QTest::newRow("accepted") << Json{{"offer_status", "accepted"}, {"offer_token", "t1"}} << false;
        QTest::newRow("absent status") << Json{{"offer_token", "t1"}} << false;
    }
    void offerBanner() {
        QFETCH(Json, profile);
        QFETCH(bool, shown);
        QCOMPARE(dd::showsOfferBanner(profile), shown);
    }

    // join, join enabled, note, case taking, case enabled, prescription, complete
    void cardActions_data() {
        QTest::addColumn<Json>("entry");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("expected");
        // Payment comes before can_join: an unpaid allopathy card offers nothing, even when the
        // time to join has come.
        QTest::newRow("unpaid allopathy") << Json{{"payment_status", "pending"}, {"can_join", true}} << "allopathy" << "-------";
        // Homeopathy shows case taking before payment, but the button stays disabled until
        // can_join is true, as the next row shows.
        QTest::newRow("unpaid homeopathy, waiting") << Json{{"payment_status", "pending"}} << "homeopathy" << "---C---";
        QTest::newRow("unpaid homeopathy, joinable") << Json{{"payment_status", "pending"}, {"can_join", true}} << "homeopathy"
                                                     << "---CE--";
        // The join button is already there but disabled, and the note explains the wait. Once join
        // is enabled the note goes.
        QTest::newRow("paid, too early") << Json{{"payment_status", "paid"}} << "allopathy" << "J-N----";
        QTest::newRow("paid, can join") << Json{{"payment_status", "paid"}, {"can_join", true}} << "allopathy" << "JE-----";
        // A started consultation can be joined again without can_join, so E stands here although
        // the flag is missing. Starting also brings the prescription.
        QTest::newRow("paid, started, join closed") << Json{{"payment_status", "paid"}, {"doctor_started", true}} << "allopathy"
                                                    << "JE---P-";
        // The status in_progress is enough for the prescription but not for joining, which still
        // waits for can_join or doctor_started.
        QTest::newRow("paid, in progress before start") << Json{{"payment_status", "paid"}, {"status", "in_progress"}} << "allopathy"
                                                        << "J-N--P-";
        QTest::newRow("paid, can complete") << Json{{"payment_status", "paid"}, {"doctor_started", true}, {"can_complete", true}}
                                            << "allopathy" << "JE---PM";
        // Flags count only as the JSON value true. The text "true", the number 1 and the text
        // "yes" are all ignored, so the result equals that of the "paid, too early" row.
        QTest::newRow("flags that are not true") << Json{{"payment_status", "paid"}, {"can_join", "true"}, {"doctor_started", 1},
                                                         {"can_complete", "yes"}}
                                                 << "allopathy" << "J-N----";
        QTest::newRow("paid in capitals is not paid") << Json{{"payment_status", "PAID"}, {"can_join", true}} << "allopathy" << "-------";
    }
    void cardActions() {
        QFETCH(Json, entry);
        QFETCH(QString, stream);
        QFETCH(QString, expected);
        const dd::CardActions a = dd::cardActions(entry, stream);
        // Builds one character for each position named above the table, so "JE---P-" reads as
        // join, enabled, prescription.
        QString got;
        got += a.join ? 'J' : '-';
        // An enabled flag is recorded only when its button is shown. The value of joinEnabled on a
        // card without join is therefore left open by this test; the same goes for case taking
        // below.
        got += a.join && a.joinEnabled ? 'E' : '-';
        got += a.waitNote ? 'N' : '-';
        got += a.caseTaking ? 'C' : '-';
        got += a.caseTaking && a.caseTakingEnabled ? 'E' : '-';
        got += a.prescription ? 'P' : '-';
        got += a.complete ? 'M' : '-';
        QCOMPARE(got, expected);
    }

    void currentRanges_data() {
        QTest::addColumn<Json>("profile");
        QTest::addColumn<QString>("ranges");
        // Without usable stored slots the doctor gets two default windows, morning and evening.
        // The next two rows reach the same result through a value of the wrong type, at either
        // level.
        QTest::newRow("absent: the defaults") << Json::object() << "10:00-13:00,17:00-20:00";
        QTest::newRow("not an object") << Json{{"available_timings", "x"}} << "10:00-13:00,17:00-20:00";
        QTest::newRow("slots not a list") << Json{{"available_timings", {{"slots", "x"}}}} << "10:00-13:00,17:00-20:00";
        // An empty list is a stored choice and not a missing one: it gives no windows, and the
        // defaults stay out.
        QTest::newRow("empty list") << Json{{"available_timings", {{"slots", Json::array()}}}} << "";
        // Of the four entries "junk" is skipped for not being an object. In an object, a missing
        // start becomes 10:00 and a missing end 13:00, so {"end":"21:00"} gives 10:00-21:00 and
        // the empty object gives 10:00-13:00.
        QTest::newRow("stored, others skipped")
            << Json{{"available_timings",
                     {{"slots", Json::array({Json{{"start", "09:00"}, {"end", "11:30"}}, "junk", Json{{"end", "21:00"}}, Json::object()})}}}}
            << "09:00-11:30,10:00-21:00,10:00-13:00";
    }
    void currentRanges() {
        QFETCH(Json, profile);
        QFETCH(QString, ranges);
        QStringList got;
        for (const dd::TimeRange& r : dd::currentRanges(profile)) got << r.start + '-' + r.end;
        QCOMPARE(got.join(','), ranges);
    }

    // The two functions are checked apart on purpose: minutes returns a number even for text that
    // validTime refuses, so a caller has to ask validTime first.
    void times_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("minutes");
        QTest::newRow("24-hour") << "09:30" << true << 570;
        QTest::newRow("midnight 24-hour") << "00:00" << true << 0;
        QTest::newRow("last minute") << "23:59" << true << 1439;
        // Hour 24 is refused, yet still counted as 24 * 60 = 1440, one past the last valid minute,
        // 1439.
        QTest::newRow("hour 24") << "24:00" << false << 1440;
        // A 24-hour time needs two digits for the hour; with AM or PM, as in the next row, one
        // digit will do. Both count 9 * 60 + 30 = 570.
        QTest::newRow("one-digit hour") << "9:30" << false << 570;
        QTest::newRow("one-digit hour with AM") << "9:30AM" << true << 570;
        QTest::newRow("with a space before AM") << "9:30 AM" << true << 570;
        // In the 12-hour form 12 AM is hour 0, while 12 PM stays 12: 12 * 60 + 30 = 750 in the
        // next row.
        QTest::newRow("midnight 12-hour") << "12:00 AM" << true << 0;
        QTest::newRow("half past twelve PM") << "12:30 PM" << true << 750;
        QTest::newRow("half past twelve 24-hour") << "12:30" << true << 750;
        // PM adds twelve hours to an hour below 12: (8 + 12) * 60 + 15 = 1215.
        QTest::newRow("evening pm") << "08:15 pm" << true << 1215;
        // The suffix must be all capitals or all small letters to be valid, though minutes reads
        // it in either case.
        QTest::newRow("mixed-case suffix") << "08:15 Pm" << false << 1215;
        // An hour above 12 gets no further twelve hours from PM: 13 * 60 = 780.
        QTest::newRow("hour 13 with PM") << "13:00 PM" << false << 780;
        QTest::newRow("minute 60") << "10:60" << false << 660;
        // Unreadable text counts 0, the same as midnight, so the number alone cannot tell the two
        // apart.
        QTest::newRow("letters") << "ten" << false << 0;
        // A missing minute part counts as zero, which gives 10 * 60 = 600.
        QTest::newRow("hour only") << "10" << false << 600;
    }
    void times() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, minutes);
        QCOMPARE(dd::validTime(text), valid);
        QCOMPARE(dd::minutes(text), minutes);
    }

    void availabilityBody_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("slots");
        QTest::newRow("two windows, trimmed") << QStringList{" 10:00 ", "13:00", "17:00", "20:00 "} << ""
                                              << R"([{"start":"10:00","end":"13:00"},{"start":"17:00","end":"20:00"}])";
        // An end before the start is accepted as a window past midnight; only an end equal to the
        // start is refused.
        QTest::newRow("overnight as typed") << QStringList{"20:00", "08:00"} << "" << R"([{"start":"20:00","end":"08:00"}])";
        QTest::newRow("12-hour kept as typed") << QStringList{"9:00 AM", "1:00 PM"} << ""
                                               << R"([{"start":"9:00 AM","end":"1:00 PM"}])";
        // The second window fails because "9:00" has a one-digit hour and no suffix. One bad
        // window refuses the whole body, including the good window before it.
        QTest::newRow("invalid in the second row") << QStringList{"10:00", "13:00", "9:00", "12:00"} << dd::kBadTimeText << "";
        // Start and end are compared as minutes, not as text: both are 0 here, and both are 750 in
        // the next row.
        QTest::newRow("midnight twice") << QStringList{"12:00 AM", "00:00"} << dd::kSameTimeText << "";
        QTest::newRow("half past twelve twice") << QStringList{"12:30 PM", "12:30"} << dd::kSameTimeText << "";
    }
    void availabilityBody() {
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        QFETCH(QString, slots);
        std::vector<dd::TimeRange> typed;
        // Takes the cells in pairs of start and end; the condition i + 1 keeps the second index
        // inside the list.
        for (int i = 0; i + 1 < rows.size(); i += 2) typed.push_back({rows[i], rows[i + 1]});
        const dd::RangesCheck check = dd::availabilityBody(typed);
        QCOMPARE(check.error, error);
        // The result holds either an error or a body, never both and never neither.
        QCOMPARE(check.body.has_value(), error.isEmpty());
        if (check.body) {
            const Json& t = (*check.body)["available_timings"];
            // Comparing the dumped text also fixes the order of the keys: "start" comes before
            // "end", as inserted, not in alphabetical order.
            QCOMPARE(QString::fromStdString(t["slots"].dump()), slots);
            QCOMPARE(t["slot_duration_minutes"].get<int>(), 30);
            // The body carries available_timings and no other key of the profile.
            QCOMPARE(check.body->size(), size_t(1));
        }
    }

    void payout_data() {
        QTest::addColumn<QStringList>("form");  // account, confirm, holder, ifsc, upi
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{"", "", "", "", ""} << "Please enter account number.";
        // The checks run in the order of the form and stop at the first failure. The filled UPI
        // field does not count in place of an account.
        QTest::newRow("blank account before all else") << QStringList{"  ", "", "", "", "x@upi"} << "Please enter account number.";
        QTest::newRow("no confirmation") << QStringList{"1234", " ", "", "", ""} << "Please confirm account number in second box.";
        QTest::newRow("differ") << QStringList{"1234", "1243", "", "", ""} << "Both account number boxes must match exactly!";
        QTest::newRow("no holder") << QStringList{"1234", "1234", "", "", ""} << "Please enter account holder name.";
        QTest::newRow("no ifsc") << QStringList{"1234", "1234", "Asha", " ", ""} << "Please enter IFSC code.";
        // Both account numbers are trimmed before they are compared, so " 1234 " matches "1234".
        // The IFSC code is trimmed and put in capitals, and an empty UPI field is allowed and sent
        // as "".
        QTest::newRow("complete") << QStringList{" 1234 ", "1234", " Asha Rao ", " sbin0001234 ", ""} << "";
    }
    void payout() {
        QFETCH(QStringList, form);
        QFETCH(QString, error);
        const dd::BodyCheck check = dd::payoutBody({form[0], form[1], form[2], form[3], form[4]});
        QCOMPARE(check.error, error);
        QCOMPARE(check.body.has_value(), error.isEmpty());
        if (check.body) {
            QCOMPARE(QString::fromStdString(check.body->dump()),
                     QStringLiteral(R"({"bank_account_number":"1234","bank_account_holder_name":"Asha Rao","bank_ifsc_code":"SBIN0001234","bank_upi_id":""})"));
        }
    }

    void payoutSummary_data() {
        QTest::addColumn<Json>("profile");
        QTest::addColumn<QString>("summary");
        // Without an account number there is no summary at all, rather than a line of empty
        // labels.
        QTest::newRow("none") << Json::object() << "";
        // A number of fewer than four digits is shown whole after the dots. Missing IFSC and
        // holder leave their labels with nothing behind them.
        QTest::newRow("short number whole") << Json{{"bank_account_number", "987"}} << "A/C: ••••987 | IFSC:  | Holder: ";
        QTest::newRow("long number, last four")
            << Json{{"bank_account_number", "123456789"}, {"bank_ifsc_code", "HDFC0001"}, {"bank_account_holder_name", "Asha"}}
            << "A/C: ••••6789 | IFSC: HDFC0001 | Holder: Asha";
    }
    void payoutSummary() {
        QFETCH(Json, profile);
        QFETCH(QString, summary);
        QCOMPARE(dd::payoutSummary(profile), summary);
    }

    void settings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("body");
        // Name and fee are trimmed, and the fee is sent as a number. The fixed texts come from
        // settings(): " Skin " loses its blanks and blank conditions are sent as "".
        QTest::newRow("full") << " Dr. Asha " << " 499.5 " << true
                              << R"({"name":"Dr. Asha","consultation_fee":499.5,"specializations":"Skin","conditions":"","languages":"Hindi","online_enabled":true})";
        // A blank name is left out of the body, whereas blank conditions are still sent. The fee
        // is read as a floating-point number, so "300" is dumped as 300.0.
        QTest::newRow("blank name left out, off") << "  " << "300" << false
                                                  << R"({"consultation_fee":300.0,"specializations":"Skin","conditions":"","languages":"Hindi","online_enabled":false})";
        QTest::newRow("letters in the fee") << "Asha" << "abc" << true << "";
        // A blank fee is an error and is not read as zero.
        QTest::newRow("blank fee") << "Asha" << "  " << true << "";
    }
    void settings() {
        QFETCH(QString, name);
        QFETCH(QString, fee);
        QFETCH(bool, online);
        QFETCH(QString, body);
        const dd::BodyCheck check = dd::settingsBody({name, fee, QStringLiteral(" Skin "), QStringLiteral("  "), QStringLiteral("Hindi"), online});
        // An empty body column marks a row that has to fail, and the fee is the one cause of
        // failure in this table.
        if (body.isEmpty()) {
            QVERIFY(!check.body);
            QCOMPARE(check.error, QString::fromLatin1(dd::kBadFeeText));
        } else {
            QVERIFY(check.body);
            QCOMPARE(QString::fromStdString(check.body->dump()), body);
        }
    }

    void photoContentType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("png") << "me.png" << "image/png";
        QTest::newRow("PNG") << "ME.PNG" << "image/png";
        QTest::newRow("webp") << "me.WebP" << "image/webp";
        QTest::newRow("jpg") << "me.jpg" << "image/jpeg";
        QTest::newRow("jpeg") << "me.jpeg" << "image/jpeg";
        // Only the ending decides, in any case of letters: ".png" in the middle is ignored. A name
        // without an extension falls back to JPEG, as the next row shows.
        QTest::newRow("png inside the name") << "me.png.jpg" << "image/jpeg";
        QTest::newRow("no extension") << "photo" << "image/jpeg";
    }
    void photoContentType() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(dd::photoContentType(name), type);
    }
};

QTEST_GUILESS_MAIN(DoctorDashboardRulesTest)
#include "doctor_dashboard_rules_test.moc"
