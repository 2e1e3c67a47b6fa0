#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>

#include <vector>

class ApiClient;
class ServiceRegistry;

// The portal's own requests, one per method. Replies of the wrong shape fail with a FormatError.
class PortalRepository {
public:
    explicit PortalRepository(ApiClient& api) : api_(api) {}
    explicit PortalRepository(ServiceRegistry& services);

    QCoro::Task<Json> wallet();                          // GET /rewards/wallet (any JSON)
    QCoro::Task<std::vector<Json>> onlineDoctors();      // GET /online/doctors
    QCoro::Task<std::vector<Json>> appointments();       // GET /online/patient/appointments
    QCoro::Task<Json> profile();                         // GET /online/patient/profile
    QCoro::Task<Json> saveProfile(Json body);            // PUT /online/patient/profile
    QCoro::Task<Json> referralInfo();                    // GET /rewards/referral/info
    QCoro::Task<std::vector<Json>> prescriptions();      // GET /online/patient/prescriptions
    QCoro::Task<std::vector<Json>> billings();           // GET /online/patient/billings
    QCoro::Task<Json> joinConsultation(QString appointmentId);  // POST /online/appointments/{id}/join, no body
    QCoro::Task<Json> challenges();                      // GET /patient-portal/nutrition/challenges
    QCoro::Task<Json> claimChallenges();                 // POST /patient-portal/nutrition/challenges/claim {}

private:
    ApiClient& api_;
};
