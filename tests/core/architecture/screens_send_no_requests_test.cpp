// Screens draw and call; their area's repository under data/ sends the requests. A screen, dialog,
// sheet or state object of src/features that names the API client (its header, a reference, a
// look-up in the registry, a call) fails here, with the file and line.

#include "support/source_tree.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Files of src/features outside a data/ folder: everything that is not a repository or a rule.
QStringList screenFiles() {
    const QString root = sourceTreePath(QStringLiteral("src/features"));
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative.split(QLatin1Char('/')).contains(QStringLiteral("data"))) continue;
        files << relative;
    }
    files.sort();
    return files;
}

// "file:line: text" for every line that names the client.
QStringList clientMentions(const QString& relative) {
    QFile file(sourceTreePath(QStringLiteral("src/features/") + relative));
    if (!file.open(QIODevice::ReadOnly)) return {relative + QStringLiteral(": cannot be read")};
    static const QRegularExpression kClient(QStringLiteral("\\bApiClient\\b|core/api/api_client\\.h"));
    QStringList found;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (kClient.match(text).hasMatch()) found << QStringLiteral("%1:%2: %3").arg(relative).arg(line).arg(text);
    }
    return found;
}

}  // namespace

class ScreensSendNoRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theScanSeesTheScreens() {
        // A scan of the wrong folder would find nothing and pass: it must see the known screens.
        const QStringList files = screenFiles();
        QVERIFY(files.contains(QStringLiteral("settings/presentation/settings_screen.cpp")));
        QVERIFY(files.contains(QStringLiteral("onboarding/registration_wizard.cpp")));
        QVERIFY(!files.contains(QStringLiteral("settings/data/clinic_profile_repository.cpp")));
        QVERIFY(files.size() > 100);
        // And the matcher finds the client where it belongs.
        QVERIFY(!clientMentions(QStringLiteral("settings/data/clinic_profile_repository.cpp")).isEmpty());
    }

    void noScreenNamesTheApiClient() {
        QStringList found;
        for (const QString& file : screenFiles()) found << clientMentions(file);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(ScreensSendNoRequestsTest)
#include "screens_send_no_requests_test.moc"
