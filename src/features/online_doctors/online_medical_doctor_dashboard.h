#pragma once

#include "core/json/json_util.h"
#include "features/online_doctors/data/online_doctors_repository.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class AppBar;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class ServiceRegistry;

// The home screen of an online doctor (a clinic user of the allopathy or ayurveda stream): the
// online profile, today's consultations and the history, reloaded quietly every 20 seconds and
// when a change of tab has settled, in five tabs (Today, Availability, History, Profile,
// Settings), with the offer banner and the first-time setup prompt.
class OnlineMedicalDoctorDashboard : public QWidget {
    Q_OBJECT
public:
    explicit OnlineMedicalDoctorDashboard(ServiceRegistry& services, QWidget* parent = nullptr);
    ~OnlineMedicalDoctorDashboard() override;

    static constexpr int kPollIntervalMs = 20000;

    // Pages that other parts of the application provide; empty until they are wired in.
    // The offer page for a token: the dashboard pushes it, waits until it closes and reloads.
    static std::function<QWidget*(ServiceRegistry&, const QString& offerToken)>& offerPageFactory();
    // Opens the relayed WhatsApp messages over the context and returns at once.
    static std::function<void(QWidget* context, ServiceRegistry&)>& whatsAppInquiries();
    // The first-time setup check; true when the doctor completed the setup. Tests replace it.
    static std::function<QCoro::Task<bool>(QWidget* context, ServiceRegistry&)>& setupCheck();

    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> editAvailability();
    QCoro::Task<void> editBankDetails();
    QCoro::Task<void> editSettings();
    QCoro::Task<void> uploadProfilePhoto();
    QCoro::Task<void> join(Json appointment);
    QCoro::Task<void> startCase(Json appointment);
    QCoro::Task<void> markCompleted(Json appointment);
    QCoro::Task<void> openPrescription(Json appointment);
    QCoro::Task<void> openHistoryPdf(int row);
    void openPatientRecords();
    void openSupport();
    void openWhatsAppInquiries();
    void openOffer();

    bool isLoading() const { return loading_; }
    bool hasLoaded() const { return loaded_; }
    const Json& profile() const { return profile_; }
    const std::vector<Json>& today() const { return today_; }
    const std::vector<Json>& history() const { return history_; }
    QTabWidget* tabs() const { return tabs_; }
    QListView* historyList() const { return historyView_; }

    static constexpr const char* kNotLoadedText = "The doctor portal has not loaded yet. Refresh and try again.";

private:
    void snack(const QString& text, bool error = false);
    void redraw(bool force = false);
    void buildToday();
    void buildAvailability();
    void buildProfile();
    void buildSettings();
    void fillHistory();
    // The forms write over the stored profile, so they open only over a loaded one.
    bool requireLoaded();
    QWidget* appointmentCard(const Json& appointment, const QString& stream, QWidget* parent);

    ServiceRegistry& services_;
    OnlineDoctorsRepository repository_;
    bool loading_ = true;
    bool loaded_ = false;
    Json profile_ = Json::object();
    std::vector<Json> today_;
    std::vector<Json> history_;
    quint64 startedSeq_ = 0;
    quint64 appliedSeq_ = 0;
    QByteArray lastDrawn_;  // what the tabs show, to skip rebuilding them for an unchanged reload

    QStackedWidget* body_ = nullptr;  // progress, content
    QWidget* progressPage_ = nullptr;
    QWidget* failurePage_ = nullptr;
    QLabel* failureText_ = nullptr;
    QString loadError_;  // why the first load failed; nothing is shown as the doctor's own until one succeeds
    QWidget* content_ = nullptr;
    AppBar* bar_ = nullptr;
    QWidget* offerBanner_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QScrollArea* todayArea_ = nullptr;
    QScrollArea* availabilityArea_ = nullptr;
    QScrollArea* profileArea_ = nullptr;
    QScrollArea* settingsArea_ = nullptr;
    QStackedWidget* historyPages_ = nullptr;
    QStandardItemModel* historyModel_ = nullptr;
    QListView* historyView_ = nullptr;
    QPushButton* historyPdf_ = nullptr;
    QTimer* timer_ = nullptr;
    QTimer* tabSettle_ = nullptr;
};
