#pragma once

// The medicine store of the local platform: one catalogue for every patient (its stock falls as
// orders are paid) and each account's wishlist.

#include "core/json/json_util.h"
#include "support/store_fixtures.h"

#include <QHash>
#include <QStringList>

struct StoreWorld {
    Json products = fixtures::storeMedicines();
    QHash<QString, QStringList> wishlists;   // by account id

    Json* product(const QString& id) {
        for (Json& p : products)
            if (json::str(p, "id") == id) return &p;
        return nullptr;
    }
    QStringList& wishlistOf(const QString& accountId, bool fixturePatient) {
        auto it = wishlists.find(accountId);
        if (it == wishlists.end()) it = wishlists.insert(accountId, fixturePatient ? fixtures::storeWishlistIds() : QStringList());
        return *it;
    }
};
