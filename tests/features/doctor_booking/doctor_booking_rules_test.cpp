// The directory's filter and the doctor page's rules: names, slot times, vouchers, the price, the
// booking body and what a booking reply asks for.

#include "features/doctor_booking/data/doctor_booking_rules.h"
#include "features/doctor_booking/data/doctor_directory_rules.h"
#include "features/online_doctors/data/doctor_names.h"

#include <QTest>

// The reply column of replyKind_data holds Json, and QtTest can store and fetch only types the
// meta-type system knows.
Q_DECLARE_METATYPE(Json)

namespace {

// Each doctor gives the stream differently: d1 with a capital, d2 under medical_system, d3 in
// lower case, d4 not at all. Only d1 has a stored title, while d3's name merely begins with the
// same letters. The filter rows rely on these differences, so a change here can shift several
// expected lists.
std::vector<Json> directory() {
    return {
        Json{{"id", "d1"}, {"name", "Dr. Asha Menon"}, {"qualification", "MBBS, MD"}, {"stream", "Allopathy"},
             {"specializations", "Dermatology"}, {"conditions", "Eczema"}, {"languages", "English, Hindi"}},
        Json{{"id", "d2"}, {"name", "Ravi Kulkarni"}, {"qualification", "BAMS"}, {"medical_system", "ayurveda"},
             {"specializations", "Gastroenterology"}, {"conditions", "Acid reflux"}, {"languages", "Marathi"}},
        Json{{"id", "d3"}, {"name", "Drishti Rao"}, {"qualification", "BHMS"}, {"stream", "homeopathy"},
             {"specializations", "Psychiatry"}, {"conditions", "Anxiety"}, {"languages", "Kannada"}},
        Json{{"id", "d4"}, {"name", "Meera Shah"}, {"qualification", "MBBS"},
             {"specializations", "General physician"}, {"conditions", "Fever, cough"}, {"languages", "Gujarati"}},
    };
}

// The filter answers with row numbers, not doctors, so they are looked up in a fresh directory()
// of the same order. A row outside 0 to 3 would read past the vector. Joining without sorting
// makes the order part of the check, and no rows give an empty text.
QString ids(const std::vector<int>& rows) {
    const std::vector<Json> doctors = directory();
    QStringList out;
    for (int row : rows) out << json::str(doctors[size_t(row)], "id");
    return out.join(',');
}

}  // namespace

class DoctorBookingRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs filter() once for each row here. The values of a row must follow the order and
    // types of the columns.
    void filter_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("searchBy");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("everyone") << "all" << "All" << "" << "d1,d2,d3,d4";
        QTest::newRow("blanks are no search") << "all" << "All" << "   " << "d1,d2,d3,d4";
        // d4 names no stream and is still listed, because streamOf falls back to allopathy.
        QTest::newRow("allopathy chip, capital stream and no stream") << "allopathy" << "All" << "" << "d1,d4";
        QTest::newRow("ayurveda chip from medical_system") << "ayurveda" << "All" << "" << "d2";
        QTest::newRow("homeopathy chip") << "homeopathy" << "All" << "" << "d3";
        QTest::newRow("All searches languages") << "all" << "All" << "MARATHI" << "d2";
        // The search reads names as stored: "dr" is in "Dr. Asha Menon" and "Drishti Rao".
        // Searching the cleaned names would find all four, since cleanDocName puts "Dr." before
        // each.
        QTest::newRow("Doctor name on stored names") << "all" << "Doctor name" << "dr" << "d1,d3";
        QTest::newRow("Degree") << "all" << "Degree" << "bhms" << "d3";
        QTest::newRow("Disease reads conditions") << "all" << "Disease" << "eczema" << "d1";
        QTest::newRow("Specialization") << "all" << "Specialization" << "physician" << "d4";
        QTest::newRow("Language") << "all" << "Language" << "hindi" << "d1";
        QTest::newRow("Language misses a degree") << "all" << "Language" << "bams" << "";
        QTest::newRow("unknown choice is All") << "all" << "Whatever" << "kannada" << "d3";
        // No doctor's languages hold this phrase, so d1, the dermatologist, can only come from a
        // symptom shortcut that looks past the chosen field.
        QTest::newRow("hair fall under Language") << "all" << "Language" << "Hair Fall" << "d1";
        // "runny" stands in none of the doctors' fields. The shortcut matches on parts of words:
        // "general" finds d4's "General physician", and "ent" finds d2 through "Gastroenterology".
        QTest::newRow("run finds general and ent") << "all" << "Language" << "runny" << "d2,d4";
        QTest::newRow("ent inside gastroenterology") << "all" << "Degree" << "cold" << "d2,d4";
        QTest::newRow("anxiety shortcut") << "all" << "Degree" << "anxiety" << "d3";
        QTest::newRow("acidity shortcut") << "all" << "Degree" << "gas" << "d2";
        // A shortcut doesn't widen the stream. "cough" is among d4's conditions, but the
        // homeopathy chip leaves only d3, who has no match.
        QTest::newRow("shortcut within the stream") << "homeopathy" << "All" << "cough" << "";
        QTest::newRow("nobody") << "all" << "All" << "zzz" << "";
    }
    void filter() {
        QFETCH(QString, stream);
        QFETCH(QString, searchBy);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QCOMPARE(ids(DoctorDirectoryRules::filtered(directory(), stream, searchBy, query)), expected);
    }

    void countText() {
        // Only 1 takes the singular, so 0 reads "doctors", and large counts get no thousands
        // separator.
        QCOMPARE(DoctorDirectoryRules::countText(1), QString("1 doctor available"));
        QCOMPARE(DoctorDirectoryRules::countText(0), QString("0 doctors available"));
        QCOMPARE(DoctorDirectoryRules::countText(2000), QString("2000 doctors available"));
    }

    void streamAndFields() {
        QCOMPARE(DoctorDirectoryRules::streamOf(Json{{"name", "x"}}), QString("allopathy"));
        // Fields may arrive as numbers or lists as well as text. A number becomes its digits, and
        // a list is joined with a comma and a blank, so search and display can treat them alike.
        QCOMPARE(DoctorDirectoryRules::field(Json{{"experience_years", 12}}, "experience_years"), QString("12"));
        QCOMPARE(DoctorDirectoryRules::field(Json{{"languages", Json::array({"Tamil", "Hindi"})}}, "languages"),
                 QString("Tamil, Hindi"));
    }

    void cleanDocName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // With no name at all the result is plain "Doctor", without a title. A lone title differs:
        // it is stripped, the empty rest becomes "Doctor", and the title goes back in front.
        QTest::newRow("empty") << "" << "Doctor";
        QTest::newRow("blank") << "   " << "Doctor";
        QTest::newRow("title alone") << "Dr." << "Dr. Doctor";
        QTest::newRow("bare dr") << "dr" << "Dr. Doctor";
        QTest::newRow("capitals, stop and blanks") << "  DR.   Asha Menon " << "Dr. Asha Menon";
        QTest::newRow("title and blank") << "dr Ravi" << "Dr. Ravi";
        QTest::newRow("no title") << "Meera Shah" << "Dr. Meera Shah";
        // "dr" counts as a title only before a stop, a blank or the end of the text. Without that
        // rule this name would turn into "Dr. ishti Rao".
        QTest::newRow("letters dr begin a name") << "Drishti Rao" << "Dr. Drishti Rao";
        // One title is removed and one put back: "Dr. Dr. Rao" becomes "Dr. Rao", then "Dr. Dr.
        // Rao" again.
        QTest::newRow("two titles keep the second") << "Dr. Dr. Rao" << "Dr. Dr. Rao";
    }
    void cleanDocName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(DoctorNames::cleanDocName(name), expected);
    }

    void displayName() {
        QCOMPARE(DoctorBookingRules::displayName(Json{{"name", "Drishti Nair"}}), QString("Dr. Drishti Nair"));
        // Records may carry the name under doctor_name instead of name, and both go through the
        // same title cleaning.
        QCOMPARE(DoctorBookingRules::displayName(Json{{"doctor_name", "dr. Ravi"}}), QString("Dr. Ravi"));
        QCOMPARE(DoctorBookingRules::displayName(Json::object()), QString("Doctor"));
    }

    void formatTime_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("09:30") << "09:30" << "9:30 AM";
        QTest::newRow("12:00") << "12:00" << "12:00 PM";
        // Hour 0 shows as 12 AM and hour 12 stays 12 PM, while 13 becomes 1 PM. The hour loses its
        // leading zero, but minutes keep two digits, as in 1:05.
        QTest::newRow("00:15") << "00:15" << "12:15 AM";
        QTest::newRow("13:05") << "13:05" << "1:05 PM";
        QTest::newRow("00:00") << "00:00" << "12:00 AM";
        QTest::newRow("12:30") << "12:30" << "12:30 PM";
        QTest::newRow("seconds dropped") << "18:45:00" << "6:45 PM";
    }
    void formatTime() {
        QFETCH(QString, time);
        QFETCH(QString, expected);
        QCOMPARE(DoctorBookingRules::formatTime(time), expected);
    }

    void dateStr() {
        // Month and day are padded to two digits, the form that slotsPath puts in its query and
        // bookingBody in appointment_date.
        QCOMPARE(DoctorBookingRules::dateStr(QDate(2027, 1, 1)), QString("2027-01-01"));
        QCOMPARE(DoctorBookingRules::dateStr(QDate(2026, 12, 19)), QString("2026-12-19"));
        // A numeric id goes into the path as its digits.
        QCOMPARE(DoctorBookingRules::slotsPath(Json{{"id", 42}}, QDate(2027, 1, 1)),
                 QString("/online/doctors/42/slots?date=2027-01-01"));
    }

    void coupon_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("fee");
        QTest::addColumn<qint64>("expected");   // -1: refused
        QTest::newRow("VXCZNYX25 capped") << "VXCZNYX25" << qint64(400) << qint64(150);
        // Half of 201 is 100.5, and the discount is rounded down to whole units.
        QTest::newRow("CARE50 half") << "CARE50" << qint64(201) << qint64(100);
        QTest::newRow("OTGROW63") << "OTGROW63" << qint64(400) << qint64(80);
        QTest::newRow("RQFEBGW41 capped") << "RQFEBGW41" << qint64(900) << qint64(100);
        QTest::newRow("CARE10") << "CARE10" << qint64(400) << qint64(40);
        QTest::newRow("DAQNDEL75 capped") << "DAQNDEL75" << qint64(999) << qint64(50);
        QTest::newRow("KGIG64") << "KGIG64" << qint64(400) << qint64(50);
        // The discount stops at the fee: 50 off a fee of 400, but only 30 off a fee of 30, so the
        // total can't fall below zero.
        QTest::newRow("KGIG64 under 50") << "KGIG64" << qint64(30) << qint64(30);
        // Codes are trimmed and matched without regard to case, so typed input needs no
        // preparation.
        QTest::newRow("lower case with blanks") << "  care10 " << qint64(400) << qint64(40);
        QTest::newRow("unknown") << "FREE100" << qint64(400) << qint64(-1);
        QTest::newRow("empty") << "  " << qint64(400) << qint64(-1);
    }
    void coupon() {
        QFETCH(QString, code);
        QFETCH(qint64, fee);
        QFETCH(qint64, expected);
        const std::optional<qint64> discount = DoctorBookingRules::couponDiscount(code, fee);
        // A refused code comes back as an empty optional. Folding it to -1 keeps it apart from a
        // discount of 0.
        QCOMPARE(discount.value_or(-1), expected);
    }

    void price_data() {
        QTest::addColumn<qint64>("fee");
        QTest::addColumn<qint64>("coins");
        QTest::addColumn<bool>("useCoins");
        QTest::addColumn<qint64>("voucher");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("note");
        // A null QString equals an empty one in QCOMPARE, so these rows accept either form of "no
        // note".
        const QString none;
        QTest::newRow("fee only") << qint64(500) << qint64(0) << false << qint64(0) << qint64(0) << "₹500"
                                  << "Book Consultation — ₹500" << none;
        // No more coins are used than the fee needs: 500 of the 800 go, and the total is 0.
        QTest::newRow("coins cover the fee") << qint64(500) << qint64(800) << true << qint64(0) << qint64(500)
                                             << "₹0 (FREE)" << "Confirm Booking (FREE with Coins)" << none;
        QTest::newRow("coins off") << qint64(500) << qint64(800) << false << qint64(0) << qint64(0) << "₹500"
                                   << "Book Consultation — ₹500" << none;
        QTest::newRow("some coins") << qint64(500) << qint64(120) << true << qint64(0) << qint64(120) << "₹380"
                                    << "Book Consultation — ₹380" << none;
        QTest::newRow("voucher") << qint64(400) << qint64(0) << false << qint64(150) << qint64(0) << "₹250"
                                 << "Book Consultation — ₹250" << none;
        // The button text depends on the total alone, so a fee of 0 gives the coins wording even
        // though no coins were used.
        QTest::newRow("free fee") << qint64(0) << qint64(0) << false << qint64(0) << qint64(0) << "₹0 (FREE)"
                                  << "Confirm Booking (FREE with Coins)" << none;
        QTest::newRow("750 earns no note") << qint64(750) << qint64(0) << false << qint64(0) << qint64(0) << "₹750"
                                           << "Book Consultation — ₹750" << none;
        // The note starts above 750, not at it. 5% of 751 is 37.55, cut to 37.
        QTest::newRow("751 earns 37") << qint64(751) << qint64(0) << false << qint64(0) << qint64(0) << "₹751"
                                      << "Book Consultation — ₹751"
                                      << "🪙 You will earn 5% (37 CareCoins) on this consultation!";
    }
    void price() {
        QFETCH(qint64, fee);
        QFETCH(qint64, coins);
        QFETCH(bool, useCoins);
        QFETCH(qint64, voucher);
        QFETCH(qint64, used);
        QFETCH(QString, total);
        QFETCH(QString, button);
        QFETCH(QString, note);
        const DoctorBookingRules::Price p = DoctorBookingRules::price(fee, coins, useCoins, voucher);
        QCOMPARE(p.coinsUsed, used);
        QCOMPARE(DoctorBookingRules::totalText(p.total), total);
        QCOMPARE(DoctorBookingRules::bookButtonText(p.total), button);
        // The note is worked out from the full fee, not from the total left after coins or
        // voucher.
        QCOMPARE(DoctorBookingRules::earnNote(fee), note);
    }

    void bookingBody() {
        DoctorBookingRules::BookingRequest request;
        request.doctorId = "d1";
        request.date = QDate(2027, 1, 1);
        request.time = "09:30";
        request.complaint = "  ";
        request.useCoins = true;
        request.coins = 800;
        Json body = DoctorBookingRules::bookingBody(request);
        // The bodies are compared as text, so key order counts too. A blank complaint is sent as
        // null rather than left out, while an empty coupon code leaves out its key.
        QCOMPARE(QString::fromUtf8(json::dump(body)),
                 QString(R"({"doctor_profile_id":"d1","appointment_date":"2027-01-01","appointment_time":"09:30",)"
                         R"("chief_complaint":null,"redeem_coins":800})"));
        // The same request is reused with coins still at 800. Switching useCoins off is enough to
        // drop redeem_coins from the body.
        request.useCoins = false;
        request.couponCode = "CARE10";
        request.complaint = " Headache ";
        body = DoctorBookingRules::bookingBody(request);
        QCOMPARE(QString::fromUtf8(json::dump(body)),
                 QString(R"({"doctor_profile_id":"d1","appointment_date":"2027-01-01","appointment_time":"09:30",)"
                         R"("chief_complaint":"Headache","coupon_code":"CARE10"})"));
    }

    // The kind tells the booking flow whether it is finished, must take payment or can't go on.
    // Rows store it as int, which QtTest can hold and print without registering the enum.
    void replyKind_data() {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<int>("expected");
        using K = DoctorBookingRules::ReplyKind;
        const Json session{{"provider", "razorpay"}};
        // Being paid outweighs a session that is still attached, so the patient isn't asked to pay
        // twice. An amount of 0 does the same in the next row.
        QTest::newRow("paid") << Json{{"payment_status", "paid"}, {"amount", 500}, {"payment_session", session}} << int(K::complete);
        QTest::newRow("amount 0") << Json{{"amount", 0}, {"payment_session", session}} << int(K::complete);
        QTest::newRow("session") << Json{{"amount", 500}, {"payment_session", session}} << int(K::pay);
        // A session must be an object to be payable. A text gets its own kind, apart from a
        // missing or null session.
        QTest::newRow("session a text") << Json{{"amount", 500}, {"payment_session", "s1"}} << int(K::noSessionObject);
        QTest::newRow("money without session") << Json{{"amount", 500}} << int(K::noSessionForMoney);
        QTest::newRow("money, null session") << Json{{"amount", 500}, {"payment_session", nullptr}} << int(K::noSessionForMoney);
        QTest::newRow("confirmed counts as paid") << Json{{"amount", 500}, {"status", "confirmed"}} << int(K::complete);
        // A missing amount counts as nothing to pay, so the booking is complete without a session.
        QTest::newRow("no amount, no session") << Json{{"id", "a1"}} << int(K::complete);
    }
    void replyKind() {
        QFETCH(Json, reply);
        QFETCH(int, expected);
        QCOMPARE(int(DoctorBookingRules::replyKind(reply)), expected);
    }
};

// These rules need no widgets, so the test runs on a QCoreApplication and works without a display.
QTEST_GUILESS_MAIN(DoctorBookingRulesTest)
#include "doctor_booking_rules_test.moc"
