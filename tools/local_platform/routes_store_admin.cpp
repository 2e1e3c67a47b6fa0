// The medicine store's administration: the product catalogue with its photos and the store orders
// with their status moves and dispatch. Served to medical-store and platform administrators.

#include "local_platform.h"
#include "store_catalogue.h"

#include <cmath>
#include <memory>

namespace {

bool isStoreAdmin(const LocalPlatform::Account* account) {
    if (!account) return false;
    const QString role = json::str(account->user, "system_role");
    return role == QLatin1String("medical_admin") || role == QLatin1String("platform_admin") || json::isTrue(account->user, "is_superadmin");
}

Json* findById(Json& list, const QString& id) {
    for (Json& row : list)
        if (json::text(json::at(row, "id")) == id) return &row;
    return nullptr;
}

void installStoreAdminRoutes(LocalPlatform& platform) {
    auto store = platform.shared<StoreCatalogue>();
    const auto admin = [&platform](const QByteArray& method, const QString& path, LocalPlatform::Route route) {
        platform.onSignedIn(method, path, [route](LocalPlatform::Call& call) {
            if (!isStoreAdmin(call.account)) return LocalPlatform::error(403, QStringLiteral("Store administrators only"));
            return route(call);
        });
    };
    const char* const editorKeys[] = {"sku", "name", "brand", "manufacturer", "category", "form", "strength", "pack_size", "composition",
                                      "short_description", "description", "uses", "directions", "warnings", "storage_instructions",
                                      "mrp", "sale_price", "gst_percent", "stock_qty", "is_featured", "is_active"};
    const auto applyBody = [editorKeys](Json& product, const Json& body) {
        for (const char* key : editorKeys)
            if (body.contains(key)) product[key] = body[key];
        product["in_stock"] = json::integer(product, "stock_qty") > 0;
        const double mrp = json::number(product, "mrp");
        product["discount_percent"] = mrp > 0 ? std::round((1.0 - json::number(product, "sale_price") / mrp) * 100.0) : 0.0;
    };

    admin("GET", QStringLiteral("/store/admin/medicines"), [store](LocalPlatform::Call&) { return FakeReply::json(store->products); });
    admin("POST", QStringLiteral("/store/admin/medicines"), [&platform, store, applyBody](LocalPlatform::Call& call) {
        const Json body = call.body();
        if (json::str(body, "name").trimmed().isEmpty()) return LocalPlatform::error(422, QStringLiteral("A medicine name is required"));
        Json product = {{"id", json::toStd(platform.nextId(QStringLiteral("m")))}};
        applyBody(product, body);
        store->products.push_back(product);
        return FakeReply::json(product, 201);
    });
    admin("PUT", QStringLiteral("/store/admin/medicines/{id}"), [store, applyBody](LocalPlatform::Call& call) {
        Json* product = findById(store->products, call.param(QStringLiteral("id")));
        if (!product) return LocalPlatform::error(404, QStringLiteral("Medicine not found"));
        applyBody(*product, call.body());
        // The reply carries no id: the client must already know it.
        return FakeReply::json({{"message", "Medicine updated"}});
    });
    admin("DELETE", QStringLiteral("/store/admin/medicines/{id}"), [store](LocalPlatform::Call& call) {
        Json& list = store->products;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (json::text(json::at(*it, "id")) == call.param(QStringLiteral("id"))) {
                list.erase(it);
                return FakeReply::empty();
            }
        }
        return LocalPlatform::error(404, QStringLiteral("Medicine not found"));
    });
    admin("POST", QStringLiteral("/store/admin/medicines/{id}/images"), [store](LocalPlatform::Call& call) {
        const QString id = call.param(QStringLiteral("id"));
        Json* product = findById(store->products, id);
        if (!product) return LocalPlatform::error(404, QStringLiteral("Medicine not found"));
        int added = 0;
        for (const MultipartPart& part : call.request.parts) {
            if (!part.isFile || part.name != "files") continue;
            store->photos[id].append(part.data);
            const std::string link = "https://cdn.velmora.example/products/" + json::toStd(id) + "-" +
                                     std::to_string(store->photos[id].size()) + ".jpg";
            if (!json::at(*product, "images").is_array()) (*product)["images"] = Json::array();
            (*product)["images"].push_back(link);
            if (!json::has(*product, "image_url")) (*product)["image_url"] = link;
            ++added;
        }
        if (added == 0) return LocalPlatform::error(422, QStringLiteral("No photos were sent"));
        return FakeReply::json({{"added", added}});
    });

    admin("GET", QStringLiteral("/store/admin/orders"), [store](LocalPlatform::Call&) { return FakeReply::json(store->orders); });
    admin("PATCH", QStringLiteral("/store/admin/orders/{id}"), [store](LocalPlatform::Call& call) {
        Json* order = findById(store->orders, call.param(QStringLiteral("id")));
        if (!order) return LocalPlatform::error(404, QStringLiteral("Order not found"));
        const Json body = call.body();
        const QString status = json::str(body, "status");
        static const QStringList allowed = {QStringLiteral("paid"), QStringLiteral("processing"), QStringLiteral("shipped"),
                                            QStringLiteral("delivered"), QStringLiteral("cancelled")};
        if (!allowed.contains(status)) return LocalPlatform::error(422, QStringLiteral("Unknown order status"));
        if (json::str(*order, "payment_status") != QLatin1String("paid"))
            return LocalPlatform::error(409, QStringLiteral("Only a paid order can be moved on"));
        (*order)["status"] = json::toStd(status);
        for (const char* key : {"carrier_name", "tracking_number", "courier_website"})
            if (body.contains(key)) (*order)[key] = body[key];
        return FakeReply::json(*order);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("store_admin", installStoreAdminRoutes);
