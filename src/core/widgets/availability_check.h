#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class ApiClient;
class ServiceRegistry;
class QTimer;
class TimerIntervals;

// Asks the server whether an e-mail address and/or a mobile number already belong to an account
// (GET "/auth/check-availability", no sign-in). Empty values are left out of the query.
QCoro::Task<Json> requestAvailability(ApiClient& api, QString email, QString phoneNumber);

// Whether an availability reply reports the value as taken: only an explicit false counts, a
// missing or unreadable value means available.
bool availabilityReportsTaken(const Json& reply, std::string_view availableKey);

// The background look-up of one registration field while the user types. A check goes out
// 350 ms after the last change, and only for text that can be checked (an e-mail address with
// "@" and ".", a mobile number of exactly 10 characters). A reply is applied only while the
// field still holds the text that was checked; failures are ignored.
class AvailabilityCheck : public QObject {
    Q_OBJECT
public:
    enum class Kind { email, phone };
    static constexpr int kDelayMs = 350;

    AvailabilityCheck(Kind kind, ApiClient& api, const TimerIntervals& intervals, QObject* parent);
    // The client and the intervals of the tree of shared objects.
    AvailabilityCheck(Kind kind, ServiceRegistry& services, QObject* parent);

    // The field's text as typed; call it on every change of the field.
    void setText(const QString& typed);
    // Stops a pending check; a request already sent is still applied if the text is unchanged.
    void cancel();

    // The server's "already in use" text of the last check, or nothing when the value is free or
    // was not checked.
    const std::optional<QString>& takenError() const { return takenError_; }
    // Records the answer of a check made elsewhere (the combined check before codes are sent).
    void setTakenError(std::optional<QString> error);

    // The value the check works on: an e-mail trimmed and in lower case, a number trimmed.
    QString normalized(const QString& typed) const;
    bool isCheckable(const QString& value) const;

Q_SIGNALS:
    void changed();

private:
    void fire();
    QCoro::Task<void> check(QString value);

    Kind kind_;
    ApiClient& api_;
    const TimerIntervals& intervals_;
    QTimer* timer_ = nullptr;
    QString current_;
    std::optional<QString> takenError_;
};
