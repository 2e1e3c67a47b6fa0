#pragma once

#include "core/api/multipart.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class ApiClient;
class ServiceRegistry;

// The support-ticket requests of the help assistant (the signed-in user's own tickets) and of the
// clinic owner's support tab (the clinic's tickets). One request per method.
class SupportTicketRepository {
public:
    explicit SupportTicketRepository(ApiClient& api) : api_(api) {}
    explicit SupportTicketRepository(ServiceRegistry& services);

    // POST "/support/tickets" (multipart text fields, in the order given); the reply as sent.
    QCoro::Task<Json> fileUserTicket(MultipartFields fields);
    // GET "/support/customer/tickets". A reply that is not a list is a failure.
    QCoro::Task<std::vector<Json>> userTickets();

    // POST "/clinics/{clinicId}/support/tickets" with the text fields and, when given, the
    // screenshot under "screenshot"; the reply as sent.
    QCoro::Task<Json> fileClinicTicket(QString clinicId, MultipartFields fields,
                                       std::optional<MultipartFile> screenshot);
    // GET "/clinics/{clinicId}/support/tickets". A reply that is not a list is a failure.
    QCoro::Task<std::vector<Json>> clinicTickets(QString clinicId);

private:
    ApiClient& api_;
};
