#pragma once

// The medicine store of the local platform: one catalogue for every patient (its stock falls as
// orders are paid), each account's wishlist and each account's orders.

#include "core/json/json_util.h"
#include "support/store_fixtures.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <vector>

struct StoreWorld {
    Json products = fixtures::storeMedicines();
    QHash<QString, QStringList> wishlists;   // by account id
    // Every account's orders, oldest first, each with its "account_id": the fixture patient's
    // orders in every status, then those placed through the checkout, whose "payment_order_id"
    // ties each to the ledger.
    std::vector<Json> orders;
    QSet<QString> seededAccounts;
    int nextOrder = 1;

    // The account's orders, newest first, as pointers into `orders`.
    std::vector<Json*> ordersOf(const QString& accountId, bool fixturePatient) {
        if (!seededAccounts.contains(accountId)) {
            seededAccounts.insert(accountId);
            if (fixturePatient) {
                const Json seeded = fixtures::storeOrders();
                std::vector<Json> mine;
                for (auto it = seeded.rbegin(); it != seeded.rend(); ++it) {
                    Json order = *it;
                    order["account_id"] = json::toStd(accountId);
                    mine.push_back(std::move(order));
                }
                orders.insert(orders.begin(), mine.begin(), mine.end());
            }
        }
        std::vector<Json*> out;
        for (auto it = orders.rbegin(); it != orders.rend(); ++it)
            if (json::str(*it, "account_id") == accountId) out.push_back(&*it);
        return out;
    }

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
