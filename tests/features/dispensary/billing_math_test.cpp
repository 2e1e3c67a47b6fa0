// The bill arithmetic in paise: discount first, then GST, each rounded once; the payment checks
// with their half-paisa tolerance; and the readers of typed amounts.

#include "features/dispensary/data/billing_math.h"

#include <QTest>

// Drives the BillMath and Money functions from tables. Each slot whose name ends in _data fills
// the rows for the slot it is named after, and Qt Test runs that slot once per row. QFETCH and
// QTEST find a column by its name at run time, so a renamed column must be renamed in both slots.
// Bill figures are whole paise in qint64, while typed or paid amounts are rupees, as text or
// double. linesSumInPaise has no table and checks one sum directly.
class BillingMathTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The values of a row are streamed in the order the columns were added and must have exactly
    // the column's type. That is why the figures are wrapped in qint64(...): a plain int would not
    // match the column.
    void totals_data() {
        QTest::addColumn<qint64>("consult");
        QTest::addColumn<qint64>("medicine");  // one line of quantity 1 at this price
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("gst");
        QTest::addColumn<qint64>("discountAmount");
        QTest::addColumn<qint64>("afterDiscount");
        QTest::addColumn<qint64>("gstAmount");
        QTest::addColumn<qint64>("total");
        // Fee and medicine are discounted together: 20000 + 30000 = 50000, less 10% is 45000, plus
        // 5% GST of 2250 makes 47250.
        QTest::newRow("prescription bill") << qint64(20000) << qint64(30000) << 10.0 << 5.0 << qint64(5000) << qint64(45000)
                                           << qint64(2250) << qint64(47250);
        // GST is taken on what is left after the discount: 12% of 90000 is 10800, where 12% of the
        // full 100000 would be 12000.
        QTest::newRow("counter sale") << qint64(0) << qint64(100000) << 10.0 << 12.0 << qint64(10000) << qint64(90000)
                                      << qint64(10800) << qint64(100800);
        QTest::newRow("no discount, no gst") << qint64(0) << qint64(1234) << 0.0 << 0.0 << qint64(0) << qint64(1234) << qint64(0)
                                             << qint64(1234);
        // 3% of ₹3.33 is 9.99 paise: rounded once to 10, GST 18% of 323 paise = 58.14 → 58.
        QTest::newRow("rounding") << qint64(0) << qint64(333) << 3.0 << 18.0 << qint64(10) << qint64(323) << qint64(58)
                                  << qint64(381);
        // 1% of 50 paise is exactly 0.5, which goes up to 1 and leaves 49.
        QTest::newRow("half a paisa rounds up") << qint64(0) << qint64(50) << 1.0 << 0.0 << qint64(1) << qint64(49) << qint64(0)
                                                << qint64(49);
        QTest::newRow("empty bill") << qint64(0) << qint64(0) << 10.0 << 5.0 << qint64(0) << qint64(0) << qint64(0) << qint64(0);
    }
    void totals() {
        QFETCH(qint64, consult);
        QFETCH(qint64, medicine);
        QFETCH(double, discount);
        QFETCH(double, gst);
        const auto t = BillMath::compute({{1, medicine}}, consult, discount, gst);
        // The subtotal is the sum before any discount, so it follows from the two inputs and needs
        // no column.
        QCOMPARE(t.subtotal, consult + medicine);
        QTEST(t.discount, "discountAmount");
        QTEST(t.afterDiscount, "afterDiscount");
        QTEST(t.gst, "gstAmount");
        QTEST(t.total, "total");
    }

    // Many small lines are summed exactly: thirty lines of ₹0.10 make ₹3.00.
    void linesSumInPaise() {
        std::vector<BillMath::Line> lines(30, BillMath::Line{1, 10});
        lines.push_back({30, 60000});  // 30 ml at ₹600 per ml
        // 30 × 10 gives 300 and 30 × 60000 gives 1800000. Fee and both rates are zero, so nothing
        // but the line sum is tested.
        QCOMPARE(BillMath::compute(lines, 0, 0, 0).medicine, qint64(300 + 1800000));
    }

    void paymentChecks_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("message");  // empty: passes
        QTest::newRow("empty") << "  " << qint64(47250) << "Enter Amount Paid before saving the billing.";
        QTest::newRow("zero") << "0" << qint64(47250) << "Amount Paid must be greater than ₹0.";
        QTest::newRow("unreadable") << "12.3.4" << qint64(47250) << "Amount Paid must be greater than ₹0.";
        QTest::newRow("negative") << "-5" << qint64(47250) << "Amount Paid must be greater than ₹0.";
        QTest::newRow("total zero") << "10" << qint64(0) << "Billing total must be greater than ₹0.";
        // 472.504 rupees is 47250.4 paise, 0.4 above the total and so accepted; 472.51 in the next
        // row is a full paisa above it.
        QTest::newRow("within half a paisa") << "472.504" << qint64(47250) << "";
        QTest::newRow("one paisa over") << "472.51" << qint64(47250) << "Amount Paid cannot be greater than the bill total.";
        QTest::newRow("exact") << "472.50" << qint64(47250) << "";
        QTest::newRow("part") << "400" << qint64(47250) << "";
    }
    void paymentChecks() {
        QFETCH(QString, amount);
        QFETCH(qint64, total);
        QFETCH(QString, message);
        // paymentError returns no value when the amount passes; mapping that to an empty string
        // lets one column hold both outcomes.
        QCOMPARE(BillMath::paymentError(amount, total).value_or(QString()), message);
    }

    // The amount is in rupees but total and balance are in paise: 400.0 counts as 40000, which
    // leaves 7250 of 47250.
    void paymentState_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("settles");
        QTest::newRow("partial") << 400.0 << qint64(47250) << "PARTIALLY PAID" << qint64(7250) << false;
        QTest::newRow("paid within tolerance") << 472.504 << qint64(47250) << "PAID" << qint64(0) << true;
        QTest::newRow("overpaid clamps") << 500.0 << qint64(47250) << "PAID" << qint64(0) << true;
        QTest::newRow("nothing") << 0.0 << qint64(47250) << "UNPAID" << qint64(47250) << false;
        QTest::newRow("negative clamps") << -3.0 << qint64(47250) << "UNPAID" << qint64(47250) << false;
        // The state text and settles() part here: a total of zero reads as PAID, yet no amount
        // settles it.
        QTest::newRow("zero total never settles") << 10.0 << qint64(0) << "PAID" << qint64(0) << false;
    }
    void paymentState() {
        QFETCH(double, amount);
        QFETCH(qint64, total);
        const auto view = BillMath::payment(amount, total);
        QTEST(BillMath::paymentStateText(view.state), "state");
        QTEST(view.balance, "balance");
        QTEST(BillMath::settles(amount, total), "settles");
    }

    void money_data() {
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(100800) << "₹1008.00";
        // The minus sign stands after the rupee sign. The sale screen shows its discount in this
        // form.
        QTest::newRow("negative") << qint64(-10000) << "₹-100.00";
        QTest::newRow("paise") << qint64(5) << "₹0.05";
        QTest::newRow("large") << qint64(123456789) << "₹1234567.89";
    }
    void money() {
        QFETCH(qint64, paise);
        QTEST(Money::rupees(paise), "text");
    }

    void readers_data() {
        QTest::addColumn<QString>("text");
        // -1 can mark a refusal because a text with a sign is itself refused, so no accepted
        // reading yields it.
        QTest::addColumn<double>("decimal");  // -1: unreadable
        QTest::addColumn<qint64>("whole");    // -1: unreadable
        QTest::newRow("integer") << "12" << 12.0 << qint64(12);
        QTest::newRow("decimal") << "12.75" << 12.75 << qint64(-1);
        QTest::newRow("leading point") << ".5" << 0.5 << qint64(-1);
        QTest::newRow("two points") << "12.3.4" << -1.0 << qint64(-1);
        QTest::newRow("empty") << "" << -1.0 << qint64(-1);
        QTest::newRow("sign") << "-4" << -1.0 << qint64(-1);
        QTest::newRow("exponent") << "1e3" << -1.0 << qint64(-1);
    }
    void readers() {
        QFETCH(QString, text);
        QFETCH(double, decimal);
        QFETCH(qint64, whole);
        QCOMPARE(Money::parseDecimal(text).value_or(-1.0), decimal);
        QCOMPARE(Money::parseWhole(text).value_or(-1), whole);
        // decimalOrZero turns an unreadable text into 0, so the expected paise are 0 wherever the
        // decimal column holds -1.
        QCOMPARE(Money::fromRupees(Money::decimalOrZero(text)), decimal < 0 ? qint64(0) : Money::fromRupees(decimal));
    }
};

// None of these functions needs a widget, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(BillingMathTest)
#include "billing_math_test.moc"
