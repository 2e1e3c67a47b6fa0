// The medicine store's administration: the product catalogue with its photos, the store orders
// with their status moves and dispatch, and the delivery settings and coupons. Served to
// medical-store and platform administrators.

#include "delivery_world.h"
#include "local_platform.h"
#include "online_consultation_book.h"
#include "payment_ledger.h"
#include "store_catalogue.h"
#include "store_world.h"
#include "support/admin_fixtures.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A missing account is refused, not dereferenced. The superadmin flag is enough without either
// role. The delivery queue below uses a stricter test, which does not admit medical_admin.
bool isStoreAdmin(const LocalPlatform::Account* account) {
    if (!account) return false;
    const QString role = json::str(account->user, "system_role");
    return role == QLatin1String("medical_admin") || role == QLatin1String("platform_admin") || json::isTrue(account->user, "is_superadmin");
}

// Serves both the products and the coupons. The pointer leads into the list itself, so writing
// through it changes the stored row; it must not be used after a row has been added or erased.
Json* findById(Json& list, const QString& id) {
    for (Json& row : list)
        if (json::text(json::at(row, "id")) == id) return &row;
    return nullptr;
}

// An order as the console reads it: who placed it, from the account that placed it, and when, as
// an ISO 8601 time; the platform's own keys stay inside.
Json adminView(LocalPlatform& platform, Json order) {
    // The account is looked up by account_id, so this has to come before that key is erased below.
    // When no such account is found, the patient keys are simply not filled in.
    if (const LocalPlatform::Account* account = platform.findById(json::str(order, "account_id"))) {
        order["patient_name"] = json::at(account->user, "full_name");
        order["patient_email"] = json::at(account->user, "email");
        order["patient_phone"] = json::at(account->user, "phone_number");
    }
    // The order is a copy, so the stored one keeps the store's own time text, which is the form
    // isoTime is given here each time.
    order["created_at"] = json::toStd(StoreWorld::isoTime(json::str(order, "created_at")));
    for (const char* key : {"account_id", "payment_order_id", "address"}) order.erase(key);
    return order;
}

// Products and orders live in the shared StoreWorld, so an edit made here shows in the patients'
// store on their next request. The settings and coupons, in contrast, are created in this function
// and live as long as the handlers that hold them.
void installStoreAdminRoutes(LocalPlatform& platform) {
    auto store = platform.shared<StoreCatalogue>();
    auto ledger = platform.shared<PaymentLedger>();
    // One catalogue: the administrators keep the products the patients' store sells.
    auto world = platform.shared<StoreWorld>();
    // Wraps each route in the role check, so the handlers below can take an administrator for
    // granted. The route is captured by value because the wrapper outlives this call, while the
    // platform is held by reference and must outlive the registration.
    const auto admin = [&platform](const QByteArray& method, const QString& path, LocalPlatform::Route route) {
        platform.onSignedIn(method, path, [route](LocalPlatform::Call& call) {
            if (!isStoreAdmin(call.account)) return LocalPlatform::error(403, QStringLiteral("Store administrators only"));
            return route(call);
        });
    };
    // The product keys that a request may set. The id, in_stock and discount_percent are left out
    // on purpose of this list: the first is given by the platform and the other two are derived in
    // applyBody.
    const char* const editorKeys[] = {"sku", "name", "brand", "manufacturer", "category", "form", "strength", "pack_size", "composition",
                                      "short_description", "description", "uses", "directions", "warnings", "storage_instructions",
                                      "mrp", "sale_price", "gst_percent", "stock_qty", "is_featured", "is_active"};
    const auto applyBody = [editorKeys](Json& product, const Json& body) {
        // Keys that the body lacks keep their stored value, so an update may send just the changed
        // fields.
        for (const char* key : editorKeys)
            if (body.contains(key)) product[key] = body[key];
        // Derived after the copy, so it follows the new stock: 0 turns the product out of stock
        // and 1 or more brings it back.
        product["in_stock"] = json::integer(product, "stock_qty") > 0;
        const double mrp = json::number(product, "mrp");
        // An MRP of 200 and a sale price of 150 give 25, rounded to a whole percentage. An MRP of
        // zero gives 0 and avoids a division by zero.
        product["discount_percent"] = mrp > 0 ? std::round((1.0 - json::number(product, "sale_price") / mrp) * 100.0) : 0.0;
    };

    admin("GET", QStringLiteral("/store/admin/medicines"), [world](LocalPlatform::Call& call) {
        // Lists all products, including those not for sale, which the patients' catalogue leaves
        // out; an administrator needs to see them to bring them back.
        return FakeReply::json(fixtures::withMedicineHost(world->products, call.request.header("host")));
    });
    admin("POST", QStringLiteral("/store/admin/medicines"), [&platform, world, applyBody](LocalPlatform::Call& call) {
        const Json body = call.body();
        // Checked before an id is drawn and before anything is stored, so a refused request leaves
        // no trace in the catalogue.
        if (json::str(body, "name").trimmed().isEmpty()) return LocalPlatform::error(422, QStringLiteral("A medicine name is required"));
        Json product = {{"id", json::toStd(platform.nextId(QStringLiteral("m")))}};
        applyBody(product, body);
        world->products.push_back(product);
        return FakeReply::json(product, 201);
    });
    admin("PUT", QStringLiteral("/store/admin/medicines/{id}"), [world, applyBody](LocalPlatform::Call& call) {
        Json* product = findById(world->products, call.param(QStringLiteral("id")));
        if (!product) return LocalPlatform::error(404, QStringLiteral("Medicine not found"));
        // Works on the product inside the shared list, so no separate save is needed.
        applyBody(*product, call.body());
        // The reply carries no id: the client must already know it.
        return FakeReply::json({{"message", "Medicine updated"}});
    });
    admin("DELETE", QStringLiteral("/store/admin/medicines/{id}"), [world](LocalPlatform::Call& call) {
        Json& list = world->products;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (json::text(json::at(*it, "id")) == call.param(QStringLiteral("id"))) {
                // Erasing invalidates the iterator, so the handler returns at once instead of
                // going on with the loop.
                list.erase(it);
                return FakeReply::empty();
            }
        }
        return LocalPlatform::error(404, QStringLiteral("Medicine not found"));
    });
    admin("POST", QStringLiteral("/store/admin/medicines/{id}/images"), [store, world](LocalPlatform::Call& call) {
        const QString id = call.param(QStringLiteral("id"));
        Json* product = findById(world->products, id);
        if (!product) return LocalPlatform::error(404, QStringLiteral("Medicine not found"));
        int added = 0;
        for (const MultipartPart& part : call.request.parts) {
            // Ordinary form fields and files sent under another name are passed over. If nothing
            // else was sent, the count stays at zero and the request ends in a 422.
            if (!part.isFile || part.name != "files") continue;
            // The photo is appended first because its link uses the new size of the list. The
            // numbers therefore start at 1: the first photo of product m5 gets the link ending in
            // "m5-1".
            store->photos[id].append(part.data);
            // Served below as a public file, like the store's own pictures.
            const std::string link = "/local/store-photos/" + json::toStd(id) + "-" + std::to_string(store->photos[id].size());
            if (!json::at(*product, "images").is_array()) (*product)["images"] = Json::array();
            (*product)["images"].push_back(link);
            // The first photo becomes the main picture if the product has none. Later uploads join
            // the images but do not replace it.
            if (json::str(*product, "image_url").isEmpty()) (*product)["image_url"] = link;
            ++added;
        }
        if (added == 0) return LocalPlatform::error(422, QStringLiteral("No photos were sent"));
        return FakeReply::json({{"added", added}});
    });
    platform.on("GET", QStringLiteral("/local/store-photos/{file}"), [store](LocalPlatform::Call& call) {
        const QString file = call.param(QStringLiteral("file"));
        // Splits at the last dash, since an id may hold dashes itself: "m-12-3" means photo 3 of
        // product "m-12".
        const qsizetype dash = file.lastIndexOf(QLatin1Char('-'));
        // value returns an empty list for an unknown product and adds no entry for it, so the
        // range check below also covers that case.
        const QList<QByteArray> photos = store->photos.value(file.left(dash));
        // Text that is not a number converts to 0, which the check for n below 1 turns into a 404.
        // That check must stay ahead of the access at n - 1, which needs an index inside the list.
        const qsizetype n = file.mid(dash + 1).toLongLong();
        if (dash < 0 || n < 1 || n > photos.size()) return LocalPlatform::error(404, QStringLiteral("No such photo"));
        const QByteArray& bytes = photos.at(n - 1);
        // No content type is kept with the bytes, so it is told from how they begin: the PNG
        // signature, or RIFF, the container of WebP; the rest is sent as JPEG. The escape \x89
        // ends before the P because P is not a hexadecimal digit.
        return FakeReply::raw(200, bytes, bytes.startsWith("\x89PNG") ? "image/png" : bytes.startsWith("RIFF") ? "image/webp" : "image/jpeg");
    });

    // The store's one list of orders: those the patients placed through the checkout (and the
    // fixture patient's), their payment settled by the ledger first.
    admin("GET", QStringLiteral("/store/admin/orders"), [&platform, world, ledger](LocalPlatform::Call&) {
        world->settleAll(*ledger);
        Json list = Json::array();
        // New orders are appended at the end of the list, so walking it backwards puts the latest
        // first.
        for (auto it = world->orders.rbegin(); it != world->orders.rend(); ++it) list.push_back(adminView(platform, *it));
        return FakeReply::json(list);
    });
    admin("PATCH", QStringLiteral("/store/admin/orders/{id}"), [&platform, world, ledger](LocalPlatform::Call& call) {
        Json* order = world->order(call.param(QStringLiteral("id")));
        if (!order) return LocalPlatform::error(404, QStringLiteral("Order not found"));
        // Must run before the payment check below, or an order paid a moment ago would still be
        // refused as unpaid.
        world->settle(*ledger, *order);
        const Json body = call.body();
        const QString status = json::str(body, "status");
        static const QStringList allowed = {QStringLiteral("paid"), QStringLiteral("processing"), QStringLiteral("shipped"),
                                            QStringLiteral("delivered"), QStringLiteral("cancelled")};
        // The waiting state pending_payment is not among the accepted words, so an administrator
        // cannot set an order back to it.
        if (!allowed.contains(status)) return LocalPlatform::error(422, QStringLiteral("Unknown order status"));
        if (json::str(*order, "payment_status") != QLatin1String("paid"))
            return LocalPlatform::error(409, QStringLiteral("Only a paid order can be moved on"));
        (*order)["status"] = json::toStd(status);
        // The patient's order page shows when its step was reached.
        (*order)["status_updated_at"] = json::toStd(StoreWorld::timeText());
        // The courier details are optional. Those not sent keep their earlier value, so a move to
        // delivered does not wipe the tracking number.
        for (const char* key : {"carrier_name", "tracking_number", "courier_website"})
            if (body.contains(key)) (*order)[key] = body[key];
        return FakeReply::json(adminView(platform, *order));
    });

    // The delivery settings: one record, written whole.
    auto settings = std::make_shared<Json>(AdminFixtures::storeSettings());
    admin("GET", QStringLiteral("/store/admin/settings"), [settings](LocalPlatform::Call&) { return FakeReply::json(*settings); });
    admin("PUT", QStringLiteral("/store/admin/settings"), [settings](LocalPlatform::Call& call) {
        const Json body = call.body();
        // All checks run before the first write further down, so a refused request leaves the old
        // settings whole. Zero is accepted for each of these three.
        for (const char* key : {"delivery_fee", "free_delivery_threshold", "gst_percent"}) {
            if (!json::at(body, key).is_number()) return LocalPlatform::error(422, QStringLiteral("%1 must be a number").arg(QLatin1String(key)));
            if (json::number(body, key) < 0) return LocalPlatform::error(422, QStringLiteral("%1 cannot be negative").arg(QLatin1String(key)));
        }
        // The value must be an integer in the JSON itself, so 2.5 is refused, and so are 0 and a
        // number sent as text.
        if (!json::at(body, "estimated_delivery_days").is_number_integer() || json::integer(body, "estimated_delivery_days") < 1)
            return LocalPlatform::error(422, QStringLiteral("Estimated delivery days must be a whole number of days"));
        const QString pincode = json::str(body, "pickup_pincode");
        if (pincode.size() != 6 || !std::all_of(pincode.begin(), pincode.end(), [](QChar c) { return c.isDigit(); }))
            return LocalPlatform::error(422, QStringLiteral("The pickup pincode must be 6 digits"));
        // Copies these five keys and ignores others in the body. Reading a missing key from a
        // constant JSON object is not allowed, and the checks above guarantee that all five are
        // there; a key added here needs a check as well.
        for (const char* key : {"delivery_fee", "free_delivery_threshold", "estimated_delivery_days", "gst_percent", "pickup_pincode"})
            (*settings)[key] = body[key];
        return FakeReply::json(*settings);
    });

    // The coupons that patients enter at the store's checkout.
    auto coupons = std::make_shared<Json>(AdminFixtures::coupons());
    admin("GET", QStringLiteral("/store/admin/coupons"), [coupons](LocalPlatform::Call&) { return FakeReply::json(*coupons); });
    // Returns an empty string when the coupon is acceptable, otherwise the message for the 422.
    // Creating and changing a coupon both use it on the request body, so even a change of one
    // field must send the code, the type and the value.
    const auto couponProblem = [](const Json& body) -> QString {
        if (json::str(body, "code").trimmed().isEmpty()) return QStringLiteral("A coupon code is required");
        const QString type = json::str(body, "discount_type");
        if (type != QLatin1String("percent") && type != QLatin1String("flat")) return QStringLiteral("Unknown discount type");
        if (!json::at(body, "discount_value").is_number() || json::number(body, "discount_value") <= 0)
            return QStringLiteral("The discount must be above zero");
        // The limit holds for percentages alone: 150 is refused as percent but accepted as a flat
        // amount.
        if (type == QLatin1String("percent") && json::number(body, "discount_value") > 100)
            return QStringLiteral("A percentage discount cannot exceed 100");
        return {};
    };
    admin("POST", QStringLiteral("/store/admin/coupons"), [&platform, coupons, couponProblem](LocalPlatform::Call& call) {
        Json body = call.body();
        if (const QString problem = couponProblem(body); !problem.isEmpty()) return LocalPlatform::error(422, problem);
        // The comparison ignores case, so "care50" is a duplicate of "CARE50" and is refused
        // before an id is drawn.
        for (const Json& c : *coupons)
            if (json::str(c, "code").compare(json::str(body, "code"), Qt::CaseInsensitive) == 0)
                return LocalPlatform::error(409, QStringLiteral("A coupon with this code already exists"));
        Json coupon = {{"id", json::toStd(platform.nextId(QStringLiteral("cp")))}};
        for (const char* key : {"code", "discount_type", "discount_value", "min_order_amount", "max_discount_amount", "usage_limit", "is_active"})
            coupon[key] = json::at(body, key);
        // A new coupon starts unused and without an expiry, whatever the body says. The expiry can
        // be set later through PATCH; the usage count can be set through neither route.
        coupon["usage_count"] = 0;
        coupon["expires_at"] = nullptr;
        coupons->push_back(coupon);
        return FakeReply::json(coupon, 201);
    });
    admin("PATCH", QStringLiteral("/store/admin/coupons/{id}"), [coupons, couponProblem](LocalPlatform::Call& call) {
        Json* coupon = findById(*coupons, call.param(QStringLiteral("id")));
        if (!coupon) return LocalPlatform::error(404, QStringLiteral("Coupon not found"));
        const Json body = call.body();
        if (const QString problem = couponProblem(body); !problem.isEmpty()) return LocalPlatform::error(422, problem);
        // Merges the keys that were sent into the stored coupon. The id and usage_count are not on
        // the list, so a request cannot change them.
        for (const char* key : {"code", "discount_type", "discount_value", "min_order_amount", "max_discount_amount", "usage_limit",
                                "expires_at", "is_active"})
            if (body.contains(key)) (*coupon)[key] = body[key];
        return FakeReply::json(*coupon);
    });
}

// The platform's home-delivery queue: the fixture patient's prescriptions and those that the
// clinics' online doctors send for home delivery in this run, with the quote and dispatch of each.
struct DeliveryQueue {
    // Each row is a copy made when the prescription is first seen. The quote and the dispatch are
    // written to this copy and not to the doctor's own prescription, so it has to be kept between
    // requests.
    QHash<QString, Json> consultationRows;  // prescription id -> the queue's row for it
};

// The queue is gathered anew on each request by rows, and the routes that change a prescription
// reach it through find. A prescription goes from a quote, through payment, to shipped. The
// insights at the end read the store's orders and wishlists and not the queue.
void installDeliveryQueueRoutes(LocalPlatform& platform) {
    auto delivery = platform.shared<DeliveryWorld>();
    auto ledger = platform.shared<PaymentLedger>();
    auto clinics = platform.shared<ClinicWorld>();
    auto queue = std::make_shared<DeliveryQueue>();
    auto world = platform.shared<StoreWorld>();
    const auto admin = [&platform](const QByteArray& method, const QString& path, LocalPlatform::Route route) {
        platform.onSignedIn(method, path, [route](LocalPlatform::Call& call) {
            // The account is used without a null check, which onSignedIn allows for. A
            // medical_admin, who may run the store's catalogue and orders, is refused here.
            const QString role = json::str(call.account->user, "system_role");
            if (role != QLatin1String("platform_admin") && !json::isTrue(call.account->user, "is_superadmin"))
                return LocalPlatform::error(403, QStringLiteral("Platform administrators only"));
            return route(call);
        });
    };
    // Every row the queue holds now, the patient's own first.
    const auto rows = [&platform, delivery, ledger, clinics, queue]() {
        // Holds pointers and not copies, so that what a handler writes through them stays in the
        // delivery world or in the queue.
        std::vector<Json*> out;
        for (Json& rx : delivery->prescriptions) {
            if (json::str(rx, "medicine_purchase_mode") != QLatin1String("ship")) continue;
            const QString order = delivery->orderOf.value(json::str(rx, "id"));
            // This is where a payment reaches the patient's prescription: gathering the rows asks
            // the ledger and stores the result. A prescription with no ledger order yet has an
            // empty entry and is left as it is.
            if (!order.isEmpty() && ledger->isPaid(order)) rx["payment_status"] = "paid";
            // These prescriptions belong to the fixture patient, so missing contact details come
            // from there. They are stored in the prescription itself; details already present are
            // kept.
            if (!json::has(rx, "patient_name")) rx["patient_name"] = json::at(fixtures::patient(), "full_name");
            if (!json::has(rx, "patient_phone")) rx["patient_phone"] = json::at(fixtures::patient(), "phone_number");
            if (!json::has(rx, "patient_email")) rx["patient_email"] = json::at(fixtures::patient(), "email");
            if (!json::has(rx, "pdf_url")) rx["pdf_url"] = "/online/patient/prescriptions/" + json::toStd(json::str(rx, "id")) + "/pdf";
            out.push_back(&rx);
        }
        for (const Json& clinic : platform.clinics()) {
            for (OnlineConsultation& c : onlineConsultationsOf(*clinics, json::str(clinic, "id")).consultations) {
                // A consultation without a prescription has nothing to send, and one whose
                // medicines are not to be shipped does not belong in this queue.
                if (c.prescription.is_null() || json::str(c.prescription, "medicine_purchase_mode") != QLatin1String("ship")) continue;
                const QString id = json::str(c.prescription, "id");
                // A row is built once. Building it again on each request would put its status back
                // to pending_quote and lose the price and the courier details.
                if (!queue->consultationRows.contains(id)) {
                    Json row = c.prescription;
                    row["patient_name"] = json::toStd(c.patientName);
                    row["fulfillment_status"] = "pending_quote";
                    row["payment_status"] = "pending";
                    row["medical_system"] = json::at(clinic, "stream");
                    queue->consultationRows.insert(id, row);
                }
                out.push_back(&queue->consultationRows[id]);
            }
        }
        return out;
    };
    // Goes through rows, so the prescription it returns has its payment state freshly read from
    // the ledger. Null means that the id is unknown or not meant for shipping.
    const auto find = [rows](const QString& id) -> Json* {
        for (Json* rx : rows())
            if (json::str(*rx, "id") == id) return rx;
        return nullptr;
    };

    admin("GET", QStringLiteral("/store/prescriptions"), [rows](LocalPlatform::Call&) {
        Json list = Json::array();
        for (Json* rx : rows()) list.push_back(*rx);
        return FakeReply::json(list);
    });
    admin("POST", QStringLiteral("/store/prescriptions/{id}/request-payment"), [find](LocalPlatform::Call& call) {
        Json* rx = find(call.param(QStringLiteral("id")));
        if (!rx) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        // The price is fixed once it has been paid. Before that a new quote may replace the old
        // one.
        if (json::str(*rx, "payment_status") == QLatin1String("paid"))
            return LocalPlatform::error(409, QStringLiteral("The patient has already paid this prescription"));
        const Json body = call.body();
        const double price = json::number(body, "medicine_price");
        const double courier = json::number(body, "delivery_charges");
        // The sum is what counts: a medicine price of 0 with a delivery charge of 50 is a valid
        // quote of 50, while 0 and 0, or a body without amounts, is refused.
        if (price + courier <= 0) return LocalPlatform::error(422, QStringLiteral("The quote must be above zero"));
        (*rx)["medicine_price"] = price;
        (*rx)["delivery_charges"] = courier;
        (*rx)["total_payable"] = price + courier;
        (*rx)["fulfillment_notes"] = json::at(body, "fulfillment_notes");
        (*rx)["fulfillment_status"] = "quoted";
        return FakeReply::json({{"ok", true}});
    });
    admin("POST", QStringLiteral("/store/prescriptions/{id}/mark-shipped"), [find](LocalPlatform::Call& call) {
        Json* rx = find(call.param(QStringLiteral("id")));
        if (!rx) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        // find has just refreshed the payment state, so the parcel can be marked as soon as the
        // ledger knows of the payment.
        if (json::str(*rx, "payment_status") != QLatin1String("paid"))
            return LocalPlatform::error(409, QStringLiteral("The patient has not paid this prescription yet"));
        const Json body = call.body();
        (*rx)["carrier_name"] = json::at(body, "carrier_name");
        (*rx)["tracking_number"] = json::at(body, "tracking_number");
        (*rx)["fulfillment_status"] = "shipped";
        return FakeReply::json({{"ok", true}});
    });

    admin("GET", QStringLiteral("/store/admin/insights"), [world, ledger](LocalPlatform::Call&) {
        // Settles all orders first, so that the figures below count payments made since the orders
        // were last read.
        world->settleAll(*ledger);
        double sales = 0;
        int placed = 0, failed = 0;
        QHash<QString, int> sold;
        for (const Json& o : world->orders) {
            // Just the paid orders count as placed, and their totals include the delivery fee. An
            // order still waiting for payment is in neither of the two counts.
            if (json::str(o, "payment_status") == QLatin1String("paid")) {
                ++placed;
                sales += json::number(o, "total_amount");
                // Counted by the name stored in the order, so two products with the same name are
                // added together, and a renamed product keeps its older sales under the old name.
                // An item without a quantity counts as one.
                for (const Json& item : json::listOfMapsAt(o, "items")) sold[json::str(item, "name")] += static_cast<int>(json::integer(item, "quantity", 1));
            }
            // Either of the two marks is enough, and an order that carries both is still counted
            // once.
            if (json::str(o, "payment_status") == QLatin1String("failed") || json::str(o, "status") == QLatin1String("payment_failed")) ++failed;
        }
        // The wishlists of the patients' store; the fixture patient's holds its start list until
        // the patient first changes it.
        QHash<QString, int> wishes;
        // as_const keeps the loop from detaching the Qt container, which could copy it for
        // nothing.
        for (const QStringList& ids : std::as_const(world->wishlists))
            for (const QString& id : ids) ++wishes[id];
        // Adds the start list only while the patient has no stored wishlist. Without this
        // condition its products would be counted twice once a stored list exists.
        if (!world->wishlists.contains(json::str(fixtures::patient(), "id")))
            for (const QString& id : fixtures::storeWishlistIds()) ++wishes[id];
        Json wished = Json::array();
        // Walks the catalogue and not the counts, so ids of deleted products drop out, and
        // products that nobody wished for are skipped because their count is 0.
        for (const Json& p : world->products)
            if (const int n = wishes.value(json::str(p, "id"))) wished.push_back({{"name", json::at(p, "name")}, {"wishlist_count", n}});
        Json mostSold = Json::array();
        for (auto it = sold.cbegin(); it != sold.cend(); ++it) mostSold.push_back({{"name", json::toStd(it.key())}, {"quantity_sold", it.value()}});
        // The hash gives the names in no fixed order, so they are sorted by quantity, the highest
        // first. Names with equal quantities may come in any order. The comparison must stay
        // strict, as std::sort requires.
        std::sort(mostSold.begin(), mostSold.end(), [](const Json& a, const Json& b) {
            return json::integer(a, "quantity_sold") > json::integer(b, "quantity_sold");
        });
        return FakeReply::json({{"sales_amount", sales}, {"orders_placed", placed}, {"orders_payment_failed", failed},
                                {"most_wishlisted", wished}, {"most_sold", mostSold}});
    });
}

}  // namespace

// The two installers are registered under separate names, and each asks the platform for its
// shared worlds itself, so neither needs the other to have run first.
VELMORA_PLATFORM_ROUTES("store_admin", installStoreAdminRoutes);
VELMORA_PLATFORM_ROUTES("delivery_queue", installDeliveryQueueRoutes);
