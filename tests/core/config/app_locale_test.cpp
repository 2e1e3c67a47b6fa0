// The application's locale is English (United States) on a machine set to another one: numbers
// and dates formatted through QLocale() or a widget never follow the machine.

#include "core/config/app_config.h"
#include "support/test_services.h"

#include <QApplication>
#include <QDate>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QTest>

class AppLocaleTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    // The machine's locale (set in main) writes numbers the German way.
    QCOMPARE(QLocale::system().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
  }

  void numbersAndDatesAreAmericanEnglish() {
    AppConfig::applyLocale();
    const QLocale locale;
    QCOMPARE(locale.name(), QStringLiteral("en_US"));
    QCOMPARE(locale.toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
    QCOMPARE(locale.toString(QDate(2026, 3, 9), QStringLiteral("d MMMM yyyy")), QStringLiteral("9 March 2026"));
    QDoubleSpinBox field;
    field.setDecimals(1);
    field.setValue(2.5);
    QCOMPARE(field.text(), QStringLiteral("2.5"));
  }

  void testsRunInTheSameLocale() {
    QLocale::setDefault(QLocale::system());
    TestServices env;
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
  }
};

int main(int argc, char** argv) {
  // Before Qt reads the machine's locale.
  qputenv("LC_ALL", "de_DE.UTF-8");
  qputenv("LANG", "de_DE.UTF-8");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AppLocaleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "app_locale_test.moc"
