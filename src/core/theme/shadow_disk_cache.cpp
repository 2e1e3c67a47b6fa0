/*
 * Saves one-byte-a-pixel masks as small files named by a hash of their key, and reads them back
 * only if header and length agree. The folder lives in process-wide state that use() or
 * useFolder() sets; until then load() and store() return at once. store() prepares the folder on
 * first need, while load() only looks for the file. The caller makes the mask itself when load()
 * returns nothing.
 */
#include "core/theme/shadow_disk_cache.h"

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

// A file is the magic, the width and the height (little-endian), then the rows without padding.
constexpr std::array<char, 4> kMagic{'V', 'S', 'H', '1'};
constexpr qsizetype kHeader = 12;
// Shadows are drawn from small masks; anything larger than this is not one of ours.
constexpr int kLargestSide = 4096;

// root is filled only by use(); when it is empty, _prepareFolder() leaves sibling folders alone.
// folderReady limits the creation and clean-up to one success per chosen folder.
struct State {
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
    // The digest is plain hex, so characters in the key that a file name cannot hold do no harm.
    const QByteArray name = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return _state().folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".a8");
}

// Creates this build's folder and removes those of other builds beside it.
bool _prepareFolder()
{
    State& state = _state();
    if (state.folderReady) return true;
    if (!QDir().mkpath(state.folder)) return false;
    if (!state.root.isEmpty()) {
        const QString own = QFileInfo(state.folder).fileName();
        const QDir root(state.root);
        for (const QString& other : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // Everything below root that is a folder with another name goes, so root must hold
            // nothing but these caches.
            if (other != own) QDir(root.filePath(other)).removeRecursively();
        }
    }
    state.folderReady = true;
    return true;
}

} // namespace

namespace ShadowDiskCache {

void use(const QString& root)
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // A rebuilt or replaced program changes its size or time and thereby the stamp, which leaves
    // the old masks unread.
    const QByteArray build = QByteArray::number(program.size()) + '/' +
                             QByteArray::number(program.lastModified().toMSecsSinceEpoch()) + '/' + qVersion();
    const QByteArray stamp = QCryptographicHash::hash(build, QCryptographicHash::Sha1).toHex().left(16);
    useFolder(QDir(root).filePath(QString::fromLatin1(stamp)));
    // Set last, because useFolder() resets root to empty.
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
    const auto width = qFromLittleEndian<qint32>(bytes.constData() + 4);
    const auto height = qFromLittleEndian<qint32>(bytes.constData() + 8);
    // Checked before the size is computed and the image allocated, so a damaged header cannot ask
    // for a huge picture.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return std::nullopt;
    // Rows are stored unpadded: a 10 x 6 mask must be 12 + 60 = 72 bytes.
    if (bytes.size() != kHeader + qsizetype(width) * height) return std::nullopt;
    QImage image(width, height, QImage::Format_Alpha8);
    if (image.isNull()) return std::nullopt;
    for (int y = 0; y < height; ++y) {
        // scanLine() finds each row in the image, whose lines may be longer than width through
        // 4-byte alignment.
        std::memcpy(image.scanLine(y), bytes.constData() + kHeader + qsizetype(y) * width, size_t(width));
    }
    return image;
}

void store(const QString& key, const QImage& coverage)
{
    // Other formats are dropped silently, as the header has no field to tell them apart.
    if (_state().folder.isEmpty() || coverage.isNull() || coverage.format() != QImage::Format_Alpha8) return;
    if (coverage.width() > kLargestSide || coverage.height() > kLargestSide) return;
    if (!_prepareFolder()) return;
    QByteArray bytes(kHeader + qsizetype(coverage.width()) * coverage.height(), Qt::Uninitialized);
    std::copy(kMagic.begin(), kMagic.end(), bytes.data());
    qToLittleEndian<qint32>(coverage.width(), bytes.data() + 4);
    qToLittleEndian<qint32>(coverage.height(), bytes.data() + 8);
    for (int y = 0; y < coverage.height(); ++y) {
        std::memcpy(bytes.data() + kHeader + qsizetype(y) * coverage.width(), coverage.constScanLine(y),
                    size_t(coverage.width()));
    }
    // Written aside and renamed into place: another run never reads half a file.
    QSaveFile file(_fileFor(key));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(bytes);
    // The file appears under its final name only here; if writing failed, nothing is replaced.
    file.commit();
}

} // namespace ShadowDiskCache
