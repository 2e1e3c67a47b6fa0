/*
 * Builds the portal's REST paths, awaits the shared ApiClient and hands the JSON back. Lists, the
 * profile, the referral information and the checkout reply pass through ReplyChecks first; the
 * wallet, saveProfile, join and challenge replies are returned as they came, so their callers must
 * check the shape. The class holds nothing but a reference to the client, which must outlive the
 * repository and its running tasks. Ids, bodies and files are taken by value because a coroutine
 * keeps its parameters in its own frame across an await.
 */
#include "features/patient_portal/data/portal_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"

namespace {

// Listing, uploading and removing all build on this one path. The id is encoded as a single
// segment, so its characters cannot change the route.
QString documentsPath(const QString& appointmentId) {
    return QStringLiteral("/online/appointments/") + ApiPath::segment(appointmentId) + QStringLiteral("/documents");
}

}  // namespace

// The registry is used just to look up the client and is not kept.
PortalRepository::PortalRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<Json> PortalRepository::wallet() { co_return co_await api_.get(QStringLiteral("/rewards/wallet")); }

QCoro::Task<std::vector<Json>> PortalRepository::onlineDoctors() {
    const Json reply = co_await api_.get(QStringLiteral("/online/doctors"));
    co_return ReplyChecks::requireListOfMaps(reply, "The doctor list is not a list.");
}

QCoro::Task<std::vector<Json>> PortalRepository::appointments() {
    const Json reply = co_await api_.get(QStringLiteral("/online/patient/appointments"));
    co_return ReplyChecks::requireListOfMaps(reply, "The consultation list is not a list.");
}

QCoro::Task<Json> PortalRepository::profile() {
    // Not const, unlike the list replies, so that the object can be moved through the check
    // instead of copied.
    Json reply = co_await api_.get(QStringLiteral("/online/patient/profile"));
    co_return ReplyChecks::requireObject(std::move(reply), "The profile is not an object.");
}

QCoro::Task<Json> PortalRepository::saveProfile(Json body) {
    co_return co_await api_.put(QStringLiteral("/online/patient/profile"), std::move(body));
}

QCoro::Task<Json> PortalRepository::referralInfo() {
    Json reply = co_await api_.get(QStringLiteral("/rewards/referral/info"));
    co_return ReplyChecks::requireObject(std::move(reply), "The referral information is not an object.");
}

QCoro::Task<std::vector<Json>> PortalRepository::prescriptions() {
    const Json reply = co_await api_.get(QStringLiteral("/online/patient/prescriptions"));
    co_return ReplyChecks::requireListOfMaps(reply, "The prescription list is not a list.");
}

QCoro::Task<std::vector<Json>> PortalRepository::billings() {
    const Json reply = co_await api_.get(QStringLiteral("/online/patient/billings"));
    co_return ReplyChecks::requireListOfMaps(reply, "The invoice list is not a list.");
}

QCoro::Task<Json> PortalRepository::joinConsultation(QString appointmentId) {
    co_return co_await api_.post(QStringLiteral("/online/appointments/") + ApiPath::segment(appointmentId) + QStringLiteral("/join"));
}

QCoro::Task<Json> PortalRepository::challenges() {
    co_return co_await api_.get(QStringLiteral("/patient-portal/nutrition/challenges"));
}

QCoro::Task<Json> PortalRepository::claimChallenges() {
    // Sends an empty JSON object as the body, whereas joinConsultation sends none.
    co_return co_await api_.post(QStringLiteral("/patient-portal/nutrition/challenges/claim"), Json::object());
}

QCoro::Task<std::vector<Json>> PortalRepository::consultationDocuments(QString appointmentId) {
    const Json reply = co_await api_.get(documentsPath(appointmentId));
    co_return ReplyChecks::requireListOfMaps(reply, "reports");
}

QCoro::Task<void> PortalRepository::uploadConsultationDocument(QString appointmentId, MultipartFile file) {
    co_await ApiClient::accepted(api_.postMultipart(documentsPath(appointmentId), {}, std::move(file)));
}

QCoro::Task<void> PortalRepository::removeConsultationDocument(QString appointmentId, QString documentId) {
    // For appointment 12 and document 7 the path becomes "/online/appointments/12/documents/7".
    co_await api_.del(documentsPath(appointmentId) + QLatin1Char('/') + ApiPath::segment(documentId));
}

// The kind goes into the path as it stands, without encoding, so it must already be a plain
// segment. The result carries its query and can go to consultationFile unchanged.
QString PortalRepository::consultationPdfPath(const QString& appointmentId, const QString& kind) {
    return QStringLiteral("/online/appointments/") + ApiPath::segment(appointmentId) + QLatin1Char('/') + kind +
           QStringLiteral("/pdf?download=true");
}

QCoro::Task<QByteArray> PortalRepository::consultationFile(QString path) { co_return co_await api_.getBytes(path); }

QCoro::Task<std::vector<Json>> PortalRepository::savedAddresses() {
    try {
        const Json reply = co_await api_.get(QStringLiteral("/online/patient/addresses"));
        if (!reply.is_array()) co_return std::vector<Json>{};
        for (const Json& item : reply) {
            // A single item that is not an object discards the whole list: an address followed by
            // a bare text gives no addresses, not one.
            if (!item.is_object()) co_return std::vector<Json>{};
        }
        co_return json::listOfMaps(reply);
    } catch (...) {
        // The caller cannot tell a failed request from a patient without addresses;
        // StoreRepository::addresses reads the same route and throws instead.
        co_return std::vector<Json>{};
    }
}

QCoro::Task<Json> PortalRepository::startPrescriptionCheckout(QString prescriptionId, Json body) {
    Json reply = co_await api_.post(QStringLiteral("/store/prescriptions/") + ApiPath::segment(prescriptionId) +
                                        QStringLiteral("/checkout"),
                                    std::move(body));
    co_return ReplyChecks::requireObject(std::move(reply), "The checkout reply is not an object.");
}

QString PortalRepository::baseUrl() const { return api_.baseUrl(); }
