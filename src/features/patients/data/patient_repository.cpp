#include "features/patients/data/patient_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"

QCoro::Task<std::vector<Json>> PatientRepository::list(QString clinicId) {
    const Json reply = co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/patients")));
    if (!reply.is_array()) throw FormatError(QStringLiteral("The patient list is not a list."));
    std::vector<Json> patients;
    patients.reserve(reply.size());
    for (const Json& entry : reply) {
        if (!entry.is_object()) throw FormatError(QStringLiteral("A patient of the list is not an object."));
        patients.push_back(entry);
    }
    co_return patients;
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
