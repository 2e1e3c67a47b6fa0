#pragma once

// The medicine store of the local platform: one catalogue for every patient (its stock falls as
// orders are paid) and each account's wishlist.

#include "core/json/json_util.h"
#include "support/store_fixtures.h"

#include <QHash>
#include <QStringList>

#include <vector>

struct StoreWorld {
    Json products = fixtures::storeMedicines();
    QHash<QString, QStringList> wishlists;   // by account id
    // Orders placed through the checkout, newest last; "payment_order_id" ties each to the ledger.
    std::vector<Json> orders;
    int nextOrder = 1;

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
