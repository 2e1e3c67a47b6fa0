/*
 * Turns each repository call into a single awaited request: a helper builds the path under the
 * clinic's "/appointments", ApiClient sends it, and the reply is returned, shape-checked where the
 * caller relies on a list or an object. Status changes share one PATCH helper and differ only in
 * the last path segment. Free text reaches a query through one encoder, so path building and
 * escaping stay in the anonymous helpers. A reply of the wrong shape is thrown as an error rather
 * than returned as an empty result.
 */
#include "features/appointments/data/appointment_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"
#include "core/json/fast_json.h"

#include <QUrl>

// Only a reference is kept, so the ApiClient held by the registry must outlive this repository and
// any request still running.
AppointmentRepository::AppointmentRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

namespace {

// `rest` is appended as it is, query string included, so callers must encode every variable part
// before passing it.
QString appointments(const QString& clinicId, const QString& rest = {}) {
    return ApiPath::clinic(clinicId, QStringLiteral("/appointments") + rest);
}

// The path of one step on one appointment, e.g. ".../appointments/a4/arrive".
QString appointmentStep(const QString& clinicId, const QString& id, const QString& step) {
    // The id is escaped as a path segment, while the step goes in raw and must therefore be a
    // fixed word that is valid in a path.
    return appointments(clinicId, QLatin1Char('/') + ApiPath::segment(id) + QLatin1Char('/') + step);
}

// A query component; a blank goes out as "+", as the server's form decoding expects.
QString component(const QString& text) {
    QByteArray encoded = QUrl::toPercentEncoding(text);
    // This is only correct after the percent-encoding: a typed plus is already "%2B" and a typed
    // percent "%25", so each "%20" left is a blank. "a b+c" becomes "a%20b%2Bc", then "a+b%2Bc".
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

QString notAList(const char* what) { return QStringLiteral("The %1 is not a list.").arg(QLatin1String(what)); }
QString notAnObject(const char* what) {
    return QStringLiteral("An entry of the %1 is not an object.").arg(QLatin1String(what));
}

// All or nothing: the first entry that is not an object throws, and the rows gathered so far are
// dropped. An empty array is a valid reply and gives an empty vector.
std::vector<Json> requireListOfMaps(const Json& reply, const char* what) {
    if (!reply.is_array()) throw FormatError(notAList(what));
    std::vector<Json> rows;
    rows.reserve(reply.size());
    for (const Json& entry : reply) {
        if (!entry.is_object()) throw FormatError(notAnObject(what));
        rows.push_back(entry);
    }
    return rows;
}

}  // namespace

std::vector<Json> AppointmentRepository::listFromReply(const Json& reply) { return requireListOfMaps(reply, "appointment list"); }

std::vector<Json> AppointmentRepository::listFromBytes(const QByteArray& utf8) {
    // The two messages are built by the same helpers requireListOfMaps uses, which keeps the error
    // texts of both readers alike; change them in one place only.
    return fastjson::listOfMaps(utf8, notAList("appointment list"), notAnObject("appointment list"));
}

// `scope` and `sort` are sent whatever they hold; the rest only when set. A default query gives
// "scope=today&sort=newest", and because scope comes first, each later part can start with "&".
QString AppointmentRepository::listPath(const QString& clinicId, const AppointmentQuery& q) {
    QString query = QStringLiteral("scope=") + component(q.scope);
    if (!q.search.isEmpty()) query += QStringLiteral("&q=") + component(q.search);
    if (!q.fromDate.isEmpty()) query += QStringLiteral("&from_date=") + component(q.fromDate);
    if (!q.toDate.isEmpty()) query += QStringLiteral("&to_date=") + component(q.toDate);
    if (!q.status.isEmpty() && q.status != QLatin1String("all")) query += QStringLiteral("&status=") + component(q.status);
    query += QStringLiteral("&sort=") + component(q.sort);
    return appointments(clinicId, QStringLiteral("/list?") + query);
}

QString AppointmentRepository::reportPath(const QString& clinicId, const std::optional<QString>& fromDate,
                                          const std::optional<QString>& toDate) {
    // Each part carries its own trailing "&", so neither date needs to know whether the other is
    // present: with only a start date the path ends in "from_date=…&", with none it ends in "?".
    // An optional that holds an empty text is still sent.
    QString path = appointments(clinicId, QStringLiteral("/report?"));
    if (fromDate) path += QStringLiteral("from_date=") + component(*fromDate) + QLatin1Char('&');
    if (toDate) path += QStringLiteral("to_date=") + component(*toDate) + QLatin1Char('&');
    return path;
}

// Parameters are taken by value here and in the other coroutines: they live in the coroutine
// frame, whereas a reference could dangle once the caller moves on during the await.
QCoro::Task<std::vector<Json>> AppointmentRepository::list(QString clinicId, AppointmentQuery query) {
    // A year of a clinic's appointments runs to thousands of rows: the long-list road.
    const QByteArray reply = co_await api_.getJsonBytes(listPath(clinicId, query));
    co_return listFromBytes(reply);
}

QCoro::Task<Json> AppointmentRepository::createAppointment(QString clinicId, Json body) {
    co_return co_await api_.post(appointments(clinicId), std::move(body));
}

QCoro::Task<std::vector<Json>> AppointmentRepository::searchPatient(QString clinicId, QString text) {
    const Json reply = co_await api_.post(appointments(clinicId, QStringLiteral("/search-patient?q=") + component(text)),
                                          Json::object());
    co_return requireListOfMaps(reply, "patient search reply");
}

// The shared road of the status changes: a PATCH with an empty object, since the path alone names
// the change. The server's reply is passed on unchecked.
QCoro::Task<Json> AppointmentRepository::transition(QString clinicId, QString id, QString step) {
    co_return co_await api_.patch(appointmentStep(clinicId, id, step), Json::object());
}

// This wrapper and those below are plain functions, not coroutines: they move their arguments into
// transition() and hand back its task.
QCoro::Task<Json> AppointmentRepository::startConsultation(QString clinicId, QString id) {
    return transition(std::move(clinicId), std::move(id), QStringLiteral("start"));
}
QCoro::Task<Json> AppointmentRepository::resumeConsultation(QString clinicId, QString id) {
    return transition(std::move(clinicId), std::move(id), QStringLiteral("resume"));
}
QCoro::Task<Json> AppointmentRepository::doneNoMedicine(QString clinicId, QString id) {
    return transition(std::move(clinicId), std::move(id), QStringLiteral("done-no-rx"));
}
QCoro::Task<Json> AppointmentRepository::reopenCase(QString clinicId, QString id) {
    return transition(std::move(clinicId), std::move(id), QStringLiteral("reopen-case"));
}
QCoro::Task<Json> AppointmentRepository::cancelAppointment(QString clinicId, QString id) {
    return transition(std::move(clinicId), std::move(id), QStringLiteral("cancel"));
}
QCoro::Task<Json> AppointmentRepository::markArrived(QString clinicId, QString id) {
    return transition(std::move(clinicId), std::move(id), QStringLiteral("arrive"));
}
QCoro::Task<Json> AppointmentRepository::markNoShow(QString clinicId, QString id) {
    return transition(std::move(clinicId), std::move(id), QStringLiteral("no-show"));
}

QCoro::Task<Json> AppointmentRepository::reschedule(QString clinicId, QString id, QString date, QString time) {
    // Each inner pair starts with a string, so the braces build a JSON object with two keys, not
    // an array of arrays.
    Json body = {{"appointment_date", json::toStd(date)}, {"appointment_time", json::toStd(time)}};
    co_return co_await api_.patch(appointmentStep(clinicId, id, QStringLiteral("reschedule")), std::move(body));
}

QCoro::Task<void> AppointmentRepository::requestNextPatient(QString clinicId, QString id) {
    // Awaited although the reply is dropped, so that a failed request still reaches the caller.
    co_await api_.post(appointmentStep(clinicId, id, QStringLiteral("request-next")), Json::object());
}

QCoro::Task<Json> AppointmentRepository::getReport(QString clinicId, std::optional<QString> fromDate,
                                                   std::optional<QString> toDate) {
    Json reply = co_await api_.get(reportPath(clinicId, fromDate, toDate));
    co_return ReplyChecks::requireObject(std::move(reply), "The appointments report");
}

QCoro::Task<Json> AppointmentRepository::bookedSlots(QString clinicId, QString date) {
    co_return co_await api_.get(appointments(clinicId, QStringLiteral("/booked-slots?date=") + component(date)));
}

QCoro::Task<Json> AppointmentRepository::receptionNotices(QString clinicId, QString since) {
    QString path = appointments(clinicId, QStringLiteral("/reception-notices"));
    // With an empty cursor the parameter is left out altogether. A time in the cursor is escaped,
    // so "09:30" goes out as "09%3A30".
    if (!since.isEmpty()) path += QStringLiteral("?since=") + component(since);
    Json reply = co_await api_.get(path);
    // Only the outer list is checked here; the entries are passed on as they came.
    if (!reply.is_array()) throw FormatError(QStringLiteral("The reception notices are not a list."));
    co_return reply;
}
