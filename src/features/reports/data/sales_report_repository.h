#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QString>

class ApiClient;
class ServiceRegistry;

// A clinic's sales report for a period ("daily", "weekly", "monthly", ...) around a day, and its
// exports. One request per method; failures reach the caller unchanged.
class SalesReportRepository {
public:
    explicit SalesReportRepository(ApiClient& api) : api_(api) {}
    explicit SalesReportRepository(ServiceRegistry& services);

    // GET "/clinics/{clinicId}/reports/sales?period=…&ref_date=YYYY-MM-DD&detailed=true|false".
    QCoro::Task<Json> salesReport(QString clinicId, QString period, QDate refDate, bool detailed);
    // GET "/clinics/{clinicId}/reports/sales/{format}?period=…&ref_date=…": the file's bytes.
    QCoro::Task<QByteArray> salesExport(QString clinicId, QString format, QString period, QDate refDate);

private:
    ApiClient& api_;
};
