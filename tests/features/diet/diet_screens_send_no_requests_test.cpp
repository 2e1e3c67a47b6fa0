// The diet page's screens and state objects hand every request to the area's repositories: no
// file under src/features/diet/presentation names the API client, includes it or takes it from
// the registry.

#include "support/source_tree.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class DietScreensSendNoRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noPresentationFileNamesTheApiClient() {
        const QString folder = sourceTreePath(QStringLiteral("src/features/diet/presentation"));
        QDirIterator files(folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        const QRegularExpression client(QStringLiteral("\\bApiClient\\b|core/api/api_client\\.h"));
        int scanned = 0;
        QStringList offenders;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            ++scanned;
            if (client.match(QString::fromUtf8(file.readAll())).hasMatch()) offenders << file.fileName();
        }
        QVERIFY2(scanned > 10, "the diet presentation sources were not found");
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(DietScreensSendNoRequestsTest)
#include "diet_screens_send_no_requests_test.moc"
