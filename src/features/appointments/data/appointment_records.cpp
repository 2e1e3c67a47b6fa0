/*
 * Turns appointment rows and slot replies from JSON into what the screens show: status texts and
 * colours, permitted actions, bookable times, money texts and report totals. The functions hold no
 * state and work only from their arguments. For a day's times, daySlotsFrom() reads the reply and
 * slotList() returns the server's list or builds one with fillRange() and minuteOfDay(). Times are
 * passed between them as 24-hour "HH:mm" texts and compared as minutes since midnight.
 */
#include "features/appointments/data/appointment_records.h"

#include "core/utils/money.h"

#include <QTime>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace appointments {

// A row without a status counts as waiting, so actionsFor() offers it the same actions as a
// waiting one.
QString statusOf(const Json& row) {
    const QString status = json::str(row, "status");
    return status.isEmpty() ? QStringLiteral("waiting") : status;
}

namespace {
struct StatusLook {
    const char* value;
    const char* label;
    QRgb color;
};
// The colours carry no alpha; QColor::fromRgb ignores that part and makes them opaque.
constexpr StatusLook kStatuses[] = {
    {"waiting", "Waiting", 0x1565C0},          {"in_progress", "With Doctor", 0x00897B},
    {"with_medical_staff", "With Medical Staff", 0x6A1B9A}, {"completed", "Completed", 0x2E7D32},
    {"arrived", "Patient Arrived", 0x00796B},  {"no_show", "No Show", 0xC62828},
    {"rescheduled", "Rescheduled", 0xD97706},  {"cancelled", "Cancelled", 0x7A7F86},
};
// Compares exactly, case included, and gives null for an unlisted status. Both callers then use a
// fallback of their own.
const StatusLook* lookOf(const QString& status) {
    for (const StatusLook& look : kStatuses) {
        if (status == QLatin1String(look.value)) return &look;
    }
    return nullptr;
}
}  // namespace

QString statusLabel(const QString& status) {
    if (const StatusLook* look = lookOf(status)) return QString::fromUtf8(look->label);
    // An unlisted status is still readable: "on_the_way" becomes "on the way". The copy is needed
    // because replace() changes the string in place.
    return QString(status).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QColor statusColor(const QString& status) {
    if (const StatusLook* look = lookOf(status)) return QColor::fromRgb(look->color);
    return QColor::fromRgb(0x536471);
}

bool isOnline(const Json& row) {
    // Either mark is enough, and the type is compared without regard to case.
    return json::isTrue(row, "is_online") || json::str(row, "appointment_type").toUpper() == QLatin1String("ONLINE");
}

// Pads month and day to two digits, so 7 March 2025 gives "2025-03-07".
QString dateString(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The order of the checks is the order of the returned list. A waiting row with no earlier cases
// and no case id gives a doctor Start, CallNext and Cancel, and reception MarkArrived, NoShow,
// Reschedule and Cancel. With both roles set, the lists merge without duplicates.
QList<Action> actionsFor(const Json& row, bool doctor, bool reception) {
    const QString s = statusOf(row);
    const bool waiting = s == QLatin1String("waiting");
    const bool waitingOrArrived = waiting || s == QLatin1String("arrived");
    const bool inProgress = s == QLatin1String("in_progress");
    QList<Action> out;
    if (doctor && waitingOrArrived) out << Action::Start;
    if (doctor && inProgress) out << Action::Resume << Action::Complete;
    if (doctor && waitingOrArrived) out << Action::CallNext;
    if (reception && waiting) out << Action::MarkArrived;
    if (reception && waitingOrArrived) out << Action::NoShow << Action::Reschedule;
    // Earlier history and opening a case depend on the row alone, not on the role.
    if (json::isTrue(row, "has_prev_cases") || json::integer(row, "prev_case_count") > 0) out << Action::PrevHistory;
    if (doctor && (s == QLatin1String("completed") || s == QLatin1String("with_medical_staff"))) out << Action::Reopen;
    if (s != QLatin1String("cancelled") && !json::str(row, "case_id").isEmpty()) out << Action::OpenCase;
    if ((doctor || reception) && s != QLatin1String("completed") && s != QLatin1String("cancelled")) out << Action::Cancel;
    return out;
}

QString actionLabel(Action action) {
    // Without a default branch, compilers can warn when a new Action has no label here.
    switch (action) {
        case Action::Start: return QStringLiteral("Start");
        case Action::Resume: return QStringLiteral("Resume");
        case Action::Complete: return QStringLiteral("No Medicine · Complete");
        case Action::CallNext: return QStringLiteral("Call next");
        case Action::MarkArrived: return QStringLiteral("Mark arrived");
        case Action::NoShow: return QStringLiteral("No show");
        case Action::Reschedule: return QStringLiteral("Reschedule");
        case Action::PrevHistory: return QStringLiteral("Prev case history");
        case Action::Reopen: return QStringLiteral("Reopen Case");
        case Action::OpenCase: return QStringLiteral("Open Case");
        case Action::Cancel: return QStringLiteral("Cancel");
    }
    return {};
}

DaySlots daySlotsFrom(const Json& reply) {
    DaySlots slots;
    for (const Json& entry : json::listOfMapsAt(reply, "booked_slots")) slots.booked.insert(json::str(entry, "time"));
    slots.available = json::textList(json::at(reply, "available_slots"));
    const Json& hours = json::at(reply, "working_hours");
    // Anything but an object is ignored and workingHours keeps its initial value.
    if (hours.is_object()) slots.workingHours = hours;
    return slots;
}

namespace {
// The leading integer of a text, or nothing.
std::optional<int> leadingInt(const QString& text) {
    // The trimmed text has to be a number as a whole: " 9 " gives 9, while "9a" or an empty text
    // gives nothing.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}
}  // namespace

// Gives minutes since midnight. An unreadable hour becomes defaultHour and unreadable minutes
// become 0, so an empty text with default 9 gives 540.
int minuteOfDay(const QString& text, int defaultHour) {
    QString t = text.trimmed().toUpper();
    // Owner settings keep the hours on a 12-hour clock ("01:00 PM"); the server may pass that on.
    std::optional<bool> pm;
    if (t.endsWith(QLatin1String("AM")) || t.endsWith(QLatin1String("PM"))) {
        pm = t.endsWith(QLatin1String("PM"));
        t.chop(2);
        t = t.trimmed();
    }
    const int colon = t.indexOf(QLatin1Char(':'));
    const QString hourText = colon < 0 ? t : t.left(colon);
    const QString minuteText = colon < 0 ? QString() : t.mid(colon + 1);
    int hour = leadingInt(hourText).value_or(defaultHour);
    const int minute = leadingInt(minuteText).value_or(0);
    // The remainder handles twelve o'clock: "12:15 AM" gives 15, "12:30 PM" gives 750 and "01:00
    // PM" gives 780. An hour outside 1 to 12 is left as it is despite the suffix.
    if (pm && hour >= 1 && hour <= 12) hour = (hour % 12) + (*pm ? 12 : 0);
    return hour * 60 + minute;
}

void fillRange(const QString& from, const QString& to, int lengthMinutes, QStringList& out) {
    const int step = lengthMinutes > 0 ? lengthMinutes : kDefaultSlotMinutes;
    const int end = minuteOfDay(to, 20);
    // The end is exclusive and only the start of a slot is tested against it. From 08:00 to 13:00
    // in steps of 30 the last entry is 12:30. If the end is not after the start, nothing is added.
    for (int m = minuteOfDay(from, 9); m < end; m += step) {
        out << QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
    }
}

QStringList slotList(const DaySlots& slots, const QDate& date, const QDateTime& nowLocal) {
    // The server's own list wins and is returned as it stands, without the filter for today.
    // Booked times are not removed in either case; they stay in slots.booked.
    if (!slots.available.isEmpty()) return slots.available;
    const Json& h = slots.workingHours;
    // Takes the first key that is present, so "morning_start" goes before "start". The fallback
    // applies only when none of the keys is there.
    auto pick = [&h](std::initializer_list<const char*> keys, const char* fallback) {
        for (const char* key : keys) {
            if (json::has(h, key)) return json::text(json::at(h, key));
        }
        return QString::fromLatin1(fallback);
    };
    int length = kDefaultSlotMinutes;
    if (json::has(h, "slot_duration_minutes")) {
        const Json& v = json::at(h, "slot_duration_minutes");
        bool ok = false;
        // The length may be a JSON integer or a text such as "20". Unreadable text leaves the
        // default in place.
        const int parsed = v.is_number_integer() ? static_cast<int>(v.get<qint64>()) : json::text(v).toInt(&ok);
        if (v.is_number_integer() || ok) length = parsed;
    }
    // A broken setting of zero or less would never advance; take the usual length instead.
    if (length <= 0) length = kDefaultSlotMinutes;
    QStringList out;
    fillRange(pick({"morning_start", "start"}, "08:00"), pick({"morning_end"}, "13:00"), length, out);
    fillRange(pick({"evening_start"}, "17:00"), pick({"evening_end", "end"}, "21:00"), length, out);
    if (date == nowLocal.date()) {
        const int now = nowLocal.time().hour() * 60 + nowLocal.time().minute();
        QStringList later;
        for (const QString& slot : out) {
            // Strictly later: at 10:30 the 10:30 slot is already dropped. This applies only when
            // the date is today.
            if (minuteOfDay(slot, 0) > now) later << slot;
        }
        out = later;
    }
    return out;
}

QString slotLabel(const QString& slot) {
    const int colon = slot.indexOf(QLatin1Char(':'));
    const int hour = (colon < 0 ? slot : slot.left(colon)).toInt();
    const QString minutes = colon < 0 ? QStringLiteral("00") : slot.mid(colon + 1);
    // Midnight and noon both show as 12: "00:15" gives "12:15 AM", "12:00" gives "12:00 PM" and
    // "13:30" gives "1:30 PM".
    const int shown = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    return QStringLiteral("%1:%2 %3").arg(shown).arg(minutes, hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString cursorText(const QDateTime& moment) {
    // Converted to UTC first, which makes the added Z true: 14:30 at +05:30 becomes 09:00:00.000Z.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString rupees(qint64 paise) {
    // The sign is split off before dividing, so that -5 paise gives "-₹0.05"; zero rupees alone
    // could not carry the minus.
    const qint64 whole = std::llabs(paise) / 100;
    const qint64 part = std::llabs(paise) % 100;
    return QStringLiteral("%1₹%2.%3").arg(paise < 0 ? QStringLiteral("-") : QString()).arg(whole).arg(part, 2, 10, QLatin1Char('0'));
}

QString wholeRupees(qint64 paise) {
    // Rounds halves away from zero: 12350 paise gives ₹124. The minus is dropped when the result
    // is zero, so -49 gives "₹0" and -50 gives "-₹1".
    const qint64 whole = (std::llabs(paise) + 50) / 100;
    return QStringLiteral("%1₹%2").arg(paise < 0 && whole > 0 ? QStringLiteral("-") : QString()).arg(whole);
}

ReportTally tallyReport(const std::vector<Json>& rows) {
    ReportTally t;
    for (const Json& row : rows) {
        // Reads the field directly and not through statusOf(), ignoring case. Other statuses, or
        // none, raise no counter.
        const QString s = json::str(row, "status").toLower();
        if (s == QLatin1String("completed")) ++t.completed;
        else if (s == QLatin1String("arrived")) ++t.arrived;
        else if (s == QLatin1String("no_show")) ++t.noShow;
        else if (s == QLatin1String("rescheduled")) ++t.rescheduled;
        // Added for each row whatever its status, so the total also covers rows that no counter
        // includes.
        t.feesPaise += Money::fromRupees(json::number(row, "fee"));
    }
    return t;
}

}  // namespace appointments
