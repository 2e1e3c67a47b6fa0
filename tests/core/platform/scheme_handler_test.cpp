// Whether the desktop has an application for a link scheme: the launcher asks xdg-mime (here a
// script of the test's own, first on PATH) without a shell, and every answer but a named
// application, including a tool that hangs or is missing, means none.

#include "core/platform/platform_services.h"
#include "support/async_test.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The tests share one folder and one PATH, so each one writes or removes the fake tool before
// asking.
class SchemeHandlerTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QByteArray path_;

    // The script first records its arguments in "asked" beside itself, then runs the body.
    // Removing the earlier record last means that asked() speaks only of calls made after this
    // one.
    void writeTool(const QByteArray& body) {
        QFile tool(dir_.filePath(QStringLiteral("xdg-mime")));
        QVERIFY(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tool.write("#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/asked\"\n" + body + "\n");
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(dir_.filePath(QStringLiteral("asked")));
    }
    // Empty when the record doesn't exist, which is how a test sees that the tool was never
    // started.
    QByteArray asked() const {
        QFile file(dir_.filePath(QStringLiteral("asked")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
    bool ask(const QString& scheme) {
        DesktopUrlLauncher launcher;
        const auto result = runTask(launcher.hasSchemeHandler(scheme));
        return result.ok() && *result.value;
    }

private Q_SLOTS:
    // The folder is put in front of the old PATH rather than in its place, because the script
    // still needs dirname and sleep from the system.
    void initTestCase() {
        path_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + path_);
    }
    void cleanupTestCase() { qputenv("PATH", path_); }

    void answers_data() {
        QTest::addColumn<QByteArray>("tool");
        QTest::addColumn<bool>("handled");
        QTest::newRow("an application is named") << QByteArray("echo chat-app.desktop") << true;
        QTest::newRow("nothing is named") << QByteArray("exit 0") << false;
        // Output alone isn't enough: the tool prints a word but exits with 4, so the answer is no.
        QTest::newRow("the tool fails") << QByteArray("echo oops; exit 4") << false;
    }
    void answers() {
        QFETCH(QByteArray, tool);
        QFETCH(bool, handled);
        writeTool(tool);
        QCOMPARE(ask(QStringLiteral("whatsapp")), handled);
        QCOMPARE(asked(), QByteArray("query default x-scheme-handler/whatsapp"));
    }

    // Neither name can be a scheme, because of the space and semicolon in one and the slash in the
    // other. The missing record shows they are turned down before any process starts.
    void aNameThatIsNoSchemeIsNeverAsked() {
        writeTool("echo chat-app.desktop");
        QVERIFY(!ask(QStringLiteral("whatsapp; rm -rf x")));
        QVERIFY(!ask(QStringLiteral("../whatsapp")));
        QVERIFY(asked().isEmpty());
    }

    void aToolThatHangsIsGivenUp() {
        // With exec the sleep takes over the shell's process, so ending the tool leaves no child
        // running.
        writeTool("exec sleep 30");
        QVERIFY(!ask(QStringLiteral("whatsapp")));
    }

    void noToolMeansNoHandler() {
        QFile::remove(dir_.filePath(QStringLiteral("xdg-mime")));
        // PATH is cut down to the now empty folder, so an xdg-mime installed on the machine can't
        // answer instead.
        qputenv("PATH", QFile::encodeName(dir_.path()));
        QVERIFY(!ask(QStringLiteral("whatsapp")));
        qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + path_);
    }
};

QTEST_GUILESS_MAIN(SchemeHandlerTest)
#include "scheme_handler_test.moc"
