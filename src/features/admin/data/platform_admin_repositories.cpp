/*
 * Sends the platform console's requests through one shared ApiClient and checks the shape of
 * replies before they reach a caller. A method builds its path from the common prefix and encoded
 * ids, puts free text into the query, awaits the client and hands back records, bytes or nothing.
 * The repositories keep no state but a reference to the client, so the client must outlive them
 * and their running tasks. Parameters are taken by value because a coroutine may resume after the
 * caller's own strings are gone.
 */
#include "features/admin/data/platform_admin_repositories.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"
#include "core/platform/protected_file_opener.h"

#include <QUrl>

namespace {

// Has no trailing slash, so what is appended must begin with one.
const QString kAdmin = QStringLiteral("/platform-admin");

// Gives the body "{}" for requests whose data is all in the path or the query; a default-made Json
// would be null instead.
Json emptyBody() { return Json::object(); }

// One of the console's review lists; `refusal` when the reply is not a list of objects.
QCoro::Task<std::vector<Json>> reviewList(ApiClient& api, QString path, const char* refusal) {
    // The path, held by value, lives in the coroutine's frame, but the client and the refusal text
    // are only referred to. Callers therefore pass string literals, which last as long as the
    // program.
    const QByteArray bytes = co_await api.getJsonBytes(kAdmin + path);
    co_return ReplyChecks::requireListOfMaps(bytes, refusal);
}

}  // namespace

// Looks the client up once and keeps the reference; the header's other constructor takes a client
// directly and needs no registry.
ConsoleRepository::ConsoleRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}
VerificationRepository::VerificationRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}
DirectoryRepository::DirectoryRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}
ClinicReviewRepository::ClinicReviewRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}
SupportDeskRepository::SupportDeskRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}
PromotionsRepository::PromotionsRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

// Not a coroutine itself: it returns reviewList's task, so a failed request or a refused reply
// reaches whoever awaits that task. The next three methods work the same way.
QCoro::Task<std::vector<Json>> ConsoleRepository::applications() {
    return reviewList(api_, QStringLiteral("/verifications"), "The applications are not a list.");
}

QCoro::Task<std::vector<Json>> ConsoleRepository::accounts() {
    return reviewList(api_, QStringLiteral("/doctors"), "The directory is not a list.");
}

QCoro::Task<std::vector<Json>> ConsoleRepository::clinics() {
    return reviewList(api_, QStringLiteral("/clinics"), "The clinics are not a list.");
}

QCoro::Task<std::vector<Json>> ConsoleRepository::tickets() {
    return reviewList(api_, QStringLiteral("/support/tickets"), "The support tickets are not a list.");
}

QCoro::Task<Json> ConsoleRepository::systemStats() {
    co_return ReplyChecks::requireObject(co_await api_.get(kAdmin + QStringLiteral("/system-stats")),
                                         "The system statistics are not an object.");
}

// Both the status and the comment travel in the query, and the status is passed on unchecked, so
// the caller must give one of the values the header lists.
QCoro::Task<void> VerificationRepository::decide(QString applicationId, QString status, QString comment) {
    const QString path = kAdmin + QStringLiteral("/verifications/") + ApiPath::segment(applicationId) +
                         QStringLiteral("/decision");
    co_await api_.post(ApiPath::withQuery(path, ApiPath::queryPlus({{QStringLiteral("status"), status},
                                                                    {QStringLiteral("comment"), comment}})),
                       emptyBody());
}

// Uses the parsed reply where reviewList uses raw bytes; the list check accepts both.
QCoro::Task<std::vector<Json>> VerificationRepository::documents(QString applicationId) {
    const Json reply = co_await api_.get(kAdmin + QStringLiteral("/verifications/") + ApiPath::segment(applicationId) +
                                         QStringLiteral("/documents"));
    co_return ReplyChecks::requireListOfMaps(reply, "The documents are not a list.");
}

QCoro::Task<QByteArray> VerificationRepository::documentBytes(QString downloadPath) {
    // Thrown before any request is sent. As this is a coroutine, the caller meets the error when
    // it awaits the task, not at the call.
    if (downloadPath.trimmed().isEmpty()) throw PlainError(QString::fromLatin1(kMissingPathText));
    // Only a path counts: a full link, even one to the API's own host, is not what the server
    // hands out here, and the bearer header must not follow a link the record names.
    const QString trimmed = downloadPath.trimmed();
    const FileLink link = FileLink::classify(trimmed, QUrl(api_.baseUrl()));
    if (link.kind != FileLink::Kind::ApiFile || !QUrl(trimmed).scheme().isEmpty())
        throw PlainError(QString::fromLatin1(kForeignPathText));
    // The request uses the path that classify worked out, not the text of the record.
    co_return co_await api_.getBytes(link.apiPath);
}

QCoro::Task<void> VerificationRepository::resendLetter(QString applicationId) {
    co_await api_.post(kAdmin + QStringLiteral("/verifications/") + ApiPath::segment(applicationId) +
                           QStringLiteral("/resend-letter"),
                       emptyBody());
}

// Names no target state, so the caller can't tell from this method which state the account ends in
// and has to load the directory again.
QCoro::Task<void> DirectoryRepository::toggleStatus(QString userId) {
    co_await api_.post(kAdmin + QStringLiteral("/doctors/") + ApiPath::segment(userId) + QStringLiteral("/toggle-status"),
                       emptyBody());
}

QCoro::Task<Json> ClinicReviewRepository::details(QString clinicId) {
    co_return ReplyChecks::requireObject(
        co_await api_.get(kAdmin + QStringLiteral("/clinics/") + ApiPath::segment(clinicId) + QStringLiteral("/details")),
        "The clinic's details are not an object.");
}

QCoro::Task<void> ClinicReviewRepository::revokePatient(QString patientId) {
    co_await api_.post(kAdmin + QStringLiteral("/patients/") + ApiPath::segment(patientId) + QStringLiteral("/revoke"),
                       emptyBody());
}

// The one PATCH among these requests; the new status is in the query and the body stays an empty
// object.
QCoro::Task<void> SupportDeskRepository::setStatus(QString ticketId, QString status) {
    const QString path = kAdmin + QStringLiteral("/support/tickets/") + ApiPath::segment(ticketId) + QStringLiteral("/status");
    co_await api_.patch(ApiPath::withQuery(path, ApiPath::queryPlus({{QStringLiteral("status"), status}})), emptyBody());
}

QCoro::Task<void> SupportDeskRepository::addComment(QString ticketId, QString comment) {
    const QString path = kAdmin + QStringLiteral("/support/tickets/") + ApiPath::segment(ticketId) + QStringLiteral("/comments");
    co_await api_.post(ApiPath::withQuery(path, ApiPath::queryPlus({{QStringLiteral("comment"), comment}})), emptyBody());
}

QCoro::Task<QByteArray> SupportDeskRepository::attachment(QString ticketId) {
    co_return co_await api_.getBytes(kAdmin + QStringLiteral("/support/tickets/") + ApiPath::segment(ticketId) +
                                     QStringLiteral("/attachment"));
}

// The campaign is moved into the request. The reply passes through mapOrEmpty instead of
// requireObject, so this method has no refusal text of its own.
QCoro::Task<Json> PromotionsRepository::send(Json campaign) {
    co_return json::mapOrEmpty(co_await api_.post(kAdmin + QStringLiteral("/promotions/send"), std::move(campaign)));
}

QCoro::Task<QString> PromotionsRepository::uploadBanner(QByteArray bytes, QString fileName, QString contentType) {
    MultipartFile file;
    file.bytes = std::move(bytes);
    // Only an empty name gets the default. The content type is sent as given even then, so the
    // caller must work it out from the bytes or the name beforehand.
    file.fileName = fileName.isEmpty() ? QStringLiteral("promo.jpg") : fileName;
    file.field = QStringLiteral("file");
    file.contentType = contentType;
    // The file part is the whole form, with no text fields beside it. Moving it avoids a second
    // copy of the picture's bytes.
    const Json reply = co_await api_.postMultipart(kAdmin + QStringLiteral("/promotions/upload-banner"), MultipartFields{},
                                                   std::move(file));
    co_return json::str(reply, "image_url");
}

ClinicalCatalogRepository::ClinicalCatalogRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<std::vector<Json>> ClinicalCatalogRepository::complaints() {
    const QByteArray bytes = co_await api_.getJsonBytes(kAdmin + QStringLiteral("/clinical/complaints"));
    co_return ReplyChecks::requireListOfMaps(bytes, "The complaints are not a list.");
}

// The text isn't trimmed or tested, so an empty search is still sent, as an empty "q".
QCoro::Task<std::vector<RepertoryRubric>> ClinicalCatalogRepository::rubrics(QString text) {
    const QString path = ApiPath::withQuery(kAdmin + QStringLiteral("/clinical/rubrics"), ApiPath::queryPlus({{QStringLiteral("q"), text}}));
    co_return rubricsFromBytes(co_await api_.getJsonBytes(path));
}
