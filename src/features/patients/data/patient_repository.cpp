/*
 * Turns patient requests into server calls, one request per call, through the ApiClient held by
 * reference. Paths are built with ApiPath, and patient ids go through its segment(). The patient
 * list, the single patient and the created patient are checked for shape before they are returned,
 * while case history and family members are passed on as received.
 */
#include "features/patients/data/patient_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"
#include "core/json/fast_json.h"

PatientRepository::PatientRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

namespace {
const QString kPatientsNotAList = QStringLiteral("The patient list is not a list.");
const QString kPatientNotAnObject = QStringLiteral("A patient of the list is not an object.");
}  // namespace

// One bad entry fails the whole list: for an object followed by the number 5, the second entry
// throws and the first is lost with it. An empty array gives an empty vector.
std::vector<Json> PatientRepository::patientsFromReply(const Json& reply) {
    if (!reply.is_array()) throw FormatError(kPatientsNotAList);
    std::vector<Json> patients;
    patients.reserve(reply.size());
    for (const Json& entry : reply) {
        if (!entry.is_object()) throw FormatError(kPatientNotAnObject);
        patients.push_back(entry);
    }
    return patients;
}

std::vector<Json> PatientRepository::patientsFromBytes(const QByteArray& utf8) {
    return fastjson::listOfMaps(utf8, kPatientsNotAList, kPatientNotAnObject);
}

// The ids are taken by value here and in the other coroutines, so they live in the coroutine's
// frame while the request is awaited. A reference could outlive the caller's string.
QCoro::Task<std::vector<Json>> PatientRepository::list(QString clinicId) {
    // A clinic's register runs to thousands of patients: the long-list road.
    const QByteArray reply = co_await api_.getJsonBytes(ApiPath::clinic(clinicId, QStringLiteral("/patients")));
    co_return patientsFromBytes(reply);
}

QCoro::Task<Json> PatientRepository::get(QString clinicId, QString patientId) {
    Json reply = co_await api_.get(
        ApiPath::clinic(clinicId, QStringLiteral("/patients/") + ApiPath::segment(patientId)));
    co_return ReplyChecks::requireObject(std::move(reply), "The patient");
}

QCoro::Task<Json> PatientRepository::create(QString clinicId, Json body) {
    Json reply = co_await api_.post(ApiPath::clinic(clinicId, QStringLiteral("/patients")), std::move(body));
    co_return ReplyChecks::requireObject(std::move(reply), "The created patient");
}

// The reply is returned as it came, with no check for an object or a list, so callers must allow
// for either.
QCoro::Task<Json> PatientRepository::caseHistory(QString clinicId, QString patientId) {
    co_return co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/appointments/patients/") + ApiPath::segment(patientId) +
                                                              QStringLiteral("/history")));
}

QCoro::Task<Json> PatientRepository::familyMembers(QString clinicId, QString patientId) {
    co_return co_await api_.get(
        ApiPath::clinic(clinicId, QStringLiteral("/patients/") + ApiPath::segment(patientId) + QStringLiteral("/family-members")));
}

// The type is sent even when empty, while an empty search adds no key: type "a" with search "b"
// gives the items patient_type=a and q=b, and without a search only the first.
QString PatientRepository::unifiedRecordsPath(const QString& clinicId, const QString& patientType, const QString& search) {
    ApiPath::QueryItems items{{QStringLiteral("patient_type"), patientType}};
    if (!search.isEmpty()) items.append({QStringLiteral("q"), search});
    return ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/patients/unified-records")), ApiPath::queryPercent(items));
}

QCoro::Task<MapList> PatientRepository::unifiedRecords(QString clinicId, QString patientType, QString search) {
    co_return co_await getMapList(api_, unifiedRecordsPath(clinicId, patientType, search));
}
