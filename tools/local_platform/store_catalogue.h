// The uploaded product photos of the medicine store on the local platform. The products and the
// orders are the patients' store's (StoreWorld): what the store administrators add, edit, delete
// or dispatch is what the patients' store sells and shows.

#pragma once

#include "local_platform.h"

#include <QHash>

struct StoreCatalogue {
    QHash<QString, QList<QByteArray>> photos;  // product id -> uploaded photo bytes
};
