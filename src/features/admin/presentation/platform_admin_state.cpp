/*
 * Fills the console's state by awaiting four lists and then the statistics, storing each result as
 * it arrives. Listeners are notified at the start and the end of a load, not after each source.
 */
#include "features/admin/presentation/platform_admin_state.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"

#include <QPointer>

PlatformAdminState::PlatformAdminState(ServiceRegistry& services, QObject* parent)
    : Observable(parent), services_(services), repository_(services) {}

void PlatformAdminState::adoptRows(Source source, std::vector<Json> rows) {
    rows_[source] = std::move(rows);
    // The directory index is derived from the accounts, so it is rebuilt whenever they change; it
    // reads the stored rows because the parameter has been moved from.
    if (source == Accounts) directoryIndex_ = AdminRecords::directoryIndex(rows_[source]);
}

QCoro::Task<void> PlatformAdminState::load() {
    QPointer<PlatformAdminState> self(this);
    const quint64 generation = ++generation_;
    loading_ = true;
    notifyListeners();

    const auto list = [this](Source source) -> QCoro::Task<std::vector<Json>> {
        switch (source) {
            case Applications: return repository_.applications();
            case Accounts: return repository_.accounts();
            case Clinics: return repository_.clinics();
            default: return repository_.tickets();
        }
    };
    // Relies on the Source values running from 0 without gaps up to SourceCount.
    for (int s = 0; s < SourceCount; ++s) {
        const auto source = static_cast<Source>(s);
        const quint64 ticket = states_[source].begin();
        Outcome<std::vector<Json>> reply = co_await attempt(list(source));
        // If load 2 starts while load 1 waits, generation_ becomes 2 and load 1 stops here,
        // leaving loading_ to load 2.
        if (!self || generation != generation_) co_return;
        if (reply.ok()) {
            adoptRows(source, std::move(*reply.value));
            states_[source].succeeded(ticket);
        } else {
            // A failed source keeps what it showed; before its first success it has nothing to keep.
            states_[source].failed(ticket, errorText(reply.error));
        }
    }
    Outcome<Json> stats = co_await attempt(repository_.systemStats());
    if (!self || generation != generation_) co_return;
    if (stats.ok()) {
        stats_ = std::move(*stats.value);
        statsError_.reset();
    } else {
        // The earlier figures in stats_ stay beside the error.
        statsError_ = errorText(stats.error);
    }
    loading_ = false;
    notifyListeners();
}
