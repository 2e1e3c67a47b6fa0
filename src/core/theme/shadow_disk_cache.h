#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Keeps the blurred coverages of box shadows (a byte a pixel) on disk between runs, so a start
// paints its shadows without blurring them again. It is off until a folder is given, and every
// failure to read or write is only a miss: the shadow is blurred as if nothing was kept.
namespace ShadowDiskCache {

// Keeps the shadows of this build of the program in a folder of `root` named after the build
// (the program file's size and time, and the Qt version that rasterizes the masks), so another
// build never reads them; the first shadow it keeps removes the folders of other builds.
void use(const QString& root);

// Keeps the shadows in exactly `folder`; an empty folder turns the cache off.
void useFolder(const QString& folder);

std::optional<QImage> load(const QString& key);
void store(const QString& key, const QImage& coverage);

} // namespace ShadowDiskCache
