// The medicine store's orders and uploaded product photos on the local platform. The products
// themselves are the patients' store's (StoreWorld): what the store administrators add, edit or
// delete is what the patients' store sells.

#pragma once

#include "local_platform.h"
#include "support/admin_fixtures.h"

#include <QHash>

struct StoreCatalogue {
    Json orders = AdminFixtures::orders();
    QHash<QString, QList<QByteArray>> photos;  // product id -> uploaded photo bytes
};
