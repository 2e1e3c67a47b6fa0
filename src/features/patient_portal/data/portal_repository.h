#pragma once

#include "core/api/multipart.h"
#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;
class ServiceRegistry;

// The portal's own requests, one per method. Replies of the wrong shape fail with a FormatError.
class PortalRepository {
public:
    explicit PortalRepository(ApiClient& api) : api_(api) {}
    explicit PortalRepository(ServiceRegistry& services);

    QCoro::Task<Json> wallet();                          // GET /rewards/wallet (any JSON)
    QCoro::Task<std::vector<Json>> onlineDoctors();      // GET /online/doctors
    QCoro::Task<std::vector<Json>> appointments();       // GET /online/patient/appointments
    QCoro::Task<Json> profile();                         // GET /online/patient/profile
    QCoro::Task<Json> saveProfile(Json body);            // PUT /online/patient/profile
    QCoro::Task<Json> referralInfo();                    // GET /rewards/referral/info
    QCoro::Task<std::vector<Json>> prescriptions();      // GET /online/patient/prescriptions
    QCoro::Task<std::vector<Json>> billings();           // GET /online/patient/billings
    QCoro::Task<Json> joinConsultation(QString appointmentId);  // POST /online/appointments/{id}/join, no body
    QCoro::Task<Json> challenges();                      // GET /patient-portal/nutrition/challenges
    QCoro::Task<Json> claimChallenges();                 // POST /patient-portal/nutrition/challenges/claim {}

    // The reports a patient shares with one consultation.
    // GET /online/appointments/{id}/documents (maps).
    QCoro::Task<std::vector<Json>> consultationDocuments(QString appointmentId);
    // Multipart POST /online/appointments/{id}/documents, no text fields; any 2xx is sent.
    QCoro::Task<void> uploadConsultationDocument(QString appointmentId, MultipartFile file);
    // DELETE /online/appointments/{id}/documents/{documentId}.
    QCoro::Task<void> removeConsultationDocument(QString appointmentId, QString documentId);

    // A consultation's PDFs: "/online/appointments/{id}/{kind}/pdf?download=true", kind being
    // "prescription" or "invoice"; fetched signed in, as bytes.
    static QString consultationPdfPath(const QString& appointmentId, const QString& kind);
    QCoro::Task<QByteArray> consultationFile(QString path);  // GET path, the bytes

    // The medicines' delivery of an online prescription.
    // GET /online/patient/addresses: the saved addresses; an empty list on any failure or on a
    // reply that is not a list of maps (the sheet then offers the form).
    QCoro::Task<std::vector<Json>> savedAddresses();
    // POST /store/prescriptions/{id}/checkout with the delivery's body; the reply must be a map.
    QCoro::Task<Json> startPrescriptionCheckout(QString prescriptionId, Json body);
    // The API's own address, which a checkout's callbacks are resolved against.
    QString baseUrl() const;

private:
    ApiClient& api_;
};
