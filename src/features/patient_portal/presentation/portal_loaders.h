#pragma once

#include "core/app/load_order.h"
#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/patient_portal/data/portal_records.h"
#include "features/patient_portal/data/portal_repository.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class QTimer;
class ServiceRegistry;
class TimerIntervals;

// The CareCoins balance of the portal's top bar: fetched at once and every 25 seconds.
class CoinBalanceState : public Observable {
    Q_OBJECT
public:
    static constexpr int kPollMs = 25000;

    CoinBalanceState(PortalRepository& repository, TimerIntervals& intervals, QObject* parent = nullptr);

    qint64 coins() const { return coins_; }
    void start();
    QCoro::Task<void> fetch();

private:
    PortalRepository& repository_;
    TimerIntervals& intervals_;
    QTimer* timer_ = nullptr;
    LoadOrder order_;
    qint64 coins_ = 0;
};

// The home's upcoming consultations (paid and not over, in the server's order, polled every 30
// seconds) and its featured doctors (loaded once).
class PatientHomeFeed : public Observable {
    Q_OBJECT
public:
    static constexpr int kPollMs = 30000;

    PatientHomeFeed(PortalRepository& repository, TimerIntervals& intervals, Clock& clock, QObject* parent = nullptr);

    const std::vector<Json>& recent() const { return recent_; }
    const std::vector<Json>& featuredDoctors() const { return featuredDoctors_; }
    // True while a load that shows its progress (the first, not a poll) runs.
    bool loadingRecent() const { return loadingRecent_; }

    // The first load and the poll; a silent load never shows the loading state.
    void start();
    QCoro::Task<void> loadRecent(bool silent = false);
    QCoro::Task<void> loadFeaturedDoctors();

private:
    PortalRepository& repository_;
    TimerIntervals& intervals_;
    Clock& clock_;
    QTimer* timer_ = nullptr;
    LoadOrder recentOrder_;
    LoadOrder doctorsOrder_;
    std::vector<Json> recent_;
    std::vector<Json> featuredDoctors_;
    bool loadingRecent_ = true;
    int visibleLoads_ = 0;
};

// The patient's profile. Save is offered only once a load has succeeded: the fields of a failed
// load are empty, and saving them would blank the patient's record.
class PatientProfileState : public Observable {
    Q_OBJECT
public:
    explicit PatientProfileState(PortalRepository& repository, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    bool loaded() const { return loaded_; }
    // Why the latest load failed while nothing has been loaded; empty otherwise.
    const QString& loadError() const { return loadError_; }
    bool saving() const { return saving_; }
    const Json& profile() const { return profile_; }
    const PortalRecords::ProfileFields& fields() const { return fields_; }

    QCoro::Task<void> load();
    // Sends the edited fields with what was loaded; the failure's text, or nothing after a
    // success. Sends nothing (and gives a failure) before a successful load or while a save runs.
    QCoro::Task<std::optional<QString>> save(PortalRecords::ProfileFields edited);

private:
    PortalRepository& repository_;
    LoadOrder order_;
    Json profile_;
    PortalRecords::ProfileFields fields_;
    QString loadError_;
    bool loading_ = true;
    bool loaded_ = false;
    bool saving_ = false;
};

// The referral information ("/rewards/referral/info") of the referral page or of one referral
// card; each loads once when made.
class ReferralInfoState : public Observable {
    Q_OBJECT
public:
    explicit ReferralInfoState(PortalRepository& repository, QObject* parent = nullptr);

    // The last reply; null Json until one arrives.
    const Json& info() const { return info_; }
    bool loading() const { return loading_; }
    QCoro::Task<void> load();

private:
    PortalRepository& repository_;
    LoadOrder order_;
    Json info_;
    bool loading_ = true;
};

// A list page's rows (prescriptions, invoices). A failed reload keeps the rows shown; a failed
// first load keeps its reason, so the page says so with a retry instead of an empty state.
class PortalListState : public Observable {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<std::vector<Json>>()>;
    PortalListState(Fetch fetch, QObject* parent = nullptr);

    const std::vector<Json>& items() const { return items_; }
    bool loading() const { return loading_; }
    bool loaded() const { return loaded_; }
    const QString& error() const { return error_; }
    QCoro::Task<void> load();

private:
    Fetch fetch_;
    LoadOrder order_;
    std::vector<Json> items_;
    QString error_;
    bool loading_ = true;
    bool loaded_ = false;
    int running_ = 0;
};

// Every loader of the portal, made when the portal opens and released with it. Pages only draw
// these states; start() runs each load once and starts the two polls.
class PortalLoaders : public QObject {
    Q_OBJECT
public:
    PortalLoaders(ServiceRegistry& services, QObject* parent = nullptr);
    ~PortalLoaders() override;

    void start();

    PortalRepository& repository() { return *repository_; }
    CoinBalanceState* coins = nullptr;
    PatientHomeFeed* home = nullptr;
    PatientProfileState* profile = nullptr;
    ReferralInfoState* referralPage = nullptr;
    // The referral card of the profile page.
    ReferralInfoState* profileReferralCard = nullptr;
    PortalListState* prescriptions = nullptr;
    PortalListState* invoices = nullptr;

private:
    std::unique_ptr<PortalRepository> repository_;
};
