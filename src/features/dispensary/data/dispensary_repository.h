#pragma once

#include "core/api/long_lists.h"
#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

class ApiClient;
class ServiceRegistry;

// The dispensary's requests: the queue of prescriptions to dispense, their bills, payments and
// cancellations, the counter sales and the stock searches of both. One request per method;
// replies come back as the server sent them and failures reach the caller unchanged.
class DispensaryRepository {
public:
    explicit DispensaryRepository(ApiClient& api) : api_(api) {}
    explicit DispensaryRepository(ServiceRegistry& services);

    // GET "/clinics/{clinicId}/prescriptions/pending-dispensary", read leniently.
    QCoro::Task<MapList> pendingPrescriptions(QString clinicId);
    // GET "/clinics/{clinicId}/prescriptions/history", read leniently.
    QCoro::Task<MapList> prescriptionHistory(QString clinicId);
    // GET "/clinics/{clinicId}/direct-sales", read leniently (the orders list merges them).
    QCoro::Task<MapList> directSalesList(QString clinicId);
    // GET "/clinics/{clinicId}/direct-sales": the counter sales as sent.
    QCoro::Task<Json> directSales(QString clinicId);
    // POST "/clinics/{clinicId}/direct-sales" (a new sale) or PATCH ".../direct-sales/{saleId}".
    QCoro::Task<Json> saveDirectSale(QString clinicId, QString saleId, Json body);
    // PATCH "/clinics/{clinicId}/prescriptions/{prescriptionId}/billing" with the bill's body.
    QCoro::Task<Json> saveBilling(QString clinicId, QString prescriptionId, Json body);
    // PATCH "/clinics/{clinicId}/prescriptions/{prescriptionId}/payment" {"amount_paid", "payment_mode"}.
    QCoro::Task<Json> recordPayment(QString clinicId, QString prescriptionId, double amountPaid, QString paymentMode);
    // PATCH "/clinics/{clinicId}/prescriptions/{prescriptionId}/cancel-dispensary" with an empty body.
    QCoro::Task<Json> cancelDispensary(QString clinicId, QString prescriptionId);
    // GET "/clinics/{clinicId}/inventory/search?q=…" (blanks as "%20").
    QCoro::Task<Json> searchStock(QString clinicId, QString text);
    // GET "/clinics/{clinicId}/inventory/remedies-list?q=…" (blanks as "%20").
    QCoro::Task<Json> searchRemedies(QString clinicId, QString text);
    // GET of a document (a bill, a prescription, a sale) at its API path: the PDF's bytes.
    QCoro::Task<QByteArray> document(QString path);
    // The documents' paths. "/clinics/{clinicId}/direct-sales/{saleId}/pdf?coded=false".
    static QString salePdfPath(const QString& clinicId, const QString& saleId);
    // "/clinics/{clinicId}/prescriptions/{prescriptionId}/pdf/billing", with "?coded=true|false"
    // when one is asked for.
    static QString billPdfPath(const QString& clinicId, const QString& prescriptionId, std::optional<bool> coded = std::nullopt);
    // "/clinics/{clinicId}/prescriptions/{prescriptionId}/pdf/prescription".
    static QString prescriptionPdfPath(const QString& clinicId, const QString& prescriptionId);

private:
    ApiClient& api_;
};
