#pragma once

#include "core/api/multipart.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class ApiClient;
class ServiceRegistry;

// The submission of a doctor's, practice's or student's application with its documents. One
// request, not signed in; the reply comes back as the server sent it and a failure reaches the
// caller unchanged. The codes that come before it go through VerificationCodeRepository.
class RegistrationRepository {
public:
    explicit RegistrationRepository(ApiClient& api) : api_(api) {}
    explicit RegistrationRepository(ServiceRegistry& services);

    // POST "/onboarding/clinic-registration" as multipart: the fields in order, then the files.
    QCoro::Task<Json> submitApplication(MultipartFields fields, QList<MultipartFile> files);

private:
    ApiClient& api_;
};
