// The body of an online prescription per purchase mode, the code-name rule, the refusals, the
// parsing of follow-up and amounts, and the instructions' templates.

#include "features/online_doctors/data/online_prescription.h"

#include <QTest>

namespace {

// Table-driven checks of the prescription functions, which need neither window nor server. Each
// "_data" slot fills the columns that the slot of the same name fetches. For the bodies and
// refusals, those columns become a PrescriptionDraft that goes through checkPrescription; the
// result carries a refusal or a JSON body, plus the rows as they stand after code names were
// filled in. Both sides are checked, since the rows keep entries that the body leaves out.
MedicineRowState row(const QString& code, const QString& name, const QString& potency = {}) {
    MedicineRowState r;
    r.codeName = code;
    r.originalName = name;
    r.potency = potency;
    return r;
}

// Bodies are compared as text, so the key order and the spelling of numbers count too: 50.0 and 50
// would differ here.
QString dump(const Json& j) { return QString::fromStdString(j.dump()); }

}  // namespace

// Makes the list type known to Qt's meta-type system, through which addColumn and QFETCH identify
// a column's type. The macro specialises a Qt template, so it stays at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(QList<MedicineRowState>)

class OnlinePrescriptionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row built from a remedy name starts with the code name of position one, VL-MED-1.
    void initialRow() {
        const MedicineRowState first(std::optional<QString>(QStringLiteral("Arnica Montana")));
        QCOMPARE(first.originalName, QStringLiteral("Arnica Montana"));
        QCOMPARE(first.codeName, QStringLiteral("VL-MED-1"));
        QVERIFY(first.hasContent());
        // An optional that holds an empty string counts as no remedy, so no code name is given and
        // the row stays without content. The braces are needed: with parentheses this line would
        // declare a function.
        const MedicineRowState empty{std::optional<QString>(QString())};
        QVERIFY(empty.codeName.isEmpty());
        QVERIFY(!empty.hasContent());
        // Content is judged on trimmed text, so a dosage of three spaces leaves the row empty.
        MedicineRowState blanks;
        blanks.dosage = QStringLiteral("   ");
        QVERIFY(!blanks.hasContent());
    }

    // Fields are trimmed on the way into the JSON, and an unset field such as the quantity is sent
    // as "" instead of being left out.
    void lineIsTrimmedInKeyOrder() {
        MedicineRowState r = row(QStringLiteral(" A "), QStringLiteral(" Sepia "), QStringLiteral("200C "));
        r.dosage = QStringLiteral(" 3 pills");
        QCOMPARE(dump(r.toJson()), QStringLiteral(R"({"code_name":"A","original_name":"Sepia","potency":"200C","dosage":"3 pills","quantity":""})"));
    }

    void bodies_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<MedicineRowState>>("rows");
        QTest::addColumn<QString>("followUp");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("body");
        // Holds one entry for each row of the draft, even where the body lists fewer medicines.
        QTest::addColumn<QStringList>("codesShown");

        // VL-MED-1 comes from the row's constructor here, not from the check. "15" becomes the
        // integer 15, the blank price becomes null, and the charge "50" becomes the decimal 50.0.
        QTest::newRow("offline keeps the initial code name")
            << int(MedicinePurchaseMode::offline) << QList<MedicineRowState>{MedicineRowState(std::optional<QString>(QStringLiteral("Arnica Montana")))}
            << "15" << "" << "50"
            << R"({"content":"Rest","medicine_purchase_mode":"offline","medicines":[{"code_name":"VL-MED-1","original_name":"Arnica Montana","potency":"","dosage":"","quantity":""}],"follow_up_days":15,"medicine_price":null,"delivery_charges":50.0})"
            << QStringList{"VL-MED-1"};
        // Offline mode does not fill a blank code name, unlike ship. A follow-up of "2 weeks" is
        // no whole number and goes out as null without a refusal.
        QTest::newRow("offline leaves empty code names empty")
            << int(MedicinePurchaseMode::offline) << QList<MedicineRowState>{row("", "Sulphur")} << "2 weeks" << "" << "50"
            << R"({"content":"Rest","medicine_purchase_mode":"offline","medicines":[{"code_name":"","original_name":"Sulphur","potency":"","dosage":"","quantity":""}],"follow_up_days":null,"medicine_price":null,"delivery_charges":50.0})"
            << QStringList{""};
        // The number in a filled name is the row's place in the draft, with empty rows counted.
        // The first row is empty and is left out of the body, yet Arnica Montana in the second row
        // gets VL-MED-2, not VL-MED-1. A code name already typed, "Bottle", is kept.
        QTest::newRow("ship fills code names by position")
            << int(MedicinePurchaseMode::ship) << QList<MedicineRowState>{row("", ""), row("", "Arnica Montana"), row("Bottle", "Sepia")}
            << "" << "450.5" << "50"
            << R"({"content":"Rest","medicine_purchase_mode":"ship","medicines":[{"code_name":"VL-MED-2","original_name":"Arnica Montana","potency":"","dosage":"","quantity":""},{"code_name":"Bottle","original_name":"Sepia","potency":"","dosage":"","quantity":""}],"follow_up_days":null,"medicine_price":450.5,"delivery_charges":50.0})"
            << QStringList{"", "VL-MED-2", "Bottle"};
        // A row with content is dropped from the body without a refusal, and it comes back with
        // its code name still blank. The blanks around 30 do not matter.
        QTest::newRow("none sends no medicines")
            << int(MedicinePurchaseMode::none) << QList<MedicineRowState>{row("", "Arnica Montana")} << " 30 " << "" << "50"
            << R"({"content":"Rest","medicine_purchase_mode":"none","medicines":[],"follow_up_days":30,"medicine_price":null,"delivery_charges":50.0})"
            << QStringList{""};
        // This mode asks for no medicine, and a blank delivery charge becomes null, not zero.
        QTest::newRow("none with only empty rows")
            << int(MedicinePurchaseMode::none) << QList<MedicineRowState>{row("", "")} << "" << "" << ""
            << R"({"content":"Rest","medicine_purchase_mode":"none","medicines":[],"follow_up_days":null,"medicine_price":null,"delivery_charges":null})"
            << QStringList{""};
        QTest::newRow("changed delivery in offline")
            << int(MedicinePurchaseMode::offline) << QList<MedicineRowState>{row("", "Sulphur")} << "" << "120" << "75.25"
            << R"({"content":"Rest","medicine_purchase_mode":"offline","medicines":[{"code_name":"","original_name":"Sulphur","potency":"","dosage":"","quantity":""}],"follow_up_days":null,"medicine_price":120.0,"delivery_charges":75.25})"
            << QStringList{""};
    }
    void bodies() {
        QFETCH(int, mode);
        QFETCH(QList<MedicineRowState>, rows);
        QFETCH(QString, followUp);
        QFETCH(QString, price);
        QFETCH(QString, delivery);
        QFETCH(QString, body);
        QFETCH(QStringList, codesShown);
        // The mode travels through the table as an int and is cast back here. The padded
        // instructions must reach each body as plain "Rest".
        PrescriptionDraft d{static_cast<MedicinePurchaseMode>(mode), rows, QStringLiteral("  Rest \n"), followUp, price, delivery};
        const PrescriptionCheck check = checkPrescription(d);
        QVERIFY2(!check.refusal, qPrintable(check.refusal.value_or(QString())));
        QCOMPARE(dump(check.prescription), body);
        // The code names are read from the returned rows as well, because filled names must appear
        // there and not just in the JSON.
        QStringList codes;
        for (const MedicineRowState& r : check.rows) codes << r.codeName;
        QCOMPARE(codes, codesShown);
    }

    void refusals_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<MedicineRowState>>("rows");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("codesShown");
        // The two names are compared trimmed and without regard to case, but the row comes back as
        // typed, with its trailing blank.
        QTest::newRow("code name equals the remedy ignoring case")
            << int(MedicinePurchaseMode::ship) << QList<MedicineRowState>{row("arnica montana ", "Arnica Montana")} << "Rest"
            << "Medicine 1: the patient code name must be different from the original remedy name." << QStringList{"arnica montana "};
        // Filling happens even though the draft is refused: the first row comes back as VL-MED-1
        // while the empty second row stays blank. That empty row still counts in the message, so
        // the clash is reported for medicine 3.
        QTest::newRow("clash in the third row keeps the filled code names")
            << int(MedicinePurchaseMode::ship) << QList<MedicineRowState>{row("", "Sulphur"), row("", ""), row("Sepia", "sepia")} << "Rest"
            << "Medicine 3: the patient code name must be different from the original remedy name."
            << QStringList{"VL-MED-1", "", "Sepia"};
        // The refusal is about the blank instructions and does not mention the matching names.
        QTest::newRow("offline allows the same name")
            << int(MedicinePurchaseMode::offline) << QList<MedicineRowState>{row("Sulphur", "Sulphur")} << ""
            << "Please enter prescription / clinical instructions." << QStringList{"Sulphur"};
        // A code name of one space is not content, so neither row counts as a medicine. The space
        // itself is handed back unchanged.
        QTest::newRow("offline with only empty rows")
            << int(MedicinePurchaseMode::offline) << QList<MedicineRowState>{row("", ""), row(" ", "")} << "Rest"
            << "Please add at least one medicine." << QStringList{"", " "};
        // An empty row gets no code name, so filling cannot turn it into a medicine.
        QTest::newRow("ship with only empty rows")
            << int(MedicinePurchaseMode::ship) << QList<MedicineRowState>{row("", "")} << "Rest" << "Please add at least one medicine."
            << QStringList{""};
        // Without a need for medicines, the instructions are what is left to refuse; a line break
        // between spaces counts as blank.
        QTest::newRow("blank instructions in none")
            << int(MedicinePurchaseMode::none) << QList<MedicineRowState>{row("", "")} << " \n " << "Please enter prescription / clinical instructions."
            << QStringList{""};
    }
    void refusals() {
        QFETCH(int, mode);
        QFETCH(QList<MedicineRowState>, rows);
        QFETCH(QString, content);
        QFETCH(QString, message);
        QFETCH(QStringList, codesShown);
        PrescriptionDraft d{static_cast<MedicinePurchaseMode>(mode), rows, content, {}, {}, QStringLiteral("50")};
        const PrescriptionCheck check = checkPrescription(d);
        QCOMPARE(check.refusal.value_or(QString()), message);
        // A refused draft must leave the body null, so there is nothing to send.
        QVERIFY(check.prescription.is_null());
        QStringList codes;
        for (const MedicineRowState& r : check.rows) codes << r.codeName;
        QCOMPARE(codes, codesShown);
    }

    void wholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");  // -999: none
        QTest::newRow("15") << "15" << qint64(15);
        QTest::newRow("blanks around") << " 7 " << qint64(7);
        QTest::newRow("2 weeks") << "2 weeks" << qint64(-999);
        QTest::newRow("blank") << "" << qint64(-999);
        // Refused although its value is whole: the text itself has to be an integer.
        QTest::newRow("decimal") << "15.0" << qint64(-999);
        // Twenty digits exceed the largest qint64, 9223372036854775807; the result must be no
        // value, not a wrapped number.
        QTest::newRow("too large") << "99999999999999999999" << qint64(-999);
    }
    void wholeNumbers() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        // The fallback stands for "no value", so no row may use -999 as a real result.
        QCOMPARE(parseWholeNumber(text).value_or(-999), value);
    }

    void amounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");  // -1: none
        QTest::newRow("50") << "50" << 50.0;
        QTest::newRow("decimal") << "12.5" << 12.5;
        QTest::newRow("trailing point") << "12." << 12.0;
        QTest::newRow("blank") << "  " << -1.0;
        QTest::newRow("words") << "fifty" << -1.0;
        // Qt's own conversion to double accepts "inf", and JSON has no infinity, so the parser has
        // to turn it away.
        QTest::newRow("infinite") << "inf" << -1.0;
    }
    void amounts() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(parseAmount(text).value_or(-1.0), value);
    }

    void templates() {
        QCOMPARE(PrescriptionTemplates::advice().size(), 4);
        QCOMPARE(PrescriptionTemplates::diet().size(), 4);
        const QString t = PrescriptionTemplates::advice().first();
        QCOMPARE(PrescriptionTemplates::applied(QStringLiteral("  \n"), t), t);
        // Existing text is trimmed before the template is joined on, which leaves exactly one line
        // break between them.
        QCOMPARE(PrescriptionTemplates::applied(QStringLiteral(" Fever \n"), t), QStringLiteral("Fever\n") + t);
        // Applying the same template again adds it again; repeats are not filtered.
        QCOMPARE(PrescriptionTemplates::applied(t, t), t + QLatin1Char('\n') + t);
        // With an empty template the text comes back untouched, its trailing blank included.
        QCOMPARE(PrescriptionTemplates::applied(QStringLiteral("Fever "), QString()), QStringLiteral("Fever "));
    }

    void modes() {
        QStringList values;
        for (MedicinePurchaseMode m : MedicinePurchaseModes::all()) values << MedicinePurchaseModes::value(m);
        QCOMPARE(values, (QStringList{"offline", "ship", "none"}));
        QVERIFY(MedicinePurchaseModes::note(MedicinePurchaseMode::none).isEmpty());
        // The lookup minds case: "Ship" gives no mode.
        QVERIFY(!MedicinePurchaseModes::fromValue(QStringLiteral("Ship")));
    }
};

// No application object is created, so nothing in these slots may depend on one.
QTEST_APPLESS_MAIN(OnlinePrescriptionTest)
#include "online_prescription_test.moc"
