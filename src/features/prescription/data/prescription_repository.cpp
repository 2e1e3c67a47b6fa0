#include "features/prescription/data/prescription_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"

namespace {

QString casePath(const QString& clinicId, const QString& caseId, const QString& rest) {
    return ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId) + rest);
}

std::vector<Json> objects(const Json& reply, const char* what) {
    if (!reply.is_array()) throw FormatError(QStringLiteral("The %1 is not a list.").arg(QLatin1String(what)));
    std::vector<Json> out;
    out.reserve(reply.size());
    for (const Json& entry : reply) {
        if (!entry.is_object()) throw FormatError(QStringLiteral("An entry of the %1 is not an object.").arg(QLatin1String(what)));
        out.push_back(entry);
    }
    return out;
}

}  // namespace

QCoro::Task<std::vector<Json>> PrescriptionRepository::listCasePrescriptions(QString clinicId, QString caseId) {
    const Json reply = co_await api_.get(casePath(clinicId, caseId, QStringLiteral("/prescriptions")));
    co_return objects(reply, "prescription list");
}

QCoro::Task<std::vector<Json>> PrescriptionRepository::getCart(QString clinicId, QString caseId) {
    const Json reply = co_await api_.get(casePath(clinicId, caseId, QStringLiteral("/cart")));
    co_return objects(reply, "cart");
}

QCoro::Task<Json> PrescriptionRepository::getBillingSheet(QString clinicId, QString caseId, QString prescriptionId) {
    Json reply = co_await api_.get(
        casePath(clinicId, caseId, QStringLiteral("/prescriptions/") + ApiPath::segment(prescriptionId) + QStringLiteral("/billing")));
    if (!reply.is_object()) throw FormatError(QStringLiteral("The billing sheet is not an object."));
    co_return reply;
}
