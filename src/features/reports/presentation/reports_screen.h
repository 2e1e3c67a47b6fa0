#pragma once

#include "core/json/json_util.h"
#include "features/reports/data/sales_report_repository.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QString>
#include <QWidget>

class Clock;
class FileDialogs;
class FitListView;
class JsonListModel;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class ServiceRegistry;

// A clinic's sales for a day, week or month as the server computes them: the summary, the
// transactions on request, and the same report as a PDF or spreadsheet download.
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    ReportsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

    // "₹" and the amount rounded to whole rupees, half away from zero; an absent amount is 0.
    static QString rupees(const Json& amount);
    // The earliest and latest reference dates the picker offers, for a given today.
    static QDate earliestDate() { return {2024, 1, 1}; }
    static QDate latestDate(const QDate& today) { return today.addDays(1); }

    QString period() const { return period_; }
    QDate referenceDate() const { return refDate_; }
    void setReferenceDate(const QDate& date);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> pickDate();
    QCoro::Task<void> download(QString format);
    void showReport();
    void setPeriod(const QString& period);

    SalesReportRepository repository_;
    FileDialogs& files_;
    const Clock& clock_;
    QString clinicId_;
    QString period_ = QStringLiteral("daily");
    bool detailed_ = true;
    QDate refDate_;
    Json report_;
    quint64 loadSeq_ = 0;

    QButtonGroup* periods_ = nullptr;
    QLabel* range_ = nullptr;
    QPushButton* pickDate_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* reportContent_ = nullptr;
    QHash<QString, QLabel*> values_;
    QCheckBox* detailedSwitch_ = nullptr;
    QLabel* noTransactions_ = nullptr;
    QLabel* turnOn_ = nullptr;
    JsonListModel* transactions_ = nullptr;
    FitListView* list_ = nullptr;
};
