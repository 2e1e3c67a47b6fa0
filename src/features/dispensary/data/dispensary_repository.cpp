/*
 * Maps the dispensary's actions to HTTP calls under a clinic's path. Each request method builds
 * its path with ApiPath, awaits the API client and returns the reply without interpreting it
 * further. The PDF methods at the end only build paths and send nothing; document fetches the
 * bytes for a path it is given.
 */
#include "features/dispensary/data/dispensary_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

namespace {
// Only the id goes through ApiPath::segment. The rest is appended as it is, so it must begin with
// a slash and already be fit for a URL.
QString prescriptionPath(const QString& clinicId, const QString& prescriptionId, const QString& rest) {
    return ApiPath::clinic(clinicId, QStringLiteral("/prescriptions/") + ApiPath::segment(prescriptionId) + rest);
}
}  // namespace

DispensaryRepository::DispensaryRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

// Here and in the other coroutines the arguments are taken by value, because the task can be
// suspended after the caller's own strings are gone.
QCoro::Task<MapList> DispensaryRepository::pendingPrescriptions(QString clinicId) {
    co_return co_await getMapList(api_, ApiPath::clinic(clinicId, QStringLiteral("/prescriptions/pending-dispensary")));
}

QCoro::Task<MapList> DispensaryRepository::prescriptionHistory(QString clinicId) {
    co_return co_await getMapList(api_, ApiPath::clinic(clinicId, QStringLiteral("/prescriptions/history")));
}

QCoro::Task<MapList> DispensaryRepository::directSalesList(QString clinicId) {
    co_return co_await getMapList(api_, ApiPath::clinic(clinicId, QStringLiteral("/direct-sales")));
}

// Asks the same address as directSalesList but returns the reply as raw JSON instead of a list of
// maps.
QCoro::Task<Json> DispensaryRepository::directSales(QString clinicId) {
    co_return co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/direct-sales")));
}

QCoro::Task<Json> DispensaryRepository::saveDirectSale(QString clinicId, QString saleId, Json body) {
    // An empty id means the sale does not exist yet and is created with POST. With an id, the
    // existing sale is changed with PATCH.
    if (saleId.isEmpty()) co_return co_await api_.post(ApiPath::clinic(clinicId, QStringLiteral("/direct-sales")), std::move(body));
    co_return co_await api_.patch(ApiPath::clinic(clinicId, QStringLiteral("/direct-sales/") + ApiPath::segment(saleId)),
                                  std::move(body));
}

QCoro::Task<Json> DispensaryRepository::saveBilling(QString clinicId, QString prescriptionId, Json body) {
    co_return co_await api_.patch(prescriptionPath(clinicId, prescriptionId, QStringLiteral("/billing")), std::move(body));
}

// Sends just the amount and the mode. The amount is not checked against the bill here.
QCoro::Task<Json> DispensaryRepository::recordPayment(QString clinicId, QString prescriptionId, double amountPaid, QString paymentMode) {
    Json body = Json::object();
    body["amount_paid"] = amountPaid;
    body["payment_mode"] = json::toStd(paymentMode);
    co_return co_await api_.patch(prescriptionPath(clinicId, prescriptionId, QStringLiteral("/payment")), body);
}

QCoro::Task<Json> DispensaryRepository::cancelDispensary(QString clinicId, QString prescriptionId) {
    // The id in the path says everything the request needs, so the body is an empty object.
    co_return co_await api_.patch(prescriptionPath(clinicId, prescriptionId, QStringLiteral("/cancel-dispensary")), Json::object());
}

QCoro::Task<Json> DispensaryRepository::searchStock(QString clinicId, QString text) {
    // The typed text goes through queryPercent because characters such as & or # would otherwise
    // change the meaning of the URL.
    co_return co_await api_.get(ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/inventory/search")),
                                                   ApiPath::queryPercent({{QStringLiteral("q"), text}})));
}

QCoro::Task<Json> DispensaryRepository::searchRemedies(QString clinicId, QString text) {
    co_return co_await api_.get(ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/inventory/remedies-list")),
                                                   ApiPath::queryPercent({{QStringLiteral("q"), text}})));
}

QCoro::Task<QByteArray> DispensaryRepository::document(QString path) { co_return co_await api_.getBytes(path); }

QString DispensaryRepository::salePdfPath(const QString& clinicId, const QString& saleId) {
    // The query is part of the returned path, so a caller must not add a second "?" to it.
    return ApiPath::clinic(clinicId, QStringLiteral("/direct-sales/") + ApiPath::segment(saleId) + QStringLiteral("/pdf?coded=false"));
}

QString DispensaryRepository::billPdfPath(const QString& clinicId, const QString& prescriptionId, std::optional<bool> coded) {
    QString rest = QStringLiteral("/prescriptions/") + ApiPath::segment(prescriptionId) + QStringLiteral("/pdf/billing");
    // The test asks whether a choice was given, not whether it is true. Without one the query is
    // left out and the server decides; false still sends coded=false.
    if (coded) rest += *coded ? QStringLiteral("?coded=true") : QStringLiteral("?coded=false");
    return ApiPath::clinic(clinicId, rest);
}

QString DispensaryRepository::prescriptionPdfPath(const QString& clinicId, const QString& prescriptionId) {
    return ApiPath::clinic(clinicId, QStringLiteral("/prescriptions/") + ApiPath::segment(prescriptionId) + QStringLiteral("/pdf/prescription"));
}
