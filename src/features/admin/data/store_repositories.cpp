/*
 * Turns the consoles' reads and writes of products, orders, prescriptions, doctors, loyalty rules,
 * delivery settings and coupons into requests on the ApiClient taken from the registry. List reads
 * fetch the raw bytes and pass them through a list check, while object reads pass the parsed reply
 * through an object check, so a reply of the wrong shape fails before a screen uses it. No data is
 * kept between calls, so a screen that has written something reads again to see the server's
 * state. Nothing is caught here: a failure travels to whoever awaits the task.
 */
#include "features/admin/data/store_repositories.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"

#include <QUrl>

namespace {
// The collection path for the administrators' products; update, removal and photo upload append a
// slash and the product's id. PlatformStoreRepository::products() reads a different path,
// /store/medicines.
const QString kMedicines = QStringLiteral("/store/admin/medicines");
}  // namespace

CatalogueRepository::CatalogueRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}
// The registry is kept beside the client because viewPrescriptionPdf looks up its platform
// services at the time of the call. Both are held as references, so they must outlive the
// repository.
PlatformStoreRepository::PlatformStoreRepository(ServiceRegistry& services) : services_(services), api_(services.get<ApiClient>()) {}
StoreOrdersRepository::StoreOrdersRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}
DoctorRegistryRepository::DoctorRegistryRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}
LoyaltyRulesRepository::LoyaltyRulesRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<std::vector<Json>> CatalogueRepository::products() {
    const QByteArray bytes = co_await api_.getJsonBytes(kMedicines);
    co_return ReplyChecks::requireListOfMaps(bytes, "The products are not a list.");
}

// Parameters are taken by value here and in the other coroutines, so they live in the coroutine's
// frame and stay valid after a suspension, even when the caller passed temporaries.
QCoro::Task<QString> CatalogueRepository::save(QString id, Json body) {
    // An empty id is the mark of a new product: it is posted to the collection and the server
    // chooses the id. With an id, the same body is put to that product's own path.
    if (id.isEmpty()) {
        const Json reply = co_await api_.post(kMedicines, std::move(body));
        co_return json::text(json::at(reply, "id"));
    }
    // The id is encoded as one path segment, so a slash inside it cannot add a level: "a/b" goes
    // out as a%2Fb.
    co_await api_.put(kMedicines + QLatin1Char('/') + ApiPath::segment(id), std::move(body));
    co_return id;
}

QCoro::Task<void> CatalogueRepository::remove(QString id) { co_await api_.del(kMedicines + QLatin1Char('/') + ApiPath::segment(id)); }

// The path needs an id, so a new product is saved first and the id from save() is passed here. An
// empty photo list still sends a request.
QCoro::Task<void> CatalogueRepository::uploadPhotos(QString id, QList<ProductPhoto> photos) {
    QList<MultipartFile> files;
    // Each photo becomes a part under the same field name, "files", so the whole batch travels in
    // one request with no text fields beside it.
    for (const ProductPhoto& p : photos) files.append(MultipartFile{p.bytes, p.name, QStringLiteral("files"), p.contentType});
    co_await api_.postMultipartMulti(kMedicines + QLatin1Char('/') + ApiPath::segment(id) + QStringLiteral("/images"), MultipartFields{},
                                     std::move(files));
}

QCoro::Task<std::vector<Json>> StoreOrdersRepository::orders() {
    const QByteArray bytes = co_await api_.getJsonBytes(QStringLiteral("/store/admin/orders"));
    co_return ReplyChecks::requireListOfMaps(bytes, "The orders are not a list.");
}

QCoro::Task<void> StoreOrdersRepository::update(QString id, Json body) {
    co_await api_.patch(QStringLiteral("/store/admin/orders/") + ApiPath::segment(id), std::move(body));
}

QCoro::Task<std::vector<Json>> PlatformStoreRepository::products() {
    const QByteArray bytes = co_await api_.getJsonBytes(QStringLiteral("/store/medicines"));
    co_return ReplyChecks::requireListOfMaps(bytes, "The products are not a list.");
}

QCoro::Task<Json> PlatformStoreRepository::insights() {
    co_return ReplyChecks::requireObject(co_await api_.get(QStringLiteral("/store/admin/insights")), "The store figures are not an object.");
}

QCoro::Task<std::vector<Json>> PlatformStoreRepository::prescriptions() {
    const QByteArray bytes = co_await api_.getJsonBytes(QStringLiteral("/store/prescriptions"));
    co_return ReplyChecks::requireListOfMaps(bytes, "The prescriptions are not a list.");
}

// The two amounts go as separate JSON numbers and no total is sent: 250 for medicines and 40 for
// delivery stay 250 and 40. The notes key is sent even when the text is empty.
QCoro::Task<void> PlatformStoreRepository::requestPayment(QString id, double medicinePrice, double deliveryCharges, QString notes) {
    co_await api_.post(QStringLiteral("/store/prescriptions/") + ApiPath::segment(id) + QStringLiteral("/request-payment"),
                       Json{{"medicine_price", medicinePrice}, {"delivery_charges", deliveryCharges}, {"fulfillment_notes", json::toStd(notes)}});
}

// Both keys are sent as given, an empty text included, so any check of the carrier or tracking
// number belongs before this call.
QCoro::Task<void> PlatformStoreRepository::markShipped(QString id, QString carrier, QString tracking) {
    co_await api_.post(QStringLiteral("/store/prescriptions/") + ApiPath::segment(id) + QStringLiteral("/mark-shipped"),
                       Json{{"carrier_name", json::toStd(carrier)}, {"tracking_number", json::toStd(tracking)}});
}

QCoro::Task<std::vector<Json>> DoctorRegistryRepository::doctors() {
    const QByteArray bytes = co_await api_.getJsonBytes(QStringLiteral("/platform-admin/doctors"));
    co_return ReplyChecks::requireListOfMaps(bytes, "The registry is not a list.");
}

QCoro::Task<Json> LoyaltyRulesRepository::rules() {
    co_return ReplyChecks::requireObject(co_await api_.get(QStringLiteral("/rewards/admin/config")),
                                         "The loyalty rules are not an object.");
}

// The reply is handed back as it came, without the object check that rules() makes, so a caller
// cannot take its shape for granted.
QCoro::Task<Json> LoyaltyRulesRepository::save(Json rules) {
    co_return co_await api_.put(QStringLiteral("/rewards/admin/config"), std::move(rules));
}

StoreSettingsRepository::StoreSettingsRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<Json> StoreSettingsRepository::settings() {
    co_return ReplyChecks::requireObject(co_await api_.get(QStringLiteral("/store/admin/settings")), "The store settings are not an object.");
}

QCoro::Task<void> StoreSettingsRepository::saveSettings(Json settings) {
    co_await api_.put(QStringLiteral("/store/admin/settings"), std::move(settings));
}

QCoro::Task<std::vector<Json>> StoreSettingsRepository::coupons() {
    const QByteArray bytes = co_await api_.getJsonBytes(QStringLiteral("/store/admin/coupons"));
    co_return ReplyChecks::requireListOfMaps(bytes, "The coupons are not a list.");
}

QCoro::Task<void> StoreSettingsRepository::createCoupon(Json coupon) {
    co_await api_.post(QStringLiteral("/store/admin/coupons"), std::move(coupon));
}

QCoro::Task<void> StoreSettingsRepository::updateCoupon(QString id, Json coupon) {
    co_await api_.patch(QStringLiteral("/store/admin/coupons/") + ApiPath::segment(id), std::move(coupon));
}

QCoro::Task<std::optional<ProtectedFileOpener::Outcome>> PlatformStoreRepository::viewPrescriptionPdf(QWidget* parent, QString link,
                                                                                                   QString suggestedName) {
    // The link is judged against the API's base URL before any service is looked up, so an empty
    // optional means that nothing was attempted, as opposed to an outcome reported by the opener.
    if (FileLink::classify(link, QUrl(api_.baseUrl())).kind != FileLink::Kind::ApiFile) co_return std::nullopt;
    ProtectedFileOpener opener(api_, services_.get<UrlLauncher>(), services_.get<FileDialogs>(), services_.get<LocalFileOpener>(),
                               services_.get<ViewedFilesFolder>());
    // The opener is a local of this coroutine, so its task is awaited here; handing the task out
    // unawaited would let the opener be destroyed while the viewing still runs.
    co_return co_await opener.view(parent, link, suggestedName);
}
