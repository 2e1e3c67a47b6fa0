#pragma once

#include "core/json/json_util.h"

#include <QColor>
#include <QString>

#include <vector>

// The rules of the clinic's online consultation queue that need no screen: which tab lists a
// consultation, what its card offers, and the texts it shows. The server's flags decide; the
// client keeps no clock rule of its own.
namespace online_consultations {

// The "status" of an online appointment, "waiting" when absent; compared exactly.
QString statusOf(const Json& appointment);
// "in_progress" reads "IN PROGRESS".
QString statusLabel(const QString& status);
QColor statusColor(const QString& status);

QString patientName(const Json& appointment);  // "Patient" when absent
QString avatarLetter(const Json& appointment);  // the first letter in capitals, "P" for an empty name
QString whenText(const Json& appointment);      // "date • time"
QString paymentLine(const Json& appointment);   // "Payment: PAID • Doctor started"

bool isPaid(const Json& appointment);
bool hasPrescription(const Json& appointment);

struct Tabs {
    std::vector<Json> upcoming;
    std::vector<Json> completed;
};
// Upcoming: neither completed nor cancelled and not past its time. Completed: completed, or past
// its time. Both in the server's order; a cancelled consultation not yet past is in neither.
Tabs split(const std::vector<Json>& appointments);

enum class Action {
    Join,
    Prescribe,
    Complete,
    CaseTaking,
    Documents,
    PrescriptionPdf,
};
QString actionLabel(Action action, const Json& appointment);

struct CardAction {
    Action action;
    bool enabled = true;
};
struct Card {
    QList<CardAction> actions;  // the upper row (Upcoming only)
    bool joinNote = false;      // "Join opens 10 minutes before the scheduled time."
    QList<CardAction> bottom;   // Case Taking, Patient Docs, Prescription PDF
};
Card cardFor(const Json& appointment, bool upcomingTab);

inline constexpr const char* kJoinNote = "Join opens 10 minutes before the scheduled time.";

}  // namespace online_consultations
