#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

#include "features/repertorization/data/repertory_records.h"

class ApiClient;
class ServiceRegistry;

// The requests of the platform console, one repository per area; each method sends one request.
// Ids go into paths percent-encoded, free text into queries form-encoded ("+" for a blank).

// The console's review lists and statistics (the five loads of one refresh).
class ConsoleRepository {
public:
    explicit ConsoleRepository(ServiceRegistry& services);
    explicit ConsoleRepository(ApiClient& api) : api_(api) {}
    QCoro::Task<std::vector<Json>> applications();
    QCoro::Task<std::vector<Json>> accounts();
    QCoro::Task<std::vector<Json>> clinics();
    QCoro::Task<std::vector<Json>> tickets();
    QCoro::Task<Json> systemStats();

private:
    ApiClient& api_;
};

class VerificationRepository {
public:
    explicit VerificationRepository(ServiceRegistry& services);
    explicit VerificationRepository(ApiClient& api) : api_(api) {}
    // status: "approved", "on_hold" or "rejected".
    QCoro::Task<void> decide(QString applicationId, QString status, QString comment);
    QCoro::Task<std::vector<Json>> documents(QString applicationId);
    // The bytes of a document; a download_path that is not a path on the API (a full link, a path
    // that climbs) is refused, so the bearer header never travels to another place.
    QCoro::Task<QByteArray> documentBytes(QString downloadPath);
    QCoro::Task<void> resendLetter(QString applicationId);

    static constexpr const char* kMissingPathText = "Download path is missing.";
    static constexpr const char* kForeignPathText = "The document's download path is not on the platform.";

private:
    ApiClient& api_;
};

class DirectoryRepository {
public:
    explicit DirectoryRepository(ServiceRegistry& services);
    explicit DirectoryRepository(ApiClient& api) : api_(api) {}
    QCoro::Task<void> toggleStatus(QString userId);

private:
    ApiClient& api_;
};

class ClinicReviewRepository {
public:
    explicit ClinicReviewRepository(ServiceRegistry& services);
    explicit ClinicReviewRepository(ApiClient& api) : api_(api) {}
    QCoro::Task<Json> details(QString clinicId);
    QCoro::Task<void> revokePatient(QString patientId);

private:
    ApiClient& api_;
};

class SupportDeskRepository {
public:
    explicit SupportDeskRepository(ServiceRegistry& services);
    explicit SupportDeskRepository(ApiClient& api) : api_(api) {}
    QCoro::Task<void> setStatus(QString ticketId, QString status);
    QCoro::Task<void> addComment(QString ticketId, QString comment);
    QCoro::Task<QByteArray> attachment(QString ticketId);

private:
    ApiClient& api_;
};

class PromotionsRepository {
public:
    explicit PromotionsRepository(ServiceRegistry& services);
    explicit PromotionsRepository(ApiClient& api) : api_(api) {}
    QCoro::Task<Json> send(Json campaign);
    // The reply's "image_url", empty when it has none.
    QCoro::Task<QString> uploadBanner(QByteArray bytes, QString fileName, QString contentType);

private:
    ApiClient& api_;
};

// The clinical master data both consoles browse read-only: the complaints and the rubrics.
class ClinicalCatalogRepository {
public:
    explicit ClinicalCatalogRepository(ServiceRegistry& services);
    explicit ClinicalCatalogRepository(ApiClient& api) : api_(api) {}
    // GET /platform-admin/clinical/complaints; a reply that is not a list of objects fails.
    QCoro::Task<std::vector<Json>> complaints();
    // GET /platform-admin/clinical/rubrics?q=<text>, the text as typed (form-encoded, untrimmed).
    QCoro::Task<std::vector<RepertoryRubric>> rubrics(QString text);

private:
    ApiClient& api_;
};
