#pragma once

#include <QPointer>
#include <QString>

class ApiClient;
class AutoStepTrackerService;
class ServiceRegistry;

// The connection the step counter sends the day's count over. A step card hands it to the
// counter when it first shows, so the card itself never holds the API client; the counter's one
// request stays in AutoStepTrackerService. Cheap to copy; a client gone at start-up starts nothing.
class StepSyncConnection {
public:
    StepSyncConnection(ServiceRegistry& services);  // NOLINT: cards are handed the registry
    StepSyncConnection(ApiClient& api);             // NOLINT: or the client itself

    bool isOpen() const;
    // Starts the counter for the day and goal over this connection.
    void start(AutoStepTrackerService& service, const QString& logDate, int dailyGoal) const;

private:
    QPointer<ApiClient> api_;
};
