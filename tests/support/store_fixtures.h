#pragma once

// The medicine store's world: a catalogue of a few dozen homoeopathic medicines in five
// categories, with pictures, discounts, low and no stock; the patient's wishlist; and the pictures
// themselves behind the host that serves them. The tests, the screenshot scenes and the local
// platform share them.

#include "core/json/json_util.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class FakeApiServer;

namespace fixtures {

QStringList storeCategories();
// Every product of the catalogue, in the server's "relevance" order; pictures at "/local/medicines/…".
Json storeMedicines();
Json storeMedicine(const QString& id);  // null when there is none
// The catalogue as the server answers a search: q in the name, brand or composition (any case),
// the category when given, ordered by the sort key.
Json storeCatalogue(const QString& query, const std::optional<QString>& category, const QString& sort);
// The same search over another list of products (the local platform's, whose stock changes).
Json storeCatalogue(const Json& products, const QString& query, const std::optional<QString>& category, const QString& sort);
// The ids the fixture patient has saved.
QStringList storeWishlistIds();
// The reply of "/store/wishlist" for saved ids.
Json storeWishlist(const QStringList& ids);
// Product records with their "/local/…" picture paths made into addresses on `host`.
Json withMedicineHost(Json products, const QByteArray& host);
// A medicine's picture (a bottle in a colour of its own), in PNG; `variant` turns it for a gallery.
QByteArray medicinePicturePng(const QString& file);

// The fixture patient's store orders, newest first, one in each status: waiting for payment,
// shipped with Blue Dart (a tracking number with blanks), preparing, placed, payment failed,
// delivered by India Post, delivered through a Shiprocket partner with the server's own tracking
// address, and cancelled. Amounts add up as the platform works them out.
Json storeOrders();
// One store order of the fixture catalogue: `lines` are product ids and quantities.
Json storeOrder(const QString& id, const QString& number, const QString& status, const QString& paymentStatus,
                const std::vector<std::pair<QString, int>>& lines, double couponDiscount = 0, const QString& couponCode = {});
// The fixture patient's default address as an order carries it.
QString storeShippingAddress();

// Answers the store's reads (categories, catalogue with search, products, wishlist, pictures) on
// the fake server.
void scriptStore(FakeApiServer& server);
// Answers "/store/orders", each order of storeOrders() and the bills of the paid ones (a small PDF).
void scriptStoreOrders(FakeApiServer& server);

}  // namespace fixtures
