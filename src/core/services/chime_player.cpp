/*
 * Finds the chime module on disk, loads it on first request and makes players through its entry
 * point. The entry point's address is cached after the first success; a failed search is not
 * remembered, so the next request tries the candidate files again.
 */
#include "core/services/chime_player.h"

#include "core/app/module_files.h"

#include <QFileInfo>
#include <QLibrary>

namespace ChimeModule {

namespace {

using NewPlayer = ChimePlayer* (*)();

QString& chosenFile() {
    static QString path;
    return path;
}

QStringList modulePaths() {
    if (!chosenFile().isEmpty()) return {chosenFile()};
    const QString built = QStringLiteral(VELMORA_CHIME_MODULE);
    if (built.isEmpty()) return {};  // built without Qt Multimedia
    return ModuleFiles::candidates(built);
}

// Loaded once and never unloaded: the player's code and its Qt objects live in the module.
NewPlayer loaded = nullptr;

NewPlayer entryPoint() {
    if (loaded) return loaded;
    for (const QString& path : modulePaths()) {
        if (!QFileInfo::exists(path)) continue;
        // Destroying a QLibrary does not unload its file, so the resolved address outlives this
        // local object.
        QLibrary module(path);
        if (!module.load()) {
            qWarning("chime module %s: %s", qPrintable(path), qPrintable(module.errorString()));
            continue;
        }
        loaded = reinterpret_cast<NewPlayer>(module.resolve(kEntryPoint));
        if (loaded) break;
    }
    return loaded;
}

}  // namespace

std::unique_ptr<ChimePlayer> newPlayer() {
    const NewPlayer make = entryPoint();
    return std::unique_ptr<ChimePlayer>(make ? make() : nullptr);
}

// Clearing the cached address makes the next newPlayer() search again.
void useModuleFile(const QString& path) {
    chosenFile() = path;
    loaded = nullptr;
}

}  // namespace ChimeModule
