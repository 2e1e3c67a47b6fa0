// The online doctor profile records: what each key means when it is absent or of another type,
// the streams and offer states compared exactly, and the availability windows.

#include "features/online_doctors/data/online_doctor_records.h"

#include <QTest>

// Feeds literal JSON and text to the doctor record types and checks the parsed fields, the answers
// derived from them and the text written back. Each case builds its own record, so the cases share
// no state and may run in any order. The table-driven cases come in pairs: the slot ending in
// _data fills named rows, and QTest runs the slot of the same name once per row. Absent, null or
// mistyped values are expected to give a default or an empty optional rather than an exception.
class OnlineDoctorRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty object must parse without throwing. The slot duration of 30 and the homeopathy
    // stream are defaults that look like stored values, so a caller cannot tell from them whether
    // the server sent anything.
    void emptyProfileHasTheDefaults() {
        const OnlineDoctorProfile p = OnlineDoctorProfile::fromJson(Json::object());
        QCOMPARE(p.experienceYears, 0);
        QCOMPARE(p.consultationFee, 0.0);
        QVERIFY(!p.onlineEnabled);
        QVERIFY(!p.hasPhoto());
        QVERIFY(!p.isVerified());
        QVERIFY(!p.offer().has_value());
        QVERIFY(!p.medicalRegistrationNumber.has_value());
        QVERIFY(p.availableTimings.slots.isEmpty());
        QCOMPARE(p.availableTimings.slotDurationMinutes, 30);
        QCOMPARE(p.editorStream(), DoctorStream::homeopathy);
        QVERIFY(!p.firstTimeSetupRequired);
    }

    void readsAFullProfile() {
        // medical_system and stream disagree, so the editor stream shows which key was used.
        // registration_council is an explicit null and must end as an empty optional, not as an
        // empty text.
        Json j = {{"id", "d1"}, {"user_id", "u7"}, {"name", "Dr. Rao"}, {"qualification", "BHMS"}, {"experience_years", 12},
                  {"consultation_fee", 499.5}, {"medical_system", "ayurveda"}, {"stream", "allopathy"},
                  {"medical_registration_number", "MR-1"}, {"registration_council", nullptr}, {"languages", "English, Telugu"},
                  {"specializations", ""}, {"conditions", "Asthma"}};
        // The slot carries an extra label key that must not be written back. A duration of 20
        // differs from the default of 30, so a key that is no longer read fails here instead of
        // passing on the fallback.
        j["available_timings"] = {{"slots", Json::array({{{"start", "09:00"}, {"end", "13:00"}, {"label", "x"}}})},
                                  {"slot_duration_minutes", 20}, {"format", "12h"}, {"is_24x7", false}};
        j.update({{"online_enabled", true}, {"photo_url", "https://x/p.jpg"}, {"verification_status", "approved"},
                  {"offer_status", "accepted"}, {"offer_token", "t"}, {"bank_account_number", "123"}, {"bank_account_holder_name", "R"},
                  {"bank_ifsc_code", "IFSC"}, {"bank_upi_id", "r@upi"}, {"first_time_setup_required", true}});
        const OnlineDoctorProfile p = OnlineDoctorProfile::fromJson(j);
        QCOMPARE(p.userId, QStringLiteral("u7"));
        QCOMPARE(p.experienceYears, 12);
        QCOMPARE(p.consultationFee, 499.5);
        QCOMPARE(p.editorStream(), DoctorStream::ayurveda);
        QCOMPARE(p.medicalRegistrationNumber, std::optional<QString>(QStringLiteral("MR-1")));
        QVERIFY(!p.registrationCouncil.has_value());
        QVERIFY(p.onlineEnabled);
        QVERIFY(p.hasPhoto());
        QVERIFY(p.isVerified());
        QCOMPARE(p.offer(), std::optional<DoctorOfferStatus>(DoctorOfferStatus::accepted));
        QCOMPARE(p.availableTimings.slots.size(), 1);
        QCOMPARE(p.availableTimings.slotDurationMinutes, 20);
        QCOMPARE(p.availableTimings.format, std::optional<QString>(QStringLiteral("12h")));
        QCOMPARE(p.availableTimings.is24x7, std::optional<bool>(false));
        // A writer sends only the window's own two keys.
        QCOMPARE(QString::fromStdString(p.availableTimings.slots.first().toJson().dump()), QStringLiteral(R"({"start":"09:00","end":"13:00"})"));
        QVERIFY(p.firstTimeSetupRequired);
    }

    void onlyTrueIsOnline_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("online");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("text true") << QByteArray("\"true\"") << false;
        QTest::newRow("one") << QByteArray("1") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }
    void onlyTrueIsOnline() {
        QFETCH(QByteArray, value);
        QFETCH(bool, online);
        // The row's text is spliced in as JSON source, so the quoted row becomes a JSON string and
        // 1 a number. Only the JSON boolean true may put the doctor online.
        const Json j = Json::parse("{\"online_enabled\":" + value.toStdString() + "}");
        QCOMPARE(OnlineDoctorProfile::fromJson(j).onlineEnabled, online);
    }

    // Each text is looked up in both enums, so a stream word is also checked not to be an offer
    // state, and the other way round. -1 can mark no match only while neither enum has an
    // enumerator of that value.
    void streamsAndOffersCompareExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stream");  // -1: none
        QTest::addColumn<int>("offer");   // -1: none
        QTest::newRow("homeopathy") << "homeopathy" << int(DoctorStream::homeopathy) << -1;
        QTest::newRow("allopathy") << "allopathy" << int(DoctorStream::allopathy) << -1;
        QTest::newRow("ayurveda") << "ayurveda" << int(DoctorStream::ayurveda) << -1;
        QTest::newRow("capitalised") << "Homeopathy" << -1 << -1;
        QTest::newRow("all is a filter only") << "all" << -1 << -1;
        QTest::newRow("pending") << "pending" << -1 << int(DoctorOfferStatus::pending);
        QTest::newRow("accepted") << "accepted" << -1 << int(DoctorOfferStatus::accepted);
        QTest::newRow("rejected") << "rejected" << -1 << int(DoctorOfferStatus::rejected);
        QTest::newRow("accepted with blank") << "accepted " << -1 << -1;
        QTest::newRow("empty") << "" << -1 << -1;
    }
    void streamsAndOffersCompareExactly() {
        QFETCH(QString, text);
        QFETCH(int, stream);
        QFETCH(int, offer);
        const auto s = DoctorStreams::fromValue(text);
        QCOMPARE(s ? int(*s) : -1, stream);
        const auto o = DoctorOfferStatuses::fromValue(text);
        QCOMPARE(o ? int(*o) : -1, offer);
        // A recognised text must be written back unchanged, so that a saved value can be read
        // again. Rows without a match have nothing to write.
        if (s) QCOMPARE(DoctorStreams::value(*s), text);
        if (o) QCOMPARE(DoctorOfferStatuses::value(*o), text);
    }

    void editorStreamFallsBackToStream_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("stream");
        QTest::newRow("medical system wins") << QByteArray(R"({"medical_system":"allopathy","stream":"ayurveda"})") << int(DoctorStream::allopathy);
        QTest::newRow("stream when absent") << QByteArray(R"({"stream":"ayurveda"})") << int(DoctorStream::ayurveda);
        // There is no stream key in this row, so homeopathy can only come from the default.
        QTest::newRow("unknown value") << QByteArray(R"({"medical_system":"unani"})") << int(DoctorStream::homeopathy);
    }
    void editorStreamFallsBackToStream() {
        QFETCH(QByteArray, profile);
        QFETCH(int, stream);
        QCOMPARE(int(OnlineDoctorProfile::fromJson(Json::parse(profile.toStdString())).editorStream()), stream);
    }

    void labels() {
        // A label is for display and cannot stand in for the stored value: fromValue gives no
        // stream for the capitalised "Homeopathy".
        QCOMPARE(DoctorStreams::label(DoctorStream::homeopathy), QStringLiteral("Homeopathy"));
        QCOMPARE(DoctorStreams::label(DoctorStream::allopathy), QStringLiteral("Allopathy"));
        QCOMPARE(DoctorStreams::label(DoctorStream::ayurveda), QStringLiteral("Ayurveda"));
    }

    void windows_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("roundTheClock");
        QTest::addColumn<bool>("overnight");
        QTest::newRow("to 24:00") << "00:00" << "24:00" << true << false;
        QTest::newRow("to 23:59") << "00:00" << "23:59" << true << false;
        QTest::newRow("overnight") << "22:00" << "06:00" << false << true;
        // Compared as text, "9:00 am" sorts after "1:00 PM" and would look overnight. Read as
        // times it runs from 09:00 to 13:00, so both flags stay false.
        QTest::newRow("12-hour") << "9:00 am" << "1:00 PM" << false << false;
        // The two ends may use different clock forms: 10:00 PM is 22:00, which is later than
        // 06:00, so the window runs past midnight.
        QTest::newRow("12-hour overnight") << "10:00 PM" << "06:00" << false << true;
        // A start that is not a time makes both answers false, although the end is readable.
        QTest::newRow("unreadable") << "noon" << "24:00" << false << false;
    }
    void windows() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, roundTheClock);
        QFETCH(bool, overnight);
        const DoctorShift s{start, end};
        QCOMPARE(s.isRoundTheClock(), roundTheClock);
        QCOMPARE(s.runsPastMidnight(), overnight);
    }

    void availabilityAsJsonText() {
        // This makes a JSON string that holds JSON text, not an object, so fromJson has to parse
        // the text itself. Json::parse here would test the plain object path instead.
        const Json text = R"({"slots":[{"start":"00:00","end":"24:00"}],"slot_duration_minutes":30})";
        const DoctorAvailability a = DoctorAvailability::fromJson(text);
        QCOMPARE(a.slots.size(), 1);
        QVERIFY(a.isRoundTheClock());
        // The whole text is compared, so the unset format and is_24x7 must be left out rather than
        // written as null. Json also has to keep insertion order, since sorted keys would put end
        // before start.
        QCOMPARE(QString::fromStdString(a.toJson().dump()),
                 QStringLiteral(R"({"slots":[{"start":"00:00","end":"24:00"}],"slot_duration_minutes":30})"));
        QVERIFY(DoctorAvailability::fromJson(Json("not json")).slots.isEmpty());
    }

    void mixedClockFormsInOneList() {
        const DoctorAvailability a = DoctorAvailability::fromJson(
            Json::parse(R"({"slots":[{"start":"09:00 AM","end":"12:00 PM"},{"start":"14:00","end":"18:00"}]})"));
        QCOMPARE(a.slots.size(), 2);
        // The text is kept as it came and is not rewritten to the 24-hour form.
        QCOMPARE(a.slots.at(0).start, QStringLiteral("09:00 AM"));
        QVERIFY(!a.isRoundTheClock());
    }
};

// The cases work on plain values and need no event loop, so no application object is created.
QTEST_APPLESS_MAIN(OnlineDoctorRecordsTest)
#include "online_doctor_records_test.moc"
