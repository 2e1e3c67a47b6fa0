#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// Keeps pictures that the first frame renders and that only change with the program (the
// blurred coverage of box shadows, icons drawn from SVG) on disk between runs, so a start after
// the first reads them back instead of rendering them again. It is off until a folder is given,
// and every failure to read or write is only a miss: the picture is rendered as if nothing was
// kept. Pictures of one byte a pixel (Format_Alpha8) and premultiplied colour
// (Format_ARGB32_Premultiplied) are kept; others are not.
namespace RenderDiskCache {

// Keeps the pictures of this build of the program in a folder of `root` named after the build
// (the program file's size and time, and the Qt version that rasterizes them), so another build
// never reads them; the first picture it keeps removes the folders of other builds.
void use(const QString& root);

// Keeps the pictures in exactly `folder`; an empty folder turns the cache off.
void useFolder(const QString& folder);

std::optional<QImage> load(const QString& key);
void store(const QString& key, const QImage& picture);

// The kept picture of `key`, else what `make` renders, kept for the next run. Keys begin with the
// kind of picture ("shadow/…", "svg/…").
QImage loadOrMake(const QString& key, const std::function<QImage()>& make);

} // namespace RenderDiskCache
