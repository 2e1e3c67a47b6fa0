/*
 * Wraps the caller's answers in a one-key object and posts it; they are moved rather than copied,
 * and the awaited reply is dropped.
 */
#include "features/student/data/academic_hub_repository.h"

#include "core/api/api_client.h"
#include "core/app/service_registry.h"

AcademicHubRepository::AcademicHubRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

QCoro::Task<void> AcademicHubRepository::recordAnswers(Json answers) {
    Json body = Json::object();
    body["answers"] = std::move(answers);
    co_await api_.post(QStringLiteral("/student/practice/record-answers"), std::move(body));
}
