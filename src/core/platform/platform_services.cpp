/*
 * Carries out what the program asks of the desktop: opening links and files, showing file dialogs,
 * using the clipboard, telling the day in India and scaling timer intervals. Links from outside go
 * through openWebLink, because openExternal checks nothing itself. The waits on the tool and the
 * dialogs are coroutines; each holds its object in a QPointer and looks at it again after
 * resuming, since it may be gone by then.
 */
#include "core/platform/platform_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>

bool UrlLauncher::isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool UrlLauncher::openWebLink(const QString& link) {
    // StrictMode makes a malformed link invalid instead of letting QUrl repair it into something
    // the sender did not write.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!isWebLink(url)) return false;
    return openExternal(url);
}

bool DesktopUrlLauncher::openExternal(const QUrl& url) { return QDesktopServices::openUrl(url); }

QCoro::Task<bool> UrlLauncher::hasSchemeHandler(QString) { co_return false; }

QCoro::Task<bool> DesktopUrlLauncher::hasSchemeHandler(QString scheme) {
    static const QRegularExpression kSchemeName(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    // Capitals fail the match: "whatsapp" passes and becomes "x-scheme-handler/whatsapp" below,
    // while "WhatsApp" gets false without a process being started.
    if (!kSchemeName.match(scheme).hasMatch()) co_return false;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) co_return false;
    QPointer<QProcess> process = new QProcess();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // A tool that cannot start emits no finished signal of its own; every wait must end.
    QObject::connect(process.data(), &QProcess::errorOccurred, process.data(), [p = process.data()](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) Q_EMIT p->finished(-1, QProcess::CrashExit);
    });
    // The process is the timer's context, so the timer lapses if the process is deleted first. A
    // killed tool finishes with CrashExit, which reads as no handler.
    QTimer::singleShot(2000, process.data(), [p = process.data()] { p->kill(); });
    process->start(tool, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    const auto [code, status] = co_await qCoro(process.data(), &QProcess::finished);
    if (!process) co_return false;
    // A clean exit is not enough: the tool may succeed and print nothing when no application is
    // registered.
    const bool found = status == QProcess::NormalExit && code == 0 &&
                       !QString::fromUtf8(process->readAllStandardOutput()).trimmed().isEmpty();
    process->deleteLater();
    co_return found;
}

bool DesktopLocalFileOpener::openLocalFile(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

namespace {
// Where a file dialog starts: the user's folder of that kind when it exists, else the home folder,
// never the folder the program happened to be started from.
QString startFolder(QStandardPaths::StandardLocation kind) {
    const QString folder = QStandardPaths::writableLocation(kind);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString nameFilterFor(const QStringList& extensions) {
    if (extensions.isEmpty()) return QStringLiteral("All files (*)");
    QStringList patterns;
    for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
    return QStringLiteral("Supported files (%1)").arg(patterns.join(QLatin1Char(' ')));
}
}  // namespace

QCoro::Task<QList<PickedFile>> DesktopFileDialogs::pickFiles(QWidget* parent, const QString& title,
                                                             const QStringList& extensions, bool multiple) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title);
    // The dialog must outlive its closing, because the chosen files are read from it after the
    // wait; deleteLater frees it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setDirectory(startFolder(QStandardPaths::DocumentsLocation));
    dialog->setNameFilter(nameFilterFor(extensions));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    QList<PickedFile> out;
    if (!dialog) co_return out;
    const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    for (const QString& path : chosen) {
        QFile file(path);
        // A file that cannot be opened is left out, so the list can be shorter than the selection,
        // or even empty.
        if (!file.open(QIODevice::ReadOnly)) continue;
        out.append(PickedFile{QFileInfo(path).fileName(), path, file.readAll()});
    }
    co_return out;
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::chooseSavePath(QWidget* parent, const QString& title,
                                                                       const QString& suggestedName) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("All files (*)"));
    dialog->setDirectory(startFolder(QStandardPaths::DownloadLocation));
    dialog->selectFile(suggestedName);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // A parent that is destroyed takes the dialog with it; the caller then gets the same answer as
    // for a cancel.
    if (!dialog) co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty()) co_return std::nullopt;
    co_return chosen.first();
}

void SystemClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString SystemClipboard::text() const { return QGuiApplication::clipboard()->text(); }

// Shifts the UTC time by 19800 seconds and reads the date: 18:29 UTC is 23:59 of the same day,
// 18:30 is 00:00 of the next.
QDate Clock::istDate(const QDateTime& utc) {
    return utc.toUTC().addSecs(5 * 3600 + 30 * 60).date();
}

QDate Clock::todayIst() const { return istDate(nowUtc()); }

// Cuts off the fraction and keeps at least 1 ms: 1000 ms at scale 0.0005 gives 0.5, then 0, then
// 1. A zero interval would make a repeating timer fire without pause.
std::chrono::milliseconds TimerIntervals::scaled(std::chrono::milliseconds interval) const {
    const auto ms = static_cast<long long>(static_cast<double>(interval.count()) * scale_);
    return std::chrono::milliseconds(std::max<long long>(1, ms));
}
