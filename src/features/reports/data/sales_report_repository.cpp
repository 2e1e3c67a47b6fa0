/*
 * Builds the addresses of a clinic's sales report and its export files and fetches them through
 * the shared ApiClient, as JSON or as raw bytes. Both requests take period and day from one
 * helper.
 */
#include "features/reports/data/sales_report_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

namespace {
// "weekly" and 5 March 2024 give period=weekly and ref_date=2024-03-05.
ApiPath::QueryItems periodQuery(const QString& period, const QDate& refDate) {
    return {{QStringLiteral("period"), period}, {QStringLiteral("ref_date"), refDate.toString(QStringLiteral("yyyy-MM-dd"))}};
}
}  // namespace

SalesReportRepository::SalesReportRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

// The arguments are taken by value because the coroutine may outlive the caller's variables while
// it waits.
QCoro::Task<Json> SalesReportRepository::salesReport(QString clinicId, QString period, QDate refDate, bool detailed) {
    ApiPath::QueryItems items = periodQuery(period, refDate);
    items.append({QStringLiteral("detailed"), detailed ? QStringLiteral("true") : QStringLiteral("false")});
    co_return co_await api_.get(
        ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/reports/sales")), ApiPath::queryPercent(items)));
}

// The format becomes the last part of the path, not a query item.
QCoro::Task<QByteArray> SalesReportRepository::salesExport(QString clinicId, QString format, QString period, QDate refDate) {
    co_return co_await api_.getBytes(ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/reports/sales/") + format),
                                                        ApiPath::queryPercent(periodQuery(period, refDate))));
}
