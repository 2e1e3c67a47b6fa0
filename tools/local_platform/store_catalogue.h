// The medicine store's products and orders on the local platform: the store administrators keep
// them, and the patients' store (where it is served) sells the products and places the orders.

#pragma once

#include "local_platform.h"
#include "support/admin_fixtures.h"

#include <QHash>

struct StoreCatalogue {
    Json products = AdminFixtures::products();
    Json orders = AdminFixtures::orders();
    QHash<QString, QList<QByteArray>> photos;  // product id -> uploaded photo bytes
};
