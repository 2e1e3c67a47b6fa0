#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ApiClient;
class ServiceRegistry;
class QWidget;

// The medicine store's requests, one method each. Every id goes into its path as one encoded
// segment.
class StoreRepository {
public:
    explicit StoreRepository(ApiClient& api) : api_(api) {}
    explicit StoreRepository(ServiceRegistry& services);

    // The API's address, which product links and payment sessions are made against.
    QString baseUrl() const;

    // GET "/store/categories": the category names (a reply that is no list fails).
    QCoro::Task<QStringList> categories();
    // GET "/store/medicines?q=…[&category=…]&sort=…": the whole catalogue, read on the long-list road.
    QCoro::Task<std::vector<Json>> medicines(QString query, std::optional<QString> category, QString sort);
    // GET "/store/medicines/{id}": the reply as it came (the caller checks that it is an object).
    QCoro::Task<Json> medicine(QString id);
    // GET "/store/wishlist": an object with "ids" and "items" (a reply that is no object fails).
    QCoro::Task<Json> wishlist();
    QCoro::Task<void> addToWishlist(QString id);
    QCoro::Task<void> removeFromWishlist(QString id);
    // GET "/store/medicines/{id}/delivery-estimate?pincode=…": an object.
    QCoro::Task<Json> deliveryEstimate(QString id, QString pincode);

    // The checkout and the address editor.
    // GET "/online/patient/addresses": a list of address objects (anything else fails).
    QCoro::Task<std::vector<Json>> addresses();
    // POST "/online/patient/addresses" for a new address, PUT ".../{id}" for an edited one.
    QCoro::Task<void> saveAddress(std::optional<QString> id, Json body);
    // POST ".../{id}/default" without a body; DELETE ".../{id}".
    QCoro::Task<void> makeDefaultAddress(QString id);
    QCoro::Task<void> deleteAddress(QString id);
    // GET ".../map-autocomplete?q=…" (form-encoded): the "suggestions" that are objects.
    QCoro::Task<std::vector<Json>> mapSuggestions(QString query);
    // GET ".../map-place/{placeId}": an object.
    QCoro::Task<Json> mapPlace(QString placeId);
    // GET "/rewards/wallet": the reply as it came.
    QCoro::Task<Json> wallet();
    // GET "/store/vouchers": the reply as it came.
    QCoro::Task<Json> vouchers();
    // POST "/store/checkout/quote": an object.
    QCoro::Task<Json> quote(Json body);
    // POST "/store/orders": an object.
    QCoro::Task<Json> placeOrder(Json body);

    // The orders and their bills.
    // GET "/store/orders": the patient's orders (a reply that is no list of objects fails).
    QCoro::Task<std::vector<Json>> orders();
    // GET "/store/orders/{id}": one order (a reply that is no object fails).
    QCoro::Task<Json> order(QString id);
    static QString orderPath(const QString& id);
    // GET "/store/orders/{id}/bill" as bytes, saved where the user chooses in the save dialog that
    // proposes `suggestedName` (made safe): true once written, false when the dialog was cancelled.
    QCoro::Task<bool> saveBill(QWidget* parent, ServiceRegistry& services, QString id, QString suggestedName);

private:
    ApiClient& api_;
};
