/*
 * Files and lists support tickets through a shared ApiClient, held by reference, so the client
 * must outlive the repository. Filing returns the reply untouched, while both list calls pass
 * theirs through ticketList(). Clinic routes get the clinic id through ApiPath::clinic().
 */
#include "core/support/support_ticket_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

SupportTicketRepository::SupportTicketRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

namespace {
std::vector<Json> ticketList(const Json& reply) {
    // An object or null reply ends here as a FormatError, which the caller meets at its co_await;
    // an empty array passes.
    if (!reply.is_array()) throw FormatError(QStringLiteral("The ticket list is not a list."));
    return json::listOfMaps(reply);
}
}  // namespace

QCoro::Task<Json> SupportTicketRepository::fileUserTicket(MultipartFields fields) {
    co_return co_await api_.postMultipart(QStringLiteral("/support/tickets"), std::move(fields));
}

QCoro::Task<std::vector<Json>> SupportTicketRepository::userTickets() {
    co_return ticketList(co_await api_.get(QStringLiteral("/support/customer/tickets")));
}

QCoro::Task<Json> SupportTicketRepository::fileClinicTicket(QString clinicId, MultipartFields fields,
                                                            std::optional<MultipartFile> screenshot) {
    // Replaces whatever field name the caller set, and must come before the file is moved into the
    // request.
    if (screenshot) screenshot->field = QStringLiteral("screenshot");
    co_return co_await api_.postMultipart(ApiPath::clinic(clinicId, QStringLiteral("/support/tickets")), std::move(fields),
                                          std::move(screenshot));
}

QCoro::Task<std::vector<Json>> SupportTicketRepository::clinicTickets(QString clinicId) {
    co_return ticketList(co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/support/tickets"))));
}
