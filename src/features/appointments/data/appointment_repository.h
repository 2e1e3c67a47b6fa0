#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class ApiClient;
class ServiceRegistry;

// What the appointments list asks for; empty texts and "all" are left out of the query.
struct AppointmentQuery {
    QString scope = QStringLiteral("today");
    QString search;
    QString fromDate;  // YYYY-MM-DD
    QString toDate;    // YYYY-MM-DD
    QString status = QStringLiteral("all");
    QString sort = QStringLiteral("newest");
};

// A clinic's in-person appointments on the server. Thin: one request per call, nothing kept.
// Every failure, a reply of the wrong shape included, goes to the caller.
class AppointmentRepository {
public:
    explicit AppointmentRepository(ApiClient& api) : api_(api) {}
    explicit AppointmentRepository(ServiceRegistry& services);

    // GET ".../appointments/list?scope=…[&q=…][&from_date=…][&to_date=…][&status=…]&sort=…".
    QCoro::Task<std::vector<Json>> list(QString clinicId, AppointmentQuery query);
    QCoro::Task<Json> createAppointment(QString clinicId, Json body);
    // POST ".../appointments/search-patient?q=…" with {}; a list of patient rows.
    QCoro::Task<std::vector<Json>> searchPatient(QString clinicId, QString text);

    QCoro::Task<Json> startConsultation(QString clinicId, QString id);
    QCoro::Task<Json> resumeConsultation(QString clinicId, QString id);
    QCoro::Task<Json> doneNoMedicine(QString clinicId, QString id);
    QCoro::Task<Json> reopenCase(QString clinicId, QString id);
    QCoro::Task<Json> cancelAppointment(QString clinicId, QString id);
    QCoro::Task<Json> markArrived(QString clinicId, QString id);
    QCoro::Task<Json> markNoShow(QString clinicId, QString id);
    QCoro::Task<Json> reschedule(QString clinicId, QString id, QString date, QString time);
    // The reply is not read.
    QCoro::Task<void> requestNextPatient(QString clinicId, QString id);

    // GET ".../appointments/report?[from_date=…&][to_date=…&]".
    QCoro::Task<Json> getReport(QString clinicId, std::optional<QString> fromDate, std::optional<QString> toDate);
    // GET ".../appointments/booked-slots?date=YYYY-MM-DD"; the reply as it came (an object when
    // the server knows the day).
    QCoro::Task<Json> bookedSlots(QString clinicId, QString date);
    // GET ".../appointments/reception-notices[?since=…]"; a list, else a failure.
    QCoro::Task<Json> receptionNotices(QString clinicId, QString since);

    // The list reply read as the general value, and straight from its bytes: the same rows and
    // the same failures either way (list() takes the second).
    static std::vector<Json> listFromReply(const Json& reply);
    static std::vector<Json> listFromBytes(const QByteArray& utf8);
    // The path of the list request, for the query built above.
    static QString listPath(const QString& clinicId, const AppointmentQuery& query);
    static QString reportPath(const QString& clinicId, const std::optional<QString>& fromDate,
                              const std::optional<QString>& toDate);

private:
    QCoro::Task<Json> transition(QString clinicId, QString id, QString step);

    ApiClient& api_;
};
