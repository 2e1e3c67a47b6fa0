#pragma once

#include "core/json/json_util.h"
#include "core/platform/protected_file_opener.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class ApiClient;
class QWidget;
class ServiceRegistry;

// A photo chosen in the product editor.
struct ProductPhoto {
    QByteArray bytes;
    QString name;
    QString contentType;
};

// The store's products, as the administrators keep them.
class CatalogueRepository {
public:
    explicit CatalogueRepository(ServiceRegistry& services);
    explicit CatalogueRepository(ApiClient& api) : api_(api) {}
    QCoro::Task<std::vector<Json>> products();
    // The saved product's id: the known id for an update, the reply's for a new product (empty
    // when the reply names none).
    QCoro::Task<QString> save(QString id, Json body);
    QCoro::Task<void> remove(QString id);
    QCoro::Task<void> uploadPhotos(QString id, QList<ProductPhoto> photos);

private:
    ApiClient& api_;
};

// The platform console's view of the store: the public product list, the figures and the queue of
// prescriptions the platform prices and ships.
class PlatformStoreRepository {
public:
    explicit PlatformStoreRepository(ServiceRegistry& services);
    QCoro::Task<std::vector<Json>> products();
    QCoro::Task<Json> insights();
    QCoro::Task<std::vector<Json>> prescriptions();
    QCoro::Task<void> requestPayment(QString id, double medicinePrice, double deliveryCharges, QString notes);
    QCoro::Task<void> markShipped(QString id, QString carrier, QString tracking);
    // Opens a prescription's PDF from its pdf_url. Only a file on the API's own origin is fetched
    // (with the bearer header); for any other link nothing is fetched and none is returned, rather
    // than hand a browser the patient's prescription in its link.
    QCoro::Task<std::optional<ProtectedFileOpener::Outcome>> viewPrescriptionPdf(QWidget* parent, QString link, QString suggestedName);

private:
    ServiceRegistry& services_;
    ApiClient& api_;
};

class StoreOrdersRepository {
public:
    explicit StoreOrdersRepository(ServiceRegistry& services);
    explicit StoreOrdersRepository(ApiClient& api) : api_(api) {}
    QCoro::Task<std::vector<Json>> orders();
    QCoro::Task<void> update(QString id, Json body);

private:
    ApiClient& api_;
};

// The doctors registered on the platform, for the store console's read-only registry.
class DoctorRegistryRepository {
public:
    explicit DoctorRegistryRepository(ServiceRegistry& services);
    explicit DoctorRegistryRepository(ApiClient& api) : api_(api) {}
    // GET /platform-admin/doctors; a reply that is not a list fails.
    QCoro::Task<std::vector<Json>> doctors();

private:
    ApiClient& api_;
};

// The CareCoins loyalty rules, edited from both consoles.
class LoyaltyRulesRepository {
public:
    explicit LoyaltyRulesRepository(ServiceRegistry& services);
    explicit LoyaltyRulesRepository(ApiClient& api) : api_(api) {}
    // GET /rewards/admin/config; a reply that is not an object fails.
    QCoro::Task<Json> rules();
    // PUT /rewards/admin/config with the whole set of rules.
    QCoro::Task<Json> save(Json rules);

private:
    ApiClient& api_;
};

// The store's delivery settings and its coupons ("Store & Delivery").
class StoreSettingsRepository {
public:
    explicit StoreSettingsRepository(ServiceRegistry& services);
    explicit StoreSettingsRepository(ApiClient& api) : api_(api) {}
    // GET /store/admin/settings; a reply that is not an object fails.
    QCoro::Task<Json> settings();
    // PUT /store/admin/settings with all five keys.
    QCoro::Task<void> saveSettings(Json settings);
    // GET /store/admin/coupons; a reply that is not a list of objects fails.
    QCoro::Task<std::vector<Json>> coupons();
    // POST /store/admin/coupons.
    QCoro::Task<void> createCoupon(Json coupon);
    // PATCH /store/admin/coupons/{id}, the id one percent-encoded segment.
    QCoro::Task<void> updateCoupon(QString id, Json coupon);

private:
    ApiClient& api_;
};
