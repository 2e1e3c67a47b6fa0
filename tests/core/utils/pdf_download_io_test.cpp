#include "core/platform/download_bytes_io.h"
#include "core/utils/pdf_download_io.h"

#include "core/api/api_errors.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class PdfDownloadIoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void suggestedNamesAreReducedToAPlainFileName_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Bill_INV-7.pdf" << "Bill_INV-7.pdf";
        QTest::newRow("unix directories") << "../../etc/passwd" << "passwd";
        QTest::newRow("windows directories") << "C:\\Users\\x\\Rx_1.pdf" << "Rx_1.pdf";
        QTest::newRow("control characters") << QStringLiteral("Rx\n_1\t.pdf") << "Rx_1.pdf";
        QTest::newRow("hidden file") << ".bashrc" << "bashrc";
        QTest::newRow("reserved characters") << "a:b*c?d\"e<f>g|h.pdf" << "abcdefgh.pdf";
        QTest::newRow("nothing left") << "../" << "download";
        QTest::newRow("empty") << "" << "download";
        QTest::newRow("unicode kept") << QStringLiteral("Rx_Ānanda.pdf") << QStringLiteral("Rx_Ānanda.pdf");
    }
    void suggestedNamesAreReducedToAPlainFileName() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(safeSuggestedFileName(given), expected);
    }

    void saveDownloadedBytesWritesTheChosenFileReplacingIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.pdf"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents that are longer");
        }
        FakeFileDialogs dialogs;
        dialogs.savePath = path;
        const auto result = runTask(saveDownloadedBytes(dialogs, nullptr, QByteArray("%PDF-1"), QStringLiteral("../doc.pdf")));
        QVERIFY(result.ok());
        QVERIFY(*result.value);
        QCOMPARE(dialogs.saveRequests.size(), 1);
        QCOMPARE(dialogs.saveRequests[0].title, QStringLiteral("Save verification document"));
        QCOMPARE(dialogs.saveRequests[0].suggestedName, QStringLiteral("doc.pdf"));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("%PDF-1"));
    }

    void cancellingTheDialogWritesNothing() {
        QTemporaryDir dir;
        FakeFileDialogs dialogs;
        const auto result = runTask(saveDownloadedBytes(dialogs, nullptr, QByteArray("x"), QStringLiteral("a.pdf")));
        QVERIFY(result.ok());
        QVERIFY(!*result.value);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void aFailedWriteIsReportedNotSwallowed() {
        FakeFileDialogs dialogs;
        dialogs.savePath = QStringLiteral("/nonexistent-folder/for/sure/a.pdf");
        const auto result = runTask(saveDownloadedBytes(dialogs, nullptr, QByteArray("x"), QStringLiteral("a.pdf")));
        QVERIFY(!result.ok());
        QVERIFY(errorText(result.error).startsWith(QStringLiteral("Exception: Could not save the file")));
    }

    void downloadPdfBytesUsesItsTitleAndReturnsAtOnce() {
        QTemporaryDir dir;
        FakeFileDialogs dialogs;
        dialogs.savePath = dir.filePath(QStringLiteral("Bill_1.pdf"));
        downloadPdfBytes(dialogs, nullptr, QByteArray("%PDF"), QStringLiteral("Bill_1.pdf"));
        downloadFileBytes(dialogs, nullptr, QByteArray("%PDF"), QStringLiteral("Sale_1.xlsx"));
        QCOMPARE(dialogs.saveRequests.size(), 2);
        QCOMPARE(dialogs.saveRequests[0].title, QStringLiteral("Save PDF Document"));
        QCOMPARE(dialogs.saveRequests[1].title, QStringLiteral("Save File"));
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("Bill_1.pdf"))));
    }

    void onlyWebLinksAreOpened_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/invoice.pdf" << true;
        QTest::newRow("http") << "http://example.org/a" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.org/a" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("malformed") << "ht!tp://::" << false;
        QTest::newRow("no scheme") << "example.org/a" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "smb://host/share" << false;
    }
    void onlyWebLinksAreOpened() {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        FakeUrlLauncher launcher;
        QCOMPARE(openUrlInNewTab(launcher, link), opened);
        QCOMPARE(launcher.opened.size(), opened ? 1 : 0);
    }

    void aLinkTheDesktopRefusesIsReportedAsNotOpened() {
        FakeUrlLauncher launcher;
        launcher.accept = false;
        QVERIFY(!openUrlInNewTab(launcher, QStringLiteral("https://example.org")));
    }
};

QTEST_MAIN(PdfDownloadIoTest)
#include "pdf_download_io_test.moc"
