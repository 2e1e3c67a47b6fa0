#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class CaseHistoryList;
class CaseHistoryModel;
class ServiceRegistry;

// One patient's past cases in a bottom sheet: complaint, narrative notes, chosen rubrics with
// their weights, and the prescribed remedies, as painted cards in a list (CaseHistoryModel). It
// loads when it opens, and again from "Try Again" after a failed load.
class PatientCaseHistorySheet : public QWidget {
    Q_OBJECT
public:
    PatientCaseHistorySheet(ServiceRegistry& services, QString clinicId, QString patientId, QString patientName,
                            QString uniqueId, bool isOnline, QWidget* parent = nullptr);

    // Opens the sheet over the window of anyWidget and completes when it closes.
    static QCoro::Task<void> show(QWidget* anyWidget, ServiceRegistry& services, QString clinicId, QString patientId,
                                  QString patientName, QString uniqueId, bool isOnline);

    // The label and the chip colour of a rubric weight.
    struct WeightLook {
        QString label;
        QColor color;
    };
    static WeightLook weightLook(const Json& weight);
    // The notes box: the notes, or the chief complaint with a note that there is nothing more.
    static QString notesText(const Json& entry);
    // "• remedy potency | dosage (instructions)".
    static QString medicineLine(const Json& medicine);

    const std::vector<Json>& entries() const { return entries_; }

private:
    QCoro::Task<void> load();
    void showError();
    void showEntries();

    ServiceRegistry& services_;
    QString clinicId_;
    QString patientId_;
    std::vector<Json> entries_;
    QStackedWidget* body_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* listPage_ = nullptr;
    CaseHistoryModel* model_ = nullptr;
    CaseHistoryList* list_ = nullptr;
};
