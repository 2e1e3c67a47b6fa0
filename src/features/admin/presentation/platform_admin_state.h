#pragma once

#include "core/app/list_load_state.h"
#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/admin/data/admin_records.h"
#include "features/admin/data/platform_admin_repositories.h"

#include <QCoroTask>

#include <array>
#include <optional>
#include <vector>

class ServiceRegistry;

// What the platform console holds while it is open: the four review lists and the statistics of
// its last load, how each source's latest load ended, and the directory's search and group.
//
// One load sends the five requests one after another. Each source stands alone: a failure keeps
// what that source showed before. A newer load supersedes an older one: the older one's late
// replies are dropped, and only the newest ends the loading state.
class PlatformAdminState : public Observable {
    Q_OBJECT
public:
    enum Source { Applications, Accounts, Clinics, Tickets, SourceCount };

    explicit PlatformAdminState(ServiceRegistry& services, QObject* parent = nullptr);

    QCoro::Task<void> load();

    bool isLoading() const { return loading_; }
    const std::vector<Json>& rows(Source source) const { return rows_[source]; }
    const ListLoadState& listState(Source source) const { return states_[source]; }
    // None until a statistics reply has been read.
    const std::optional<Json>& stats() const { return stats_; }
    // Why the latest statistics request failed; none after a success.
    const std::optional<QString>& statsError() const { return statsError_; }

    // The directory's view, kept across reloads.
    const QString& directoryQuery() const { return directoryQuery_; }
    AdminRecords::DirectoryGroup directoryGroup() const { return directoryGroup_; }
    void setDirectoryQuery(const QString& query) { directoryQuery_ = query; }
    void setDirectoryGroup(AdminRecords::DirectoryGroup group) { directoryGroup_ = group; }
    const std::vector<AdminRecords::DirectoryEntry>& directoryIndex() const { return directoryIndex_; }

    // Where the tabs take their repositories from.
    ServiceRegistry& services() const { return services_; }

    // What a successful load of one source does with its rows (also the benchmark's way in).
    void adoptRows(Source source, std::vector<Json> rows);

private:
    ServiceRegistry& services_;
    ConsoleRepository repository_;
    quint64 generation_ = 0;
    bool loading_ = true;
    std::array<std::vector<Json>, SourceCount> rows_;
    std::array<ListLoadState, SourceCount> states_{ListLoadState(true), ListLoadState(true), ListLoadState(true),
                                                   ListLoadState(true)};
    std::optional<Json> stats_;
    std::optional<QString> statsError_;
    QString directoryQuery_;
    AdminRecords::DirectoryGroup directoryGroup_ = AdminRecords::DirectoryGroup::All;
    std::vector<AdminRecords::DirectoryEntry> directoryIndex_;
};
