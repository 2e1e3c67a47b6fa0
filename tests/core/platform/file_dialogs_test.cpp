// The desktop's file dialogs start in the user's own folders, not in the folder the program was
// started from.

#include "core/platform/platform_services.h"

#include "core/app/async.h"
#include "support/async_test.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {

QFileDialog* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // A home of our own, without a user-dirs file: the standard folders lie directly in it.
        qputenv("HOME", home_.path().toUtf8());
        // Set as well, because an inherited value could still lead to the real user's user-dirs
        // file.
        qputenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/.config")).toUtf8());
        // The current folder is moved away from the home, so a dialog that fell back on it would
        // not match either row.
        QDir::setCurrent(QDir::tempPath());
    }

    void theSaveDialogStartsInTheDownloadsFolder_data() {
        QTest::addColumn<bool>("downloadsExists");
        QTest::addColumn<QString>("folder");
        QTest::newRow("with a Downloads folder") << true << QStringLiteral("/Downloads");
        QTest::newRow("without one") << false << QString();
    }
    void theSaveDialogStartsInTheDownloadsFolder() {
        QFETCH(bool, downloadsExists);
        QFETCH(QString, folder);
        QDir home(home_.path());
        // Both rows share home_, so the second has to remove the folder the first one made. rmdir
        // removes only an empty folder.
        if (downloadsExists) QVERIFY(home.mkpath(QStringLiteral("Downloads")));
        else home.rmdir(QStringLiteral("Downloads"));

        DesktopFileDialogs dialogs;
        QWidget parent;
        // Starts with a value, so the empty result checked at the end must have been written by
        // the coroutine.
        std::optional<QString> chosen = QStringLiteral("unset");
        bool done = false;
        // The lambda is a temporary that is gone after this statement. Everything is passed as
        // arguments, which are kept in the coroutine frame, where captures would dangle.
        fireAndForget([](DesktopFileDialogs& d, QWidget* p, std::optional<QString>* out, bool* finished) -> QCoro::Task<void> {
            *out = co_await d.chooseSavePath(p, QStringLiteral("Save PDF Document"), QStringLiteral("SalesReport_daily.pdf"));
            *finished = true;
        }(dialogs, &parent, &chosen, &done));
        QFileDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = openDialog()) != nullptr; }));
        // Both sides are made canonical, so a temporary folder reached through a symlink still
        // compares equal.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(home_.path() + folder).canonicalPath());
        dialog->reject();
        QVERIFY(waitUntil([&] { return done; }));
        QVERIFY(!chosen.has_value());
    }

private:
    QTemporaryDir home_;
};

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
