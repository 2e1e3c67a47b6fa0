#pragma once

#include "core/json/json_util.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// The records of the clinic's appointments and the pure rules read from them: statuses, the
// actions a card offers, the slot list of a day and the report's tallies.
namespace appointments {

// The row's status, "waiting" when the server gave none.
QString statusOf(const Json& row);
QString statusLabel(const QString& status);
QColor statusColor(const QString& status);

// Online consultations share the records but never appear on the in-person desk.
bool isOnline(const Json& row);

// The local calendar day as YYYY-MM-DD.
QString dateString(const QDate& date);

enum class Action { Start, Resume, Complete, CallNext, MarkArrived, NoShow, Reschedule, PrevHistory, Reopen, OpenCase, Cancel };

// The buttons of one card in their order, for a user who may (or may not) take doctor and
// reception actions in the clinic.
QList<Action> actionsFor(const Json& row, bool doctorActions, bool receptionActions);
QString actionLabel(Action action);

// The last booked-slots reply of a day.
struct DaySlots {
    QSet<QString> booked;        // the `time` of each booked entry
    QStringList available;       // the server's own slot list, used as it is when not empty
    Json workingHours;           // null when the clinic has none
};
DaySlots daySlotsFrom(const Json& reply);

constexpr int kDefaultSlotMinutes = 20;

// A working-hour text as minutes of the day: "09:30" and "01:00 PM" alike; the hour falls back
// to defaultHour when it is not a number, the minute to 0.
int minuteOfDay(const QString& text, int defaultHour);
// Appends HH:MM from `from` (inclusive) to `to` (exclusive) every `lengthMinutes`.
void fillRange(const QString& from, const QString& to, int lengthMinutes, QStringList& out);
// The slot list of a day: the server's, else built from the working hours (today's past slots
// dropped when built).
QStringList slotList(const DaySlots& slots, const QDate& date, const QDateTime& nowLocal);
// "17:20" reads "5:20 PM".
QString slotLabel(const QString& slot);

// The reception-notice cursor as UTC ISO-8601 text with milliseconds.
QString cursorText(const QDateTime& moment);

// Money in paise (read with Money::fromRupees), shown with two decimals and the rupee sign.
QString rupees(qint64 paise);
// Money rounded to whole rupees (half a rupee rounds away from zero), as the report's fee total shows it.
QString wholeRupees(qint64 paise);

struct ReportTally {
    int completed = 0;
    int arrived = 0;
    int noShow = 0;
    int rescheduled = 0;
    qint64 feesPaise = 0;
};
ReportTally tallyReport(const std::vector<Json>& rows);

}  // namespace appointments
