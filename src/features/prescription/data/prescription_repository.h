#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class ApiClient;
class ServiceRegistry;

// The prescribing requests of a clinic: a case's cart and its checkout, the case's prescriptions,
// a prescription's billing sheet, the remedy search and the look-up of a printed remedy code. A
// thin holder of the shared client, made on the spot by each screen that needs it; it keeps no
// state. Ids go into paths as single segments; a list reply that is not a list of objects, or a
// map reply that is not an object, is a FormatError. Every result is a copy of what the server sent.
class PrescriptionRepository {
public:
    explicit PrescriptionRepository(ApiClient& api) : api_(api) {}
    explicit PrescriptionRepository(ServiceRegistry& services);

    ApiClient& api() { return api_; }

    // GET "/clinics/{clinicId}/cases/{caseId}/prescriptions": the case's prescriptions in the
    // server's order.
    QCoro::Task<std::vector<Json>> listCasePrescriptions(QString clinicId, QString caseId);
    // GET "/clinics/{clinicId}/cases/{caseId}/cart": the lines waiting in the case's cart.
    QCoro::Task<std::vector<Json>> getCart(QString clinicId, QString caseId);
    // POST the body unchanged to the cart; the reply carries stock_status and quantity_available.
    QCoro::Task<Json> addToCart(QString clinicId, QString caseId, Json body);
    // DELETE "/clinics/{clinicId}/cases/{caseId}/cart/{lineId}".
    QCoro::Task<void> removeFromCart(QString clinicId, QString caseId, QString lineId);
    // POST ".../cart/checkout" with "notes" when not empty (sent as given; callers trim) and
    // "follow_up_days" when given; an empty object with neither. The reply carries message and
    // case_closed.
    QCoro::Task<Json> checkout(QString clinicId, QString caseId, std::optional<qint64> followUpDays, QString notes);
    // GET "/clinics/{clinicId}/cases/{caseId}/prescriptions/{prescriptionId}/billing".
    QCoro::Task<Json> getBillingSheet(QString clinicId, QString caseId, QString prescriptionId);
    // GET "/clinics/{clinicId}/remedies/search?q=" with the query as one encoded component.
    QCoro::Task<std::vector<Json>> searchRemedies(QString clinicId, QString query);
    // GET "/clinics/{clinicId}/remedies/lookup-code?code="; none for a code the server refuses
    // and for any failure of the request, so it never throws.
    QCoro::Task<std::optional<Json>> lookupRemedyByCode(QString clinicId, QString code);

private:
    ApiClient& api_;
};
