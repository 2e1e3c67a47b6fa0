/*
 * Turns each save into one awaited request on the shared API client and returns the client's reply
 * unchanged.
 */
#include "features/patient_portal/data/family_member_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

// Only a pointer is stored, so the client must outlive this object and its copies.
FamilyMemberRepository::FamilyMemberRepository(ServiceRegistry& services) : api_(&services.get<ApiClient>()) {}

// Parameters are taken by value because a coroutine can outlive its caller's arguments.
QCoro::Task<Json> FamilyMemberRepository::addToClinicPatient(QString clinicId, QString patientId, Json body) {
    const QString path =
        ApiPath::clinic(clinicId, QStringLiteral("/patients/") + ApiPath::segment(patientId) + QStringLiteral("/family-members"));
    co_return co_await api_->post(path, std::move(body));
}

QCoro::Task<Json> FamilyMemberRepository::add(Json body) {
    co_return co_await api_->post(QStringLiteral("/patient-portal/family-members"), std::move(body));
}

QCoro::Task<Json> FamilyMemberRepository::update(QString memberId, Json body) {
    co_return co_await api_->put(QStringLiteral("/patient-portal/family-members/") + ApiPath::segment(memberId), std::move(body));
}
