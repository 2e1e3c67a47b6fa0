/*
 * Builds the path of each prescribing request, awaits the shared client and checks the shape of
 * the reply before passing it on. Requests bound to a case get their path from casePath, while the
 * two remedy requests sit at clinic level and carry a query. Errors travel to the awaiting caller,
 * except in lookupRemedyByCode, which folds them into an empty result.
 */
#include "features/prescription/data/prescription_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"

PrescriptionRepository::PrescriptionRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

namespace {

// rest is joined on as it stands, so it starts with a slash and each id inside it has to go
// through ApiPath::segment first, as removeFromCart does with lineId.
QString casePath(const QString& clinicId, const QString& caseId, const QString& rest) {
    return ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId) + rest);
}

}  // namespace

using ReplyChecks::requireListOfMaps;
using ReplyChecks::requireObject;

// Ids are taken by value here and below because a coroutine keeps its parameters in its frame;
// references to a caller's temporaries could dangle once co_await suspends.
QCoro::Task<std::vector<Json>> PrescriptionRepository::listCasePrescriptions(QString clinicId, QString caseId) {
    const Json reply = co_await api_.get(casePath(clinicId, caseId, QStringLiteral("/prescriptions")));
    co_return requireListOfMaps(reply, "The prescription list");
}

QCoro::Task<std::vector<Json>> PrescriptionRepository::getCart(QString clinicId, QString caseId) {
    const Json reply = co_await api_.get(casePath(clinicId, caseId, QStringLiteral("/cart")));
    co_return requireListOfMaps(reply, "The cart");
}

QCoro::Task<Json> PrescriptionRepository::addToCart(QString clinicId, QString caseId, Json body) {
    Json reply = co_await api_.post(casePath(clinicId, caseId, QStringLiteral("/cart")), std::move(body));
    co_return requireObject(std::move(reply), "The cart's reply");
}

QCoro::Task<void> PrescriptionRepository::removeFromCart(QString clinicId, QString caseId, QString lineId) {
    co_await api_.del(casePath(clinicId, caseId, QStringLiteral("/cart/") + ApiPath::segment(lineId)));
}

QCoro::Task<Json> PrescriptionRepository::checkout(QString clinicId, QString caseId, std::optional<qint64> followUpDays, QString notes) {
    Json body = Json::object();
    if (!notes.isEmpty()) body["notes"] = json::toStd(notes);
    // Tests whether a number was given, not its value: 0 days with empty notes sends
    // {"follow_up_days": 0}.
    if (followUpDays) body["follow_up_days"] = *followUpDays;
    Json reply = co_await api_.post(casePath(clinicId, caseId, QStringLiteral("/cart/checkout")), std::move(body));
    co_return requireObject(std::move(reply), "The checkout's reply");
}

QCoro::Task<Json> PrescriptionRepository::getBillingSheet(QString clinicId, QString caseId, QString prescriptionId) {
    Json reply =
        co_await api_.get(casePath(clinicId, caseId, QStringLiteral("/prescriptions/") + ApiPath::segment(prescriptionId) + QStringLiteral("/billing")));
    co_return requireObject(std::move(reply), "The billing sheet");
}

QCoro::Task<std::vector<Json>> PrescriptionRepository::searchRemedies(QString clinicId, QString query) {
    const Json reply = co_await api_.get(
        ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/remedies/search")), ApiPath::queryPercent({{QStringLiteral("q"), query}})));
    co_return requireListOfMaps(reply, "The remedy list");
}

QCoro::Task<std::optional<Json>> PrescriptionRepository::lookupRemedyByCode(QString clinicId, QString code) {
    const QString path =
        ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/remedies/lookup-code")), ApiPath::queryPercent({{QStringLiteral("code"), code}}));
    Outcome<Json> outcome = co_await attempt(api_.get(path));
    // ok() is tested before value is dereferenced; a reply that arrives but is no object, such as
    // a list, also counts as no remedy.
    if (!outcome.ok() || !outcome.value->is_object()) co_return std::nullopt;
    co_return std::move(*outcome.value);
}
