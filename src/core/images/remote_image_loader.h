#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class HttpPool;

// Pictures from web addresses (doctor photos, product pictures). They are public files on other
// hosts, so the loader has its own connections through the HTTP seam and never sends the bearer
// header; only http and https are fetched, redirects are not followed. Fetched bytes are kept in a
// small disk cache. Decoding goes through QImageReader, within Qt's allocation limit, and refuses
// pictures larger than the caps below, so a hostile file cannot take the memory.
class RemoteImageLoader : public QObject {
    Q_OBJECT
public:
    // `cacheFolder` empty: no disk cache (tests, tools).
    explicit RemoteImageLoader(QString cacheFolder, QObject* parent = nullptr);
    ~RemoteImageLoader() override;

    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;           // one picture's file
    static constexpr int kMaxSide = 4096;                          // its width or height
    static constexpr qint64 kCacheBytes = 20 * 1024 * 1024;        // the whole disk cache
    static constexpr std::chrono::milliseconds kTimeout{20000};

    // Whether the loader would fetch this address at all.
    static bool isFetchable(const QUrl& url);

    // The picture, scaled down to fit `fitInto` when given; nothing when the address is refused,
    // the fetch fails or the bytes are not a picture within the caps. Never throws.
    QCoro::Task<std::optional<QImage>> load(QString address, QSize fitInto = {});
    // Decodes bytes as load() does.
    static std::optional<QImage> decode(const QByteArray& bytes, QSize fitInto = {});

    QString cacheFolder() const { return cacheFolder_; }

private:
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url);
    QString cachePath(const QUrl& url) const;
    void keep(const QUrl& url, const QByteArray& bytes);

    QString cacheFolder_;
    HttpPool* pool_ = nullptr;
};

// A picture from a web address with a fallback painted while it loads and when it fails (the
// initials of a doctor, a product's icon). Set the address with setSource.
class RemoteImageView : public QWidget {
    Q_OBJECT
public:
    using Fallback = std::function<void(QPainter&, const QRect&)>;
    RemoteImageView(RemoteImageLoader& loader, Fallback fallback, QWidget* parent = nullptr);

    void setSource(const QString& address);
    QString source() const { return source_; }
    bool hasImage() const { return !image_.isNull(); }
    void setCornerRadius(qreal radius) { radius_ = radius; update(); }
    // Shows the whole picture inside the widget instead of covering it (a product photo).
    void setFitWhole(bool whole) { fitWhole_ = whole; update(); }

Q_SIGNALS:
    void finished(bool loaded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> run(QString address, quint64 seq);

    QPointer<RemoteImageLoader> loader_;
    Fallback fallback_;
    QString source_;
    QImage image_;
    quint64 seq_ = 0;
    qreal radius_ = 0;
    bool fitWhole_ = false;
};
