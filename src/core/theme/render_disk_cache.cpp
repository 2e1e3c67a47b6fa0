/*
 * Maps a text key to one picture file under a folder held in process-wide state, and turns each
 * problem on the way into a miss. use() or useFolder() has to run first, since load() and store()
 * do nothing while the folder is empty. loadOrMake() ties the two together: it tries load(), and
 * on a miss calls the renderer and passes the result to store(). Reading never creates or removes
 * folders; the first store() that gets past its checks does that.
 */
#include "core/theme/render_disk_cache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A file is the magic, the bytes a pixel, the width and the height (little-endian 32-bit numbers),
// then the rows without padding.
constexpr std::array<char, 4> kMagic{'V', 'R', 'C', '1'};
constexpr qsizetype kHeader = 16;
// The pictures are shadow masks and icons; anything larger than this is not one of ours.
constexpr int kLargestSide = 4096;

// Zero marks a format that store() refuses. The other results also go into the header as the
// depth, from which load() picks the format again.
int _bytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Alpha8) return 1;
    if (format == QImage::Format_ARGB32_Premultiplied) return 4;
    return 0;
}

struct State {
    // Empty after useFolder(), which keeps _prepareFolder() from deleting the neighbours of a
    // folder the caller chose itself.
    QString root;
    QString folder;
    bool folderReady = false;
};

State& _state()
{
    static State state;
    return state;
}

QString _fileFor(const QString& key)
{
    // Hashing turns any key, slashes included, into a flat name of 40 hex digits.
    const QByteArray name = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return _state().folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".picture");
}

// Creates this build's folder and removes those of other builds beside it.
bool _prepareFolder()
{
    State& state = _state();
    if (state.folderReady) return true;
    // On failure folderReady stays false, so the next store() tries again.
    if (!QDir().mkpath(state.folder)) return false;
    if (!state.root.isEmpty()) {
        const QString own = QFileInfo(state.folder).fileName();
        const QDir root(state.root);
        for (const QString& other : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (other != own) QDir(root.filePath(other)).removeRecursively();
        }
    }
    state.folderReady = true;
    return true;
}

} // namespace

namespace RenderDiskCache {

void use(const QString& root)
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QByteArray build = QByteArray::number(program.size()) + '/' +
                             QByteArray::number(program.lastModified().toMSecsSinceEpoch()) + '/' + qVersion();
    // 16 hex digits keep 64 bits of the hash.
    const QByteArray stamp = QCryptographicHash::hash(build, QCryptographicHash::Sha1).toHex().left(16);
    useFolder(QDir(root).filePath(QString::fromLatin1(stamp)));
    // Must follow useFolder(), which replaces the whole state and would clear the root.
    _state().root = root;
}

void useFolder(const QString& folder)
{
    _state() = State{QString(), folder, false};
}

std::optional<QImage> load(const QString& key)
{
    if (_state().folder.isEmpty()) return std::nullopt;
    QFile file(_fileFor(key));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kHeader || !std::equal(kMagic.begin(), kMagic.end(), bytes.constData())) return std::nullopt;
    const auto depth = qFromLittleEndian<qint32>(bytes.constData() + 4);
    const auto width = qFromLittleEndian<qint32>(bytes.constData() + 8);
    const auto height = qFromLittleEndian<qint32>(bytes.constData() + 12);
    // Any depth but 1 gets the colour format for now; the check below rejects those other than 4.
    const QImage::Format format = depth == 1 ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied;
    if ((depth != 1 && depth != 4) || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        return std::nullopt;
    }
    const qsizetype row = qsizetype(width) * depth;
    // The size must match exactly, so a cut or overlong file is a miss: 10 x 5 at 4 bytes needs 16
    // + 40 * 5 = 216.
    if (bytes.size() != kHeader + row * height) return std::nullopt;
    QImage image(width, height, format);
    if (image.isNull()) return std::nullopt;
    // Copied by row because QImage aligns scan lines to 4 bytes: an Alpha8 row 5 wide takes 8 in
    // memory but 5 in the file.
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), bytes.constData() + kHeader + row * y, size_t(row));
    return image;
}

void store(const QString& key, const QImage& picture)
{
    const int depth = _bytesPerPixel(picture.format());
    if (_state().folder.isEmpty() || picture.isNull() || depth == 0) return;
    if (picture.width() > kLargestSide || picture.height() > kLargestSide) return;
    if (!_prepareFolder()) return;
    const qsizetype row = qsizetype(picture.width()) * depth;
    QByteArray bytes(kHeader + row * picture.height(), Qt::Uninitialized);
    std::copy(kMagic.begin(), kMagic.end(), bytes.data());
    qToLittleEndian<qint32>(depth, bytes.data() + 4);
    qToLittleEndian<qint32>(picture.width(), bytes.data() + 8);
    qToLittleEndian<qint32>(picture.height(), bytes.data() + 12);
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(bytes.data() + kHeader + row * y, picture.constScanLine(y), size_t(row));
    }
    // Written aside and renamed into place: another run never reads half a file.
    QSaveFile file(_fileFor(key));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(bytes);
    // After a failed write, commit() fails too and leaves an earlier file of this name as it was.
    file.commit();
}

QImage loadOrMake(const QString& key, const std::function<QImage()>& make)
{
    if (std::optional<QImage> kept = load(key)) return *std::move(kept);
    QImage made = make();
    // A null or unsupported picture is not stored but still returned, so its renderer runs again
    // at the next call.
    store(key, made);
    return made;
}

} // namespace RenderDiskCache
