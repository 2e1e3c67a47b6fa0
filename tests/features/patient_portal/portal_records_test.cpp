// The portal's pure rules: the coin balance, paid and past, the referral code and invitation, the
// WhatsApp links and the profile body.

#include "core/config/app_config.h"
#include "features/patient_portal/data/coin_wallet.h"
#include "features/patient_portal/data/portal_records.h"

#include <QTest>
#include <QUrlQuery>

// Checks the portal's record rules as plain functions from JSON to a value, with no server and
// with the current time passed in. The larger rule sets are tables: a _data slot fills typed
// columns and the slot of the same name fetches one row and compares. Declaring Json a metatype is
// what lets it be such a column. The remaining tests compare whole messages, encoded links and the
// dumped save body, so a changed character or key order fails them.
Q_DECLARE_METATYPE(Json)

namespace {
// The day is fixed at 17 December 2026 and the arguments are UTC; add 5:30 for the time the rules
// judge by, so utc(5, 0) is 10:30 there.
QDateTime utc(int hour, int minute) { return QDateTime(QDate(2026, 12, 17), QTime(hour, minute), Qt::UTC); }
}  // namespace

// QTest pairs a slot with its _data slot by name alone and runs it once per row, so the two must
// be renamed together.
class PortalRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The keys are tried in turn, with balance ahead of the others. A missing or null key passes
    // the search on, but a value of another type ends it.
    void coinBalance_data() {
        QTest::addColumn<Json>("wallet");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("balance first") << Json{{"balance", 40}, {"balance_coins", 55}} << true << qint64(40);
        QTest::newRow("null balance, balance_coins 7") << Json{{"balance", nullptr}, {"balance_coins", 7}} << true << qint64(7);
        QTest::newRow("12.9 cut to 12") << Json{{"balance", 12.9}} << true << qint64(12);
        // The fraction is dropped, not rounded down: -3.7 becomes -3, where a floor would give -4.
        QTest::newRow("negative cut towards zero") << Json{{"balance", -3.7}} << true << qint64(-3);
        QTest::newRow("only coins") << Json{{"coins", 40}} << true << qint64(40);
        // The text under balance stops the search, so the usable 3 under coins is not taken and
        // the result is empty, not zero.
        QTest::newRow("a text is no balance") << Json{{"balance", "15"}, {"coins", 3}} << false << qint64(0);
        QTest::newRow("a boolean is no balance") << Json{{"balance", true}} << false << qint64(0);
        QTest::newRow("no key") << Json{{"points", 4}} << false << qint64(0);
        QTest::newRow("not an object") << Json::array({40}) << false << qint64(0);
    }
    void coinBalance() {
        QFETCH(Json, wallet);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const std::optional<qint64> balance = CoinWallet::balance(wallet);
        if (!present) {
            // Expected is not compared for these rows; their zero only fills the column.
            QVERIFY(!balance);
        } else {
            QVERIFY(balance);
            QCOMPARE(*balance, expected);
        }
    }

    // The platform's day is UTC+05:30: 18:29 UTC is 23:59 on the 17th there, 18:30 UTC midnight
    // of the 18th. The computer's own zone never takes part.
    void paidAndPast_data() {
        QTest::addColumn<Json>("appointment");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("past");
        // Carries no time, so it stays open for its whole day and is past only once the day has
        // changed.
        const Json paidToday = {{"payment_status", "paid"}, {"date", "2026-12-17"}};
        QTest::newRow("today, no time, 18:29") << paidToday << utc(18, 29) << true << false;
        QTest::newRow("today, no time, 18:30 (next day there)") << paidToday << utc(18, 30) << true << true;
        Json lateEvening = paidToday;
        lateEvening["time"] = "23:29";
        // A visit is past once more than 30 minutes have gone since its start: 23:29 plus 30 is
        // 23:59, which is exactly now, so it is still open.
        QTest::newRow("23:29 is over after 23:59 only, 18:29") << lateEvening << utc(18, 29) << true << false;
        // Here the day decides: it is already the 18th, so the row is past without its time
        // mattering.
        QTest::newRow("23:29 at 18:30 is yesterday") << lateEvening << utc(18, 30) << true << true;
        Json morning = paidToday;
        morning["time"] = "10:00 AM";
        QTest::newRow("10 AM at 10:30 IST") << morning << utc(5, 0) << true << false;
        // The slot ends at 10:30; 5:00 UTC is exactly that and still open, 5:01 UTC is 10:31 and
        // past.
        QTest::newRow("10 AM at 10:31 IST") << morning << utc(5, 1) << true << true;
        // Now is 05:30 there. Read as 00:15 the visit ended at 00:45 and is past; with the 12 left
        // as noon it would still be ahead.
        QTest::newRow("12:15 AM is a quarter past midnight")
            << Json{{"paid", true}, {"date", "2026-12-17"}, {"time", "12:15 AM"}} << utc(0, 0) << true << true;
        QTest::newRow("12:15 PM is a quarter past noon")
            << Json{{"paid", true}, {"date", "2026-12-17"}, {"time", "12:15 PM"}} << utc(0, 0) << true << false;
        // Now is 15:31 there. With minute 45 the visit would run until 16:15 and still be open;
        // with minute 0 it is over by 15:30 at the latest.
        QTest::newRow("suffix glued to minutes reads minute 0")
            << Json{{"paid", true}, {"date", "2026-12-17"}, {"time", "3:45pm"}} << utc(10, 1) << true << true;
        // The longer key names are read when date and time are absent, and a confirmed status
        // counts as paid with no payment status given.
        QTest::newRow("appointment_date and _time")
            << Json{{"status", "confirmed"}, {"appointment_date", "2026-12-18"}, {"appointment_time", "09:00"}}
            << utc(18, 29) << true << false;
        QTest::newRow("earlier day") << Json{{"status", "waiting"}, {"date", "2026-12-16"}} << utc(9, 0) << true << true;
        QTest::newRow("waiting without payment status is paid")
            << Json{{"status", "waiting"}, {"date", "2026-12-20"}} << utc(9, 0) << true << false;
        // Status is matched without regard to case, and with no date there is nothing to make the
        // row past.
        QTest::newRow("in_progress is paid") << Json{{"status", "IN_PROGRESS"}} << utc(9, 0) << true << false;
        QTest::newRow("pending is unpaid") << Json{{"status", "pending"}, {"payment_status", "pending"}} << utc(9, 0)
                                           << false << false;
        // The payment status settles it before the date is looked at, so a day in 2027 doesn't
        // keep the row open.
        QTest::newRow("failed payment is past whatever its date")
            << Json{{"payment_status", "failed"}, {"date", "2027-01-01"}} << utc(9, 0) << false << true;
        QTest::newRow("completed") << Json{{"status", "completed"}, {"paid", true}} << utc(9, 0) << true << true;
        // Unpaid and past at once: the two answers are independent, and isUpcoming() needs the
        // first true and the second false.
        QTest::newRow("cancelled") << Json{{"status", "Cancelled"}} << utc(9, 0) << false << true;
        QTest::newRow("online session over") << Json{{"paid", true}, {"online_status", "completed"}} << utc(9, 0) << true
                                             << true;
        QTest::newRow("server says past") << Json{{"paid", true}, {"is_past_scheduled", true}} << utc(9, 0) << true << true;
        // Only a real boolean counts under paid; the text "true" is ignored.
        QTest::newRow("paid as a text is not paid") << Json{{"paid", "true"}} << utc(9, 0) << false << false;
        // A time without a day can't be placed, so the row stays open though it is already 04:30
        // there.
        QTest::newRow("no day: not past") << Json{{"paid", true}, {"time", "01:00"}} << utc(23, 0) << true << false;
        // Days are compared as strings, character by character: "17/12/2026" sorts before
        // "2026-12-17" because '1' comes before '2', so it reads as an earlier day.
        QTest::newRow("another day form compares as text")
            << Json{{"paid", true}, {"date", "17/12/2026"}} << utc(9, 0) << true << true;
        // Hour 25 gives no start time, and at 23:30 the day itself isn't over, so nothing marks
        // the row as past.
        QTest::newRow("unreadable hour: not past")
            << Json{{"paid", true}, {"date", "2026-12-17"}, {"time", "25:00"}} << utc(18, 0) << true << false;
    }
    void paidAndPast() {
        QFETCH(Json, appointment);
        QFETCH(QDateTime, now);
        QFETCH(bool, paid);
        QFETCH(bool, past);
        QCOMPARE(PortalRecords::isPaid(appointment), paid);
        QCOMPARE(PortalRecords::isPast(appointment, now), past);
        // Ties the three functions together on every row, so a change to isPaid() or isPast() that
        // isUpcoming() doesn't follow shows up here.
        QCOMPARE(PortalRecords::isUpcoming(appointment, now), paid && !past);
    }

    // Sources are tried in order: the server's code, the account's, the phone number, the id, then
    // a fixed code. Three dots count as no code in either of the first two.
    void referralCode_data() {
        QTest::addColumn<Json>("info");
        QTest::addColumn<Json>("user");
        QTest::addColumn<QString>("code");
        // Has a phone number and an id as well, so the rows using it also show that a stored code
        // wins over a derived one.
        const Json user = {{"id", "ab-12-cd-34"}, {"referral_code", "ASHA26"}, {"phone_number", "9123456780"}};
        QTest::newRow("server") << Json{{"referral_code", "SRV123"}} << user << "SRV123";
        QTest::newRow("server ... falls to account") << Json{{"referral_code", "..."}} << user << "ASHA26";
        QTest::newRow("account") << Json() << user << "ASHA26";
        // Spaces and the plus sign go and the last six digits are kept: ...98765 43210 12 ends in
        // 321012.
        QTest::newRow("prefix and twelve digits")
            << Json() << Json{{"phone_number", "+91 98765 43210 12"}, {"id", "x"}} << "VL321012";
        QTest::newRow("five digits") << Json() << Json{{"phone_number", "12345"}} << "VL12345";
        // A phone of three characters is too short to use. The id loses its dashes, is put in
        // capitals and cut to six: ab-cd-ef-gh becomes ABCDEF.
        QTest::newRow("three characters fall back to the id")
            << Json() << Json{{"phone_number", "123"}, {"id", "ab-cd-ef-gh"}} << "VLABCDEF";
        // The length test counts characters, not digits: "none" has four and passes, then leaves
        // no digits behind the prefix. Had it been refused, the result would be the fixed code of
        // the last row, as there is no id.
        QTest::newRow("no digits gives the bare prefix") << Json() << Json{{"phone_number", "none"}} << "VL";
        QTest::newRow("short id whole") << Json() << Json{{"id", "a-b1"}} << "VLAB1";
        QTest::newRow("account ... and empty server")
            << Json{{"referral_code", ""}} << Json{{"referral_code", "..."}, {"id", "u3"}} << "VLU3";
        QTest::newRow("none") << Json() << Json() << "VL88219";
    }
    void referralCode() {
        QFETCH(Json, info);
        QFETCH(Json, user);
        QFETCH(QString, code);
        QCOMPARE(PortalRecords::referralCode(info, user), code);
    }

    void shareMessages() {
        // Built from the configured address, so the expected texts hold whichever site the build
        // points to.
        const QString site = AppConfig::websiteUrl() + QStringLiteral("/patient");
        QCOMPARE(PortalRecords::pageShareMessage(Json(), QStringLiteral("VL1")),
                 QStringLiteral("Consult verified doctors online on Velmora! Sign up with my referral code VL1 to get 30 "
                                "free coins instantly on joining: ") +
                     site);
        QCOMPARE(PortalRecords::cardShareMessage(Json(), QStringLiteral("VL1")),
                 QStringLiteral("Consult verified doctors online on Velmora! Use my invite code VL1 to earn 50 Coins: ") + site);
        // A server message replaces the whole text on both the page and the card; neither the code
        // nor the link is added to it.
        const Json server = {{"share_message", "Join me & save 30%!"}};
        QCOMPARE(PortalRecords::pageShareMessage(server, QStringLiteral("VL1")), QStringLiteral("Join me & save 30%!"));
        QCOMPARE(PortalRecords::cardShareMessage(server, QStringLiteral("VL1")), QStringLiteral("Join me & save 30%!"));
        // A null message counts as none.
        QVERIFY(PortalRecords::pageShareMessage(Json{{"share_message", nullptr}}, QStringLiteral("VL1")).startsWith("Consult"));
    }

    void whatsAppLinksEncodeTheWholeMessage() {
        const auto links = PortalRecords::whatsAppLinks(QStringLiteral("Hi & welcome: code A1 + ₹30 #1?"));
        // The characters chosen would break a query if left bare: & would end the text, # would
        // start a fragment and + can be read as a space. The rupee sign becomes its three UTF-8
        // bytes, E2 82 B9.
        const QByteArray encoded = "Hi%20%26%20welcome%3A%20code%20A1%20%2B%20%E2%82%B930%20%231%3F";
        QCOMPARE(links.app.toEncoded(), QByteArray("whatsapp://send?text=") + encoded);
        // Slashes at the end of the configured address are removed first, so /send follows after
        // exactly one.
        QCOMPARE(links.web.toEncoded(),
                 AppConfig::withoutTrailingSlashes(AppConfig::whatsAppShareUrl()).toUtf8() + "/send?text=" + encoded);
        // Decoding gives back the original message, which shows it was encoded once and not twice.
        QCOMPARE(QUrlQuery(links.web).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 QStringLiteral("Hi & welcome: code A1 + ₹30 #1?"));
    }

    void profileBodyKeepsWhatWasLoaded() {
        const Json loaded = {{"full_name", "Asha Rao"}, {"address", {{"city", "Pune"}}}, {"date_of_birth", "1990-04-02"},
                             {"height", "162"}};
        PortalRecords::ProfileFields fields = PortalRecords::ProfileFields::fromProfile(loaded);
        // Blank input is handled in two ways: contact and language are trimmed and may go out as
        // an empty text, while a blank weight, like the other health fields, goes out as null.
        fields.emergencyContact = QStringLiteral("  ");
        fields.preferredLanguage = QStringLiteral(" Marathi ");
        fields.weight = QStringLiteral(" ");
        const Json body = PortalRecords::profileSaveBody(loaded, fields);
        // Comparing the dumped text pins the order of the keys too, and shows that address goes
        // back as the object it was loaded as.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"full_name":"Asha Rao","phone":"","address":{"city":"Pune"},"gender":"",)"
                                R"("emergency_contact":"","preferred_language":"Marathi","date_of_birth":"1990-04-02",)"
                                R"("height":"162","weight":null,"blood_group":null,"diabetes":null,"blood_pressure":null,)"
                                R"("cholesterol":null,"thyroid":null})"));
        // Without those keys, address and date of birth go out as null.
        const Json bare = PortalRecords::profileSaveBody(Json::object(), {});
        QVERIFY(bare.at("address").is_null());
        QVERIFY(bare.at("date_of_birth").is_null());
    }

    void profileFieldsReadNumbersAsText() {
        // Numbers become their shortest text, 162 without a decimal part and 58.5 with one, and
        // null becomes an empty text instead of the word "null".
        const auto fields = PortalRecords::ProfileFields::fromProfile({{"height", 162}, {"weight", 58.5}, {"gender", nullptr}});
        QCOMPARE(fields.height, QStringLiteral("162"));
        QCOMPARE(fields.weight, QStringLiteral("58.5"));
        QCOMPARE(fields.gender, QString());
    }
};

// A QCoreApplication is enough, as nothing here opens a window or waits for a reply.
QTEST_GUILESS_MAIN(PortalRecordsTest)
#include "portal_records_test.moc"
