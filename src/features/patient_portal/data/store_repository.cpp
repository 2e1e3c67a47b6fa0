/*
 * Sends the medicine store's requests through the shared ApiClient, from the catalogue and
 * wishlist to addresses, checkout, orders and bills. Most paths are put together here, while the
 * catalogue, product, wishlist and delivery estimate paths come from StoreRecords. A reply of the
 * wrong shape throws where a check stands, and the product, wallet and voucher replies go out
 * unchecked. No reply is cached, so after a change the caller has to ask again to see the new
 * state. The client is held by reference and must outlive the running tasks.
 */
#include "features/patient_portal/data/store_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/platform/protected_file_opener.h"
#include "features/patient_portal/store/store_records.h"

StoreRepository::StoreRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QString StoreRepository::baseUrl() const { return api_.baseUrl(); }

QCoro::Task<QStringList> StoreRepository::categories() {
    const Json reply = co_await api_.get(QStringLiteral("/store/categories"));
    // The names are plain texts, so the list-of-maps check used elsewhere would not fit; the array
    // test is made by hand before textList reads them.
    if (!reply.is_array()) throw FormatError(QStringLiteral("The store's categories are not a list."));
    co_return json::textList(reply);
}

QCoro::Task<std::vector<Json>> StoreRepository::medicines(QString query, std::optional<QString> category, QString sort) {
    // Asks for the reply as raw bytes and passes them to the check as they are, so no Json value
    // of the whole catalogue is built in this method.
    const QByteArray bytes = co_await api_.getJsonBytes(StoreRecords::cataloguePath(query, category, sort));
    co_return ReplyChecks::requireListOfMaps(bytes, "the medicine catalogue");
}

QCoro::Task<Json> StoreRepository::medicine(QString id) {
    co_return co_await api_.get(StoreRecords::productPath(id));
}

QCoro::Task<Json> StoreRepository::wishlist() {
    co_return ReplyChecks::requireObject(co_await api_.get(QStringLiteral("/store/wishlist")), "the wishlist");
}

QCoro::Task<void> StoreRepository::addToWishlist(QString id) {
    // The reply's content is dropped. A caller that needs the new list has to call wishlist()
    // again.
    co_await api_.post(StoreRecords::wishlistPath(id), Json::object());
}

QCoro::Task<void> StoreRepository::removeFromWishlist(QString id) {
    co_await api_.del(StoreRecords::wishlistPath(id));
}

QCoro::Task<Json> StoreRepository::deliveryEstimate(QString id, QString pincode) {
    co_return ReplyChecks::requireObject(co_await api_.get(StoreRecords::deliveryEstimatePath(id, pincode)),
                                         "the delivery estimate");
}

QCoro::Task<std::vector<Json>> StoreRepository::addresses() {
    co_return ReplyChecks::requireListOfMaps(co_await api_.get(QStringLiteral("/online/patient/addresses")), "the saved addresses");
}

QCoro::Task<void> StoreRepository::saveAddress(std::optional<QString> id, Json body) {
    // The choice rests on whether an id is present, not on its text: an empty text still counts as
    // an edit and would PUT to a path ending in a slash. Pass nullopt for a new address.
    if (id) {
        co_await api_.put(QStringLiteral("/online/patient/addresses/") + ApiPath::segment(*id), std::move(body));
    } else {
        co_await api_.post(QStringLiteral("/online/patient/addresses"), std::move(body));
    }
}

QCoro::Task<std::vector<Json>> StoreRepository::mapSuggestions(QString query) {
    // The typed text is form-encoded, so "MG Road" travels as "q=MG+Road".
    const Json reply = co_await api_.get(QStringLiteral("/online/patient/addresses/map-autocomplete?") +
                                         ApiPath::queryPlus({{QStringLiteral("q"), query}}));
    co_return json::listOfMapsAt(reply, "suggestions");
}

QCoro::Task<Json> StoreRepository::mapPlace(QString placeId) {
    co_return ReplyChecks::requireObject(
        co_await api_.get(QStringLiteral("/online/patient/addresses/map-place/") + ApiPath::segment(placeId)), "the map place");
}

QCoro::Task<Json> StoreRepository::wallet() { co_return co_await api_.get(QStringLiteral("/rewards/wallet")); }

QCoro::Task<Json> StoreRepository::vouchers() { co_return co_await api_.get(QStringLiteral("/store/vouchers")); }

QCoro::Task<Json> StoreRepository::quote(Json body) {
    co_return ReplyChecks::requireObject(co_await api_.post(QStringLiteral("/store/checkout/quote"), std::move(body)),
                                         "the checkout quote");
}

QCoro::Task<Json> StoreRepository::placeOrder(Json body) {
    // The shape is checked after the server has answered, so an exception from here does not prove
    // that no order was made. Look at orders() before sending the same body again.
    co_return ReplyChecks::requireObject(co_await api_.post(QStringLiteral("/store/orders"), std::move(body)), "the order");
}

QCoro::Task<void> StoreRepository::makeDefaultAddress(QString id) {
    co_await api_.post(QStringLiteral("/online/patient/addresses/") + ApiPath::segment(id) + QStringLiteral("/default"));
}

QCoro::Task<void> StoreRepository::deleteAddress(QString id) {
    co_await api_.del(QStringLiteral("/online/patient/addresses/") + ApiPath::segment(id));
}

QCoro::Task<std::vector<Json>> StoreRepository::orders() {
    co_return ReplyChecks::requireListOfMaps(co_await api_.get(QStringLiteral("/store/orders")), "the orders");
}

// Shared by order() and saveBill(), which keeps the bill's path a child of the order's: order 42
// has its bill at "/store/orders/42/bill".
QString StoreRepository::orderPath(const QString& id) { return QStringLiteral("/store/orders/") + ApiPath::segment(id); }

QCoro::Task<Json> StoreRepository::order(QString id) {
    co_return ReplyChecks::requireObject(co_await api_.get(orderPath(id)), "the order");
}

// The opener lives in this coroutine's frame and works with services taken from the registry, so
// those services must last until the task ends.
QCoro::Task<bool> StoreRepository::saveBill(QWidget* parent, ServiceRegistry& services, QString id, QString suggestedName) {
    // The bill's path is on the API host, so the opener fetches it with the bearer header and
    // proposes only a sanitised name.
    ProtectedFileOpener opener(api_, services.get<UrlLauncher>(), services.get<FileDialogs>(), services.get<LocalFileOpener>(),
                               services.get<ViewedFilesFolder>());
    const ProtectedFileOpener::Outcome outcome =
        co_await opener.download(parent, orderPath(id) + QStringLiteral("/bill"), std::move(suggestedName));
    // Any outcome other than Saved becomes false, so the caller learns whether a file was written
    // but not why it was not.
    co_return outcome == ProtectedFileOpener::Outcome::Saved;
}
