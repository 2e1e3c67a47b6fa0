/*
 * Saves bytes already in memory to a path picked in a dialog, and hands links to the launcher.
 * Both download functions share one coroutine, which cleans the suggested name, awaits the dialog,
 * then writes. No chosen path gives false; a failed write throws PlainError.
 */
#include "core/utils/pdf_download_io.h"

#include "core/api/api_errors.h"
#include "core/platform/platform_services.h"

#include <QFile>
#include <QSaveFile>

QString safeSuggestedFileName(const QString& suggested) {
    QString name = suggested;
    // The later of either separator wins, so "a/b\c:d.pdf" ends up as "cd.pdf".
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    QString clean;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char(':') || c == QLatin1Char('*') ||
            c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char('|')) {
            continue;
        }
        clean.append(c);
    }
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.'))) clean.remove(0, 1);
    // A name such as ".." has nothing left by now.
    return clean.isEmpty() ? QStringLiteral("download") : clean;
}

void writeBytesToFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file
    // intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw PlainError(QStringLiteral("Could not save the file: ") + file.errorString());
    }
}

namespace {
// The bytes and strings are taken by value because they must outlive the suspension; dialogs is a
// reference, so the caller keeps it alive until the task ends.
QCoro::Task<bool> saveThroughDialog(FileDialogs& dialogs, QWidget* parent, QByteArray bytes, QString title,
                                    QString suggestedName) {
    const auto path = co_await dialogs.chooseSavePath(parent, title, safeSuggestedFileName(suggestedName));
    if (!path) co_return false;
    writeBytesToFile(*path, bytes);
    co_return true;
}
}  // namespace

QCoro::Task<bool> downloadPdfBytes(FileDialogs& dialogs, QWidget* parent, QByteArray bytes, QString suggestedName) {
    return saveThroughDialog(dialogs, parent, std::move(bytes), QStringLiteral("Save PDF Document"), std::move(suggestedName));
}

QCoro::Task<bool> downloadFileBytes(FileDialogs& dialogs, QWidget* parent, QByteArray bytes, QString suggestedName) {
    return saveThroughDialog(dialogs, parent, std::move(bytes), QStringLiteral("Save File"), std::move(suggestedName));
}

bool openUrlInNewTab(UrlLauncher& launcher, const QString& link) { return launcher.openWebLink(link); }
