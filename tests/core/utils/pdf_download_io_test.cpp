/*
 * Checks the path a downloaded document takes from its suggested name through the save dialog to
 * the disk, and which links are handed to the desktop. Fakes stand in for the dialog and the
 * launcher: a test sets the answer beforehand and afterwards reads what was asked. The save
 * helpers are coroutines, and runTask turns one into a result holding either a value or an error.
 * A value of true means written and false means cancelled, so a cancel is not an error.
 */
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
        // Just the part after the last separator survives, so a name cannot lead out of the chosen
        // folder.
        QTest::newRow("unix directories") << "../../etc/passwd" << "passwd";
        // Backslashes count as separators on every platform, even where the system would allow
        // them inside a name.
        QTest::newRow("windows directories") << "C:\\Users\\x\\Rx_1.pdf" << "Rx_1.pdf";
        QTest::newRow("control characters") << QStringLiteral("Rx\n_1\t.pdf") << "Rx_1.pdf";
        QTest::newRow("hidden file") << ".bashrc" << "bashrc";
        // Reserved characters are dropped, not replaced: nine pieces close up to abcdefgh.pdf
        // without underscores.
        QTest::newRow("reserved characters") << "a:b*c?d\"e<f>g|h.pdf" << "abcdefgh.pdf";
        // Nothing follows the last slash, so the fallback name is used, as it is for empty input.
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
            // The inner scope closes the file, which flushes the old contents before the save
            // under test opens the same path.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // These 28 bytes are longer than the 6 that replace them. A save that did not truncate
            // would leave 22 old bytes at the end, and the final comparison would fail.
            old.write("old contents that are longer");
        }
        FakeFileDialogs dialogs;
        dialogs.savePath = path;
        const auto result = runTask(saveDownloadedBytes(dialogs, nullptr, QByteArray("%PDF-1"), QStringLiteral("../doc.pdf")));
        QVERIFY(result.ok());
        QVERIFY(*result.value);
        QCOMPARE(dialogs.saveRequests.size(), 1);
        QCOMPARE(dialogs.saveRequests[0].title, QStringLiteral("Save verification document"));
        // The name given was ../doc.pdf, so the helper cleans it before the dialog sees it.
        QCOMPARE(dialogs.saveRequests[0].suggestedName, QStringLiteral("doc.pdf"));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("%PDF-1"));
    }

    void cancellingTheDialogWritesNothing() {
        QTemporaryDir dir;
        FakeFileDialogs dialogs;
        // With no savePath set, the fake dialog answers as if the user had cancelled.
        const auto result = runTask(saveDownloadedBytes(dialogs, nullptr, QByteArray("x"), QStringLiteral("a.pdf")));
        QVERIFY(result.ok());
        QVERIFY(!*result.value);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void aFailedWriteIsReportedNotSwallowed() {
        FakeFileDialogs dialogs;
        // The parent folders do not exist, so the file cannot be opened for writing.
        dialogs.savePath = QStringLiteral("/nonexistent-folder/for/sure/a.pdf");
        const auto result = runTask(saveDownloadedBytes(dialogs, nullptr, QByteArray("x"), QStringLiteral("a.pdf")));
        QVERIFY(!result.ok());
        QVERIFY(errorText(result.error).startsWith(QStringLiteral("Exception: Could not save the file")));
    }

    // Both helpers finish only once the dialog is answered, and say what came of it: written,
    // cancelled (nothing written), or a write that failed (thrown, never reported as saved).
    void downloadHelpersReportTheOutcomeOfTheDialog_data() {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("answer");  // "file", "cancel" or "unwritable"
        QTest::addColumn<QString>("title");
        // Two helpers times three answers give six rows, named like "pdf, cancel".
        for (const bool pdf : {true, false}) {
            const char* kind = pdf ? "pdf" : "file";
            const QString title = pdf ? QStringLiteral("Save PDF Document") : QStringLiteral("Save File");
            for (const char* answer : {"file", "cancel", "unwritable"}) {
                QTest::addRow("%s, %s", kind, answer) << pdf << QString::fromLatin1(answer) << title;
            }
        }
    }
    void downloadHelpersReportTheOutcomeOfTheDialog() {
        QFETCH(bool, pdf);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QTemporaryDir dir;
        FakeFileDialogs dialogs;
        const QString path = dir.filePath(QStringLiteral("Bill_1.pdf"));
        // For "cancel" neither condition holds and savePath stays unset.
        if (answer == QLatin1String("file")) dialogs.savePath = path;
        if (answer == QLatin1String("unwritable")) dialogs.savePath = dir.filePath(QStringLiteral("missing/folder/Bill_1.pdf"));
        // Holds the dialog open so that the state before the user's answer can be examined. It
        // must be set before the helper is called.
        dialogs.holdSave = true;
        // A QCoro task starts running at the call, not when awaited, so the dialog request is
        // already recorded on the next line.
        auto task = pdf ? downloadPdfBytes(dialogs, nullptr, QByteArray("%PDF"), QStringLiteral("../Bill_1.pdf"))
                        : downloadFileBytes(dialogs, nullptr, QByteArray("%PDF"), QStringLiteral("../Bill_1.pdf"));
        QCOMPARE(dialogs.saveRequests.size(), 1);
        QCOMPARE(dialogs.saveRequests[0].title, title);
        QCOMPARE(dialogs.saveRequests[0].suggestedName, QStringLiteral("Bill_1.pdf"));
        // The dialog is still open: nothing is written yet, and the helper has not finished.
        QTest::qWait(30);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!task.isReady());
        // Releasing the hold lets the dialog answer, and runTask then waits for the helper to
        // finish.
        dialogs.holdSave = false;
        const auto result = runTask(std::move(task));
        if (answer == QLatin1String("unwritable")) {
            QVERIFY(!result.ok());
            QVERIFY(errorText(result.error).startsWith(QStringLiteral("Exception: Could not save the file")));
            // A failed save has no value to read, so the checks below are left to the other two
            // answers.
            return;
        }
        QVERIFY(result.ok());
        QCOMPARE(*result.value, answer == QLatin1String("file"));
        QCOMPARE(QFile::exists(path), answer == QLatin1String("file"));
        // On a cancel the folder must hold nothing at all, which also rules out a leftover file
        // under another name.
        QCOMPARE(QDir(dir.path()).isEmpty(), answer != QLatin1String("file"));
    }

    void onlyWebLinksAreOpened_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/invoice.pdf" << true;
        QTest::newRow("http") << "http://example.org/a" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.org/a" << true;
        QTest::newRow("empty") << "" << false;
        // Text that does not parse as a link is refused like a wrong scheme, without an error.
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
        // The count shows that a refused link never reached the launcher. The return value alone
        // could not tell that apart from a launcher that declined it.
        QCOMPARE(launcher.opened.size(), opened ? 1 : 0);
    }

    void aLinkTheDesktopRefusesIsReportedAsNotOpened() {
        FakeUrlLauncher launcher;
        // The link passes the scheme check here, so the false result has to come from the
        // launcher's own answer.
        launcher.accept = false;
        QVERIFY(!openUrlInNewTab(launcher, QStringLiteral("https://example.org")));
    }
};

QTEST_MAIN(PdfDownloadIoTest)
#include "pdf_download_io_test.moc"
