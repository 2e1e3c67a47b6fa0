#include "core/widgets/failure_page.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class FailurePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every screen finds the reason and the button by name, and a server's reason is shown as the
    // characters it sent: markup in it never turns into rich text or a link.
    void showsTheReasonAsPlainTextUnderItsNames_data() {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("textName");
        QTest::addColumn<QString>("retryName");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedRetry");
        QTest::newRow("names from the page's") << QString() << QString() << QString() << "loadFailureText" << "loadFailureRetry";
        QTest::newRow("heading and names of its own") << "Clinic details could not be loaded." << "profileError" << "profileRetry"
                                                      << "profileError" << "profileRetry";
    }
    void showsTheReasonAsPlainTextUnderItsNames() {
        QFETCH(QString, heading);
        QFETCH(QString, textName);
        QFETCH(QString, retryName);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedRetry);

        QWidget host;
        const FailurePage failure =
            failurePage(&host, QStringLiteral("loadFailure"), {.heading = heading, .textName = textName, .retryName = retryName});
        const QString reason = QStringLiteral("<a href=\"x\">Database</a> <b>busy</b>");
        failure.text->setText(reason);

        QCOMPARE(host.findChild<QWidget*>(QStringLiteral("loadFailure")), failure.page);
        QCOMPARE(host.findChild<QLabel*>(expectedText), failure.text);
        QCOMPARE(host.findChild<QPushButton*>(expectedRetry), failure.retry);
        QCOMPARE(failure.retry->text(), QStringLiteral("Try Again"));
        QCOMPARE(failure.text->textFormat(), Qt::PlainText);
        QCOMPARE(failure.text->text(), reason);

        // The heading, when there is one, is the only other text on the page.
        QStringList texts;
        for (QLabel* label : failure.page->findChildren<QLabel*>()) {
            if (label != failure.text && !label->text().isEmpty()) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                texts << label->text();
            }
        }
        QCOMPARE(texts, heading.isEmpty() ? QStringList() : QStringList{heading});
    }
};

QTEST_MAIN(FailurePageTest)
#include "failure_page_test.moc"
