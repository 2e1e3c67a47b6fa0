/*
 * Turns case operations into single HTTP requests through the shared ApiClient and hands the JSON
 * replies back to the caller. Two path helpers build the addresses of a patient's case list and of
 * one case, passing ids through ApiPath::segment. Listing, creating and finalising check the
 * reply's shape and throw FormatError on a mismatch; the other reads and writes return the reply
 * as it came, so their callers must check it themselves. The only state is the reference to the
 * client, which must outlive the repository.
 */
#include "features/cases/data/case_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

CaseRepository::CaseRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

namespace {

QString patientCasesPath(const QString& clinicId, const QString& patientId) {
    return ApiPath::clinic(clinicId, QStringLiteral("/patients/") + ApiPath::segment(patientId) + QStringLiteral("/cases"));
}

// Runs after the server has answered, so a FormatError from here doesn't mean the write was
// refused: the case may already be created or updated.
Json requireObject(Json reply) {
    if (!reply.is_object()) throw FormatError(QStringLiteral("The case is not an object."));
    return reply;
}

}  // namespace

QCoro::Task<std::vector<Json>> CaseRepository::listForPatient(QString clinicId, QString patientId) {
    const Json reply = co_await api_.get(patientCasesPath(clinicId, patientId));
    if (!reply.is_array()) throw FormatError(QStringLiteral("The case list is not a list."));
    std::vector<Json> cases;
    cases.reserve(reply.size());
    for (const Json& entry : reply) {
        // One bad entry fails the whole list, so a caller never mistakes a partial list for the
        // full one.
        if (!entry.is_object()) throw FormatError(QStringLiteral("A case of the list is not an object."));
        cases.push_back(entry);
    }
    co_return cases;
}

QCoro::Task<Json> CaseRepository::create(QString clinicId, QString patientId, QString chiefComplaint, QString notes) {
    Json body = Json::object();
    body["chief_complaint"] = json::toStd(chiefComplaint);
    // Only a truly empty string drops the key; notes made of blanks are sent, so callers trim
    // first.
    if (!notes.isEmpty()) body["notes"] = json::toStd(notes);
    Json reply = co_await api_.post(patientCasesPath(clinicId, patientId), std::move(body));
    co_return requireObject(std::move(reply));
}

QCoro::Task<Json> CaseRepository::setStatus(QString clinicId, QString caseId) {
    Json body = Json::object();
    // The status is fixed: despite its name, the method can only finalise. The way back is reopen,
    // which has its own endpoint.
    body["status"] = "final";
    Json reply = co_await api_.put(ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId)),
                                   std::move(body));
    co_return requireObject(std::move(reply));
}

namespace {
// The case id is escaped here but rest is appended as it stands, so callers must escape any id
// inside it, as saveSymptom does. With "/reopen" the clinic path ends in "/cases/{caseId}/reopen".
QString casePath(const QString& clinicId, const QString& caseId, const QString& rest = {}) {
    return ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId) + rest);
}
}  // namespace

QCoro::Task<Json> CaseRepository::getCase(QString clinicId, QString caseId) { co_return co_await api_.get(casePath(clinicId, caseId)); }

QCoro::Task<Json> CaseRepository::reopen(QString clinicId, QString caseId) {
    co_return co_await api_.patch(casePath(clinicId, caseId, QStringLiteral("/reopen")), Json::object());
}

QCoro::Task<Json> CaseRepository::complaints(QString clinicId) {
    co_return co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/complaints")));
}

QString CaseRepository::caseTakingOptionsPath(const QString& clinicId, const QString& complaint) {
    return ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/case-taking/options")),
                              ApiPath::queryPlus({{QStringLiteral("complaint"), complaint}}));
}

QCoro::Task<Json> CaseRepository::caseTakingOptions(QString clinicId, QString complaint) {
    co_return co_await api_.get(caseTakingOptionsPath(clinicId, complaint));
}

QCoro::Task<Json> CaseRepository::saveSymptom(QString clinicId, QString caseId, std::optional<QString> symptomId, Json body) {
    // Presence decides, not content: nullopt creates a symptom by POST, while any held string,
    // even an empty one, goes the PUT way.
    if (symptomId) {
        co_return co_await api_.put(casePath(clinicId, caseId, QStringLiteral("/symptoms/") + ApiPath::segment(*symptomId)),
                                    std::move(body));
    }
    co_return co_await api_.post(casePath(clinicId, caseId, QStringLiteral("/symptoms")), std::move(body));
}

QCoro::Task<void> CaseRepository::deleteSymptom(QString clinicId, QString caseId, QString symptomId) {
    co_await api_.del(casePath(clinicId, caseId, QStringLiteral("/symptoms/") + ApiPath::segment(symptomId)));
}
