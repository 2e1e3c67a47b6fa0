#pragma once

#include <QString>

// The project's own files a test reads (bundled sounds, sources it scans) are found from the
// source tree's path as the build knew it, never from the build folder or the working directory,
// so a build folder anywhere runs the same tests.
QString sourceTreePath(const QString& relativePath);
