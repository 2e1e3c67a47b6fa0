// What the profiles editor shows of a profile and what its form sends: window labels, staff
// doctors, the card's pieces, opening values, presets, the checks in order and the bodies.

#include "features/online_doctors/data/doctor_profile_editing.h"

#include <QTest>

using namespace doctor_profiles;

namespace {
// The text must be well formed, since the parser throws on broken JSON and the running test would
// fail.
Json j(const char* text) { return Json::parse(text); }
// Gives compact text with the keys in the order they will be sent, so comparing dumps also checks
// key order and number form: 500 and 500.0 would differ.
QString dump(const Json& v) { return QString::fromStdString(v.dump()); }
// Writes the windows in list order with their stored texts, such as "08:00-13:00,17:00-21:00", so
// a test sees reordering as well as changed times.
QString windowsText(const QList<Window>& windows) {
    QStringList out;
    for (const Window& w : windows) out << w.value(QStringLiteral("start")) + QLatin1Char('-') + w.value(QStringLiteral("end"));
    return out.join(QLatin1Char(','));
}
// A create form that passes the checks as it stands, its windows coming from the opening defaults.
// The spaces around name and qualification are there for createBody to see trimmed; checksInOrder
// spoils one part of this form at a time.
ProfileForm filledCreate() {
    ProfileForm f = ProfileForm::forCreate();
    f.staffId = QStringLiteral("u2");
    f.name = QStringLiteral(" Meera Iyer ");
    f.qualification = QStringLiteral(" BHMS ");
    f.fee = QStringLiteral("500");
    return f;
}
}  // namespace

// Plain function tests with no widgets or server. Qt Test pairs a slot with the one of the same
// name ending in _data and runs it once for each row, so the two must be renamed together, and the
// fetched names must match the column names.
class DoctorProfileEditingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowLabels_data() {
        QTest::addColumn<QString>("timings");
        QTest::addColumn<QStringList>("labels");
        // An end of 24:00 and one of 23:59 both count as the whole day: the form's own preset
        // holds 23:59, while the sent body has 24:00.
        QTest::newRow("round the clock to 24:00") << R"({"slots":[{"start":"00:00","end":"24:00"}]})" << QStringList{"24/7 Round the clock"};
        QTest::newRow("round the clock to 23:59") << R"({"slots":[{"start":"00:00","end":"23:59"}]})" << QStringList{"24/7 Round the clock"};
        QTest::newRow("overnight") << R"({"slots":[{"start":"22:00","end":"06:00"}]})" << QStringList{"10:00 PM – 6:00 AM (overnight)"};
        // 24:00 reads as 12:00 AM, and a window ending there is marked overnight just like one
        // ending at 06:00.
        QTest::newRow("noon and midnight, 12-hour texts")
            << R"({"slots":[{"start":"12:00 PM","end":"12:30 pm"},{"start":"18:00","end":"24:00"}]})"
            << QStringList{"12:00 PM – 12:30 PM", "6:00 PM – 12:00 AM (overnight)"};
        // Reading stops at "9am": the readable 17:00-21:00 behind it gets no label either, while
        // the window before it keeps its own.
        QTest::newRow("an unreadable window ends the labels")
            << R"({"slots":[{"start":"08:00","end":"13:05"},{"start":"9am","end":"10:00"},{"start":"17:00","end":"21:00"}]})"
            << QStringList{"8:00 AM – 1:05 PM"};
        QTest::newRow("a window without an end ends them") << R"({"slots":[{"start":"08:00"}]})" << QStringList{};
        // The value is a JSON string whose content is JSON again, so the map appears only after a
        // second parse.
        QTest::newRow("JSON text of the map") << QStringLiteral("\"{\\\"slots\\\":[{\\\"start\\\":\\\"09:00\\\",\\\"end\\\":\\\"12:00\\\"}]}\"") << QStringList{"9:00 AM – 12:00 PM"};
        // Without the surrounding map there are no labels, although forEdit does take a bare list
        // that arrives as JSON text.
        QTest::newRow("a bare list gives none") << R"([{"start":"09:00","end":"12:00"}])" << QStringList{};
        QTest::newRow("absent") << "null" << QStringList{};
    }
    void windowLabels() {
        QFETCH(QString, timings);
        QFETCH(QStringList, labels);
        // The qualifier is needed because the test slot has the same name and would hide the
        // function inside the class.
        QCOMPARE(doctor_profiles::windowLabels(Json::parse(timings.toStdString())), labels);
    }

    void staffFiltering() {
        // Matching looks for "doctor" inside the role in any case, so "owner,Doctor" and "DOCTOR"
        // stay. The receptionist, the row without a role and the entry that is no object drop out,
        // leaving two of five.
        const Json staff = j(R"([{"id":1,"full_name":"A","role":"owner,Doctor"},{"id":"2","full_name":"B","role":"receptionist"},
                                {"id":"3","full_name":"C"},{"id":"4","full_name":"D","role":"DOCTOR"},"junk"])");
        const std::vector<Json> doctors = staffDoctors(staff);
        QCOMPARE(int(doctors.size()), 2);
        QCOMPARE(json::str(doctors[0], "full_name"), QStringLiteral("A"));
        QCOMPARE(json::str(doctors[1], "full_name"), QStringLiteral("D"));
        // A profile of user 1 (its id a number on the staff row, a text on the profile) takes him.
        const std::vector<Json> free = doctorsWithoutProfile(doctors, {j(R"({"id":"p1","user_id":"1"})")});
        // The number 1 and the text "1" must count as the same user; otherwise A would be offered
        // a second profile.
        QCOMPARE(int(free.size()), 1);
        QCOMPARE(json::str(free[0], "full_name"), QStringLiteral("D"));
        QCOMPARE(staffLabel(j(R"({"full_name":"Dr Kavya","staff_id":"SUN-D02"})")), QStringLiteral("Dr Kavya (SUN-D02)"));
    }

    void cardPieces_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("degree");
        // The card cuts the fee to whole rupees instead of rounding, so 499.9 gives ₹499, and the
        // initial is put in upper case.
        QTest::newRow("full") << R"({"name":"meera","consultation_fee":499.9,"qualification":"BHMS","experience_years":12})" << "M" << "₹499"
                              << "BHMS  •  12 yrs exp";
        // An empty name falls back to "D". The separator stays without a degree, so the line
        // begins with the spaces and the bullet.
        QTest::newRow("empty name") << R"({"name":"","consultation_fee":300})" << "D" << "₹300" << "  •  0 yrs exp";
        QTest::newRow("nothing") << "{}" << "D" << "₹0" << "  •  0 yrs exp";
    }
    void cardPieces() {
        QFETCH(QString, profile);
        QFETCH(QString, initial);
        QFETCH(QString, fee);
        QFETCH(QString, degree);
        const Json p = Json::parse(profile.toStdString());
        QCOMPARE(initialOf(p), initial);
        QCOMPARE(feeText(p), fee);
        QCOMPARE(degreeLine(p), degree);
    }

    void mediaTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("png") << "a.PNG" << "image/png";
        // The last dot decides: "face.photo.webp" is read as webp, not as "photo.webp".
        QTest::newRow("webp") << "face.photo.webp" << "image/webp";
        QTest::newRow("jpeg") << "x.jpeg" << "image/jpeg";
        // JPEG is the fallback for a name that tells nothing.
        QTest::newRow("no extension") << "photo" << "image/jpeg";
    }
    void mediaTypes() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(photoMediaType(name), type);
    }

    void openingForCreate() {
        const ProfileForm f = ProfileForm::forCreate();
        QVERIFY(!f.editing());
        QCOMPARE(f.languages, QStringLiteral("English, Hindi, Telugu"));
        QCOMPARE(windowsText(f.windows), QStringLiteral("08:00-13:00,17:00-21:00"));
        QCOMPARE(f.stream, DoctorStream::homeopathy);
        QVERIFY(!f.onlineEnabled);
        // The fee opens blank rather than as 0, so saving without entering one is refused; blank
        // experience passes and is sent as 0.
        QVERIFY(f.name.isEmpty() && f.fee.isEmpty() && f.experience.isEmpty());
    }

    void openingForEdit_data() {
        QTest::addColumn<QString>("profile");
        // The stream travels as an int, which spares the enum a metatype registration for the test
        // table.
        QTest::addColumn<int>("stream");
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("languages");
        QTest::addColumn<bool>("online");
        // With no "medical_system" the "stream" key is read, in any case, and the extra "label" in
        // a slot does not hinder reading it.
        QTest::newRow("stream from stream key, upper case")
            << R"({"id":"p1","stream":"ALLOPATHY","available_timings":{"slots":[{"start":"09:00","end":"11:00","label":"x"}]},"online_enabled":true})"
            << int(DoctorStream::allopathy) << "09:00-11:00" << "English, Hindi, Telugu" << true;
        QTest::newRow("unknown stream, bare list as JSON text")
            << R"({"id":"p1","medical_system":"unani","available_timings":"[{\u0022start\u0022:\u002222:00\u0022,\u0022end\u0022:\u002206:00\u0022}]","languages":"Tamil"})"
            << int(DoctorStream::homeopathy) << "22:00-06:00" << "Tamil" << false;
        // The start 9 is a number, not a text, so the stored windows give way to both defaults.
        // Likewise "true" as a text does not switch online on.
        QTest::newRow("a window of numbers: the defaults")
            << R"({"id":"p1","medical_system":"ayurveda","available_timings":{"slots":[{"start":9,"end":"11:00"}]},"online_enabled":"true"})"
            << int(DoctorStream::ayurveda) << "08:00-13:00,17:00-21:00" << "English, Hindi, Telugu" << false;
    }
    void openingForEdit() {
        QFETCH(QString, profile);
        QFETCH(int, stream);
        QFETCH(QString, windows);
        QFETCH(QString, languages);
        QFETCH(bool, online);
        const ProfileForm f = ProfileForm::forEdit(Json::parse(profile.toStdString()));
        QVERIFY(f.editing());
        QCOMPARE(*f.profileId, QStringLiteral("p1"));
        QCOMPARE(int(f.stream), stream);
        QCOMPARE(windowsText(f.windows), windows);
        QCOMPARE(f.languages, languages);
        QCOMPARE(f.onlineEnabled, online);
        // No row above carries a qualification, hence the flag in each case.
        QVERIFY(f.qualificationMissing);
    }

    void presets() {
        ProfileForm f = ProfileForm::forCreate();
        // The defaults already hold 08:00-13:00. After two presses there is still just one, now
        // standing behind the evening window.
        f.applyPreset(Preset::Morning);
        f.applyPreset(Preset::Morning);
        QCOMPARE(windowsText(f.windows), QStringLiteral("17:00-21:00,08:00-13:00"));
        // The preset runs to 22:00 and so differs from the default 17:00-21:00; each press adds
        // another copy.
        f.applyPreset(Preset::Evening);
        f.applyPreset(Preset::Evening);
        QCOMPARE(windowsText(f.windows), QStringLiteral("17:00-21:00,08:00-13:00,17:00-22:00,17:00-22:00"));
        // Fee, doctor, name and qualification are the least that gets the form past the checks
        // ahead of the windows.
        f.fee = QStringLiteral("1");
        f.staffId = QStringLiteral("u");
        f.name = f.qualification = QStringLiteral("x");
        // The copies merge when the body is made; the form keeps what was entered.
        QCOMPARE(dump(checkForm(f).body["available_timings"]),
                 QStringLiteral(R"({"slots":[{"start":"08:00","end":"13:00"},{"start":"17:00","end":"22:00"}],"slot_duration_minutes":30})"));
        // In the body 17:00-21:00 and the two 17:00-22:00 became one window sorted behind the
        // morning, yet checkForm left the form's four untouched.
        QCOMPARE(f.windows.size(), 4);
        // Presses add in the order made; mid(4) skips the four windows from before.
        f.applyPreset(Preset::Night);
        f.applyPreset(Preset::Afternoon);
        QCOMPARE(windowsText(f.windows.mid(4)), QStringLiteral("22:00-06:00,13:00-17:00"));
        f.addCustomWindow();
        QCOMPARE(windowsText(f.windows.mid(6)), QStringLiteral("09:00-12:00"));
        // Round the clock replaces the seven windows gathered so far instead of joining them.
        f.setRoundTheClock();
        QCOMPARE(windowsText(f.windows), QStringLiteral("00:00-23:59"));
        QVERIFY(isRoundTheClock(f.windows.first()));
        // The form's end of 23:59 is sent as 24:00, so the stored day has no missing last minute.
        QCOMPARE(dump(checkForm(f).body["available_timings"]["slots"]), QStringLiteral(R"([{"start":"00:00","end":"24:00"}])"));
    }

    void checksInOrder_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("no staff doctor, nothing else either") << "none" << "Select a staff doctor";
        QTest::newRow("blank name") << "name" << "Name and qualification are required";
        // Two checks would fail here; the message shows that the qualification is looked at before
        // the fee.
        QTest::newRow("blank qualification and fee") << "qualification" << "Name and qualification are required";
        QTest::newRow("blank fee") << "fee" << "Please enter consultation fee";
        QTest::newRow("no window") << "windows" << "Please configure at least one time slot range or 24/7.";
        QTest::newRow("equal times") << "equal" << "Start and end time cannot be identical.";
        QTest::newRow("unreadable time") << "unreadable" << "Invalid shift time: 9am";
    }
    void checksInOrder() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        ProfileForm f = filledCreate();
        // Replaces the whole form, so doctor, name, qualification and fee are missing together and
        // the doctor must be named first.
        if (change == QLatin1String("none")) f = ProfileForm::forCreate();
        if (change == QLatin1String("name")) f.name = QStringLiteral("  ");
        if (change == QLatin1String("qualification")) {
            f.qualification.clear();
            f.fee.clear();
        }
        if (change == QLatin1String("fee")) f.fee = QStringLiteral(" ");
        if (change == QLatin1String("windows")) f.windows.clear();
        if (change == QLatin1String("equal")) f.windows = {{{"start", "10:00"}, {"end", "10:00"}}};
        // The refusal quotes the text as entered, so the owner can tell which time to mend.
        if (change == QLatin1String("unreadable")) f.windows = {{{"start", "9am"}, {"end", "10:00"}}};
        const FormOutcome outcome = checkForm(f);
        // QVERIFY leaves the test on failure, so the next line does not read a refusal that is not
        // there.
        QVERIFY(outcome.refusal);
        QCOMPARE(*outcome.refusal, message);
    }

    void createBody() {
        ProfileForm f = filledCreate();
        f.stream = DoctorStream::allopathy;
        f.registrationNumber = QStringLiteral(" MCI-1 ");
        f.registrationState = QStringLiteral("  ");
        // 08:00-13:00 and 12:00-14:00 overlap and are sent as 08:00-14:00; the window across
        // midnight stays whole.
        f.windows = {{{"start", "08:00"}, {"end", "13:00"}}, {{"start", "12:00"}, {"end", "14:00"}}, {{"start", "22:00"}, {"end", "06:00"}}};
        const FormOutcome outcome = checkForm(f);
        QVERIFY(!outcome.refusal);
        // Blank registration fields, whether spaces or untouched, go out as null, while blank
        // specializations go out as an empty string. The fee "500" becomes the number 500.0.
        QCOMPARE(dump(outcome.body),
                 QStringLiteral(R"({"user_id":"u2","name":"Meera Iyer","qualification":"BHMS","experience_years":0,)"
                                R"("consultation_fee":500.0,"medical_system":"allopathy","medical_registration_number":"MCI-1",)"
                                R"("registration_council":null,"registration_state":null,"languages":"English, Hindi, Telugu",)"
                                R"("specializations":"","available_timings":{"slots":[{"start":"08:00","end":"14:00"},)"
                                R"({"start":"22:00","end":"06:00"}],"slot_duration_minutes":30},"online_enabled":false})"));
    }

    // The profile carries "user_id", but the body of an edit leaves it out: only a create names
    // the staff doctor.
    void editBody() {
        ProfileForm f = ProfileForm::forEdit(j(R"({"id":"p1","user_id":"u1","name":"Dr Anil","qualification":"MD",
            "experience_years":7,"consultation_fee":650.5,"medical_system":"ayurveda","medical_registration_number":"AY-9",
            "registration_council":"CCIM","languages":"Hindi","specializations":"Skin","online_enabled":true,
            "available_timings":{"slots":[{"start":"9:00 AM","end":"1:00 PM"}]}})"));
        QCOMPARE(f.experience, QStringLiteral("7"));
        // The form keeps the decimals that the card cuts off, so saving unchanged does not alter
        // the fee.
        QCOMPARE(f.fee, QStringLiteral("650.5"));
        // Experience that is no number does not refuse the form; the body then has 0, not the
        // stored 7.
        f.experience = QStringLiteral("x");
        const FormOutcome outcome = checkForm(f);
        QVERIFY(!outcome.refusal);
        QCOMPARE(dump(outcome.body),
                 QStringLiteral(R"({"name":"Dr Anil","qualification":"MD","experience_years":0,"consultation_fee":650.5,)"
                                R"("medical_system":"ayurveda","medical_registration_number":"AY-9","registration_council":"CCIM",)"
                                R"("registration_state":null,"languages":"Hindi","specializations":"Skin",)"
                                R"("available_timings":{"slots":[{"start":"09:00","end":"13:00"}],"slot_duration_minutes":30},"online_enabled":true})"));
    }

    void clock_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << 0 << "12:00 AM";
        QTest::newRow("noon") << 720 << "12:00 PM";
        // 545 is 9 × 60 + 5: the minutes are padded to two digits, the hour is not.
        QTest::newRow("morning") << 545 << "9:05 AM";
        // 1440 wraps to 0, which is how an end of 24:00 comes to read 12:00 AM.
        QTest::newRow("a whole day wraps") << 1440 << "12:00 AM";
        QTest::newRow("evening") << 1439 << "11:59 PM";
    }
    void clock() {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(clockText(minutes), text);
    }
};

// No application object is made, as nothing here needs widgets or an event loop. The moc include
// below is required because the Q_OBJECT class lives in this source file.
QTEST_APPLESS_MAIN(DoctorProfileEditingTest)
#include "doctor_profile_editing_test.moc"
