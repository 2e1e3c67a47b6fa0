/*
 * Sends the clinic requests through the shared ApiClient and checks the shape of each reply, so
 * callers receive JSON objects or an exception raised at their co_await.
 */
#include "features/clinics/data/clinic_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/app/service_registry.h"

ClinicRepository::ClinicRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<std::vector<Json>> ClinicRepository::listMine() {
    const Json reply = co_await api_.get(QStringLiteral("/clinics/mine"));
    if (!reply.is_array()) throw FormatError(QStringLiteral("The clinic list is not a list."));
    // Entries are checked as they are copied, and one bad entry fails the whole call rather than
    // giving a partial list; an empty array gives an empty vector.
    std::vector<Json> clinics;
    clinics.reserve(reply.size());
    for (const Json& entry : reply) {
        if (!entry.is_object()) throw FormatError(QStringLiteral("A clinic of the list is not an object."));
        clinics.push_back(entry);
    }
    co_return clinics;
}

QCoro::Task<Json> ClinicRepository::createFull(Json body) {
    Json reply = co_await api_.post(QStringLiteral("/clinics"), std::move(body));
    if (!reply.is_object()) throw FormatError(QStringLiteral("The created clinic is not an object."));
    co_return reply;
}
