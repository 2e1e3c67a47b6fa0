#pragma once

#include <QString>
#include <QStringList>

// Where a module of the program (a shared object loaded on first use) may be: beside the program,
// then in the library folder of an installation (../lib/velmora from the program's folder), then
// where this build wrote it. `builtPath` is the build's own path of the file.
namespace ModuleFiles {
QStringList candidates(const QString& builtPath);
}  // namespace ModuleFiles
