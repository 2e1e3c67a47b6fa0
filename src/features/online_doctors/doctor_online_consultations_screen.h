#pragma once

#include "core/json/json_util.h"
#include "features/online_doctors/data/online_consultation_records.h"
#include "features/online_doctors/data/online_doctors_repository.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class AppBar;
class OnlineConsultationListView;
class OnlineConsultationModel;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class ServiceRegistry;

// The clinic doctor's online consultations in Upcoming and Completed, reloaded quietly every
// 10 seconds: join (the consultation room), case taking, prescribing, completing, the patient's
// documents and the prescription PDF.
class DoctorOnlineConsultationsScreen : public QWidget {
    Q_OBJECT
public:
    DoctorOnlineConsultationsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    ~DoctorOnlineConsultationsScreen() override;

    static constexpr int kReloadIntervalMs = 10000;

    const QString& clinicId() const { return clinicId_; }
    bool isLoading() const { return loadingCount_ > 0; }
    const std::vector<Json>& upcoming() const { return upcoming_; }
    const std::vector<Json>& completed() const { return completed_; }
    QTabWidget* tabs() const { return tabs_; }
    OnlineConsultationListView* list(bool upcomingTab) const { return upcomingTab ? upcomingView_ : completedView_; }
    // Where a card's button sits, in the coordinates of its list's viewport.
    QRect actionButtonRect(bool upcomingTab, int row, online_consultations::Action action) const;

    // Loads may overlap (a tick while a refresh waits); a reply is applied only when no load
    // started after it has been applied already, so an older poll never brings back what a newer
    // one removed, and a reply slower than the poll interval still lands.
    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> joinMeeting(Json appointment);
    QCoro::Task<void> startCaseTaking(Json appointment);
    QCoro::Task<void> markCompleted(Json appointment);
    QCoro::Task<void> prescribe(Json appointment);
    QCoro::Task<void> viewDocs(QString appointmentId);
    QCoro::Task<void> openPrescriptionPdf(Json appointment);
    void runAction(bool upcomingTab, int row, online_consultations::Action action);

    static constexpr const char* kNoLinkText = "Secure consultation link could not be opened.";
    static constexpr const char* kNoCaseText = "Case could not be started.";

private:
    void showLists();
    void setBusy(const QString& id, bool busy);
    QWidget* buildTab(bool upcomingTab, OnlineConsultationModel** model, OnlineConsultationListView** view, QStackedWidget** pages);

    ServiceRegistry& services_;
    OnlineDoctorsRepository repository_;
    QString clinicId_;
    std::vector<Json> upcoming_;
    std::vector<Json> completed_;
    int loadingCount_ = 0;      // loads with the indicator still running
    quint64 startedSeq_ = 0;    // the latest load started
    quint64 appliedSeq_ = 0;    // the load whose reply the lists show
    bool loadedOnce_ = false;
    std::optional<QString> firstLoadError_;
    QSet<QString> busy_;

    AppBar* bar_ = nullptr;
    QStackedWidget* body_ = nullptr;  // progress, failure, tabs
    QWidget* progressPage_ = nullptr;
    QWidget* failurePage_ = nullptr;
    QLabel* failureText_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    OnlineConsultationModel* upcomingModel_ = nullptr;
    OnlineConsultationModel* completedModel_ = nullptr;
    OnlineConsultationListView* upcomingView_ = nullptr;
    OnlineConsultationListView* completedView_ = nullptr;
    QStackedWidget* upcomingPages_ = nullptr;
    QStackedWidget* completedPages_ = nullptr;
    QTimer* timer_ = nullptr;
};
