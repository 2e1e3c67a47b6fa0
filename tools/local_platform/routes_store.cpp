// The medicine store: categories, the catalogue searched, filtered and sorted as the server
// does, single products with a delivery estimate and a web page, each patient's wishlist, and the
// product pictures.

#include "local_platform.h"
#include "store_world.h"
#include "support/fixtures.h"
#include "support/store_fixtures.h"

#include <QDate>
#include <QRegularExpression>

#include <memory>

namespace {

bool isFixturePatient(const LocalPlatform::Account& account) {
    return account.id() == json::str(fixtures::patient(), "id");
}

Json wishlistReply(StoreWorld& world, const QStringList& ids, const QByteArray& host) {
    Json reply{{"ids", Json::array()}, {"items", Json::array()}};
    for (const QString& id : ids) {
        const Json* product = world.product(id);
        if (!product) continue;
        reply["ids"].push_back(json::toStd(id));
        reply["items"].push_back(*product);
    }
    return fixtures::withMedicineHost(std::move(reply), host);
}

void installStoreRoutes(LocalPlatform& platform) {
    auto world = platform.shared<StoreWorld>();

    platform.onSignedIn("GET", QStringLiteral("/store/categories"), [](LocalPlatform::Call&) {
        Json list = Json::array();
        for (const QString& name : fixtures::storeCategories()) list.push_back(json::toStd(name));
        return FakeReply::json(list);
    });
    platform.onSignedIn("GET", QStringLiteral("/store/medicines"), [world](LocalPlatform::Call& call) {
        const QString category = call.query(QStringLiteral("category"));
        const bool hasCategory = call.request.query.hasQueryItem(QStringLiteral("category"));
        const QString sort = call.query(QStringLiteral("sort"));
        return FakeReply::json(fixtures::withMedicineHost(
            fixtures::storeCatalogue(world->products, call.query(QStringLiteral("q")),
                                     hasCategory ? std::optional<QString>(category) : std::nullopt,
                                     sort.isEmpty() ? QStringLiteral("relevance") : sort),
            call.request.header("host")));
    });
    platform.onSignedIn("GET", QStringLiteral("/store/medicines/{id}"), [world](LocalPlatform::Call& call) {
        const Json* product = world->product(call.param("id"));
        if (!product) return LocalPlatform::error(404, QStringLiteral("Medicine not found."));
        return FakeReply::json(fixtures::withMedicineHost(*product, call.request.header("host")));
    });
    platform.onSignedIn("GET", QStringLiteral("/store/medicines/{id}/delivery-estimate"), [world](LocalPlatform::Call& call) {
        if (!world->product(call.param("id"))) return LocalPlatform::error(404, QStringLiteral("Medicine not found."));
        const QString pincode = call.query(QStringLiteral("pincode"));
        static const QRegularExpression sixDigits(QStringLiteral("^[1-9][0-9]{5}$"));
        if (!sixDigits.match(pincode).hasMatch()) return LocalPlatform::error(422, QStringLiteral("We do not deliver to this pincode yet."));
        // Metro pincodes (starting 1, 4, 5, 6 or 7) in three days, the rest in five.
        const int days = QStringLiteral("14567").contains(pincode.at(0)) ? 3 : 5;
        const QDate day = QDate::currentDate().addDays(days);
        return FakeReply::json(Json{{"pincode", json::toStd(pincode)},
                                    {"days", days},
                                    {"estimated_delivery_date", json::toStd(day.toString(Qt::ISODate))},
                                    {"estimated_delivery_label", json::toStd(QLocale(QLocale::English).toString(day, QStringLiteral("ddd, d MMM")))}});
    });
    // The product's web page, opened in the browser from the cart page.
    platform.on("GET", QStringLiteral("/store/medicines/{id}/page"), [world](LocalPlatform::Call& call) {
        const Json* product = world->product(call.param("id"));
        if (!product) return LocalPlatform::error(404, QStringLiteral("Medicine not found."));
        const QString name = json::str(*product, "name").toHtmlEscaped();
        const QString about = json::str(*product, "description").toHtmlEscaped();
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
        if (!world->product(id)) return LocalPlatform::error(404, QStringLiteral("Medicine not found."));
        QStringList& ids = world->wishlistOf(call.account->id(), isFixturePatient(*call.account));
        if (!ids.contains(id)) ids.append(id);
        return FakeReply::json(Json{{"ok", true}});
    });
    platform.onSignedIn("DELETE", QStringLiteral("/store/wishlist/{id}"), [world](LocalPlatform::Call& call) {
        world->wishlistOf(call.account->id(), isFixturePatient(*call.account)).removeAll(call.param("id"));
        return FakeReply::empty(204);
    });
    platform.on("GET", QStringLiteral("/local/medicines/{file}"), [](LocalPlatform::Call& call) {
        return FakeReply::raw(200, fixtures::medicinePicturePng(call.param("file")), "image/png");
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("store", installStoreRoutes);
