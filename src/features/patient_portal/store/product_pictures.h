#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

class RemoteImageLoader;

// The store's product pictures, decoded once at card size and kept in memory within a bound, so
// scrolling a long grid never decodes again what it has shown. A picture that cannot be loaded is
// not asked for again in the run; its card keeps the medication symbol.
class ProductPictures : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMemoryBytes = 64 * 1024 * 1024;
    static constexpr QSize kCardSize{320, 320};

    ProductPictures(RemoteImageLoader& loader, QObject* parent = nullptr);

    // The picture when it is in memory; otherwise nothing, and its load starts (once).
    const QImage* picture(const QString& address);
    bool failed(const QString& address) const { return failed_.contains(address); }

Q_SIGNALS:
    void arrived(const QString& address);

private:
    void fetch(const QString& address);

    RemoteImageLoader& loader_;
    QCache<QString, QImage> images_;
    QSet<QString> pending_;
    QSet<QString> failed_;
};
