#include "features/staff/data/staff_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"

QCoro::Task<Json> StaffRepository::lookupPrescriptionCode(QString clinicId, QString code) {
    co_return co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/prescriptions/dispensary/") + ApiPath::segment(code)));
}
