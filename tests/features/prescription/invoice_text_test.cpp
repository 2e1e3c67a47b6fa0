// The plain-text invoice against golden texts, the figures read from a billing sheet, and the
// money and checkout rules of prescribing.

#include "features/prescription/data/invoice_text.h"
#include "features/prescription/data/prescription_records.h"

#include <QTest>

namespace {

// Checks how a billing sheet becomes printable text, and the small rules around prescribing,
// without a server or a window. The invoice tests hand InvoiceText::build a JSON sheet and mostly
// compare the whole returned string with one put together from the two rules, lines() and
// footer(), so that a changed space or row order fails. The table tests take their rows from the
// slot of the same name ending in _data. The last test follows one DoseChoice from its defaults
// through several edits into the body built from it.
const QString kHeavy = QString(52, QLatin1Char('='));
const QString kLight = QString(52, QLatin1Char('-'));

// Ends the last row with a newline as well, so two blocks can be joined with a plain + and no
// separator: the rows a and b give "a\nb\n". An empty string in the list becomes a blank row.
QString lines(const QStringList& l) { return l.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

// The closing block printed under the payment status, whatever the sheet holds; the empty sheet
// below ends with it too.
QString footer() {
    return lines({kHeavy, "  Keep medicines away from coffee, mint, camphor.", "  Medicine codes are for doctor/staff reference only.", kHeavy});
}

}  // namespace

class InvoiceTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fills the optional fields, so the rows that the emptier sheets below leave out have their
    // place fixed here. The second medicine has empty instructions and therefore gets no Note row.
    // Notes bring a light rule above them, while the follow-up is set off by a blank row.
    void fullSheet() {
        const Json sheet = {{"clinic_name", "Sunrise Homoeo Clinic"},
                            {"clinic_address", "12 MG Road, Pune"},
                            {"clinic_phone", "+91 98200 11111"},
                            {"invoice_number", "INV-0042"},
                            {"date", "2026-12-17"},
                            {"time", "10:30 AM"},
                            {"doctor_name", "Ananya Sharma"},
                            {"prescription_code", "RX-7K2A"},
                            {"patient_name", "Ravi Kumar"},
                            {"patient_phone", "9820012345"},
                            {"chief_complaint", "Migraine"},
                            {"lines", Json::array({{{"line_number", 1}, {"remedy_code", "B-7K2A"}, {"potency", "200C"},
                                                    {"dosage", "3 pills morning, night"}, {"instructions", "Dissolve in water"}},
                                                   {{"line_number", 2}, {"remedy_code", "C-19ZZ"}, {"potency", "30C"},
                                                    {"dosage", "2 drops night"}, {"instructions", ""}}})},
                            {"notes", "Avoid coffee"},
                            {"follow_up_days", 14},
                            {"consultation_fee", 250},
                            {"medicine_charges", 120.5},
                            {"discount_percent", 12.5},
                            {"discount_amount", 46.31},
                            {"subtotal", 370.5},
                            {"total", 324.19},
                            {"paid", true},
                            {"payment_mode", "upi"}};
        // The discount and total are printed as the sheet gives them; they agree here because
        // 12.5% of 370.50 is 46.3125, and 370.50 less 46.31 is 324.19. The percentage is rounded
        // to a whole number for display, 12.5 to 13. The subtotal has no row of its own, and the
        // mode upi is put in capitals.
        const QString expected = lines({kHeavy,
                                        "  Sunrise Homoeo Clinic",
                                        "  12 MG Road, Pune",
                                        "  Ph: +91 98200 11111",
                                        kHeavy,
                                        "  INVOICE: INV-0042         Date: 2026-12-17",
                                        "  Dr. Ananya Sharma          Time: 10:30 AM",
                                        kLight,
                                        "  Patient  : Ravi Kumar",
                                        "  Phone    : 9820012345",
                                        "  Complaint: Migraine",
                                        kLight,
                                        "  PRESCRIPTION  Ref: RX-7K2A",
                                        kLight,
                                        "  1. Code: B-7K2A    Potency: 200C",
                                        "     3 pills morning, night",
                                        "     Note: Dissolve in water",
                                        "",
                                        "  2. Code: C-19ZZ    Potency: 30C",
                                        "     2 drops night",
                                        "",
                                        kLight,
                                        "  Instructions: Avoid coffee",
                                        "",
                                        "  Follow-up in 14 days.",
                                        kLight,
                                        "  BILLING",
                                        kLight,
                                        "  Consultation Fee  : Rs.250.00",
                                        "  Medicine Charges  : Rs.120.50",
                                        "  Discount (13%)   : -Rs.46.31",
                                        "  TOTAL             : Rs.324.19",
                                        "  Payment Status    : PAID via UPI"}) +
                                 footer();
        QCOMPARE(InvoiceText::build(sheet), expected);
    }

    // Missing fields must not fail the build. Some rows keep their label with nothing after it
    // (date, doctor, patient, reference), while address, phones, complaint, notes and the fee rows
    // disappear.
    void emptySheet() {
        // A missing invoice number prints a dash, a missing total counts as 0.00 and a missing
        // paid flag as PENDING. The two light rules in a row stand where the medicines would be:
        // one closes the heading, the other opens the billing part.
        const QString expected = lines({kHeavy, "  ", kHeavy, "  INVOICE: —         Date: ", "  Dr.           Time: ", kLight,
                                        "  Patient  : ", kLight, "  PRESCRIPTION  Ref: ", kLight, kLight, "  BILLING", kLight,
                                        "  TOTAL             : Rs.0.00", "  Payment Status    : PENDING"}) +
                                 footer();
        QCOMPARE(InvoiceText::build(Json::object()), expected);
        QVERIFY(InvoiceText::build(Json::object()).startsWith(kHeavy + "\n"));
    }

    // Long names are not wrapped, large amounts are not grouped, zero amounts leave their rows out.
    void longNamesAndLargeAmounts() {
        // Longer than the 52 characters of the rules, so a wrap or a cut at the page width would
        // show.
        const QString longName = QStringLiteral("Sri Venkateshwara Homoeopathic Multi-Speciality Clinic & Research Centre");
        // Values that come close to another case. An empty invoice number prints as nothing, not
        // as the dash of a missing one. A follow-up of 0 days keeps its row because the field is
        // present. The discount amount of 99 is ignored because the percentage is 0. Paid is the
        // text "true" and not the boolean, so the status is PENDING and the cash mode is left out.
        const Json sheet = {{"clinic_name", json::toStd(longName)},
                            {"invoice_number", ""},
                            {"lines", Json::array({{{"line_number", 12}, {"remedy_code", "LONGCODE-ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789"},
                                                    {"potency", "LM30"}}})},
                            {"follow_up_days", 0},
                            {"consultation_fee", 0},
                            {"medicine_charges", 1234567.895},
                            {"discount_percent", 0},
                            {"discount_amount", 99},
                            {"total", 98765432.1},
                            {"paid", "true"},
                            {"payment_mode", "cash"}};
        // Without a dosage the medicine still gets its dosage row, five spaces and nothing else.
        // Of the two blank rows after it, the first ends the medicine and the second leads in the
        // follow-up. The charge of 1234567.895 ends in half a paisa and goes up to .90, and the
        // total is printed although it does not match the charges.
        const QString expected = lines({kHeavy,
                                        "  " + longName,
                                        kHeavy,
                                        "  INVOICE:          Date: ",
                                        "  Dr.           Time: ",
                                        kLight,
                                        "  Patient  : ",
                                        kLight,
                                        "  PRESCRIPTION  Ref: ",
                                        kLight,
                                        "  12. Code: LONGCODE-ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789    Potency: LM30",
                                        "     ",
                                        "",
                                        "",
                                        "  Follow-up in 0 days.",
                                        kLight,
                                        "  BILLING",
                                        kLight,
                                        "  Medicine Charges  : Rs.1234567.90",
                                        "  TOTAL             : Rs.98765432.10",
                                        "  Payment Status    : PENDING"}) +
                                 footer();
        QCOMPARE(InvoiceText::build(sheet), expected);
    }

    void paidWithoutModeAndHalfPercent() {
        // The percentage decides whether the discount row appears: 0.4 is above zero, so the row
        // is there although it reads 0% and the missing amount counts as 0.00. A total given as
        // text is read as a number. Without a payment mode, the space after "via" stays at the end
        // of the row.
        const Json sheet = {{"paid", true}, {"discount_percent", 0.4}, {"total", "250"}};
        const QString text = InvoiceText::build(sheet);
        QVERIFY(text.contains("\n  Discount (0%)   : -Rs.0.00\n"));
        QVERIFY(text.contains("\n  TOTAL             : Rs.250.00\n"));
        QVERIFY(text.contains("\n  Payment Status    : PAID via \n"));
    }

    void timesNamedInLowerCaseOnly_data() {
        QTest::addColumn<QString>("dosage");
        QTest::addColumn<QStringList>("times");
        // The names come back in the order of the day, not in the order in which the text mentions
        // them.
        QTest::newRow("night and morning") << "3 pills night and morning" << QStringList{"morning", "night"};
        // Matching is case-sensitive, so neither capitalised word is found and the list is empty.
        QTest::newRow("capitals") << "Morning and Night" << QStringList{};
        QTest::newRow("all") << "morning afternoon evening night" << QStringList{"morning", "afternoon", "evening", "night"};
        QTest::newRow("none") << "" << QStringList{};
    }
    void timesNamedInLowerCaseOnly() {
        QFETCH(QString, dosage);
        QFETCH(QStringList, times);
        QCOMPARE(InvoiceText::timesNamed(dosage), times);
    }

    void money_data() {
        QTest::addColumn<QByteArray>("amount");  // the sheet's value as JSON text
        QTest::addColumn<QString>("shown");
        QTest::newRow("integer") << QByteArray("250") << "₹250.00";
        QTest::newRow("decimal") << QByteArray("120.5") << "₹120.50";
        // The nearest double to 1.005 lies slightly below it, so multiplying by 100 and rounding
        // could end at 1.00. The expected 1.01 goes by the decimal as written.
        QTest::newRow("half paisa up") << QByteArray("1.005") << "₹1.01";
        QTest::newRow("large") << QByteArray("12345678.9") << "₹12345678.90";
        QTest::newRow("text") << QByteArray("\"99.999\"") << "₹100.00";
        // The sign has to survive a rupee part of zero: splitting -5 paise by integer division
        // gives 0 rupees, and 0 carries no minus.
        QTest::newRow("negative") << QByteArray("-0.05") << "₹-0.05";
        // A very small number in exponent form, 0.000015, has to be understood as such and rounds
        // to zero.
        QTest::newRow("exponent") << QByteArray("1.5e-05") << "₹0.00";
    }
    void money() {
        QFETCH(QByteArray, amount);
        QFETCH(QString, shown);
        // Parsing the amount keeps its JSON type, so a row can stand for a number or, with its
        // inner quotes, for a string. The value then goes through optPaise and rupees, which
        // writes the ₹ sign where the printed invoice writes Rs.
        const Json sheet = {{"fee", *json::parse(amount)}};
        QCOMPARE(Prescribing::rupees(*Prescribing::optPaise(sheet, "fee")), shown);
        // Text that is no number and a missing field both give no amount instead of zero. A caller
        // can so tell them from a fee of 0, and must test the result before dereferencing it.
        QVERIFY(!Prescribing::optPaise(Json({{"fee", "abc"}}), "fee"));
        QVERIFY(!Prescribing::optPaise(Json::object(), "fee"));
    }

    // A refusal arrives as one string. When it holds the quoted word errors and then a bracketed
    // list, the text between the brackets is shown under a heading with its quotes and commas
    // kept; the other rows come back unchanged.
    void checkoutRefusals_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("list") << R"({"errors": ["Potency missing", "Dose missing"]})"
                              << "Please complete:\n\"Potency missing\", \"Dose missing\"";
        QTest::newRow("no bracket") << R"({"errors": "none"})" << R"({"errors": "none"})";
        // Both brackets are there but the closing one comes first, so a slice from one to the
        // other would have a negative length.
        QTest::newRow("brackets reversed") << R"("errors" ] then [)" << R"("errors" ] then [)";
        // The quotes around errors are part of what is looked for; the bare word with a list after
        // it is not enough.
        QTest::newRow("errors unquoted") << "errors [a]" << "errors [a]";
        QTest::newRow("plain") << "Cart is empty" << "Cart is empty";
    }
    void checkoutRefusals() {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QCOMPARE(Prescribing::checkoutErrorText(failure), shown);
    }

    void doseChoiceBody() {
        Prescribing::DoseChoice choice;
        // An untouched choice sends neither duration_days nor instructions. Comparing the dumped
        // text makes an extra key fail as well as a wrong value.
        QCOMPARE(json::dump(choice.body("rm1")), json::dump(Json({{"remedy_id", "rm1"}, {"potency", "30C"}, {"pills_per_dose", 3}, {"dose_unit", "pills"},
                                           {"morning", false}, {"afternoon", false}, {"evening", false}, {"night", true},
                                           {"food_relation", "30 min before food"}})));
        // A typed 0 is a real value for quantity and duration, unlike an empty or unreadable text,
        // which gives 3 for the quantity and no duration. The fallback of -1 in the checks keeps a
        // missing key from passing as 0.
        choice.pillsPerDose = Prescribing::DoseChoice::quantityFrom("0");
        choice.durationDays = Prescribing::DoseChoice::durationFrom("0");
        choice.instructions = QStringLiteral("  with water ");
        const Json body = choice.body("rm1");
        QCOMPARE(json::integer(body, "pills_per_dose", -1), 0);
        QCOMPARE(json::integer(body, "duration_days", -1), 0);
        QCOMPARE(json::str(body, "instructions"), QStringLiteral("with water"));
        QCOMPARE(Prescribing::DoseChoice::quantityFrom(""), 3);
        QCOMPARE(Prescribing::DoseChoice::quantityFrom("x"), 3);
        QVERIFY(!Prescribing::DoseChoice::durationFrom(""));
        // Instructions are trimmed first, so spaces alone leave nothing and the key is dropped.
        choice.instructions = QStringLiteral("   ");
        QVERIFY(!choice.body("rm1").contains("instructions"));
        // The potency has to be text: the number 200 falls back to 30C just as a missing field
        // does.
        QCOMPARE(Prescribing::initialPotency({{"potency", "200C"}}), QStringLiteral("200C"));
        QCOMPARE(Prescribing::initialPotency({{"potency", 200}}), QStringLiteral("30C"));
        QCOMPARE(Prescribing::initialPotency(Json::object()), QStringLiteral("30C"));
        QCOMPARE(Prescribing::checkoutButtonText(1), QStringLiteral("Finalise & Send to Dispensary (1 med)"));
        QCOMPARE(Prescribing::checkoutButtonText(2), QStringLiteral("Finalise & Send to Dispensary (2 meds)"));
    }
};

// Supplies main() and runs the private slots as tests. The moc include after it is needed because
// a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(InvoiceTextTest)
#include "invoice_text_test.moc"
