/*
 * Drives a code field by key presses, inserted text and paste, and checks that only the digits 0
 * to 9 remain, six at most. The validator behind such filtering is also called directly, to fix
 * where it leaves the cursor. Return is tested with a short code, because submitting and being
 * complete are separate things.
 */
#include "core/widgets/otp_code_field.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

class OtpCodeFieldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsOnlyDigitsUpToSix_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("six digits") << "123456"
                                    << "123456";
        QTest::newRow("letters and signs dropped") << "1a2-3 b4"
                                                   << "1234";
        QTest::newRow("seventh digit dropped") << "12345678"
                                               << "123456";
        // QChar::isDigit is true for these two characters as well, so the filter has to compare
        // with 0 to 9 itself.
        QTest::newRow("digits of other scripts dropped") << QStringLiteral("12\u0663\u0664")
                                                         << "12";
        QTest::newRow("nothing but letters") << "abc"
                                             << "";
    }
    void keepsOnlyDigitsUpToSix() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        OtpCodeField field;
        field.show();
        field.setFocus();
        // Key events exist only for Latin-1 text; other text arrives as input-method text.
        for (const QChar ch : typed) {
            if (ch.unicode() < 0x80) {
                QTest::keyClick(&field, ch.toLatin1());
            } else {
                field.insert(QString(ch));
            }
        }
        QCOMPARE(field.text(), kept);
    }

    void pastedTextIsFilteredNotRefused() {
        OtpCodeField field;
        field.show();
        // Filtering has to come before the limit of six: the first six characters here, "Your c",
        // hold no digit at all.
        QApplication::clipboard()->setText(QStringLiteral("Your code: 482 913."));
        field.paste();
        QCOMPARE(field.text(), QStringLiteral("482913"));
        QVERIFY(field.isComplete());
    }

    void validatorKeepsTheCursorAfterTheKeptDigits() {
        DigitsOnlyValidator validator(10);
        QString input = QStringLiteral("98x76");
        int position = 3;  // after the "x"
        // validate changes both arguments in place. Of the three characters before the cursor only
        // 9 and 8 stay, so the position goes from 3 to 2.
        QCOMPARE(validator.validate(input, position), QValidator::Acceptable);
        QCOMPARE(input, QStringLiteral("9876"));
        QCOMPARE(position, 2);
    }

    void enterSubmits() {
        OtpCodeField field;
        field.show();
        QSignalSpy submitted(&field, &OtpCodeField::submitted);
        QTest::keyClicks(&field, QStringLiteral("12"));
        QTest::keyClick(&field, Qt::Key_Return);
        // The signal comes with only two digits typed, so whoever receives it has to ask
        // isComplete before using the code.
        QCOMPARE(submitted.size(), 1);
        QVERIFY(!field.isComplete());
    }
};

QTEST_MAIN(OtpCodeFieldTest)
#include "otp_code_field_test.moc"
