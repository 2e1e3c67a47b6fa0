#pragma once

#include "core/json/json_util.h"
#include "core/platform/protected_file_opener.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ApiClient;
class ServiceRegistry;

// The online side's requests: the online doctor's own profile and queue, an appointment's
// actions, the clinic's online consultations and doctor profiles, the remedy search of the
// prescription dialog and the WhatsApp relay. One method sends one request; ids go into the path
// as one encoded segment each. A write whose reply nobody reads (returning void) counts any 2xx as
// done; a reply of the wrong shape fails with a FormatError.
//
// Made from the registry or from the client itself, and cheap to copy: the dialogs take one by
// value from whoever opens them.
class OnlineDoctorsRepository {
public:
    OnlineDoctorsRepository(ServiceRegistry& services);  // NOLINT: dialogs are handed the registry
    OnlineDoctorsRepository(ApiClient& api);             // NOLINT: or the opener's client

    // The online doctor's own.
    QCoro::Task<Json> doctorProfile();                      // GET /online/doctor/me (an object)
    QCoro::Task<std::vector<Json>> todayConsultations();    // GET /online/doctor/today (maps)
    QCoro::Task<std::vector<Json>> consultationHistory();   // GET /online/doctor/history (maps)
    QCoro::Task<void> saveProfile(Json body);               // PUT /online/doctor/profile, any 2xx
    // Multipart POST /online/doctor/me/photo, the picture under "file".
    QCoro::Task<Json> uploadProfilePhoto(QByteArray bytes, QString fileName, QString contentType);

    // One appointment's actions.
    QCoro::Task<Json> joinConsultation(QString appointmentId);     // POST /online/appointments/{id}/join
    // The same request, read for its "join_url"; a reply without one fails with `missingText`.
    QCoro::Task<QString> joinLink(QString appointmentId, QString missingText);
    QCoro::Task<Json> startCase(QString appointmentId);            // POST /online/appointments/{id}/case/start
    QCoro::Task<void> completeConsultation(QString appointmentId); // POST /online/appointments/{id}/complete, any 2xx
    // POST /online/appointments/{id}/prescription with the prescription's body.
    QCoro::Task<Json> sharePrescription(QString appointmentId, Json prescription);
    QCoro::Task<std::vector<Json>> patientDocuments(QString appointmentId);  // GET /online/appointments/{id}/documents
    QCoro::Task<QByteArray> prescriptionPdf(QString appointmentId);          // GET /online/appointments/{id}/prescription/pdf

    // The clinic's.
    QCoro::Task<std::vector<Json>> clinicConsultations(QString clinicId);  // GET /online/clinics/{id}/online-consultations
    QCoro::Task<Json> clinicCase(QString clinicId, QString caseId);        // GET /clinics/{id}/cases/{caseId} (an object)
    QCoro::Task<Json> doctorProfiles(QString clinicId);                    // GET /online/clinics/{id}/doctors (as sent)
    QCoro::Task<Json> clinicStaff(QString clinicId);                       // GET /clinics/{id}/staff (as sent)
    QCoro::Task<Json> createDoctorProfile(QString clinicId, Json body);    // POST /online/clinics/{id}/doctors
    // PUT /online/clinics/{id}/doctors/{profileId}, any 2xx.
    QCoro::Task<void> updateDoctorProfile(QString clinicId, QString profileId, Json body);
    // Multipart POST /online/clinics/{id}/doctors/{profileId}/photo, the picture under "file".
    QCoro::Task<Json> uploadDoctorPhoto(QString clinicId, QString profileId, QByteArray bytes, QString fileName,
                                        QString contentType);
    // GET /clinics/{id}/remedies/search?q= (blanks as "+"): the names of the reply's remedies.
    QCoro::Task<QStringList> searchRemedies(QString clinicId, QString text);

    // The WhatsApp relay.
    QCoro::Task<Json> whatsAppMessages(QString direction, QString search);  // GET whatsAppMessagesPath(...)
    // POST /whatsapp/reply, any 2xx; "patient_id" is null without one.
    QCoro::Task<void> sendWhatsAppReply(QString phone, QString message, QString patientName,
                                        std::optional<QString> patientId);
    // "/whatsapp/messages?limit=100", then "direction=" unless it is "all", then the trimmed
    // search percent-encoded when there is one.
    static QString whatsAppMessagesPath(const QString& direction, const QString& search);

    // The doctors' guide on the API host, for the browser.
    QString navigationGuideLink() const;

    // Views and saves protected files through the registry's client and desktop seams.
    static ProtectedFileOpener fileOpener(ServiceRegistry& services);

private:
    ApiClient* api_;
};
