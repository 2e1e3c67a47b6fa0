/*
 * Hands out pictures from a bounded cache and loads the ones it lacks. On a miss picture() returns
 * null and starts fetch(), which later stores the image and signals arrived(), so the caller can
 * ask again. An address in pending_ or failed_ starts no second load.
 */
#include "features/patient_portal/store/product_pictures.h"

#include "core/app/async.h"
#include "core/images/remote_image_loader.h"

#include <QPointer>

ProductPictures::ProductPictures(RemoteImageLoader& loader, QObject* parent) : QObject(parent), loader_(loader) {
    images_.setMaxCost(kMemoryBytes);
}

// The cache owns the returned image and may drop it on a later insert, so the pointer should be
// used at once and not stored.
const QImage* ProductPictures::picture(const QString& address) {
    if (address.isEmpty()) return nullptr;
    if (const QImage* image = images_.object(address)) return image;
    if (!pending_.contains(address) && !failed_.contains(address)) fetch(address);
    return nullptr;
}

void ProductPictures::fetch(const QString& address) {
    pending_.insert(address);
    QPointer<ProductPictures> self(this);
    fireAndForget([](QPointer<ProductPictures> self, RemoteImageLoader* loader, QString address) -> QCoro::Task<void> {
        std::optional<QImage> image = co_await loader->load(address, kCardSize);
        if (!self) co_return;
        self->pending_.remove(address);
        if (!image || image->isNull()) {
            self->failed_.insert(address);
            co_return;
        }
        auto* kept = new QImage(std::move(*image));
        // The cost is the image's size in bytes, counted against kMemoryBytes. At 4 bytes a pixel,
        // 320 by 320 costs 409,600.
        self->images_.insert(address, kept, qMax<qsizetype>(1, kept->sizeInBytes()));
        Q_EMIT self->arrived(address);
    }(self, &loader_, address));
}
