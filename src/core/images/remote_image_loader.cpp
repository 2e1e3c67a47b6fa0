/*
 * Fetches pictures over HTTP, keeps their bytes on disk and paints them in a widget. A view's
 * setSource starts a coroutine that asks the loader; the loader tries the disk cache, then the
 * network, and decodes both through the same function and caps. Failures come back as an empty
 * optional, and the view then goes on painting its fallback. Both objects may be destroyed while a
 * request is pending, so the coroutines hold QPointers and test them after each wait.
 */
#include "core/images/remote_image_loader.h"

#include "core/api/http_transport.h"
#include "core/app/async.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <coroutine>

namespace {

// Lets a coroutine wait for a reply: one already finished continues without suspending, otherwise
// the reply's callback resumes it. It holds a reference, so the reply must outlive the wait.
struct Finished {
    HttpReply& reply;
    bool await_ready() const noexcept { return reply.isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) const { reply.onFinished([waiting] { waiting.resume(); }); }
    void await_resume() const noexcept {}
};

}  // namespace

RemoteImageLoader::RemoteImageLoader(QString cacheFolder, QObject* parent) : QObject(parent), cacheFolder_(std::move(cacheFolder)) {}

RemoteImageLoader::~RemoteImageLoader() {
    // Wakes every load still waiting, as cancelled, before the pool goes.
    if (pool_) pool_->abortAll();
}

bool RemoteImageLoader::isFetchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString RemoteImageLoader::cachePath(const QUrl& url) const {
    if (cacheFolder_.isEmpty()) return {};
    // The hash gives a fixed-length name without separators, whatever the address contains. The
    // wanted size is not part of it, so one cached file serves views of different sizes.
    const QByteArray key = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return QDir(cacheFolder_).filePath(QString::fromLatin1(key));
}

void RemoteImageLoader::keep(const QUrl& url, const QByteArray& bytes) {
    const QString path = cachePath(url);
    if (path.isEmpty() || !QDir().mkpath(cacheFolder_)) return;
    // QSaveFile puts the file in place only on commit, so a failed write leaves no half picture
    // under this name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return;
    // The oldest pictures go first once the cache outgrows its share of the disk.
    QFileInfoList files = QDir(cacheFolder_).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& f : files) total += f.size();
    for (const QFileInfo& f : files) {
        if (total <= kCacheBytes) break;
        // The picture just stored is spared. With 22 MiB held and the oldest files at 1.5 and 1
        // MiB, both go and the loop stops at 19.5 MiB. Age is the file's modification time, so
        // reading a picture does not renew it.
        if (f.filePath() == path) continue;
        total -= f.size();
        QFile::remove(f.filePath());
    }
}

std::optional<QImage> RemoteImageLoader::decode(const QByteArray& bytes, QSize fitInto) {
    if (bytes.isEmpty() || bytes.size() > kMaxBytes) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The size is asked for before any pixels are decoded, so an oversized picture is refused
    // early; a format that cannot tell its size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) return std::nullopt;
    // Shrinks but does not enlarge: 4000x3000 into 400x400 reads as 400x300, while 100x80 stays as
    // it is. The default QSize() is invalid and means full size.
    if (fitInto.isValid() && (size.width() > fitInto.width() || size.height() > fitInto.height())) {
        reader.setScaledSize(size.scaled(fitInto, Qt::KeepAspectRatio));
    }
    // QImageReader refuses on its own what would exceed QImageReader::allocationLimit().
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

QCoro::Task<std::optional<QByteArray>> RemoteImageLoader::fetch(QUrl url) {
    if (!pool_) {
        try {
            pool_ = HttpTransport::newPool(this);
        } catch (...) {
            // pool_ stays null here, so the next fetch tries again to make the pool.
            co_return std::nullopt;
        }
    }
    HttpRequest request{"GET", url, {{"Accept", "image/*"}}, std::nullopt, false, kTimeout};
    QPointer<RemoteImageLoader> self(this);
    const std::unique_ptr<HttpReply> reply = pool_->send(request);
    co_await Finished{*reply};
    if (!self) co_return std::nullopt;
    const int status = reply->httpStatus();
    // A redirect answer (3xx) counts as a failure here as well.
    if (reply->error() != 0 || status < 200 || status > 299) co_return std::nullopt;
    QByteArray bytes = reply->readAll();
    if (bytes.size() > kMaxBytes) co_return std::nullopt;
    co_return bytes;
}

QCoro::Task<std::optional<QImage>> RemoteImageLoader::load(QString address, QSize fitInto) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isFetchable(url)) co_return std::nullopt;
    const QString cached = cachePath(url);
    if (!cached.isEmpty()) {
        QFile file(cached);
        // A cached file that is too large or does not decode falls through to a new fetch, whose
        // result replaces it.
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxBytes) {
            if (auto image = decode(file.readAll(), fitInto)) co_return image;
        }
    }
    QPointer<RemoteImageLoader> self(this);
    const std::optional<QByteArray> bytes = co_await fetch(url);
    if (!self || !bytes) co_return std::nullopt;
    auto image = decode(*bytes, fitInto);
    if (image) keep(url, *bytes);  // only pictures take room in the cache
    co_return image;
}

RemoteImageView::RemoteImageView(RemoteImageLoader& loader, Fallback fallback, QWidget* parent)
    : QWidget(parent), loader_(&loader), fallback_(std::move(fallback)) {}

void RemoteImageView::setSource(const QString& address) {
    // Setting the same address again does nothing, even after a failed load.
    if (address == source_) return;
    source_ = address;
    image_ = QImage();
    const quint64 seq = ++seq_;
    update();
    fireAndForget(run(address, seq));
}

QCoro::Task<void> RemoteImageView::run(QString address, quint64 seq) {
    QPointer<RemoteImageView> self(this);
    if (!loader_) co_return;
    // Asks for twice the widget's size in device pixels: 100x80 at ratio 1.5 gives 300x240. A
    // widget without a size yet gets the picture unscaled.
    const QSize fit = size().isEmpty() ? QSize() : size() * devicePixelRatioF() * 2;
    const std::optional<QImage> image = co_await loader_->load(address, fit);
    // If A is set and then B, A's result arrives with seq 1 while seq_ is 2; it is dropped and no
    // finished signal is sent for it.
    if (!self || seq != seq_) co_return;  // another address was set meanwhile
    if (image) image_ = *image;
    update();
    // Emitted last, so that no member is touched after a slot that may delete the view.
    Q_EMIT finished(image.has_value());
}

void RemoteImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.setClipPath(clip);
    }
    if (image_.isNull()) {
        if (fallback_) fallback_(p, rect());
        return;
    }
    // Cover the widget, cut from the middle, unless the whole picture is asked for.
    const QSize scaled = image_.size().scaled(size(), fitWhole_ ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    // A 200x100 picture in a 100x100 widget keeps its size when covering and starts at x = -50,
    // losing 50 on each side; shown whole it becomes 100x50 and starts at y = 25.
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.drawImage(target, image_);
}
