/*
 * Wraps the server's online consultation, doctor profile and WhatsApp endpoints as coroutines over
 * one shared ApiClient. Each request method builds its path with the ApiPath helpers, waits for
 * the client, and then returns the reply, checks its shape first, or drops it when the caller
 * needs only success. Failures reach the caller as exceptions at its co_await. Apart from the
 * client pointer the class uses no state of its own here, so its methods need no particular order.
 */
#include "features/online_doctors/data/online_doctors_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"

#include <QUrl>

namespace {

// The id goes through ApiPath::segment() so that it stays one part of the path, while rest is
// appended as it is and must bring its own leading slash: id 42 with "/join" gives
// "/online/appointments/42/join".
QString appointmentPath(const QString& appointmentId, const QString& rest) {
    return QStringLiteral("/online/appointments/") + ApiPath::segment(appointmentId) + rest;
}

// Puts "/online" in front of the usual clinic path. Methods that call ApiPath::clinic() directly,
// such as clinicStaff(), reach routes without that prefix.
QString onlineClinicPath(const QString& clinicId, const QString& rest) {
    return QStringLiteral("/online") + ApiPath::clinic(clinicId, rest);
}

// Both photo uploads build their part here, so they share the field name "file". The bytes are
// taken by value and moved on, so a caller that moves them in avoids copying the image.
MultipartFile picture(QByteArray bytes, const QString& fileName, const QString& contentType) {
    MultipartFile file;
    file.field = QStringLiteral("file");
    file.fileName = fileName;
    file.bytes = std::move(bytes);
    file.contentType = contentType;
    return file;
}

}  // namespace

// The client is borrowed from the registry, not owned, so it has to outlive the requests made
// through this object.
OnlineDoctorsRepository::OnlineDoctorsRepository(ServiceRegistry& services) : api_(&services.get<ApiClient>()) {}

OnlineDoctorsRepository::OnlineDoctorsRepository(ApiClient& api) : api_(&api) {}

// Each method reads its members before its one wait and nothing after it, so a repository that
// goes away while a request runs (a closed dialog's) leaves the request whole.

QCoro::Task<Json> OnlineDoctorsRepository::doctorProfile() {
    // Not const, so that the checked reply can be moved out instead of copied.
    Json reply = co_await api_->get(QStringLiteral("/online/doctor/me"));
    co_return ReplyChecks::requireObject(std::move(reply), "doctor profile");
}

QCoro::Task<std::vector<Json>> OnlineDoctorsRepository::todayConsultations() {
    const Json reply = co_await api_->get(QStringLiteral("/online/doctor/today"));
    // The shape check runs before the conversion, so a reply of the wrong kind is reported as an
    // error and not mistaken for a day without consultations.
    co_return json::listOfMaps(ReplyChecks::requireListOfMaps(reply, "today's consultations"));
}

QCoro::Task<std::vector<Json>> OnlineDoctorsRepository::consultationHistory() {
    const Json reply = co_await api_->get(QStringLiteral("/online/doctor/history"));
    co_return json::listOfMaps(ReplyChecks::requireListOfMaps(reply, "consultation history"));
}

// The body is taken by value, as are the arguments of the other coroutines here: the coroutine
// frame then owns them while the request is pending, whereas a reference could dangle once the
// caller moves on.
QCoro::Task<void> OnlineDoctorsRepository::saveProfile(Json body) {
    co_await ApiClient::accepted(api_->put(QStringLiteral("/online/doctor/profile"), std::move(body)));
}

QCoro::Task<Json> OnlineDoctorsRepository::uploadProfilePhoto(QByteArray bytes, QString fileName, QString contentType) {
    co_return co_await api_->postMultipart(QStringLiteral("/online/doctor/me/photo"), {},
                                           picture(std::move(bytes), fileName, contentType));
}

QCoro::Task<Json> OnlineDoctorsRepository::joinConsultation(QString appointmentId) {
    co_return co_await api_->post(appointmentPath(appointmentId, QStringLiteral("/join")));
}

// Builds on joinConsultation() and treats a reply without a "join_url" as a failure, with the
// caller's own wording. missingText is read after the wait, so it has to be held by value.
QCoro::Task<QString> OnlineDoctorsRepository::joinLink(QString appointmentId, QString missingText) {
    const Json reply = co_await joinConsultation(std::move(appointmentId));
    const QString link = json::str(reply, "join_url");
    if (link.isEmpty()) throw PlainError(missingText);
    co_return link;
}

QCoro::Task<Json> OnlineDoctorsRepository::startCase(QString appointmentId) {
    co_return co_await api_->post(appointmentPath(appointmentId, QStringLiteral("/case/start")));
}

// Only success matters here: the reply is not handed back, and a caller that needs the new status
// has to load the appointment again.
QCoro::Task<void> OnlineDoctorsRepository::completeConsultation(QString appointmentId) {
    co_await ApiClient::accepted(api_->post(appointmentPath(appointmentId, QStringLiteral("/complete"))));
}

// The prescription is moved into the request unchanged, so its content has to be complete before
// this call.
QCoro::Task<Json> OnlineDoctorsRepository::sharePrescription(QString appointmentId, Json prescription) {
    co_return co_await api_->post(appointmentPath(appointmentId, QStringLiteral("/prescription")), std::move(prescription));
}

QCoro::Task<std::vector<Json>> OnlineDoctorsRepository::patientDocuments(QString appointmentId) {
    const Json reply = co_await api_->get(appointmentPath(appointmentId, QStringLiteral("/documents")));
    co_return json::listOfMaps(ReplyChecks::requireListOfMaps(reply, "patient documents"));
}

QCoro::Task<QByteArray> OnlineDoctorsRepository::prescriptionPdf(QString appointmentId) {
    co_return co_await api_->getBytes(appointmentPath(appointmentId, QStringLiteral("/prescription/pdf")));
}

// This path is spelled out by hand, so a change to onlineClinicPath() does not reach it.
QCoro::Task<std::vector<Json>> OnlineDoctorsRepository::clinicConsultations(QString clinicId) {
    const Json reply = co_await api_->get(QStringLiteral("/online/clinics/") + ApiPath::segment(clinicId) +
                                          QStringLiteral("/online-consultations"));
    co_return json::listOfMaps(ReplyChecks::requireListOfMaps(reply, "online consultations"));
}

// Both ids are encoded separately, and the reply has to be a JSON object before it is returned.
QCoro::Task<Json> OnlineDoctorsRepository::clinicCase(QString clinicId, QString caseId) {
    Json reply = co_await api_->get(ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId)));
    co_return ReplyChecks::requireObject(std::move(reply), "case");
}

QCoro::Task<Json> OnlineDoctorsRepository::doctorProfiles(QString clinicId) {
    co_return co_await api_->get(onlineClinicPath(clinicId, QStringLiteral("/doctors")));
}

// The reply is passed on without a shape check; staffDoctors() copes with that by treating
// anything but a list as no rows.
QCoro::Task<Json> OnlineDoctorsRepository::clinicStaff(QString clinicId) {
    co_return co_await api_->get(ApiPath::clinic(clinicId, QStringLiteral("/staff")));
}

// Returns the server's reply, unlike updateDoctorProfile(), so the caller can read the new profile
// from it. checkForm() puts "user_id" into the body only for this call.
QCoro::Task<Json> OnlineDoctorsRepository::createDoctorProfile(QString clinicId, Json body) {
    co_return co_await api_->post(onlineClinicPath(clinicId, QStringLiteral("/doctors")), std::move(body));
}

QCoro::Task<void> OnlineDoctorsRepository::updateDoctorProfile(QString clinicId, QString profileId, Json body) {
    co_await ApiClient::accepted(
        api_->put(onlineClinicPath(clinicId, QStringLiteral("/doctors/") + ApiPath::segment(profileId)), std::move(body)));
}

// The profile id is part of the path, so the profile has to exist before its photo can be sent.
QCoro::Task<Json> OnlineDoctorsRepository::uploadDoctorPhoto(QString clinicId, QString profileId, QByteArray bytes,
                                                             QString fileName, QString contentType) {
    co_return co_await api_->postMultipart(
        onlineClinicPath(clinicId, QStringLiteral("/doctors/") + ApiPath::segment(profileId) + QStringLiteral("/photo")), {},
        picture(std::move(bytes), fileName, contentType));
}

QCoro::Task<QStringList> OnlineDoctorsRepository::searchRemedies(QString clinicId, QString text) {
    const Json reply = co_await api_->get(ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/remedies/search")),
                                                             ApiPath::queryPlus({{QStringLiteral("q"), text}})));
    // The shape is checked by hand because the result is a list of names, not of maps. A single
    // element that is not a map fails the whole search, while a remedy with an empty name is
    // merely left out.
    if (!reply.is_array()) throw FormatError(QStringLiteral("The remedy search did not return a list."));
    QStringList names;
    for (const Json& item : reply) {
        if (!item.is_object()) throw FormatError(QStringLiteral("The remedy search did not return a list of remedies."));
        const QString name = json::str(item, "name");
        if (!name.isEmpty()) names.append(name);
    }
    co_return names;
}

// The direction "all" means no filter and adds no parameter, and a search of only spaces is
// dropped as well. With "all" and " 98 7 " the result is
// "/whatsapp/messages?limit=100&search=98%207". Percent-encoded text is plain ASCII, so
// fromLatin1() loses nothing.
QString OnlineDoctorsRepository::whatsAppMessagesPath(const QString& direction, const QString& search) {
    QStringList parts{QStringLiteral("limit=100")};
    if (direction != QLatin1String("all")) parts.append(QStringLiteral("direction=") + direction);
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty()) parts.append(QStringLiteral("search=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    return QStringLiteral("/whatsapp/messages?") + parts.join(QLatin1Char('&'));
}

QCoro::Task<Json> OnlineDoctorsRepository::whatsAppMessages(QString direction, QString search) {
    co_return co_await api_->get(whatsAppMessagesPath(direction, search));
}

QCoro::Task<void> OnlineDoctorsRepository::sendWhatsAppReply(QString phone, QString message, QString patientName,
                                                              std::optional<QString> patientId) {
    Json body{{"phone", phone.toStdString()}, {"message", message.toStdString()}, {"patient_name", patientName.toStdString()}};
    // The key is always sent, with null when the message belongs to no known patient.
    body["patient_id"] = patientId ? Json(patientId->toStdString()) : Json(nullptr);
    co_await ApiClient::accepted(api_->post(QStringLiteral("/whatsapp/reply"), std::move(body)));
}

// Only builds the address and sends no request; opening it is left to the caller.
QString OnlineDoctorsRepository::navigationGuideLink() const {
    return api_->baseUrl() + QStringLiteral("/online/doctor/navigation-guide-pdf");
}

// Gathers the opener's five services from the registry and does not touch api_, so files are
// fetched with the registry's client even if this repository was built on another one.
ProtectedFileOpener OnlineDoctorsRepository::fileOpener(ServiceRegistry& services) {
    return ProtectedFileOpener(services.get<ApiClient>(), services.get<UrlLauncher>(), services.get<FileDialogs>(),
                               services.get<LocalFileOpener>(), services.get<ViewedFilesFolder>());
}
