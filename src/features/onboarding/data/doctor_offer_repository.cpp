/*
 * Sends the two requests behind a doctor's offer link through the shared ApiClient, both built on
 * the same token path.
 */
#include "features/onboarding/data/doctor_offer_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

DoctorOfferRepository::DoctorOfferRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

// The token is encoded as one path segment, so a slash inside it cannot add another path level.
QCoro::Task<Json> DoctorOfferRepository::offer(QString token) {
    co_return co_await api_.get(QStringLiteral("/onboarding/doctor-offer/") + ApiPath::segment(token));
}

QCoro::Task<void> DoctorOfferRepository::respond(QString token, QString action, QString note) {
    const QString path = QStringLiteral("/onboarding/doctor-offer/") + ApiPath::segment(token) + QStringLiteral("/respond");
    co_await ApiClient::accepted(api_.post(path, Json{{"action", action.toStdString()}, {"note", note.toStdString()}}, /*auth=*/false));
}
