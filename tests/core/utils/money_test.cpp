/*
 * Checks how amounts become text, given either as rupees in a double or as paise in a 64-bit
 * integer. Qt Test calls the slot ending in _data first to build a table, then runs the slot of
 * the same name once per row. The rows are fetched by column name, so the names in both slots must
 * match.
 */
#include "core/utils/money.h"

#include <QTest>

#include <limits>

class MoneyTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void rupeesAreWrittenOneWay_data();
  void rupeesAreWrittenOneWay();
  void paiseAreWrittenOneWay_data();
  void paiseAreWrittenOneWay();
};

void MoneyTest::rupeesAreWrittenOneWay_data() {
  QTest::addColumn<double>("rupees");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("figure");
  // A quote of 350.5 reads the same on the card and on the pay button: neither cut nor rounded.
  QTest::newRow("a half rupee") << 350.5 << QStringLiteral("₹350.50") << QStringLiteral("350.50");
  QTest::newRow("whole rupees") << 350.0 << QStringLiteral("₹350") << QStringLiteral("350");
  // 0.005 rupees is 0.5 paise, which must become 1 paisa rather than vanish.
  QTest::newRow("half a paisa rounds up") << 0.005 << QStringLiteral("₹0.01") << QStringLiteral("0.01");
  QTest::newRow("a crore has no exponent") << 1e7 << QStringLiteral("₹10000000") << QStringLiteral("10000000");
  QTest::newRow("zero") << 0.0 << QStringLiteral("₹0") << QStringLiteral("0");
  QTest::newRow("a refund") << -12.3 << QStringLiteral("-₹12.30") << QStringLiteral("-12.30");
  QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("₹0") << QStringLiteral("0");
}

void MoneyTest::rupeesAreWrittenOneWay() {
  QFETCH(double, rupees);
  QFETCH(QString, text);
  QFETCH(QString, figure);
  QCOMPARE(Money::textFromRupees(rupees), text);
  // Text with and without the rupee sign starts from the same double, so the two must round alike.
  QCOMPARE(Money::figure(Money::fromRupees(rupees)), figure);
}

void MoneyTest::paiseAreWrittenOneWay_data() {
  QTest::addColumn<qint64>("paise");
  QTest::addColumn<QString>("text");
  QTest::newRow("one paisa") << qint64(1) << QStringLiteral("₹0.01");
  QTest::newRow("ten paise") << qint64(10) << QStringLiteral("₹0.10");
  // This is -9223372036854775808 paise. Its positive counterpart does not fit in qint64, so plain
  // negation cannot split off the sign.
  QTest::newRow("the smallest amount") << std::numeric_limits<qint64>::min() << QStringLiteral("-₹92233720368547758.08");
}

void MoneyTest::paiseAreWrittenOneWay() {
  QFETCH(qint64, paise);
  QFETCH(QString, text);
  QCOMPARE(Money::text(paise), text);
}

QTEST_GUILESS_MAIN(MoneyTest)
#include "money_test.moc"
