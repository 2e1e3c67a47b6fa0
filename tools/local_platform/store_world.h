#pragma once

// The medicine store of the local platform: one catalogue for every patient (its stock falls as
// orders are paid), each account's wishlist and every order of the store. The patients' pages
// and the store administrators' console read and write these same records.

#include "payment_ledger.h"

#include "core/json/json_util.h"
#include "support/fixtures.h"
#include "support/store_fixtures.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <vector>

struct StoreWorld {
    Json products = fixtures::storeMedicines();
    QHash<QString, QStringList> wishlists;   // by account id
    // Every order of the store, oldest first, each with its "account_id": the fixture patient's
    // orders in every status, then those placed through the checkout, whose "payment_order_id"
    // ties each to the ledger.
    std::vector<Json> orders = seededOrders();
    int nextOrder = 1;

    static std::vector<Json> seededOrders() {
        std::vector<Json> out;
        const Json seeded = fixtures::storeOrders();
        for (auto it = seeded.rbegin(); it != seeded.rend(); ++it) {
            Json order = *it;
            order["account_id"] = json::at(fixtures::patient(), "id");
            out.push_back(std::move(order));
        }
        return out;
    }

    // The account's orders, newest first, as pointers into `orders`.
    std::vector<Json*> ordersOf(const QString& accountId) {
        std::vector<Json*> out;
        for (auto it = orders.rbegin(); it != orders.rend(); ++it)
            if (json::str(*it, "account_id") == accountId) out.push_back(&*it);
        return out;
    }
    Json* order(const QString& id) {
        for (Json& o : orders)
            if (json::text(json::at(o, "id")) == id) return &o;
        return nullptr;
    }

    Json* product(const QString& id) {
        for (Json& p : products)
            if (json::str(p, "id") == id) return &p;
        return nullptr;
    }
    // A product the administrators made inactive stays in their catalogue but is no longer sold:
    // patients neither find it nor add or buy it. Only an explicit false is inactive.
    static bool onSale(const Json& product) {
        const Json& active = json::at(product, "is_active");
        return !(active.is_boolean() && !active.get<bool>());
    }
    Json* productForSale(const QString& id) {
        Json* p = product(id);
        return p && onSale(*p) ? p : nullptr;
    }
    Json productsForSale() const {
        Json list = Json::array();
        for (const Json& p : products)
            if (onSale(p)) list.push_back(p);
        return list;
    }

    QStringList& wishlistOf(const QString& accountId, bool fixturePatient) {
        auto it = wishlists.find(accountId);
        if (it == wishlists.end()) it = wishlists.insert(accountId, fixturePatient ? fixtures::storeWishlistIds() : QStringList());
        return *it;
    }

    // Now as the orders show it, in India Standard Time: "19 Dec 2026, 6:11 PM".
    static QString timeText() {
        return QLocale(QLocale::English).toString(QDateTime::currentDateTimeUtc().addSecs(19800), QString::fromLatin1(kTimeFormat));
    }
    // The same moment as an ISO 8601 text, as the administrators' console reads "created_at".
    static QString isoTime(const QString& text) {
        const QDateTime at = QLocale(QLocale::English).toDateTime(text, QString::fromLatin1(kTimeFormat));
        return at.isValid() ? at.toString(Qt::ISODate) : text;
    }
    static constexpr const char* kTimeFormat = "d MMM yyyy, h:mm AP";

    // An order waiting for its payment follows the ledger: paid once the gateway payment was
    // verified (the stock falls then), failed once a failure was reported and nothing was paid.
    void settle(PaymentLedger& ledger, Json& order) {
        const QString status = json::str(order, "status");
        if (status != QLatin1String("pending_payment") && status != QLatin1String("payment_failed")) return;
        const QString paymentOrder = json::str(order, "payment_order_id");
        if (paymentOrder.isEmpty()) return;
        const PaymentLedger::Order* payment = ledger.find(paymentOrder);
        if (payment && payment->paid) {
            order["status"] = "paid";
            order["payment_status"] = "paid";
            order["status_updated_at"] = json::toStd(timeText());
            for (const Json& line : json::at(order, "items")) {
                if (Json* p = product(json::text(json::at(line, "medicine_id")))) {
                    const qint64 left = std::max<qint64>(0, json::integer(*p, "stock_qty") - json::integer(line, "quantity"));
                    (*p)["stock_qty"] = left;
                    (*p)["in_stock"] = left > 0;
                }
            }
        } else if (payment && !payment->failures.isEmpty() && status == QLatin1String("pending_payment")) {
            order["status"] = "payment_failed";
            order["payment_status"] = "failed";
        }
    }
    void settleAll(PaymentLedger& ledger) {
        for (Json& o : orders) settle(ledger, o);
    }
};
