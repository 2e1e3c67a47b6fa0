// The doctor-name rule: the title is dropped only where it stands as a word of its own.

#include "features/online_doctors/data/doctor_names.h"

#include <QTest>

// Feeds stored JSON values through DoctorNames::cleanDocName and compares the shown name. Each row
// holds JSON text, which is parsed and given to the Json overload; a string value goes to the
// QString overload as well, so both must agree. Null and the number reach the Json overload alone.
class DoctorNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanDocName_data() {
        QTest::addColumn<QString>("stored");  // JSON of the stored value
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent") << "null" << "Doctor";
        QTest::newRow("blank") << R"("   ")" << "Doctor";
        QTest::newRow("plain name") << R"("Anil Rao")" << "Dr. Anil Rao";
        QTest::newRow("title alone") << R"("Dr")" << "Dr. Doctor";
        QTest::newRow("title with a full stop alone") << R"("dr.")" << "Dr. Doctor";
        QTest::newRow("capitals, full stop, two blanks") << R"("DR.  Meera Iyer")" << "Dr. Meera Iyer";
        QTest::newRow("title and a blank") << R"(" dr Kavya ")" << "Dr. Kavya";
        QTest::newRow("Drishti keeps its letters") << R"("Drishti")" << "Dr. Drishti";
        QTest::newRow("two titles drop one") << R"("Dr. Dr. Rao")" << "Dr. Dr. Rao";
        // A number is not treated as missing: it is turned into text and gets the title like a
        // name.
        QTest::newRow("a number") << "42" << "Dr. 42";
    }
    void cleanDocName() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const Json value = Json::parse(stored.toStdString());
        QCOMPARE(DoctorNames::cleanDocName(value), shown);
        if (value.is_string()) QCOMPARE(DoctorNames::cleanDocName(QString::fromStdString(value.get<std::string>())), shown);
    }
};

QTEST_APPLESS_MAIN(DoctorNamesTest)
#include "doctor_names_test.moc"
