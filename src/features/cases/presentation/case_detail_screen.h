#pragma once

#include "core/app/list_load_state.h"

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class AppBar;
class NarrativeNotesForm;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class ServiceRegistry;

// The case workspace: the draft with its case-taking, repertory and prescription tabs, or the
// finalised case with its prescriptions and bills.
class CaseDetailScreen : public QWidget {
    Q_OBJECT
public:
    CaseDetailScreen(ServiceRegistry& services, QString clinicId, Json caseData, QWidget* parent = nullptr);

    const QString& clinicId() const { return clinicId_; }
    const Json& caseData() const { return caseData_; }
    const QString& status() const { return status_; }
    bool showsFinalised() const;
    // True for a case of an online consultation: "is_online" true, or any appointment id.
    static bool isOnlineCase(const Json& caseData);
    const std::vector<Json>& prescriptions() const { return prescriptions_; }

    QCoro::Task<void> loadPrescriptions();
    QCoro::Task<void> finalize();
    QCoro::Task<void> reopen();
    QCoro::Task<void> openPrescription(std::optional<Json> remedy = std::nullopt);
    QCoro::Task<void> showBillingSheet(Json prescription);

private:
    void showFace();
    QWidget* buildDraft();
    QWidget* buildFinalised();
    QWidget* prescriptionTab(QWidget* parent);
    void showPrescriptions();
    QWidget* prescriptionCard(const Json& prescription, QWidget* parent);

    ServiceRegistry& services_;
    QString clinicId_;
    Json caseData_;
    QString caseId_;
    QString status_;
    std::vector<Json> prescriptions_;
    // A failed refresh keeps the prescriptions shown; with none to show it says why.
    ListLoadState prescriptionsState_;
    bool finalizing_ = false;

    QStackedWidget* faces_ = nullptr;
    QWidget* draft_ = nullptr;
    QWidget* finalised_ = nullptr;
    QPushButton* finalizeButton_ = nullptr;
    QVBoxLayout* prescriptionsLayout_ = nullptr;
    QWidget* prescriptionsBox_ = nullptr;
};
