#include "core/api/http_transport.h"

#include "core/api/api_errors.h"
#include "core/app/module_files.h"

#include <QFileInfo>
#include <QLibrary>
#include <QNetworkReply>

namespace HttpTransport {

namespace {

using NewPool = HttpPool* (*)(QObject*);

QString& chosenFile() {
    static QString path;
    return path;
}

// Beside the program first, then in an installation's library folder, then where this build wrote it.
QStringList modulePaths() {
    if (!chosenFile().isEmpty()) return {chosenFile()};
    return ModuleFiles::candidates(QStringLiteral(VELMORA_NETWORK_MODULE));
}

// Loaded once and never unloaded; a failed load is tried again at the next request.
NewPool loaded = nullptr;

NewPool entryPoint() {
    if (loaded) return loaded;
    for (const QString& path : modulePaths()) {
        if (!QFileInfo::exists(path)) continue;
        QLibrary module(path);
        if (!module.load()) {
            qWarning("network module %s: %s", qPrintable(path), qPrintable(module.errorString()));
            continue;
        }
        loaded = reinterpret_cast<NewPool>(module.resolve(kEntryPoint));
        if (loaded) break;
    }
    return loaded;
}

}  // namespace

void useModuleFile(const QString& path) {
    chosenFile() = path;
    loaded = nullptr;
}

HttpPool* newPool(QObject* parent) {
    const NewPool make = entryPoint();
    HttpPool* pool = make ? make(parent) : nullptr;
    if (!pool) {
        throw NetworkError(QStringLiteral("Velmora's network component could not be loaded. Please reinstall the application."),
                           QNetworkReply::UnknownNetworkError, false, true);
    }
    return pool;
}

}  // namespace HttpTransport
