// The clinic's registration form: validation, the date of birth and age, the exact request body,
// a refusal from the server and the saving state.

#include "core/widgets/progress_button.h"
#include "features/patients/presentation/add_patient_screen.h"
#include "features/patients/presentation/patient_provider.h"
#include "support/screen_harness.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Puts the screen for clinic c1 on the harness and reaches its fields by object name. A lookup
// gives null when a name does not match and the tests use the result directly, so renaming a
// widget in the screen means renaming it here.
struct Form {
    explicit Form(ScreenHarness& h) : h(h) {
        screen = h.push(new AddPatientScreen(h.env.services(), QStringLiteral("c1")));
    }
    QLineEdit* edit(const char* name) { return screen->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPlainTextEdit* area(const char* name) { return screen->findChild<QPlainTextEdit*>(QString::fromLatin1(name)); }
    QComboBox* combo(const char* name) { return screen->findChild<QComboBox*>(QString::fromLatin1(name)); }
    ProgressButton* save() { return screen->findChild<ProgressButton*>(QStringLiteral("savePatientButton")); }
    QString error(const char* name) { return labelText(screen, QString::fromLatin1(name)); }
    // Fills the three required text fields and leaves the date of birth to the test. The spaces
    // around the name and the address are deliberate: the request body must come out trimmed.
    void fillRequired() {
        QTest::keyClicks(edit("patientFullName"), "  Meera Iyer ");
        QTest::keyClicks(edit("patientPhone"), "9876543210");
        area("patientAddress")->setPlainText(QStringLiteral(" 12 MG Road "));
    }
    // Counts the requests that reached the server, so 0 shows that validation stopped the save
    // before anything was sent.
    int posts() { return h.env.server.count("POST", QStringLiteral("/clinics/c1/patients")); }

    ScreenHarness& h;
    AddPatientScreen* screen = nullptr;
};

}  // namespace

class AddPatientScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void age_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("shown");
        // Years are counted as completed ones: 2024 - 2000 gives 24, less one until 15 June is
        // reached, so 14 June shows 23 and 15 June shows 24. The 30 May row has a later day number
        // in an earlier month, which would give 24 if days were compared without months.
        QTest::newRow("day before the birthday") << QDate(2024, 6, 14) << "2000-06-15  (Age: 23 yrs)";
        QTest::newRow("on the birthday") << QDate(2024, 6, 15) << "2000-06-15  (Age: 24 yrs)";
        QTest::newRow("earlier month") << QDate(2024, 5, 30) << "2000-06-15  (Age: 23 yrs)";
    }
    void age() {
        QFETCH(QDate, today);
        QFETCH(QString, shown);
        // shownDate() takes today as an argument, so the result does not depend on the day the
        // test runs.
        QCOMPARE(AddPatientScreen::shownDate(QDate(2000, 6, 15), today), shown);
    }

    void validationMessages() {
        ScreenHarness h;
        Form f(h);
        // The name field receives the focus on its own, some time after the screen is pushed,
        // hence the wait.
        QVERIFY(waitUntil([&] { return f.edit("patientFullName")->hasFocus(); }));
        QTest::keyClicks(f.edit("patientFullName"), "   ");
        QTest::keyClicks(f.edit("patientPhone"), "98765a4321x0");  // letters refused, no eleventh digit
        QCOMPARE(f.edit("patientPhone")->text(), QStringLiteral("9876543210"));
        // Nine digits are acceptable while typing, so the length has to be checked on save.
        // setText() also skips the per-key filter that the line above relies on.
        f.edit("patientPhone")->setText(QStringLiteral("987654321"));
        f.save()->click();
        // Three spaces count as an empty name, because the check looks at the trimmed text.
        QCOMPARE(f.error("patientFullNameError"), QStringLiteral("Required"));
        QCOMPARE(f.error("patientPhoneError"), QStringLiteral("Enter a valid 10-digit phone number"));
        QCOMPARE(f.error("patientAddressError"), QStringLiteral("Required"));
        // Gives a request sent by mistake the time to reach the fake server; counting straight
        // after the click would give 0 even then.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(f.posts(), 0);
    }

    void dateOfBirthIsRequiredOnceTheFieldsAreValid() {
        ScreenHarness h;
        Form f(h);
        f.fillRequired();
        QTest::keyClick(f.edit("patientFullName"), Qt::Key_Return);  // Return saves
        // A missing date is reported in the form's general error label, not in one beside a field.
        QCOMPARE(f.error("addPatientError"), QStringLiteral("Date of birth is required."));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(f.posts(), 0);
    }

    void requiredFieldsOnlyBody() {
        ScreenHarness h;
        Form f(h);
        f.fillRequired();
        QTest::keyClicks(f.edit("patientEmail"), "   ");
        // The date picker: it opens at 1 January 1990 and Return takes the date.
        f.screen->findChild<QPushButton*>(QStringLiteral("patientDateOfBirth"))->click();
        QDialog* picker = nullptr;
        // The picker is assigned inside the condition because it may not exist yet when the click
        // returns; the wait ends once it is both found and visible.
        QVERIFY(waitUntil([&] { return (picker = f.screen->findChild<QDialog*>(QStringLiteral("dateOfBirthPicker"))) && picker->isVisible(); }));
        auto* calendar = picker->findChild<QCalendarWidget*>();
        QCOMPARE(calendar->selectedDate(), QDate(1990, 1, 1));
        QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
        calendar->setSelectedDate(QDate(2000, 6, 15));
        picker->accept();
        // Only the start of the text is compared, since the age after it depends on the current
        // date.
        QVERIFY(waitUntil([&] {
            return f.screen->findChild<QPushButton*>(QStringLiteral("patientDateOfBirth"))->text().startsWith(QStringLiteral("2000-06-15  (Age: "));
        }));
        f.save()->click();
        // Checked before the event loop runs again, so the button must turn busy within the click
        // itself and not when the reply arrives.
        QVERIFY(f.save()->isBusy());
        QVERIFY(waitUntil([&] { return f.posts() == 1; }));
        // The body has exactly four keys: the blank email and the choices left untouched are
        // omitted, not sent as empty strings.
        QCOMPARE_JSON(h.env.server.requests("POST", QStringLiteral("/clinics/c1/patients")).front().json(),
                      Json({{"full_name", "Meera Iyer"}, {"phone", "9876543210"}, {"address", "12 MG Road"}, {"date_of_birth", "2000-06-15"}}));
        // The created patient stands first in the shared list at once, and the form closes.
        QVERIFY(waitUntil([&] { return h.nav().currentPage() != f.screen; }));
        // The id comes from the server's reply, as the request carried none; the list therefore
        // holds the created record and not a copy of the form.
        QCOMPARE(json::str(h.env.services().get<PatientProvider>().patients().front(), "id"), QStringLiteral("p-new"));
    }

    void everyFieldInOrder() {
        ScreenHarness h;
        Form f(h);
        f.fillRequired();
        // Sets the date directly; the route through the picker is covered by
        // requiredFieldsOnlyBody().
        f.screen->setDateOfBirth(QDate(1988, 4, 2));
        f.combo("patientGender")->setCurrentText(QStringLiteral("Female"));
        f.combo("patientLanguage")->setCurrentText(QStringLiteral("Telugu"));
        QTest::keyClicks(f.edit("patientEmail"), " meera@example.in ");
        QTest::keyClicks(f.edit("patientEmergencyContact"), "9000000001");
        f.area("patientNotes")->setPlainText(QStringLiteral("Anxious, chilly"));
        QTest::keyClicks(f.edit("patientHeight"), " 162 ");
        QTest::keyClicks(f.edit("patientWeight"), "58.5");
        f.combo("patientBloodGroup")->setCurrentText(QStringLiteral("AB-"));
        f.combo("patientDiabetes")->setCurrentText(QStringLiteral("No"));
        f.combo("patientBloodPressure")->setCurrentText(QStringLiteral("Borderline"));
        f.combo("patientThyroid")->setCurrentText(QStringLiteral("Yes"));
        f.combo("patientCholesterol")->setCurrentText(QStringLiteral("Under Control"));
        f.save()->click();
        QVERIFY(waitUntil([&] { return f.posts() == 1; }));
        // The dumped text is compared instead of the parsed values, so the order of the keys
        // counts too. That order is not alphabetical, which means Json has to keep keys as they
        // were inserted. Height and weight go out as trimmed strings: " 162 " becomes "162".
        const std::string body = h.env.server.requests("POST", QStringLiteral("/clinics/c1/patients")).front().json().dump();
        QCOMPARE(QString::fromStdString(body),
                 QStringLiteral(R"({"full_name":"Meera Iyer","phone":"9876543210","address":"12 MG Road","date_of_birth":"1988-04-02",)"
                                R"("gender":"Female","preferred_language":"Telugu","email":"meera@example.in","emergency_contact":"9000000001",)"
                                R"("notes":"Anxious, chilly","height":"162","weight":"58.5","blood_group":"AB-","diabetes":"No",)"
                                R"("blood_pressure":"Borderline","thyroid":"Yes","cholesterol":"Under Control"})"));
    }

    // After a 409 the form stays open and leaves its busy state, so the user can correct the
    // number and save again.
    void refusalShowsTheServerTextAndKeepsTheEntries() {
        ScreenHarness h;
        h.env.server.on("POST", QStringLiteral("/clinics/c1/patients"), FakeReply::json({{"detail", "Phone number already registered"}}, 409));
        Form f(h);
        f.fillRequired();
        f.screen->setDateOfBirth(QDate(1990, 1, 1));
        f.save()->click();
        QVERIFY(waitUntil([&] { return f.error("addPatientError") == QStringLiteral("Phone number already registered"); }));
        QVERIFY(!f.save()->isBusy());
        // The spaces are still in the field: trimming applies to what is sent, not to what the
        // user typed.
        QCOMPARE(f.edit("patientFullName")->text(), QStringLiteral("  Meera Iyer "));
        QCOMPARE(h.nav().currentPage(), f.screen);
    }
};

QTEST_MAIN(AddPatientScreenTest)
#include "add_patient_screen_test.moc"
