/*
 * Lists the paths to try in order, without checking that they exist.
 */
#include "core/app/module_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ModuleFiles {

QStringList candidates(const QString& builtPath) {
    QStringList paths;
    const QString name = QFileInfo(builtPath).fileName();
    // Without an application object the program's folder is unknown, so only builtPath remains.
    if (QCoreApplication::instance()) {
        const QDir programDir(QCoreApplication::applicationDirPath());
        paths << programDir.filePath(name);
        // From /opt/bin this gives /opt/lib/velmora/.
        paths << QDir::cleanPath(programDir.filePath(QStringLiteral("../lib/velmora/") + name));
    }
    paths << builtPath;
    return paths;
}

}  // namespace ModuleFiles
