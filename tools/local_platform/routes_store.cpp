// The medicine store: categories, the catalogue searched, filtered and sorted as the server
// does, single products with a delivery estimate and a web page, each patient's wishlist, the
// product pictures, and the checkout: saved addresses with the map search, voucher offers, the
// quote rule and orders that open a checkout of the payments ledger; each patient's orders, paid once
// the ledger says so, with their bills.

#include "address_book.h"
#include "features/patient_portal/store/checkout_records.h"
#include "local_platform.h"
#include "payment_ledger.h"
#include "platform_documents.h"
#include "store_world.h"
#include "support/portal_fixtures.h"
#include "support/fixtures.h"
#include "support/store_fixtures.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace {

// Its answer goes as the second argument to wishlistOf and AddressBook::of, and through balanceOf
// it decides whose wallet counts. An account with another id has a balance of zero coins.
bool isFixturePatient(const LocalPlatform::Account& account) {
    return account.id() == json::str(fixtures::patient(), "id");
}

// The two arrays stay parallel: an id whose product is not for sale is left out of both, so ids[n]
// belongs to items[n]. The stored wishlist is only read, so a skipped id shows again once its
// product is back on sale.
Json wishlistReply(StoreWorld& world, const QStringList& ids, const QByteArray& host) {
    Json reply{{"ids", Json::array()}, {"items", Json::array()}};
    for (const QString& id : ids) {
        const Json* product = world.productForSale(id);
        if (!product) continue;
        reply["ids"].push_back(json::toStd(id));
        reply["items"].push_back(*product);
    }
    return fixtures::withMedicineHost(std::move(reply), host);
}


// minOrder is compared with the goods subtotal before any voucher, coins or delivery. The amount
// taken off is not held here: priceOf picks it by the code, so a new row in the table also needs
// its own branch there, or it takes off the last branch's 100.
struct Voucher {
    const char* code;
    const char* description;
    double minOrder;
};
// The codes must be in upper case, because priceOf upper-cases what the patient typed before it
// compares. The description is display text; no amount is read from it.
const Voucher kVouchers[] = {
    {"CARE50", "Flat ₹50 OFF on orders ₹299+", 299},
    {"CARE10", "10% OFF on orders ₹499+", 499},
    {"VUZIZADUDEV", "Flat ₹100 OFF on orders ₹799+", 799},
};

// Rounds to whole paise, with halves going away from zero: 223.2142 becomes 22321.42, then 22321,
// then 223.21.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// A status of 0 means that quote and lines hold a price. With another status the quote is null,
// and error and status are what the route sends back, so callers test status before they touch the
// quote.
struct Priced {
    Json quote;
    QString error;
    int status = 0;
    Json lines = Json::array();
};

// The server's price of a checkout body: product discounts, one voucher or the coins, free
// delivery from ₹499, GST of 12 % included in the prices.
Priced priceOf(StoreWorld& world, const Json& body, qint64 balance, bool hasAddress) {
    Priced out;
    // This check comes first, so a caller that gets status 0 knows its address was found. The
    // order route relies on that when it dereferences its address pointer.
    if (!hasAddress) return {Json(), QStringLiteral("Choose a delivery address."), 422};
    // The subtotal is counted at sale prices, so the MRP discount is already in it. mrpDiscount is
    // reported to the patient and never subtracted again.
    double subtotal = 0, mrpDiscount = 0;
    for (const Json& item : json::at(body, "items")) {
        // Looks among all products and not just those for sale, so that a withdrawn one can be
        // refused by name instead of vanishing from the cart.
        const Json* product = world.product(json::text(json::at(item, "medicine_id")));
        const qint64 qty = json::integer(item, "quantity");
        // A line with an unknown product or a quantity below one is dropped without an error. If
        // no line survives, the empty cart reply below answers for the whole request.
        if (!product || qty < 1) continue;
        if (!StoreWorld::onSale(*product))
            return {Json(), json::str(*product, "name") + QStringLiteral(" is no longer sold."), 409};
        if (!json::isTrue(*product, "in_stock") || json::integer(*product, "stock_qty") < qty)
            return {Json(), json::str(*product, "name") + QStringLiteral(" is not available in that quantity."), 409};
        // With an MRP of 120, a sale price of 100 and a quantity of 2, the subtotal grows by 200
        // and the discount by 40. The max keeps a sale price above the MRP from counting as a
        // negative discount.
        const double sale = json::number(*product, "sale_price");
        subtotal += sale * qty;
        mrpDiscount += std::max(0.0, json::number(*product, "mrp") - sale) * qty;
        // The name and unit price are copied into the line. It becomes the order's item, so a
        // later change in the catalogue does not alter an order already placed.
        out.lines.push_back(Json{{"medicine_id", json::at(item, "medicine_id")}, {"name", json::at(*product, "name")},
                                 {"quantity", qty}, {"unit_price", sale}});
    }
    if (out.lines.empty()) return {Json(), QStringLiteral("Your cart is empty."), 422};
    const QString code = json::text(json::at(body, "coupon_code")).trimmed().toUpper();
    // A negative request counts as zero, so it cannot raise the price or trip the voucher rule on
    // the next line.
    const qint64 coinsAsked = std::max<qint64>(0, json::integer(body, "coins_to_redeem"));
    if (!code.isEmpty() && coinsAsked > 0) return {Json(), QStringLiteral("Vouchers and CareCoins cannot be combined."), 400};
    double couponOff = 0;
    Json applied = nullptr;
    if (!code.isEmpty()) {
        const Voucher* found = nullptr;
        for (const Voucher& v : kVouchers)
            if (code == QLatin1String(v.code)) found = &v;
        if (!found) return {Json(), QStringLiteral("This voucher code is not valid."), 400};
        // The test uses the subtotal before the discount. A subtotal of 480 with CARE10 is
        // refused, and the message prints the minimum without decimals, as 499.
        if (subtotal < found->minOrder)
            return {Json(), QStringLiteral("%1 needs an order of ₹%2 or more.").arg(code).arg(found->minOrder, 0, 'f', 0), 400};
        // CARE10 on a subtotal of 1234.56 gives 123.456, rounded to 123.46. The flat vouchers
        // cannot push the price below zero, as their minimum orders are far above 50 and 100.
        couponOff = code == QLatin1String("CARE10") ? round2(subtotal * 0.10) : code == QLatin1String("CARE50") ? 50.0 : 100.0;
        applied = json::toStd(code);
    }
    // One coin is worth one rupee. The smallest of the coins asked for, the balance and the whole
    // rupees of goods is used: 500 asked, 320 held and goods of 250.75 redeem 250 and leave 0.75
    // to pay. Delivery is outside this limit, so coins never pay for it.
    const double coinOff = double(std::min<qint64>(std::min(coinsAsked, balance), qint64(std::floor(subtotal - couponOff))));
    const double payableGoods = subtotal - couponOff - coinOff;
    // The threshold looks at the subtotal before the voucher, so a discount does not bring the fee
    // back: goods of 499 with CARE10 cost 449.10 and still travel free.
    const double delivery = subtotal >= 499 ? 0.0 : 40.0;
    // The prices include the tax, so the taxable part is found by division. Goods of 560 split
    // into 500 and 60. The GST below is the remainder and not a second percentage, so the two
    // parts add up to the goods price after rounding.
    const double taxable = round2(payableGoods / 1.12);
    // For goods of 300 with CARE50 the quote reads: coupon 50, delivery 40, taxable 223.21, GST
    // 26.79 and total 290. The order route copies this object as the base of the order, so these
    // keys are also the ones billOf reads.
    out.quote = Json{{"subtotal_amount", round2(subtotal)},
                     {"mrp_discount_amount", round2(mrpDiscount)},
                     {"coupon_discount_amount", round2(couponOff)},
                     {"coupon_code", applied},
                     {"coin_discount_amount", coinOff},
                     {"coins_redeemed", qint64(coinOff)},
                     {"delivery_fee", delivery},
                     {"taxable_amount", taxable},
                     {"gst_amount", round2(payableGoods - taxable)},
                     {"total_amount", round2(payableGoods + delivery)},
                     {"estimated_delivery_on", json::toStd(QDate::currentDate().addDays(4).toString(Qt::ISODate))}};
    return out;
}

// Returns a pointer into the caller's book, or null when no entry has the id. It must not be kept
// across a change to the book, since adding an entry can move the others.
const Json* addressIn(const Json& book, const QString& id) {
    for (const Json& a : book)
        if (json::text(json::at(a, "id")) == id) return &a;
    return nullptr;
}

// Localities the map search knows; some carry their parts, the others are looked up by place id.
Json mapPlaces() {
    // The first two places carry address_components, so a client can fill the form from the
    // suggestion. The last three lack them and need a second request, which placeDetails answers;
    // a new place without parts needs a branch there too.
    return Json::array({
        Json{{"place_id", "pl-indiranagar"}, {"description", "Indiranagar, Bengaluru, Karnataka"},
             {"address_components", {{"area", "Indiranagar"}, {"city", "Bengaluru"}, {"state", "Karnataka"}, {"pincode", "560038"},
                                     {"latitude", 12.9719}, {"longitude", 77.6412}}}},
        Json{{"place_id", "pl-hsr"}, {"description", "HSR Layout, Bengaluru, Karnataka"},
             {"address_components", {{"area", "HSR Layout"}, {"city", "Bengaluru"}, {"state", "Karnataka"}, {"pincode", "560102"},
                                     {"latitude", 12.9116}, {"longitude", 77.6474}}}},
        Json{{"place_id", "pl-ameenpur"}, {"description", "Ameenpur, Hyderabad, Telangana"}},
        Json{{"place_id", "pl-kothrud"}, {"description", "Kothrud, Pune, Maharashtra"}},
        Json{{"place_id", "pl-mg-road"}, {"description", "MG Road, Bengaluru, Karnataka"}},
    });
}

// Answers just for the places that mapPlaces lists without parts. Any other id, even one of a
// place that carries its parts, gives null, which the route turns into a 404.
Json placeDetails(const QString& placeId) {
    if (placeId == QLatin1String("pl-ameenpur"))
        return Json{{"formatted_address", "Ameenpur, Sangareddy, Hyderabad, Telangana 502032"}, {"area", "Ameenpur"},
                    {"city", "Hyderabad"}, {"state", "Telangana"}, {"pincode", "502032"}, {"latitude", 17.5239}, {"longitude", 78.3268}};
    if (placeId == QLatin1String("pl-kothrud"))
        return Json{{"formatted_address", "Kothrud, Pune, Maharashtra 411038"}, {"area", "Kothrud"}, {"city", "Pune"},
                    {"state", "Maharashtra"}, {"pincode", "411038"}, {"latitude", 18.5074}, {"longitude", 73.8077}};
    // This place has a street but no area and no coordinates, so whoever reads the details must
    // cope with those keys being absent.
    if (placeId == QLatin1String("pl-mg-road"))
        return Json{{"formatted_address", "MG Road, Bengaluru, Karnataka 560001"}, {"street", "MG Road"}, {"city", "Bengaluru"},
                    {"state", "Karnataka"}, {"pincode", "560001"}};
    return nullptr;
}

// Copies a fixed list of keys, so an id or an unknown key in the body never reaches the book; the
// id is the caller's. Each listed key is written even if the body lacks it, which makes an update
// a full replacement and not a merge.
Json addressFrom(const Json& body, const Json& id) {
    Json address{{"id", id}};
    for (const char* key : {"label", "recipient_name", "phone", "flat_no", "building_name", "street", "area", "landmark", "city",
                            "state", "pincode", "latitude", "longitude", "is_default"})
        address[key] = json::at(body, key);
    return address;
}

// Searches the orders of this account alone, so another patient's order id ends in null and a 404,
// just like an id that does not exist.
Json* orderOf(StoreWorld& world, PaymentLedger& ledger, const LocalPlatform::Account& account, const QString& id) {
    for (Json* order : world.ordersOf(account.id())) {
        if (json::text(json::at(*order, "id")) != id) continue;
        // The order is settled against the ledger before anyone reads it. Without this step the
        // bill route could refuse an order whose payment has just gone through.
        world.settle(ledger, *order);
        return order;
    }
    return nullptr;
}

// What the patient's pages read of an order; the platform's own keys stay inside.
Json shownOrder(Json order) {
    // The order comes in by value, so the keys are erased from a copy and the stored order keeps
    // them. The patient still sees the address as the text in shipping_address.
    for (const char* key : {"account_id", "payment_order_id", "address"}) order.erase(key);
    return order;
}

// Prints two decimals and no thousands separator: 1234.5 becomes "Rs. 1234.50".
QString money(double amount) { return QStringLiteral("Rs. ") + QString::number(amount, 'f', 2); }

// Everything is read from the order and nothing from the catalogue, so the bill shows the prices
// at the time of the order. The text speaks of a received payment in all cases; the caller must
// have checked that the order is paid.
QByteArray billOf(const Json& order) {
    PlatformDocuments::Document doc;
    const QString number = json::str(order, "order_number");
    doc.title = QStringLiteral("Velmora Pharmacy bill ") + number;
    doc.letterhead = {QStringLiteral("Velmora Pharmacy"), QStringLiteral("Online medicine store of the Velmora platform")};
    doc.heading = QStringLiteral("TAX INVOICE");
    doc.facts = {{QStringLiteral("Order"), number},
                 {QStringLiteral("Placed"), json::str(order, "created_at")},
                 {QStringLiteral("Deliver to"), json::str(order, "shipping_address")}};
    doc.columns = {QStringLiteral("Item"), QStringLiteral("SKU"), QStringLiteral("Qty"), QStringLiteral("Unit price"), QStringLiteral("Amount")};
    // One width for each of the five columns, adding up to 100. Columns, widths and the cells of
    // each row below must stay equal in number and order.
    doc.widths = {40, 18, 10, 16, 16};
    for (const Json& line : json::at(order, "items")) {
        const double unit = json::number(line, "unit_price");
        const qint64 qty = json::integer(line, "quantity");
        // The amount is worked out again from the stored unit price: 3 at 49.5 print as Rs.
        // 148.50.
        doc.rows << QStringList{json::str(line, "name"), json::str(line, "sku"), QString::number(qty), money(unit), money(unit * double(qty))};
    }
    doc.totals = {{QStringLiteral("Items"), money(json::number(order, "subtotal_amount"))}};
    // Without a voucher the discount is 0 and the coupon code is null, so the line is left out.
    if (json::number(order, "coupon_discount_amount") > 0)
        doc.totals << PlatformDocuments::Field{QStringLiteral("Voucher ") + json::str(order, "coupon_code"),
                                               QStringLiteral("- ") + money(json::number(order, "coupon_discount_amount"))};
    // The taxable value and the GST restate the goods price and are not added to it. In the
    // example of 300 with CARE50, 300 less 50 plus 40 gives the 290 paid, while 223.21 and 26.79
    // are the two parts of the 250.
    doc.totals << PlatformDocuments::Field{QStringLiteral("Delivery"), money(json::number(order, "delivery_fee"))}
               << PlatformDocuments::Field{QStringLiteral("Taxable value"), money(json::number(order, "taxable_amount"))}
               << PlatformDocuments::Field{QStringLiteral("GST (included)"), money(json::number(order, "gst_amount"))}
               << PlatformDocuments::Field{QStringLiteral("Total paid"), money(json::number(order, "total_amount"))};
    doc.notes = {QStringLiteral("Payment received online. Thank you for ordering from Velmora Pharmacy.")};
    return PlatformDocuments::render(doc);
}

// Rewrites the flag on each entry, so one address at most is left as the default. An id that is
// not in the book would clear them all, so callers make sure that it is there.
void makeOnlyDefault(Json& book, const QString& id) {
    for (Json& a : book) a["is_default"] = json::text(json::at(a, "id")) == id;
}

// The worlds come from platform.shared, so other route sets that ask for the same types work on
// the same data. The handlers outlive this function and therefore capture by value. Those
// registered with onSignedIn use call.account freely; the two registered with plain on, the web
// page and the picture, never touch it.
void installStoreRoutes(LocalPlatform& platform) {
    auto world = platform.shared<StoreWorld>();
    auto addresses = platform.shared<AddressBook>();
    auto ledger = platform.shared<PaymentLedger>();
    const auto balanceOf = [](const LocalPlatform::Account& account) {
        return isFixturePatient(account) ? json::integer(fixtures::patientWallet(), "balance") : qint64(0);
    };

    platform.onSignedIn("GET", QStringLiteral("/store/categories"), [](LocalPlatform::Call&) {
        Json list = Json::array();
        for (const QString& name : fixtures::storeCategories()) list.push_back(json::toStd(name));
        return FakeReply::json(list);
    });
    platform.onSignedIn("GET", QStringLiteral("/store/medicines"), [world](LocalPlatform::Call& call) {
        const QString category = call.query(QStringLiteral("category"));
        // An absent category and an empty one are different requests. Without the parameter no
        // category filter is passed; with "category=" an empty category is passed on as the
        // filter.
        const bool hasCategory = call.request.query.hasQueryItem(QStringLiteral("category"));
        const QString sort = call.query(QStringLiteral("sort"));
        // Withdrawn products are removed before the search, so no filter or sort order can bring
        // them back. An empty sort falls back to relevance.
        return FakeReply::json(fixtures::withMedicineHost(
            fixtures::storeCatalogue(world->productsForSale(), call.query(QStringLiteral("q")),
                                     hasCategory ? std::optional<QString>(category) : std::nullopt,
                                     sort.isEmpty() ? QStringLiteral("relevance") : sort),
            call.request.header("host")));
    });
    platform.onSignedIn("GET", QStringLiteral("/store/medicines/{id}"), [world](LocalPlatform::Call& call) {
        const Json* product = world->productForSale(call.param("id"));
        if (!product) return LocalPlatform::error(404, QStringLiteral("Medicine not found."));
        return FakeReply::json(fixtures::withMedicineHost(*product, call.request.header("host")));
    });
    platform.onSignedIn("GET", QStringLiteral("/store/medicines/{id}/delivery-estimate"), [world](LocalPlatform::Call& call) {
        // The product is checked before the pincode, so an unknown medicine answers 404 even when
        // the pincode is malformed too.
        if (!world->productForSale(call.param("id"))) return LocalPlatform::error(404, QStringLiteral("Medicine not found."));
        const QString pincode = call.query(QStringLiteral("pincode"));
        // Static, so the pattern is compiled once. "560038" passes, while "056003" and "5600" are
        // refused. An empty pincode fails as well, which guarantees that the first character read
        // below exists.
        static const QRegularExpression sixDigits(QStringLiteral("^[1-9][0-9]{5}$"));
        if (!sixDigits.match(pincode).hasMatch()) return LocalPlatform::error(422, QStringLiteral("We do not deliver to this pincode yet."));
        // Metro pincodes (starting 1, 4, 5, 6 or 7) in three days, the rest in five.
        const int days = QStringLiteral("14567").contains(pincode.at(0)) ? 3 : 5;
        // 560038 starts with 5 and arrives in three days, 302001 starts with 3 and takes five. The
        // label is formatted in English whatever the language of the machine.
        const QDate day = QDate::currentDate().addDays(days);
        return FakeReply::json(Json{{"pincode", json::toStd(pincode)},
                                    {"days", days},
                                    {"estimated_delivery_date", json::toStd(day.toString(Qt::ISODate))},
                                    {"estimated_delivery_label", json::toStd(QLocale(QLocale::English).toString(day, QStringLiteral("ddd, d MMM")))}});
    });
    // The product's web page, opened in the browser from the cart page.
    platform.on("GET", QStringLiteral("/store/medicines/{id}/page"), [world](LocalPlatform::Call& call) {
        const Json* product = world->productForSale(call.param("id"));
        if (!product) return LocalPlatform::error(404, QStringLiteral("Medicine not found."));
        // Both texts go straight into HTML, so they are escaped first; a "<" in a description
        // would otherwise be read as markup.
        const QString name = json::str(*product, "name").toHtmlEscaped();
        const QString about = json::str(*product, "description").toHtmlEscaped();
        // Both values are passed to one arg call, which replaces the markers in a single pass.
        // With two chained calls, a "%2" inside a product name would be filled with the
        // description.
        return FakeReply::raw(200, QStringLiteral("<!doctype html><meta charset=utf-8><title>%1</title><h1>%1</h1><p>%2</p>")
                                       .arg(name, about).toUtf8(),
                              "text/html; charset=utf-8");
    });
    platform.onSignedIn("GET", QStringLiteral("/store/wishlist"), [world](LocalPlatform::Call& call) {
        const QStringList& ids = world->wishlistOf(call.account->id(), isFixturePatient(*call.account));
        return FakeReply::json(wishlistReply(*world, ids, call.request.header("host")));
    });
    platform.onSignedIn("POST", QStringLiteral("/store/wishlist/{id}"), [world](LocalPlatform::Call& call) {
        const QString id = call.param("id");
        if (!world->productForSale(id)) return LocalPlatform::error(404, QStringLiteral("Medicine not found."));
        QStringList& ids = world->wishlistOf(call.account->id(), isFixturePatient(*call.account));
        // Adding a product twice leaves one entry and still answers ok, so a client may repeat the
        // request.
        if (!ids.contains(id)) ids.append(id);
        return FakeReply::json(Json{{"ok", true}});
    });
    platform.onSignedIn("DELETE", QStringLiteral("/store/wishlist/{id}"), [world](LocalPlatform::Call& call) {
        // An id that is not on the list removes nothing and gets the same 204.
        world->wishlistOf(call.account->id(), isFixturePatient(*call.account)).removeAll(call.param("id"));
        return FakeReply::empty(204);
    });

    // Saved addresses (the list itself is routes_medicine_delivery.cpp's, over the same book).
    platform.onSignedIn("POST", QStringLiteral("/online/patient/addresses"), [addresses](LocalPlatform::Call& call) {
        Json& book = addresses->of(call.account->id(), isFixturePatient(*call.account));
        const Json body = call.body();
        if (json::str(body, "recipient_name").trimmed().isEmpty() || json::str(body, "pincode").size() != 6)
            return LocalPlatform::error(422, QStringLiteral("Recipient and a six-digit pincode are required."));
        // The number comes from a counter that only grows, not from the size of the book, so the
        // id of a deleted address is not given out again.
        const QString id = QStringLiteral("ad-local-%1").arg(addresses->next++);
        book.push_back(addressFrom(body, json::toStd(id)));
        // The first address becomes the default even if the body does not ask for it. The entry
        // must already be in the book here, because the default is set by looking for its id; the
        // reply then shows the final flag.
        if (json::isTrue(body, "is_default") || book.size() == 1) makeOnlyDefault(book, id);
        return FakeReply::json(book.back(), 201);
    });
    platform.onSignedIn("PUT", QStringLiteral("/online/patient/addresses/{id}"), [addresses](LocalPlatform::Call& call) {
        Json& book = addresses->of(call.account->id(), isFixturePatient(*call.account));
        const QString id = call.param("id");
        for (Json& a : book) {
            if (json::text(json::at(a, "id")) != id) continue;
            // The new object is built completely, with the old id, before it replaces the entry,
            // so the address keeps its id whatever the body says.
            a = addressFrom(call.body(), json::at(a, "id"));
            if (json::isTrue(a, "is_default")) makeOnlyDefault(book, id);
            return FakeReply::json(a);
        }
        return LocalPlatform::error(404, QStringLiteral("Address not found."));
    });
    platform.onSignedIn("POST", QStringLiteral("/online/patient/addresses/{id}/default"), [addresses](LocalPlatform::Call& call) {
        Json& book = addresses->of(call.account->id(), isFixturePatient(*call.account));
        // Without this check an unknown id would leave the patient with no default address at all.
        if (!addressIn(book, call.param("id"))) return LocalPlatform::error(404, QStringLiteral("Address not found."));
        makeOnlyDefault(book, call.param("id"));
        return FakeReply::json(Json{{"ok", true}});
    });
    platform.onSignedIn("DELETE", QStringLiteral("/online/patient/addresses/{id}"), [addresses](LocalPlatform::Call& call) {
        Json& book = addresses->of(call.account->id(), isFixturePatient(*call.account));
        Json kept = Json::array();
        for (const Json& a : book)
            if (json::text(json::at(a, "id")) != call.param("id")) kept.push_back(a);
        // The book is a reference into the shared AddressBook, so this assignment is what deletes
        // the address. An unknown id leaves the list as it was and also gets 204.
        book = kept;
        return FakeReply::empty(204);
    });
    platform.onSignedIn("GET", QStringLiteral("/online/patient/addresses/map-autocomplete"), [](LocalPlatform::Call& call) {
        const QString q = call.query(QStringLiteral("q")).trimmed();
        Json suggestions = Json::array();
        // Fewer than two characters give an empty list and not an error, so a client can ask while
        // the patient types. The search ignores case and matches anywhere: "beng" finds the three
        // Bengaluru places.
        for (const Json& place : mapPlaces())
            if (q.size() >= 2 && json::str(place, "description").contains(q, Qt::CaseInsensitive)) suggestions.push_back(place);
        return FakeReply::json(Json{{"suggestions", suggestions}});
    });
    platform.onSignedIn("GET", QStringLiteral("/online/patient/addresses/map-place/{placeId}"), [](LocalPlatform::Call& call) {
        const Json place = placeDetails(call.param("placeId"));
        if (place.is_null()) return LocalPlatform::error(404, QStringLiteral("This place could not be found."));
        return FakeReply::json(place);
    });

    // The checkout.
    platform.onSignedIn("GET", QStringLiteral("/store/vouchers"), [](LocalPlatform::Call&) {
        Json list = Json::array();
        for (const Voucher& v : kVouchers) list.push_back(Json{{"code", v.code}, {"description", v.description}});
        return FakeReply::json(list);
    });
    platform.onSignedIn("POST", QStringLiteral("/store/checkout/quote"), [world, addresses, balanceOf](LocalPlatform::Call& call) {
        const Json body = call.request.json();
        const Json& book = addresses->of(call.account->id(), isFixturePatient(*call.account));
        // The order route calls the same priceOf with the same inputs, so the total shown here is
        // the total charged as long as cart, prices and balance stay the same. The address pointer
        // is used here just as a yes or no.
        const Priced priced = priceOf(*world, body, balanceOf(*call.account), addressIn(book, json::text(json::at(body, "address_id"))));
        if (priced.status) return LocalPlatform::error(priced.status, priced.error);
        return FakeReply::json(priced.quote);
    });
    platform.onSignedIn("POST", QStringLiteral("/store/orders"), [world, addresses, ledger, balanceOf](LocalPlatform::Call& call) {
        const Json body = call.request.json();
        const Json& book = addresses->of(call.account->id(), isFixturePatient(*call.account));
        const Json* address = addressIn(book, json::text(json::at(body, "address_id")));
        // The price is worked out again from the cart; an amount sent by the client is never read.
        const Priced priced = priceOf(*world, body, balanceOf(*call.account), address);
        if (priced.status) return LocalPlatform::error(priced.status, priced.error);
        const double total = json::number(priced.quote, "total_amount");
        // The number and the id share one counter, which is read here and raised on the next line.
        // With nextOrder at 7 the order is VLM-2607 and so-local-7; swapping the lines would make
        // them differ. A refused order uses up no number.
        const QString number = QStringLiteral("VLM-%1").arg(2600 + world->nextOrder);
        const QString id = QStringLiteral("so-local-%1").arg(world->nextOrder++);
        // The ledger is given whole paise. Rounding matters, because 1.15 * 100 is slightly below
        // 115 in floating point and a plain cast would lose a paisa.
        Json session = ledger->openCheckout(static_cast<qint64>(std::llround(total * 100)), QStringLiteral("Velmora Pharmacy"),
                                            QStringLiteral("Order ") + number, fixtures::patientProfile());
        Json order = priced.quote;
        order["id"] = json::toStd(id);
        order["order_number"] = json::toStd(number);
        order["status"] = "pending_payment";
        order["payment_status"] = "pending";
        order["items"] = priced.lines;
        // A copy and not a reference to the book, so editing or deleting the address later does
        // not change where this order goes. The pointer is not null here, since priceOf refuses a
        // missing address.
        order["address"] = *address;
        order["shipping_address"] = json::toStd(CheckoutRecords::addressSummary(*address));
        order["account_id"] = json::toStd(call.account->id());
        order["payment_order_id"] = json::at(session, "order_id");
        order["created_at"] = json::toStd(StoreWorld::timeText());
        // Repeats the MRP discount alone; the voucher and the coins stay under their own keys.
        order["discount_amount"] = json::at(priced.quote, "mrp_discount_amount");
        world->orders.push_back(order);
        return FakeReply::json(Json{{"order_id", json::toStd(id)}, {"order_number", json::toStd(number)}, {"payment_session", session}}, 201);
    });
    platform.onSignedIn("GET", QStringLiteral("/store/orders"), [world, ledger](LocalPlatform::Call& call) {
        Json list = Json::array();
        for (Json* order : world->ordersOf(call.account->id())) {
            // Settled before it is copied, so the list shows the outcome of a payment made since
            // the last request.
            world->settle(*ledger, *order);
            list.push_back(shownOrder(*order));
        }
        return FakeReply::json(list);
    });
    platform.onSignedIn("GET", QStringLiteral("/store/orders/{id}"), [world, ledger](LocalPlatform::Call& call) {
        const Json* order = orderOf(*world, *ledger, *call.account, call.param("id"));
        if (!order) return LocalPlatform::error(404, QStringLiteral("Order not found."));
        return FakeReply::json(shownOrder(*order));
    });
    platform.onSignedIn("GET", QStringLiteral("/store/orders/{id}/bill"), [world, ledger](LocalPlatform::Call& call) {
        const Json* order = orderOf(*world, *ledger, *call.account, call.param("id"));
        if (!order) return LocalPlatform::error(404, QStringLiteral("Order not found."));
        // orderOf has already settled the order, so this reads the current payment state. An
        // unpaid order answers 409 and not 404, because the order itself exists.
        if (json::str(*order, "payment_status") != QLatin1String("paid"))
            return LocalPlatform::error(409, QStringLiteral("This order has no bill: it was not paid."));
        return FakeReply::raw(200, billOf(*order), "application/pdf");
    });
    platform.on("GET", QStringLiteral("/local/medicines/{file}"), [](LocalPlatform::Call& call) {
        return FakeReply::raw(200, fixtures::medicinePicturePng(call.param("file")), "image/png");
    });
}

}  // namespace

// installStoreRoutes sits in the unnamed namespace and nothing else here calls it; this line is
// what hands it to the platform.
VELMORA_PLATFORM_ROUTES("store", installStoreRoutes);
